'use client';

import { Button } from '@/ui/controls';
import { Modal } from '@/ui/Modal';
import { Clock, Loader2, Minimize2, Sparkles, TriangleAlert, X } from '@/ui/icons';
import { useLanguage } from './AppProvider';

export interface BackgroundJobWidgetProps {
  isOpen: boolean;
  isMinimized: boolean;
  onToggleMinimize: () => void;
  statusMessage?: string;
  progressPercent: number;
  remainingSeconds: number;
  projectTitle?: string;
  visualStyle?: string;
  onCancel?: () => void;
  error?: string | null;
}

export function formatMinutesSeconds(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(Number.isFinite(totalSeconds) ? totalSeconds : 0));
  const mm = String(Math.floor(seconds / 60)).padStart(2, '0');
  const ss = String(seconds % 60).padStart(2, '0');
  return `${mm}:${ss}`;
}

export function BackgroundJobWidget({
  isOpen,
  isMinimized,
  onToggleMinimize,
  statusMessage,
  progressPercent,
  remainingSeconds,
  projectTitle,
  visualStyle,
  onCancel,
  error,
}: BackgroundJobWidgetProps) {
  const { t } = useLanguage();
  if (!isOpen) return null;

  const percent = Number.isFinite(progressPercent) ? progressPercent : 0;
  const remaining = formatMinutesSeconds(remainingSeconds);
  const fallbackStatus = t('Đang xử lý ngầm...', 'Processing in background...');

  if (isMinimized) {
    return (
      <button
        type="button"
        onClick={onToggleMinimize}
        data-testid="background-job-pill"
        className="fixed bottom-6 right-6 z-[90] flex max-w-sm items-center gap-3 rounded-full border border-white/10 bg-[#0E131B]/95 py-2 pl-2 pr-5 text-left text-white shadow-2xl shadow-black/40 backdrop-blur-xl transition hover:border-orange-400/40"
      >
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-orange-500 to-fuchsia-600">
          {error ? <TriangleAlert className="h-4 w-4" /> : <Loader2 className="h-4 w-4 animate-spin" />}
        </span>
        <span className="min-w-0">
          <span className="flex items-center gap-2 text-sm font-semibold">
            {t('Đang tạo video', 'Creating video')}
            <span className="text-orange-300">{Math.round(percent)}%</span>
            <span className="flex items-center gap-1 text-xs font-medium text-white/60">
              <Clock className="h-3 w-3" />
              {remaining}
            </span>
          </span>
          <span className="block truncate text-xs text-white/60">{statusMessage || fallbackStatus}</span>
        </span>
      </button>
    );
  }

  const heading = error
    ? t('Quá Trình Tạo Gặp Sự Cố', 'Generation Encountered an Issue')
    : visualStyle === 'product_ads_motion'
      ? t('Đang Kiến Tạo Video Quảng Cáo', 'Creating Commercial Video')
      : t('Đang Kiến Tạo Video Hoạt Họa', 'Creating Animated Video');
  const barPercent = Math.min(100, Math.max(5, percent));

  return (
    <Modal isOpen onClose={onToggleMinimize} labelledBy="background-job-title" className="max-w-md">
      <div className="p-6" data-testid="background-job-dialog">
        <div className="flex items-start gap-4">
          <div
            className={`flex h-12 w-12 shrink-0 items-center justify-center rounded-2xl text-white shadow-lg ${
              error ? 'bg-rose-500 shadow-rose-500/25' : 'bg-gradient-to-br from-orange-500 to-fuchsia-600 shadow-orange-500/25'
            }`}
          >
            {error ? <TriangleAlert className="h-6 w-6" /> : <Sparkles className="h-6 w-6 animate-pulse" />}
          </div>
          <div className="min-w-0 flex-1">
            <h2 id="background-job-title" className="text-lg font-bold tracking-tight">
              {heading}
            </h2>
            {projectTitle && (
              <p className="mt-0.5 truncate text-sm text-slate-500 dark:text-slate-400">{projectTitle}</p>
            )}
          </div>
        </div>

        <p
          className={`mt-5 select-text text-sm leading-relaxed ${
            error ? 'text-rose-600 dark:text-rose-400' : 'text-slate-700 dark:text-slate-300'
          }`}
        >
          {error || statusMessage || fallbackStatus}
        </p>

        <div className="mt-5 flex items-center justify-between text-xs font-medium text-slate-500 dark:text-slate-400">
          <span className="flex items-center gap-1.5">
            <Clock className="h-3.5 w-3.5" />
            {t('Thời gian tối đa:', 'Max time:')} {remaining}
          </span>
          <span className="text-sm font-bold text-slate-900 dark:text-white">{Math.round(percent)}%</span>
        </div>
        <div className="mt-2 h-2 overflow-hidden rounded-full bg-slate-200 dark:bg-white/10">
          <div
            data-testid="background-job-bar"
            className="h-full rounded-full bg-gradient-to-r from-orange-500 to-fuchsia-500 transition-[width] duration-700"
            style={{ width: `${barPercent}%` }}
          />
        </div>

        <p className="mt-4 text-center text-xs text-slate-500">
          {t('Tự động kiểm tra trạng thái mỗi 8-10 giây', 'Auto-checking status every 8-10s')}
        </p>

        <div className="mt-5 flex gap-3">
          {onCancel && (
            <Button variant="danger" block icon={X} onClick={onCancel} className="border border-slate-200 dark:border-white/10">
              {t('Hủy bỏ', 'Cancel')}
            </Button>
          )}
          <Button variant="dark" block icon={Minimize2} onClick={onToggleMinimize}>
            {t('Ẩn xuống nền', 'Minimize')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
