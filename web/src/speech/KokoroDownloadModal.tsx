'use client';
// Offers the local English voice model (one download) or the read-aloud engine instead.
import { useEffect, useRef, useState } from 'react';
import { Modal } from '@/ui/Modal';
import { downloadKokoroModel } from './local-tts';
import { PREFER_EDGE_TTS_KEY } from './audio-service';

export interface KokoroDownloadModalProps {
  isOpen: boolean;
  onClose: () => void;
  onDownloadComplete?: () => void;
  onUseEdgeTts?: () => void;
  isDark?: boolean;
  isVietnamese?: boolean;
}

type Phase = 'idle' | 'downloading' | 'done' | 'failed';

const MB = 1048576;

export function KokoroDownloadModal({ isOpen, onClose, onDownloadComplete, onUseEdgeTts, isDark = true, isVietnamese = true }: KokoroDownloadModalProps) {
  const t = (vi: string, en: string) => (isVietnamese ? vi : en);
  const [phase, setPhase] = useState<Phase>('idle');
  const [received, setReceived] = useState(0);
  const [total, setTotal] = useState(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  useEffect(() => {
    if (!isOpen) return;
    setPhase('idle');
    setReceived(0);
    setTotal(0);
  }, [isOpen]);

  const start = async () => {
    setPhase('downloading');
    setReceived(0);
    setTotal(0);
    try {
      await downloadKokoroModel((got, all) => {
        if (all > 0) {
          setReceived(got);
          setTotal(all);
        }
      });
      setPhase('done');
      timer.current = setTimeout(() => {
        onDownloadComplete?.();
        onClose();
      }, 1200);
    } catch {
      setPhase('failed');
    }
  };

  const later = () => {
    try {
      localStorage.setItem(PREFER_EDGE_TTS_KEY, 'true');
    } catch {
      // storage refused: the choice holds for this session only
    }
    if (onUseEdgeTts) onUseEdgeTts();
    else onClose();
  };

  const percent = total > 0 ? Math.round((received / total) * 100) : 0;
  const busy = phase === 'downloading';
  const box = isDark ? 'bg-slate-900 text-white border-white/10' : 'bg-white text-slate-900 border-slate-200';
  const muted = isDark ? 'text-slate-300' : 'text-slate-600';

  return (
    <Modal isOpen={isOpen} onClose={busy ? () => {} : onClose} dismissible={!busy} labelledBy="kokoro-download-title" className={`w-full max-w-md rounded-2xl border p-6 shadow-2xl ${box}`}>
      <div className="flex items-start justify-between gap-4">
        <h2 id="kokoro-download-title" className="text-lg font-bold">
          {t('Tải giọng đọc Kokoro 82M', 'Download the Kokoro 82M voice')}
        </h2>
        {!busy && (
          <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose} className={`rounded-lg px-2 text-xl leading-none ${muted} hover:opacity-80`}>
            ×
          </button>
        )}
      </div>
      <ul className={`mt-3 list-disc space-y-1 pl-5 text-sm ${muted}`}>
        <li>{t('Giọng đọc tiếng Anh tự nhiên, chạy ngay trên máy của bạn', 'Natural English voices running on your own machine')}</li>
        <li>{t('Không cần mạng sau khi tải, không tốn lượt tạo', 'No network needed after the download, no credits used')}</li>
        <li>{t('Chỉ tải một lần (~82MB)', 'Downloaded once (~82MB)')}</li>
      </ul>
      {busy && (
        <div className="mt-4" data-testid="kokoro-progress">
          <div className="h-2 overflow-hidden rounded-full bg-slate-200 dark:bg-white/10" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full bg-gradient-to-r from-orange-500 to-fuchsia-600" style={{ width: percent + '%' }} />
          </div>
          <p className={`mt-1 flex justify-between text-xs ${muted}`}>
            <span data-testid="kokoro-percent">{percent}%</span>
            <span data-testid="kokoro-mb">
              {(received / MB).toFixed(1)} / {total > 0 ? (total / MB).toFixed(1) : '82'} MB
            </span>
          </p>
        </div>
      )}
      {phase === 'done' && (
        <p role="status" className="mt-4 text-sm font-semibold text-emerald-500">
          {t('Đã tải xong mô hình Kokoro 82M. Giọng đọc đã sẵn sàng!', 'Kokoro 82M model downloaded. The voice is ready!')}
        </p>
      )}
      {phase === 'failed' && (
        <p role="alert" className="mt-4 text-sm text-red-500">
          {t('Không thể tải mô hình Kokoro 82M. Vui lòng kiểm tra kết nối mạng và thử lại.', 'Failed to download Kokoro 82M model. Please check your network connection.')}
        </p>
      )}
      <div className="mt-5 flex flex-col gap-2">
        <button type="button" disabled={busy || phase === 'done'} onClick={start} className="rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-2 font-semibold text-white disabled:opacity-50">
          {t('Tải Model Ngay (~82MB)', 'Download Now (~82MB)')}
        </button>
        <button type="button" disabled={busy} onClick={later} className={`rounded-xl border px-4 py-2 text-sm ${isDark ? 'border-white/15' : 'border-slate-300'} disabled:opacity-50`}>
          {t('Để sau (Dùng Edge-TTS)', 'Later (Use Edge-TTS)')}
        </button>
      </div>
    </Modal>
  );
}
