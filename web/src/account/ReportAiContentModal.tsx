'use client';
// A report about AI content; the local copy is the record, so it always ends
// in the thank-you view.
import { useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { Modal } from '@/ui/Modal';
import { keepReportCopy, REPORT_CATEGORIES, submitAiContentReport, type ReportCategory } from './report';

interface ReportAiContentModalProps {
  isOpen: boolean;
  onClose: () => void;
  userEmail?: string;
  projectName?: string;
}

export function ReportAiContentModal({ isOpen, onClose, userEmail = '', projectName = '' }: ReportAiContentModalProps) {
  const { t } = useApp();
  const [category, setCategory] = useState<ReportCategory>('inaccurate');
  const [details, setDetails] = useState('');
  const [email, setEmail] = useState(userEmail);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);

  const close = () => {
    setDetails('');
    setSent(false);
    onClose();
  };

  const submit = async () => {
    setSending(true);
    const contact = email.trim() || userEmail;
    await submitAiContentReport({
      category,
      details: details.trim(),
      user_email: contact || undefined,
      project_name: projectName || undefined,
      app_name: 'fennick',
    });
    keepReportCopy({ category, details, email: email.trim() || userEmail || 'anonymous', project: projectName || undefined });
    setSending(false);
    setSent(true);
  };

  return (
    <Modal isOpen={isOpen} onClose={close} labelledBy="report-ai-title" className="max-w-lg p-6">
      <h2 id="report-ai-title" className="text-lg font-bold">
        {t('Báo Cáo Nội Dung AI', 'Report AI Content')}
      </h2>
      <p className="text-xs text-slate-500">{t('Tiêu chuẩn an toàn nội dung Apple & Orlune', 'Apple & Orlune Content Safety Standards')}</p>
      {sent ? (
        <div className="mt-6 flex flex-col items-center gap-4 text-center">
          <div className="text-4xl">✅</div>
          <p className="font-semibold">{t('Đã Gửi Báo Cáo Thành Công', 'Report Submitted Successfully')}</p>
          <button type="button" onClick={close} className="rounded-xl bg-slate-900 px-4 py-2 text-sm font-semibold text-white dark:bg-white dark:text-slate-900">
            {t('Đóng', 'Close')}
          </button>
        </div>
      ) : (
        <div className="mt-4 flex flex-col gap-4 text-sm">
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1 font-semibold">{t('1. Loại vấn đề:', '1. Issue type:')}</legend>
            {REPORT_CATEGORIES.map((c) => (
              <label key={c.id} className="flex items-center gap-2">
                <input type="radio" name="report-category" checked={category === c.id} onChange={() => setCategory(c.id)} />
                {t(c.vi, c.en)}
              </label>
            ))}
          </fieldset>
          <label className="flex flex-col gap-1 font-semibold">
            {t('2. Mô tả chi tiết vấn đề:', '2. Detailed Description:')}
            <textarea
              value={details}
              onChange={(e) => setDetails(e.target.value)}
              rows={4}
              required
              className="rounded-xl border border-slate-300 bg-white p-2 font-normal text-slate-900 dark:border-white/10 dark:bg-white/5 dark:text-white"
            />
          </label>
          <label className="flex flex-col gap-1 font-semibold">
            {t('3. Email liên hệ (Không bắt buộc):', '3. Contact Email (Optional):')}
            <input
              type="email"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
              className="rounded-xl border border-slate-300 bg-white p-2 font-normal text-slate-900 dark:border-white/10 dark:bg-white/5 dark:text-white"
            />
          </label>
          <button
            type="button"
            disabled={sending || !details.trim()}
            onClick={submit}
            className="rounded-xl bg-red-600 px-4 py-2.5 font-semibold text-white hover:bg-red-500 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t('Gửi Báo Cáo', 'Submit Report')}
          </button>
        </div>
      )}
    </Modal>
  );
}
