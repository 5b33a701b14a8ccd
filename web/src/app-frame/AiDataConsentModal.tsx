'use client';

import { useEffect, useState } from 'react';
import { Button, IconButton } from '@/ui/controls';
import { Modal } from '@/ui/Modal';
import { ExternalLink, ShieldCheck, X } from '@/ui/icons';
import { useLanguage } from './AppProvider';
import { AI_CONSENT_ACCEPTED_KEY, AI_PERMISSIONS_ACCEPTED_KEY } from './AiPermissionsNotice';
import { PRIVACY_PAGE_URL } from './settings';
import { writeStored } from './web-storage';

interface AiDataConsentModalProps {
  isOpen: boolean;
  onAccept: () => void;
  onDecline: () => void;
}

export function AiDataConsentModal({ isOpen, onAccept, onDecline }: AiDataConsentModalProps) {
  const { t } = useLanguage();
  const [agreed, setAgreed] = useState(false);

  useEffect(() => {
    if (isOpen) setAgreed(false);
  }, [isOpen]);

  const accept = () => {
    if (!agreed) return;
    writeStored(AI_CONSENT_ACCEPTED_KEY, 'true');
    writeStored(AI_PERMISSIONS_ACCEPTED_KEY, 'true');
    onAccept();
  };

  return (
    <Modal isOpen={isOpen} onClose={onDecline} labelledBy="ai-consent-title" className="max-w-md">
      <div className="p-6">
        <IconButton onClick={onDecline} label={t('Đóng', 'Close')} icon={X} size="sm" className="absolute right-4 top-4" />
        <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-gradient-to-br from-sky-500 to-indigo-600 text-white shadow-lg shadow-sky-500/25">
          <ShieldCheck className="h-6 w-6" />
        </div>
        <h2 id="ai-consent-title" className="mt-4 text-lg font-bold tracking-tight">
          {t('Đồng Ý Chia Sẻ Dữ Liệu Với Dịch Vụ AI', 'Consent to Share Data with the AI Service')}
        </h2>
        <p className="mt-3 text-sm leading-relaxed text-slate-600 dark:text-slate-400">
          {t(
            'Để tạo nội dung, Fennick gửi đến dịch vụ AI của chúng tôi:',
            'To create content, Fennick sends to our AI service:',
          )}
        </p>
        <ul className="mt-3 list-disc space-y-1.5 pl-5 text-sm text-slate-700 dark:text-slate-300">
          <li>{t('Câu lệnh, tiêu đề và nội dung kịch bản bạn nhập', 'The prompts, titles and script text you enter')}</li>
          <li>{t('Bản ghi giọng nói và tệp media bạn tải lên', 'The voice recordings and media you upload')}</li>
        </ul>
        <p className="mt-3 text-sm leading-relaxed text-slate-600 dark:text-slate-400">
          {t(
            'Dữ liệu này chỉ được dùng để thực hiện yêu cầu của bạn.',
            'This data is used only to carry out your requests.',
          )}{' '}
          <a
            href={PRIVACY_PAGE_URL}
            target="_blank"
            rel="noopener noreferrer"
            className="inline-flex items-center gap-1 font-medium text-sky-600 hover:underline dark:text-sky-400"
          >
            {t('Chính sách quyền riêng tư', 'Privacy policy')}
            <ExternalLink className="h-3 w-3" />
          </a>
        </p>
        <label className="mt-5 flex cursor-pointer items-start gap-3 rounded-xl border border-slate-200 bg-slate-50 p-3 text-sm dark:border-white/[0.07] dark:bg-white/[0.03]">
          <input
            type="checkbox"
            checked={agreed}
            onChange={(event) => setAgreed(event.target.checked)}
            className="mt-0.5 h-4 w-4 accent-sky-500"
          />
          <span>
            {t(
              'Tôi đã đọc và đồng ý cho Fennick xử lý dữ liệu trên bằng AI.',
              'I have read this and agree that Fennick processes this data with AI.',
            )}
          </span>
        </label>
        <div className="mt-6 flex gap-3">
          <Button variant="secondary" block onClick={onDecline}>
            {t('Không đồng ý', 'Decline')}
          </Button>
          <Button variant="accent" block onClick={accept} disabled={!agreed}>
            {t('Đồng ý & Tiếp tục', 'Agree & Continue')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
