'use client';
// The scene video inside the isolated frame: one element kept in time with
// the frame clock the page sends. Looks and proxies stay with the page.
import { createContext, useContext, useEffect, useLayoutEffect, useRef } from 'react';
import type { CSSProperties } from 'react';
import { TimingContext } from '@/playback/context';

export const FramePlayingContext = createContext(false);

/** The time each player's element is meant to show (its own `currentTime` lags while seeking, or stays 0 when it cannot load). */
export const intendedTimes = new WeakMap<HTMLVideoElement, number>();

export interface FrameVideoPlayerProps {
  videoUrl?: string | null;
  muted?: boolean;
  style?: CSSProperties;
  startFrame?: number;
  videoStartOffsetSec?: number;
  playbackRate?: number;
  onDurationDetected?: (sec: number) => void;
  onLoadedMetadata?: () => void;
}

export function SynchronizedVideoScenePlayer({
  videoUrl,
  muted = false,
  style,
  startFrame,
  videoStartOffsetSec = 0,
  playbackRate = 1,
  onDurationDetected,
  onLoadedMetadata,
}: FrameVideoPlayerProps) {
  const ref = useRef<HTMLVideoElement | null>(null);
  const timing = useContext(TimingContext);
  const playing = useContext(FramePlayingContext);
  const fps = timing?.fps ?? 30;
  const absolute = (timing?.frame ?? 0) + (timing?.startFrame ?? 0);
  const local = Math.max(0, (absolute - (startFrame ?? timing?.startFrame ?? 0)) / fps);
  const rate = playbackRate > 0 ? playbackRate : 1;
  const target = local * rate + videoStartOffsetSec;
  // known by the time a capture reads the scene (layout effects run within its synchronous render)
  useLayoutEffect(() => {
    if (ref.current) intendedTimes.set(ref.current, target);
  }, [target, videoUrl]);

  useEffect(() => {
    const v = ref.current;
    if (!v) return;
    v.playbackRate = rate;
    if (playing) {
      if (Math.abs(v.currentTime - target) > 0.3) v.currentTime = target;
      if (v.paused) v.play().catch(() => {});
    } else {
      if (!v.paused) v.pause();
      if (Math.abs(v.currentTime - target) > 0.04) v.currentTime = target;
    }
  }, [playing, target, rate]);

  if (!videoUrl) return null;
  return (
    <video
      ref={ref}
      src={videoUrl}
      muted={muted}
      playsInline
      preload="auto"
      onLoadedMetadata={(e) => {
        const d = e.currentTarget.duration;
        if (Number.isFinite(d) && d > 0) onDurationDetected?.(Math.round(d * 100) / 100);
        onLoadedMetadata?.();
      }}
      style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', pointerEvents: 'none', ...style }}
    />
  );
}

/** The frame's stand-in for the page's media sync hook: the local time of the scene. */
export function useFrameMediaSync({ startFrame, videoStartOffsetSec = 0, playbackRate = 1 }: FrameVideoPlayerProps = {}) {
  const timing = useContext(TimingContext);
  const isPlaying = useContext(FramePlayingContext);
  const fps = timing?.fps ?? 30;
  const absolute = (timing?.frame ?? 0) + (timing?.startFrame ?? 0);
  const localSec = Math.max(0, (absolute - (startFrame ?? timing?.startFrame ?? 0)) / fps) * playbackRate + videoStartOffsetSec;
  return { localSec, isPlaying, handleLoadedMetadata: () => {}, syncCurrentTime: () => {} };
}
