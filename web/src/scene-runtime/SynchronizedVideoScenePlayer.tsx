'use client';
// The scene video of the page's renderers: kept in time by the media sync,
// swapped to its short-GOP preview proxy when one is ready, drawn through the
// colour-look renderer.
import { useEffect, useRef, useState } from 'react';
import type { CSSProperties } from 'react';
import { useSceneMediaSync } from '@/playback/scene-media-sync';
import { LutVideoRenderer } from '@/video/LutVideoRenderer';
import { cachedPlaybackProxy, requestPlaybackProxy, swapWhenPaused } from '@/video/proxy-service';
import type { ColorAdjust, ToneCurves } from '@/looks';

export interface SynchronizedVideoScenePlayerProps {
  videoUrl?: string | null;
  muted?: boolean;
  style?: CSSProperties;
  startFrame?: number;
  durationFrames?: number;
  videoStartOffsetSec?: number;
  playbackRate?: number;
  maintainPitch?: boolean;
  onDurationDetected?: (sec: number) => void;
  onLoadedMetadata?: () => void;
  /** The video's own size, once its metadata is in. */
  onVideoSize?: (width: number, height: number) => void;
  lutId?: string | null;
  lutIntensity?: number;
  lutEnabled?: boolean;
  lutCustomData?: string | null;
  protectSkinTone?: boolean;
  skinToneIntensity?: number;
  colorAdjust?: ColorAdjust | null;
  curves?: ToneCurves | null;
  isPlaying?: boolean;
  effectId?: string | null;
  effectTime?: number;
  effectProgress?: number;
  effectIntensity?: number;
}

export function SynchronizedVideoScenePlayer(props: SynchronizedVideoScenePlayerProps) {
  const { videoUrl, muted = false, style, onDurationDetected, onLoadedMetadata } = props;
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const [src, setSrc] = useState<string | null>(() => (videoUrl ? cachedPlaybackProxy(videoUrl) ?? videoUrl : null));
  const sync = useSceneMediaSync({
    videoRef,
    videoUrl: src,
    startFrame: props.startFrame,
    durationFrames: props.durationFrames,
    videoStartOffsetSec: props.videoStartOffsetSec,
    playbackRate: props.playbackRate,
    maintainPitch: props.maintainPitch,
    onDurationDetected: (d) => onDurationDetected?.(d),
  });

  useEffect(() => {
    setSrc(videoUrl ? cachedPlaybackProxy(videoUrl) ?? videoUrl : null);
    if (!videoUrl || videoUrl.startsWith('blob:')) return;
    let live = true;
    let cancelSwap = () => {};
    requestPlaybackProxy('studio', 'preview', videoUrl).then((proxy) => {
      if (!live || !proxy) return;
      const el = videoRef.current;
      if (el && !el.paused) {
        console.log('[DynamicSceneRenderer] ⏳ Short-GOP proxy ready in background; deferring swap until pause');
        cancelSwap = swapWhenPaused(el, () => live && setSrc(proxy));
      } else setSrc(proxy);
    });
    return () => {
      live = false;
      cancelSwap();
    };
  }, [videoUrl]);

  if (!src) return null;
  return (
    <LutVideoRenderer
      src={src}
      muted={muted}
      playsInline
      isPlaying={props.isPlaying ?? sync.isPlaying}
      videoRef={videoRef}
      lutId={props.lutId}
      lutIntensity={props.lutIntensity}
      lutEnabled={props.lutEnabled}
      lutCustomData={props.lutCustomData}
      protectSkinTone={props.protectSkinTone}
      skinToneIntensity={props.skinToneIntensity}
      colorAdjust={props.colorAdjust}
      curves={props.curves}
      effectId={props.effectId}
      effectTime={props.effectTime}
      effectProgress={props.effectProgress}
      effectIntensity={props.effectIntensity}
      onLoadedMetadata={(e) => {
        sync.handleLoadedMetadata();
        const el = e.target as HTMLVideoElement | null;
        if (el && el.videoWidth > 0 && el.videoHeight > 0) props.onVideoSize?.(el.videoWidth, el.videoHeight);
        onLoadedMetadata?.();
      }}
      style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', pointerEvents: 'none', ...style }}
    />
  );
}
