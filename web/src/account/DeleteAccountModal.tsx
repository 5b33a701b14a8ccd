'use client';
// Permanent account deletion, confirmed by typing the account's e-mail.
import { useEffect, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { Modal } from '@/ui/Modal';

interface DeleteAccountModalProps {
  isOpen: boolean;
  userEmail: string | null | undefined;
  onClose: () => void;
  onConfirmDelete: () => Promise<void> | void;
}

/** The typed text confirms only a non-empty account e-mail, in any case, blanks ignored. */
export function deletionConfirmed(typed: string, accountEmail: string | null | undefined): boolean {
  const want = (accountEmail ?? '').trim().toLowerCase();
  return want !== '' && typed.trim().toLowerCase() === want;
}

export function DeleteAccountModal({ isOpen, userEmail, onClose, onConfirmDelete }: DeleteAccountModalProps) {
  const { t } = useApp();
  const [typed, setTyped] = useState('');
  const [deleting, setDeleting] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    if (!isOpen) return;
    setTyped('');
    setFailure(null);
    setDeleting(false);
  }, [isOpen]);

  const confirm = async () => {
    setDeleting(true);
    setFailure(null);
    try {
      await onConfirmDelete();
      onClose();
    } catch (e) {
      console.error('[DeleteAccountModal] Error deleting account:', e instanceof Error ? e.message : e);
      setFailure('❌ ' + ((e instanceof Error && e.message) || t('Xóa tài khoản thất bại. Vui lòng thử lại sau.', 'Failed to delete account. Please try again later.')));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={() => !deleting && onClose()} labelledBy="delete-account-title" className="max-w-md p-6">
      <h2 id="delete-account-title" className="text-lg font-bold text-red-600 dark:text-red-400">
        {t('Xóa Tài Khoản Vĩnh Viễn', 'Delete Account Permanently')}
      </h2>
      <p className="text-xs text-slate-500">Apple Guideline 5.1.1 Compliance</p>
      <div className="mt-4 rounded-xl border border-red-500/30 bg-red-500/10 p-3 text-sm">
        <p className="font-semibold text-red-600 dark:text-red-300">{t('Hành động này không thể hoàn tác!', 'This action cannot be undone!')}</p>
        <p className="mt-1 text-slate-600 dark:text-slate-300">
          {t(
            'Toàn bộ dự án, video đã xuất, ảnh AI và bản ghi giọng nói của tài khoản sẽ bị xóa khỏi cloud và thiết bị này.',
            "All of the account's projects, exported clips, AI images and voice recordings are deleted from the cloud and this device.",
          )}
        </p>
      </div>
      <label className="mt-4 block text-sm font-medium">
        {t('Nhập email của bạn để xác nhận:', 'Enter your email to confirm:')}
        <input
          type="email"
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          placeholder={userEmail ?? ''}
          disabled={deleting}
          className="mt-1 w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm text-slate-900 outline-none focus:border-red-500 dark:border-white/10 dark:bg-white/5 dark:text-white"
        />
      </label>
      {failure && (
        <p role="alert" className="mt-3 text-sm text-red-600 dark:text-red-400">
          {failure}
        </p>
      )}
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" onClick={onClose} disabled={deleting} className="rounded-xl px-4 py-2 text-sm font-semibold text-slate-600 hover:bg-slate-100 disabled:opacity-50 dark:text-slate-300 dark:hover:bg-white/10">
          {t('Hủy', 'Cancel')}
        </button>
        <button
          type="button"
          onClick={confirm}
          disabled={deleting || !deletionConfirmed(typed, userEmail)}
          className="rounded-xl bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-500 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {deleting ? t('Đang Xóa Dữ Liệu...', 'Deleting Data...') : t('Xóa Vĩnh Viễn', 'Delete Permanently')}
        </button>
      </div>
    </Modal>
  );
}
