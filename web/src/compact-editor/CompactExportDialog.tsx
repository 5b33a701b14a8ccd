'use client';
// The compact screen's export dialog: rendering with its clock and percent,
// the finished video, or the failure with a retry.
import { useApp } from '@/app-frame/AppProvider';
import { saveMediaFileAs } from '@/desktop/save-media';
import { formatElapsed } from './rules';
import type { CompactExportState } from './useCompactExport';

export interface CompactExportDialogProps {
  state: CompactExportState | null;
  fileName: string;
  onHide: () => void;
  onClose: () => void;
  onRetry: () => void;
  onOpenLibrary: () => void;
}

export function CompactExportDialog({ state, fileName, onHide, onClose, onRetry, onOpenLibrary }: CompactExportDialogProps) {
  const { t } = useApp();
  if (!state?.open) return null;
  const { phase } = state;
  const title =
    phase === 'rendering' ? t('🎬 Đang Render Video MP4...', '🎬 Rendering MP4 Video...') : phase === 'completed' ? t('🎉 Xuất Video Thành Công!', '🎉 Export Completed!') : t('❌ Xuất Video Thất Bại', '❌ Export Failed');
  return (
    <div className="fixed inset-0 z-[60] flex items-end justify-center bg-black/70 p-3 sm:items-center" onClick={(e) => e.target === e.currentTarget && phase !== 'rendering' && onClose()}>
      <div role="dialog" aria-label={title} data-phase={phase} className="w-full max-w-md rounded-2xl border border-white/10 bg-slate-900 p-4 text-white">
        <div className="mb-3 flex items-start gap-3">
          <span className="text-2xl" aria-hidden>
            {phase === 'rendering' ? '⏳' : phase === 'completed' ? '✅' : '⚠️'}
          </span>
          <div className="flex-1">
            <h2 className="font-bold">{title}</h2>
            <p className="text-xs text-slate-400" data-testid="export-clock">
              {phase === 'rendering' ? '⏱️ ' + formatElapsed(state.elapsedSec) + ' / 05:00' : 'Full HD 1080p • 30fps Audio Sync'}
            </p>
          </div>
          <button type="button" aria-label={t('Đóng', 'Close')} onClick={phase === 'rendering' ? onHide : onClose} className="px-2">
            ✕
          </button>
        </div>
        {phase === 'rendering' && (
          <>
            <p className="text-sm" data-testid="export-message">{state.message}</p>
            <div className="mt-2 flex items-center gap-2">
              <div className="h-2 flex-1 overflow-hidden rounded-full bg-slate-700">
                <div className="h-full bg-violet-500" style={{ width: Math.max(5, state.progress) + '%' }} />
              </div>
              <span className="text-xs" data-testid="export-percent">{state.progress}%</span>
            </div>
            <p className="mt-3 text-xs text-slate-400">
              {t('💡 Bạn có thể ẩn cửa sổ này để làm việc khác. Video sẽ tiếp tục render và tự động lưu vào mục Video Xuất trong Thư viện.', '💡 You can minimize this window. The video will finish in the background and save to your Videos Library.')}
            </p>
            <button type="button" onClick={onHide} className="mt-3 w-full rounded-lg bg-slate-700 py-2 text-sm">
              {t('Ẩn Xuống Nền (Tiếp Tục Render)', 'Run in Background')}
            </button>
          </>
        )}
        {phase === 'completed' && (
          <>
            {state.mp4Url && <video src={state.mp4Url} controls playsInline className="w-full rounded-lg bg-black" />}
            <p className="mt-2 break-all text-[11px] text-slate-400">
              {state.mp4Url} {state.jobId && '• ' + state.jobId}
            </p>
            <button type="button" onClick={() => state.mp4Url && void saveMediaFileAs(state.mp4Url, fileName)} className="mt-3 w-full rounded-lg bg-violet-600 py-2 text-sm font-bold">
              {t('📱 Lưu vào iPhone (Camera Roll) / Chia Sẻ', '📱 Save to iPhone / Share Video')}
            </button>
            <p className="mt-2 text-center text-xs text-slate-400">{fileName}</p>
            <a href={state.mp4Url} download={fileName} className="mt-1 block w-full rounded-lg bg-slate-700 py-2 text-center text-sm">
              {t('Tải MP4', 'Download')}
            </a>
            <button type="button" onClick={onOpenLibrary} className="mt-2 w-full rounded-lg bg-slate-800 py-2 text-sm">
              {t('Mở Thư Viện', 'Open Library')}
            </button>
          </>
        )}
        {phase === 'failed' && (
          <>
            <p className="text-sm text-rose-300" data-testid="export-message">{state.message}</p>
            <div className="mt-3 flex gap-2">
              <button type="button" onClick={onClose} className="flex-1 rounded-lg bg-slate-700 py-2 text-sm">
                {t('Đóng', 'Close')}
              </button>
              <button type="button" onClick={onRetry} className="flex-1 rounded-lg bg-violet-600 py-2 text-sm font-bold">
                {t('Thử Lại', 'Retry')}
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
