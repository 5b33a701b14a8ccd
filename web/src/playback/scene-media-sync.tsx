'use client';
// Binds a scene's video element to the playback clock and the mixer.
import { useCallback, useContext, useEffect, useRef } from 'react';
import type { CSSProperties, RefObject } from 'react';
import { RemotionContext, TimingContext } from './context';
import { resolveMediaSrc } from './media-src';
import { usePlayableMediaUrl } from './packaged-media';

/** A paused scene video further than this from its target is sought. */
const PAUSED_SEEK_TOLERANCE_SEC = 0.08;

export interface SceneMediaSyncOptions {
  videoRef: RefObject<HTMLVideoElement | null>;
  videoUrl?: string | null;
  /** Absolute frame at which the scene starts (the enclosing sequence's start when not given). */
  startFrame?: number;
  durationFrames?: number;
  videoStartOffsetSec?: number;
  playbackRate?: number;
  maintainPitch?: boolean;
  isLoop?: boolean;
  onDurationDetected?: (durationSec: number) => void;
}

export interface SceneMediaSync {
  localSec: number;
  isPlaying: boolean;
  handleLoadedMetadata: () => void;
  syncCurrentTime: () => void;
}

/** Marks an element whose sound goes through WebAudio, so its own volume is left alone. */
export const WEBAUDIO_ROUTED_ATTRIBUTE = 'data-webaudio-routed';

function clampRate(rate: number | undefined): number {
  const r = typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : 1;
  return Math.min(16, Math.max(0.1, r));
}

export function sceneVideoTrackId(videoUrl: string | null | undefined, startFrame: number): string {
  return 'scene_video_' + (videoUrl || (startFrame ? String(startFrame) : 'main'));
}

/** Media time for a timeline time inside the scene: wrapped when looping, kept short of the end otherwise. */
export function sceneMediaTarget(
  timelineSec: number,
  rate: number,
  offsetSec: number,
  durationSec: number | undefined,
  isLoop: boolean,
): number {
  let target = Math.max(0, timelineSec * rate + offsetSec);
  if (durationSec && durationSec > 0) {
    target = isLoop ? target % durationSec : Math.min(Math.max(0, durationSec - 0.05), target);
  }
  return target;
}

function elementDuration(el: HTMLMediaElement | null): number | undefined {
  const d = el?.duration;
  return typeof d === 'number' && Number.isFinite(d) && d > 0 ? d : undefined;
}

export function useSceneMediaSync({
  videoRef,
  videoUrl,
  startFrame: startFrameOption,
  durationFrames = 0,
  videoStartOffsetSec = 0,
  playbackRate = 1,
  maintainPitch = true,
  isLoop = false,
  onDurationDetected,
}: SceneMediaSyncOptions): SceneMediaSync {
  const engine = useContext(RemotionContext);
  const timing = useContext(TimingContext);
  const fps = timing?.fps ?? 30;
  const startFrame = startFrameOption ?? timing?.startFrame ?? 0;
  const absoluteFrame = (timing?.frame ?? 0) + (timing?.startFrame ?? 0);
  const localSec = Math.max(0, (absoluteFrame - startFrame) / fps);
  const rate = clampRate(playbackRate);
  const isPlaying = engine?.isPlaying ?? false;
  const mixer = engine?.audioMixerEngine;
  const clock = engine?.clockManager;
  const trackId = sceneVideoTrackId(videoUrl, startFrame);
  const masterMuted = engine?.isMuted ?? false;
  const masterVolume = engine?.volume ?? 1;
  const videoMuted = engine?.isVideoAudioMuted ?? false;
  const videoVolume = engine?.videoAudioVolume ?? 1;
  const compositionFrames = timing?.compositionDurationInFrames ?? 0;

  const lastDurationRef = useRef(0);
  const callbackRef = useRef(onDurationDetected);
  // eslint-disable-next-line react-hooks/refs -- the latest values are kept in refs for the animation loop and callbacks
  callbackRef.current = onDurationDetected;

  const target = useCallback(
    () => sceneMediaTarget(localSec, rate, videoStartOffsetSec, elementDuration(videoRef.current), isLoop),
    [localSec, rate, videoStartOffsetSec, isLoop, videoRef],
  );

  const describe = useCallback(() => {
    const el = videoRef.current;
    if (!el) return null;
    return {
      id: trackId,
      type: 'video',
      element: el,
      startSec: startFrame / fps,
      durationSec: durationFrames > 0 ? durationFrames / fps : elementDuration(el),
      offsetSec: videoStartOffsetSec,
      playbackRate: rate,
      isLoop,
      volume: videoVolume,
      muted: masterMuted || videoMuted,
    };
  }, [videoRef, trackId, startFrame, fps, durationFrames, videoStartOffsetSec, rate, isLoop, videoVolume, masterMuted, videoMuted]);

  // Registered while mounted.
  useEffect(() => {
    if (!mixer) return;
    const d = describe();
    if (d) mixer.registerTrack(d);
    return () => mixer.unregisterTrack(trackId);
    // re-registered when the scene's place or source changes, not on volume changes
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the dependencies listed are the ones that must re-run this effect
  }, [mixer, trackId, videoUrl, startFrame, fps, durationFrames]);

  // Another scene's video may have taken the slot; take it back while this scene is on screen
  // (only then, or every mounted scene would take it from the others on every render).
  const shown =
    (!timing || (timing.frame >= 0 && timing.frame < timing.durationInFrames)) &&
    absoluteFrame >= startFrame &&
    (durationFrames <= 0 || absoluteFrame < startFrame + durationFrames);
  useEffect(() => {
    if (!mixer || !shown) return;
    const el = videoRef.current;
    const known = mixer.getTrack(trackId);
    if (el && (!known || known.element !== el)) {
      const d = describe();
      if (d) mixer.registerTrack(d);
    }
  });

  // A scene with its own length sets the clock's video length; the timeline never gets shorter for it.
  useEffect(() => {
    if (!clock || durationFrames <= 0) return;
    const sec = durationFrames / fps;
    clock.setSceneConfig({
      videoDurationSec: sec,
      sceneTotalDurationSec: Math.max(sec, clock.config.sceneTotalDurationSec, compositionFrames / fps),
    });
  }, [clock, durationFrames, fps, compositionFrames]);

  const applyGain = useCallback(() => {
    const el = videoRef.current;
    if (!el || el.getAttribute(WEBAUDIO_ROUTED_ATTRIBUTE) === 'true') return;
    el.muted = videoMuted || masterMuted || videoVolume === 0 || masterVolume === 0;
    el.volume = Math.min(1, Math.max(0, videoVolume * masterVolume));
  }, [videoRef, videoMuted, masterMuted, videoVolume, masterVolume]);

  const noteDuration = useCallback(
    (duration: number, withTotal: boolean) => {
      if (!clock) return;
      const videoSec = durationFrames > 0 ? durationFrames / fps : duration;
      clock.setSceneConfig({
        hasVideo: true,
        videoDurationSec: videoSec,
        videoTrimStartSec: videoStartOffsetSec,
        clipSpeed: rate,
        sceneTotalDurationSec: withTotal
          ? Math.max(videoSec, clock.config.sceneTotalDurationSec, compositionFrames / fps)
          : clock.config.sceneTotalDurationSec,
      });
    },
    [clock, durationFrames, fps, videoStartOffsetSec, rate, compositionFrames],
  );

  // Metadata and length changes of the element.
  useEffect(() => {
    const el = videoRef.current;
    if (!el) return;
    const onDuration = () => {
      const d = elementDuration(el);
      if (!d || d === lastDurationRef.current) return;
      lastDurationRef.current = d;
      noteDuration(d, true);
      if (engine && compositionFrames <= 0) engine.setDurationInFrames(Math.round(d * fps));
      callbackRef.current?.(d);
    };
    el.addEventListener('loadedmetadata', onDuration);
    el.addEventListener('durationchange', onDuration);
    return () => {
      el.removeEventListener('loadedmetadata', onDuration);
      el.removeEventListener('durationchange', onDuration);
    };
  }, [videoRef, noteDuration, engine, compositionFrames, fps]);

  // Paused: show the frame of the playhead.
  useEffect(() => {
    const el = videoRef.current;
    if (!el || isPlaying || !el.paused) return;
    const t = target();
    if (Math.abs(el.currentTime - t) > PAUSED_SEEK_TOLERANCE_SEC) {
      try {
        el.currentTime = t;
      } catch {
        // not loaded yet
      }
    }
  }, [videoRef, isPlaying, target]);

  // Rate, pitch and sound.
  useEffect(() => {
    const el = videoRef.current;
    if (!el) return;
    el.playbackRate = rate;
    const pitch = el as HTMLVideoElement & { mozPreservesPitch?: boolean; webkitPreservesPitch?: boolean };
    pitch.preservesPitch = maintainPitch;
    pitch.mozPreservesPitch = maintainPitch;
    pitch.webkitPreservesPitch = maintainPitch;
    applyGain();
  });

  const handleLoadedMetadata = useCallback(() => {
    applyGain();
    const d = elementDuration(videoRef.current);
    if (!d) return;
    const rounded = Math.round(d * 100) / 100;
    noteDuration(rounded, false);
    const frames = Math.round(rounded * fps);
    if (engine && frames > compositionFrames) engine.setDurationInFrames(frames);
  }, [applyGain, videoRef, noteDuration, fps, engine, compositionFrames]);

  const syncCurrentTime = useCallback(() => {
    const el = videoRef.current;
    if (!el) return;
    try {
      el.currentTime = target();
    } catch {
      // not loaded yet
    }
  }, [videoRef, target]);

  return { localSec, isPlaying, handleLoadedMetadata, syncCurrentTime };
}

export interface SyncedSceneVideoProps {
  src: string;
  style?: CSSProperties;
  className?: string;
  startOffsetSec?: number;
}

/** The plain scene video of the built-in style scenes, kept in time by the engine. */
export function SyncedSceneVideo({ src, style, className, startOffsetSec = 0 }: SyncedSceneVideoProps) {
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const timing = useContext(TimingContext);
  const url = resolveMediaSrc(src);
  const playable = usePlayableMediaUrl(url);
  // inside a sequence narrower than the composition, the video's window is the sequence's
  const sequenceFrames =
    timing && Number.isFinite(timing.durationInFrames) && timing.durationInFrames < timing.compositionDurationInFrames
      ? timing.durationInFrames
      : 0;
  const { handleLoadedMetadata, localSec } = useSceneMediaSync({
    videoRef,
    videoUrl: url,
    durationFrames: sequenceFrames,
    videoStartOffsetSec: startOffsetSec,
  });
  return (
    <video
      ref={videoRef}
      src={playable || undefined}
      // the shell's media server answers the page's origin, so its frames stay readable off-screen
      crossOrigin={/^asset:/i.test(url) ? 'anonymous' : undefined}
      // the time this frame shows, for an export that draws the scene off-screen
      data-media-time={sceneMediaTarget(localSec, 1, startOffsetSec, undefined, false)}
      style={style}
      className={className}
      playsInline
      preload="auto"
      onLoadedMetadata={handleLoadedMetadata}
    />
  );
}
