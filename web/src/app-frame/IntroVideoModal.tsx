'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { Loader2, Play, RotateCcw, SkipForward, Sparkles, Volume2, VolumeX } from '@/ui/icons';
import { Button, IconButton } from '@/ui/controls';
import { Modal } from '@/ui/Modal';
import { useLanguage } from './AppProvider';
import { INTRO_VIDEO_URL } from './settings';

interface IntroVideoModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** The video's address; the maker's intro video unless given. */
  src?: string;
}

const SKIP_AFTER_SECONDS = 10;
const ASSUMED_DURATION_SECONDS = 50.1;

export function IntroVideoModal({ isOpen, onClose, src = INTRO_VIDEO_URL }: IntroVideoModalProps) {
  const { t } = useLanguage();
  const videoRef = useRef<HTMLVideoElement>(null);
  const [muted, setMuted] = useState(true);
  const [loading, setLoading] = useState(true);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState<number | null>(null);
  const [ended, setEnded] = useState(false);
  const [failed, setFailed] = useState(false);

  const reset = useCallback(() => {
    setMuted(true);
    setLoading(true);
    setTime(0);
    setDuration(null);
    setEnded(false);
    setFailed(false);
  }, []);

  useEffect(() => {
    if (!isOpen) return;
    const video = videoRef.current;
    if (!video) return;
    let cancelled = false;
    video.muted = true;
    video.play().catch((error: unknown) => {
      if (cancelled) return;
      console.warn('Autoplay with muted fallback:', error);
      video.muted = true;
      setMuted(true);
      video.play().catch((again: unknown) => {
        if (!cancelled) console.warn('Autoplay completely blocked:', again);
      });
    });
    return () => {
      cancelled = true;
    };
  }, [isOpen]);

  const close = () => {
    const video = videoRef.current;
    if (video) {
      video.pause();
      video.currentTime = 0;
    }
    reset();
    onClose();
  };

  const toggleSound = () => {
    const video = videoRef.current;
    if (!video) return;
    video.muted = !video.muted;
    setMuted(video.muted);
  };

  const replay = () => {
    const video = videoRef.current;
    if (!video) return;
    video.currentTime = 0;
    video.muted = false;
    setMuted(false);
    setEnded(false);
    setTime(0);
    video.play().catch((error: unknown) => console.warn('Autoplay with muted fallback:', error));
  };

  if (!isOpen) return null;

  const canSkip = time >= SKIP_AFTER_SECONDS || ended || failed;
  const secondsLeft = Math.max(0, Math.ceil(SKIP_AFTER_SECONDS - time));
  const progress = Math.min(100, (time / (duration ?? ASSUMED_DURATION_SECONDS)) * 100);

  return (
    <Modal
      isOpen
      onClose={close}
      dismissible={canSkip}
      fullScreen
      layerClassName="bg-black"
      className="bg-black text-white"
      labelledBy="intro-video-badge"
    >
      <video
        ref={videoRef}
        src={src}
        muted={muted}
        playsInline
        preload="auto"
        className="absolute inset-0 h-full w-full object-cover"
        onLoadedMetadata={(event) => {
          const d = event.currentTarget.duration;
          if (Number.isFinite(d) && d > 0) setDuration(d);
        }}
        onCanPlay={() => setLoading(false)}
        onPlaying={() => setLoading(false)}
        onTimeUpdate={(event) => setTime(event.currentTarget.currentTime)}
        onEnded={() => setEnded(true)}
        onError={(event) => {
          console.error('Intro video playback error:', event.currentTarget.error);
          setFailed(true);
          setLoading(false);
        }}
      />

      {loading && !failed && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-3 bg-black/60 text-sm text-white/80">
          <Loader2 className="h-8 w-8 animate-spin text-orange-400" />
          {t('Đang nạp video giới thiệu...', 'Loading intro video...')}
        </div>
      )}

      <div className="absolute inset-x-0 top-0 flex items-center justify-between bg-gradient-to-b from-black/70 to-transparent p-5">
        <span
          id="intro-video-badge"
          className="flex items-center gap-2 rounded-full border border-white/20 bg-white/10 px-3 py-1.5 text-xs font-semibold backdrop-blur-md">
          <Sparkles className="h-3.5 w-3.5 text-orange-300" />
          Fennick 50s Suite
        </span>
        <div className="flex items-center gap-2">
          <IconButton
            onClick={toggleSound}
            label={muted ? 'Bật âm thanh' : 'Tắt âm thanh'}
            toggle
            icon={muted ? VolumeX : Volume2}
            variant="overlay"
            className="h-10 w-10 rounded-full backdrop-blur-md"
          />
          <button
            type="button"
            onClick={close}
            disabled={!canSkip}
            className="flex h-10 items-center gap-2 rounded-full border border-white/20 bg-white/10 px-4 text-sm font-semibold backdrop-blur-md transition hover:bg-white/20 disabled:cursor-default disabled:opacity-70"
          >
            {canSkip ? t('Bỏ qua', 'Skip') : t(`Bỏ qua sau ${secondsLeft}s`, `Skip in ${secondsLeft}s`)}
            {canSkip && <SkipForward className="h-4 w-4" />}
          </button>
        </div>
      </div>

      <div className="absolute inset-x-0 bottom-0 h-1 bg-white/15">
        <div className="h-full bg-gradient-to-r from-orange-500 to-fuchsia-500" style={{ width: `${progress}%` }} />
      </div>

      {failed && !ended && (
        <div role="alert" className="absolute inset-0 flex flex-col items-center justify-center gap-4 bg-black/75 p-6 text-center backdrop-blur-sm">
          <h2 className="text-2xl font-bold tracking-tight">{t('Không phát được video giới thiệu', 'The intro video could not be played')}</h2>
          <p className="text-sm text-white/70">
            {t('Video được tải từ mạng: hãy kiểm tra kết nối mạng. Bạn vẫn có thể vào ứng dụng.', 'The video comes from the network: please check your connection. You can still enter the app.')}
          </p>
          <Button variant="primary" size="lg" icon={Play} onClick={close}>
            {t('Vào Ứng Dụng', 'Enter App')}
          </Button>
        </div>
      )}

      {ended && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-4 bg-black/75 p-6 text-center backdrop-blur-sm">
          <h2 className="text-2xl font-bold tracking-tight">{t('Video Giới Thiệu Đã Kết Thúc', 'Intro Video Finished')}</h2>
          <p className="text-sm text-white/70">
            {t('Bấm xem lại hoặc đóng để vào ứng dụng', 'Click replay or close to enter the app')}
          </p>
          <div className="mt-2 flex gap-3">
            <Button variant="overlay" size="lg" icon={RotateCcw} onClick={replay}>
              {t('Xem lại', 'Replay')}
            </Button>
            <Button variant="primary" size="lg" icon={Play} onClick={close}>
              {t('Vào Ứng Dụng', 'Enter App')}
            </Button>
          </div>
        </div>
      )}
    </Modal>
  );
}
