'use client';
// The progress window of a running export; an export cannot be cancelled.
import { useLanguage } from '@/app-frame/AppProvider';
import { Modal } from '@/ui/Modal';

export interface ExportProgressModalProps {
  isOpen: boolean;
  percent: number;
  status: string;
  elapsedSec: number;
}

export function formatClock(sec: number): string {
  const s = Math.max(0, Math.floor(sec));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

/** Seconds left, once there is enough to estimate from. */
export function remainingSec(percent: number, elapsedSec: number): number | null {
  if (percent < 4 || elapsedSec < 2) return null;
  return Math.max(0, Math.round((elapsedSec / percent) * 100 - elapsedSec));
}

export function ExportProgressModal({ isOpen, percent, status, elapsedSec }: ExportProgressModalProps) {
  const { t } = useLanguage();
  const left = remainingSec(percent, elapsedSec);
  const shown = Math.max(0, Math.min(100, Math.round(percent)));
  return (
    <Modal isOpen={isOpen} onClose={() => {}} dismissible={false} labelledBy="export-progress-title" className="w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl dark:bg-slate-900">
      <h2 id="export-progress-title" className="text-lg font-bold text-slate-900 dark:text-white">
        {t('Đang Xuất Video MP4', 'Exporting Video')}
      </h2>
      <p className="mt-2 min-h-[2.5rem] text-sm text-slate-600 dark:text-slate-300" aria-live="polite">
        {status || t('Đang dựng từng khung hình...', 'Drawing every frame...')}
      </p>
      <div className="mt-3 flex justify-between text-xs text-slate-500 dark:text-slate-400">
        <span>
          {t('Đã chạy', 'Elapsed')} {formatClock(elapsedSec)}
        </span>
        {left !== null && (
          <span>
            {t('Còn khoảng', 'About')} {formatClock(left)} {t('', 'left')}
          </span>
        )}
      </div>
      <div className="mt-2 h-2 overflow-hidden rounded-full bg-slate-200 dark:bg-white/10" role="progressbar" aria-valuenow={shown} aria-valuemin={0} aria-valuemax={100}>
        <div className="h-full bg-gradient-to-r from-orange-500 to-fuchsia-600 transition-all" style={{ width: shown + '%' }} />
      </div>
      <p className="mt-1 text-right text-sm font-semibold text-slate-700 dark:text-slate-200">{shown}%</p>
    </Modal>
  );
}
