// The software playback clock: the playhead advances from the wall clock in
// capped steps and follows a playing video when the two drift apart.

const TAG = '[PlaybackClockManager]';

/** Longest step one tick may advance (a tab left inactive cannot jump the playhead). */
export const MAX_TICK_STEP_SEC = 0.08;
/** Drift from which a video ahead of the clock pulls it. */
export const DRIFT_PULL_SEC = 0.35;
/** Drift from which the clock jumps to the video. */
export const DRIFT_JUMP_SEC = 2;

export interface ClockConfig {
  hasVideo: boolean;
  videoDurationSec: number;
  videoTrimStartSec: number;
  clipSpeed: number;
  hasAudio: boolean;
  audioDurationSec: number;
  voiceStartSec: number;
  sceneTotalDurationSec: number;
}

export interface ClockSnapshot {
  master: 'software';
  localSec: number;
  frame: number;
  isVideoActive: boolean;
  isAudioActive: boolean;
  videoTargetSec: number;
  audioTargetSec: number;
  pendingAudioErrorSec: number;
}

/** Milliseconds of a monotonic clock. */
export type TimeSource = () => number;

const monotonicNow: TimeSource = () =>
  typeof performance !== 'undefined' && typeof performance.now === 'function' ? performance.now() : Date.now();

export const DEFAULT_CLOCK_CONFIG: Readonly<ClockConfig> = {
  hasVideo: false,
  videoDurationSec: 0,
  videoTrimStartSec: 0,
  clipSpeed: 1,
  hasAudio: false,
  audioDurationSec: 0,
  voiceStartSec: 0,
  sceneTotalDurationSec: 5,
};

function validFps(fps: number | undefined): number {
  return typeof fps === 'number' && Number.isFinite(fps) && fps > 0 ? fps : 30;
}

export class PlaybackClockManager {
  fps: number;
  isPlaying = false;
  estLocalSec = 0;
  lastWallTime: number;
  config: ClockConfig = { ...DEFAULT_CLOCK_CONFIG };
  private readonly now: TimeSource;

  constructor(fps?: number, now: TimeSource = monotonicNow) {
    this.fps = validFps(fps);
    this.now = now;
    this.lastWallTime = now();
  }

  setFps(fps: number): void {
    this.fps = validFps(fps);
  }

  setSceneConfig(partial: Partial<ClockConfig>): void {
    const next = { ...this.config };
    for (const [key, value] of Object.entries(partial) as [keyof ClockConfig, unknown][]) {
      if (value !== undefined) (next as Record<string, unknown>)[key] = value;
    }
    if (partial.sceneTotalDurationSec === undefined && partial.videoDurationSec !== undefined) {
      next.sceneTotalDurationSec = partial.videoDurationSec;
    }
    this.config = next;
  }

  getCurrentSec(): number {
    return this.estLocalSec;
  }

  getEffectiveAudioDuration(): number {
    return this.config.audioDurationSec || 0;
  }

  getEffectiveVideoDuration(): number {
    return this.config.videoDurationSec || 0;
  }

  startPlay(sec: number): void {
    this.isPlaying = true;
    this.estLocalSec = Math.max(0, sec);
    this.lastWallTime = this.now();
  }

  pause(reason = 'User manual pause'): void {
    if (this.isPlaying) console.log(`${TAG} Paused: ${reason}`);
    this.isPlaying = false;
  }

  seek(sec: number): void {
    this.estLocalSec = Math.min(Math.max(0, sec), this.config.sceneTotalDurationSec);
    this.lastWallTime = this.now();
  }

  /** Follows a playing video: a video ahead pulls the clock, one far off in either direction moves it. */
  syncToVideoTime(videoSec: number): void {
    if (!this.isPlaying || !Number.isFinite(videoSec)) return;
    const drift = videoSec - this.estLocalSec;
    const size = Math.abs(drift);
    if (size >= DRIFT_JUMP_SEC) {
      this.estLocalSec = videoSec;
      this.lastWallTime = this.now();
    } else if (size >= DRIFT_PULL_SEC && drift > 0) {
      this.estLocalSec = 0.8 * this.estLocalSec + 0.2 * videoSec;
    }
  }

  tick(nowMs: number = this.now()): ClockSnapshot {
    const step = Math.min(MAX_TICK_STEP_SEC, Math.max(0, (nowMs - this.lastWallTime) / 1000));
    this.lastWallTime = nowMs;
    if (this.isPlaying) {
      const previous = this.estLocalSec;
      this.estLocalSec = Math.max(previous, previous + step, 0);
      const end = this.config.sceneTotalDurationSec;
      if (this.estLocalSec >= end) {
        const reached = this.estLocalSec;
        this.estLocalSec = end;
        this.pause(`Timeline limit reached: ${reached.toFixed(3)}s >= ${end.toFixed(3)}s`);
      }
    }
    return this.snapshot();
  }

  private snapshot(): ClockSnapshot {
    const c = this.config;
    const localSec = Math.min(Math.max(0, this.estLocalSec), Math.max(0, c.sceneTotalDurationSec));
    const videoEnd = c.videoDurationSec || c.sceneTotalDurationSec;
    const audioEnd = c.audioDurationSec ? c.voiceStartSec + c.audioDurationSec : Infinity;
    return {
      master: 'software',
      localSec,
      frame: Math.round(localSec * this.fps),
      isVideoActive: c.hasVideo && localSec < videoEnd,
      isAudioActive: c.hasAudio && c.voiceStartSec <= localSec && localSec < audioEnd,
      videoTargetSec: Math.max(0, c.videoTrimStartSec + localSec * c.clipSpeed),
      audioTargetSec: Math.max(0, localSec - c.voiceStartSec),
      pendingAudioErrorSec: 0,
    };
  }
}
