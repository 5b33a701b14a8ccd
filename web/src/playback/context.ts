// The playback engine's two contexts: the whole engine (for editors and
// `useRemotion`) and the timing view that scene code reads (frame, size),
// which a `Sequence` narrows to its own window.
import { createContext } from 'react';
import type { AudioMixerEngine } from './mixer';
import type { PlaybackClockManager } from './clock';

export type AspectRatio = '16:9' | '9:16' | '1:1' | (string & {});

export interface RemotionContextValue {
  frame: number;
  fps: number;
  durationInFrames: number;
  clockManager: PlaybackClockManager;
  audioMixerEngine: AudioMixerEngine;
  setDurationInFrames: (frames: number) => void;
  audioSrc: string;
  setAudioSrc: (src: string) => void;
  bgmAudioSrc: string | null;
  setBgmAudioSrc: (src: string | null) => void;
  bgmVolume: number;
  setBgmVolume: (volume: number) => void;
  bgmStartSec: number;
  setBgmStartSec: (sec: number) => void;
  bgmDurationSec: number | null;
  setBgmDurationSec: (sec: number | null) => void;
  bgmOffsetSec: number;
  setBgmOffsetSec: (sec: number) => void;
  voiceVolume: number;
  setVoiceVolume: (volume: number) => void;
  isVoiceMuted: boolean;
  setIsVoiceMuted: (muted: boolean) => void;
  voiceStartSec: number;
  setVoiceStartSec: (sec: number) => void;
  voiceDurationSec: number | null;
  setVoiceDurationSec: (sec: number | null) => void;
  videoAudioVolume: number;
  setVideoAudioVolume: (volume: number) => void;
  isVideoAudioMuted: boolean;
  setIsVideoAudioMuted: (muted: boolean) => void;
  width: number;
  height: number;
  isPlaying: boolean;
  play: () => void;
  pause: (reason?: string) => void;
  togglePlay: () => void;
  seekTo: (frame: number) => void;
  seekToSec: (sec: number) => void;
  volume: number;
  setVolume: (volume: number) => void;
  isMuted: boolean;
  setIsMuted: (muted: boolean) => void;
  aspectRatio: AspectRatio;
  setAspectRatio: (ratio: AspectRatio) => void;
  bgColor: string;
  setBgColor: (color: string) => void;
}

export const RemotionContext = createContext<RemotionContextValue | null>(null);

/** What scene code sees of time: its frame, the composition's size, and where its window starts. */
export interface TimingContextValue {
  frame: number;
  fps: number;
  durationInFrames: number;
  width: number;
  height: number;
  /** Absolute frame at which this view's frame 0 lies (the sum of enclosing sequences' starts). */
  startFrame: number;
  /** The whole composition's length in frames (not narrowed by sequences). */
  compositionDurationInFrames: number;
}

export const TimingContext = createContext<TimingContextValue | null>(null);

export const DEFAULT_VIDEO_CONFIG = { fps: 30, durationInFrames: 300, width: 1920, height: 1080 } as const;

/** Composition size of an aspect ratio. */
export function compositionSize(aspectRatio: string): { width: number; height: number } {
  if (aspectRatio === '16:9') return { width: 1920, height: 1080 };
  if (aspectRatio === '9:16') return { width: 1080, height: 1920 };
  return { width: 1080, height: 1080 };
}
