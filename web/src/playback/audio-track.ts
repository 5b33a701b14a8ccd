// One decoded sound on the timeline, played through its own gain node.

export interface AudioBufferTrackOptions {
  id: string;
  type: string;
  src: string;
  startSec?: number;
  offsetSec?: number;
  isLoop?: boolean;
  volume?: number;
  muted?: boolean;
  durationSec?: number;
}

/** Shortest source ever started, so a scheduled sliver still sounds. */
const MIN_PLAY_SEC = 0.01;

export function clampTrackVolume(volume: number | undefined): number {
  if (typeof volume !== 'number' || !Number.isFinite(volume)) return 1;
  return Math.min(2, Math.max(0, volume));
}

export class AudioBufferTrack {
  readonly id: string;
  type: string;
  src: string;
  startSec: number;
  offsetSec: number;
  isLoop: boolean;
  volume: number;
  muted: boolean;
  durationSec: number | null;
  private buffer: AudioBuffer | null = null;
  private readonly gain: GainNode;
  private source: AudioBufferSourceNode | null = null;

  constructor(
    private readonly context: BaseAudioContext,
    destination: AudioNode,
    options: AudioBufferTrackOptions,
  ) {
    this.id = options.id;
    this.type = options.type;
    this.src = options.src;
    this.startSec = options.startSec ?? 0;
    this.offsetSec = options.offsetSec ?? 0;
    this.isLoop = !!options.isLoop;
    this.volume = clampTrackVolume(options.volume);
    this.muted = !!options.muted;
    this.durationSec = options.durationSec && options.durationSec > 0 ? options.durationSec : null;
    this.gain = context.createGain();
    this.gain.connect(destination);
    this.applyGain();
  }

  setBuffer(buffer: AudioBuffer | null, durationSec?: number): void {
    this.buffer = buffer;
    if (durationSec && durationSec > 0) this.durationSec = durationSec;
  }

  getBuffer(): AudioBuffer | null {
    return this.buffer;
  }

  getGainNode(): GainNode {
    return this.gain;
  }

  isBufferReady(): boolean {
    return this.buffer !== null;
  }

  /** The given length, or what the buffer holds after the offset. */
  getEffectiveDuration(): number {
    if (this.durationSec && this.durationSec > 0) return this.durationSec;
    return this.buffer ? Math.max(0, this.buffer.duration - this.offsetSec) : 0;
  }

  /** Plays the part of the track that lies at timeline `sec` onwards, with `sec` heard at `contextTime`. */
  playAt(sec: number, contextTime: number): void {
    this.stop();
    const buffer = this.buffer;
    if (!buffer) return;
    const d = this.getEffectiveDuration();
    if (d > 0 && sec >= this.startSec + d) return;
    let when: number;
    let offset: number;
    let length: number;
    if (sec < this.startSec) {
      when = contextTime + (this.startSec - sec);
      offset = this.offsetSec;
      length = d > 0 ? d : buffer.duration - offset;
    } else {
      when = contextTime;
      offset = this.offsetSec + (sec - this.startSec);
      length = d > 0 ? d - (sec - this.startSec) : buffer.duration - offset;
    }
    if (this.isLoop) {
      // a loop goes on from where its turn is
      if (buffer.duration > 0) offset %= buffer.duration;
    } else {
      length = Math.min(length, buffer.duration - offset);
    }
    if (offset < 0 || offset >= buffer.duration || !(length > 0)) return;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.loop = this.isLoop;
    source.connect(this.gain);
    // a loop without a given length plays until stopped
    if (this.isLoop && !(this.durationSec && this.durationSec > 0)) source.start(when, offset);
    else source.start(when, offset, Math.max(MIN_PLAY_SEC, length));
    this.source = source;
    this.applyGain();
  }

  stop(): void {
    const source = this.source;
    this.source = null;
    if (!source) return;
    try {
      source.stop();
    } catch {
      // never started or already stopped
    }
    try {
      source.disconnect();
    } catch {
      // already disconnected
    }
  }

  setVolume(volume: number): void {
    this.volume = clampTrackVolume(volume);
    this.applyGain();
  }

  setMuted(muted: boolean): void {
    this.muted = muted;
    this.applyGain();
  }

  dispose(): void {
    this.stop();
    this.buffer = null;
    try {
      this.gain.disconnect();
    } catch {
      // already disconnected
    }
  }

  private applyGain(): void {
    try {
      this.gain.gain.setValueAtTime(this.muted ? 0 : this.volume, this.context.currentTime);
    } catch {
      // a closed context
    }
  }
}
