// The single WebAudio mixer: voice, music and extra tracks from decoded
// buffers through one master gain and a limiter, plus the video elements it
// keeps in step with the playhead (their sound stays in the element).
import { AudioBufferTrack, clampTrackVolume } from './audio-track';
import { readNativeMediaBytes } from './media-bytes';
import { resolveMediaSrc } from './media-src';

const TAG = '[AudioMixerEngine]';

export interface TrackDescription {
  id: string;
  type?: string;
  src?: string;
  element?: HTMLMediaElement | null;
  volume?: number;
  muted?: boolean;
  startSec?: number;
  durationSec?: number;
  offsetSec?: number;
  isLoop?: boolean;
  /** Media seconds per timeline second of an element track (1 when not given). */
  playbackRate?: number;
}

export interface ElementTrack {
  id: string;
  type: string;
  element: HTMLMediaElement;
  startSec: number;
  durationSec?: number;
  offsetSec: number;
  volume: number;
  muted: boolean;
  isLoop: boolean;
  playbackRate: number;
}

export interface MixerTransport {
  play(sec: number): Promise<void>;
  pause(): void;
  seek(sec: number, playing: boolean): void;
}

/** Delay before buffer tracks start, so every track of one play shares one start time. */
const START_LEAD_SEC = 0.02;
const PLAY_SEEK_TOLERANCE_SEC = 0.25;
/** `HTMLMediaElement.HAVE_FUTURE_DATA`: the element can advance. */
const HAVE_FUTURE_DATA = 3;
const SEEK_WHILE_PLAYING_TOLERANCE_SEC = 0.5;
const PERIODIC_SYNC_TOLERANCE_SEC = 0.3;

type AudioContextCtor = new () => AudioContext;

function audioContextCtor(): AudioContextCtor | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as { AudioContext?: AudioContextCtor; webkitAudioContext?: AudioContextCtor };
  return w.AudioContext ?? w.webkitAudioContext ?? null;
}

function finiteDuration(element: HTMLMediaElement): number | undefined {
  const d = element.duration;
  return Number.isFinite(d) && d > 0 ? d : undefined;
}

function safely(action: () => void): void {
  try {
    action();
  } catch {
    // an unloaded element or a node already disconnected
  }
}

export class AudioMixerEngine {
  private context: AudioContext | null = null;
  private contextFailed = false;
  private masterGain: GainNode | null = null;
  private compressor: DynamicsCompressorNode | null = null;
  private resuming: Promise<void> | null = null;
  private readonly bufferTracks = new Map<string, AudioBufferTrack>();
  private readonly bufferCache = new Map<string, AudioBuffer>();
  private readonly decodes = new Map<string, Promise<AudioBuffer | null>>();
  private readonly elementTracks = new Map<string, ElementTrack>();
  private masterVolume = 1;
  private masterMuted = false;

  /** `play`, `pause` and `seek` forwarded to the whole mixer. */
  readonly transport: MixerTransport = {
    play: (sec) => this.playAll(sec),
    pause: () => this.pauseAll(),
    seek: (sec, playing) => this.seekAll(sec, playing),
  };

  getOrCreateAudioContext(): AudioContext | null {
    if (!this.context && !this.contextFailed) {
      try {
        const Ctor = audioContextCtor();
        if (!Ctor) throw new Error('Web Audio API unavailable');
        const context = new Ctor();
        const master = context.createGain();
        const compressor = context.createDynamicsCompressor();
        compressor.threshold.value = -1;
        compressor.knee.value = 40;
        compressor.ratio.value = 12;
        compressor.attack.value = 0.003;
        compressor.release.value = 0.25;
        master.connect(compressor);
        compressor.connect(context.destination);
        this.context = context;
        this.masterGain = master;
        this.compressor = compressor;
      } catch (e) {
        this.contextFailed = true;
        console.warn(`${TAG} Could not create the audio context; playing without sound:`, e);
        return null;
      }
    }
    const context = this.context;
    if (!context) return null;
    this.applyMasterGain();
    if (context.state === 'suspended' && !this.resuming) {
      this.resuming = context
        .resume()
        .catch((e) => console.warn(`${TAG} Audio context resume failed:`, e))
        .finally(() => {
          this.resuming = null;
        });
    }
    return context;
  }

  fetchAndDecodeAudio(url: string): Promise<AudioBuffer | null> {
    const key = resolveMediaSrc(url);
    if (!key) return Promise.resolve(null);
    const cached = this.bufferCache.get(key);
    if (cached) return Promise.resolve(cached);
    const running = this.decodes.get(key);
    if (running) return running;
    const decode = this.decode(key).finally(() => this.decodes.delete(key));
    this.decodes.set(key, decode);
    return decode;
  }

  private async decode(key: string): Promise<AudioBuffer | null> {
    try {
      let bytes: ArrayBuffer | null = null;
      const native = await readNativeMediaBytes(key, TAG);
      if (native && native.byteLength > 0) bytes = native.buffer;
      if (!bytes) {
        const res = await fetch(key);
        if (!res.ok) {
          console.warn(`${TAG} Could not fetch audio (HTTP ${res.status}):`, key);
          return null;
        }
        bytes = await res.arrayBuffer();
      }
      const context = this.getOrCreateAudioContext();
      if (!context) return null;
      const buffer = await context.decodeAudioData(bytes.slice(0));
      this.bufferCache.set(key, buffer);
      return buffer;
    } catch (e) {
      console.warn(`${TAG} Could not load audio; the track stays silent:`, key, e);
      return null;
    }
  }

  registerTrack(description: TrackDescription): AudioBufferTrack | ElementTrack | null {
    if (!description?.id) return null;
    return description.element ? this.registerElementTrack(description, description.element) : this.registerBufferTrack(description);
  }

  private registerElementTrack(d: TrackDescription, element: HTMLMediaElement): ElementTrack {
    const type = d.type ?? 'video';
    if (type === 'video') {
      for (const [id, other] of this.elementTracks) {
        if (id === d.id || other.type !== 'video') continue;
        this.elementTracks.delete(id);
        if (other.element !== element) safely(() => other.element.pause());
      }
    }
    const existing = this.elementTracks.get(d.id);
    const track: ElementTrack = existing ?? {
      id: d.id,
      type,
      element,
      startSec: 0,
      offsetSec: 0,
      volume: 1,
      muted: false,
      isLoop: false,
      playbackRate: 1,
    };
    track.type = type;
    track.element = element;
    track.volume = clampTrackVolume(d.volume ?? track.volume);
    track.muted = d.muted ?? track.muted;
    if (d.startSec !== undefined) track.startSec = d.startSec;
    if (d.durationSec !== undefined) track.durationSec = d.durationSec > 0 ? d.durationSec : undefined;
    if (d.offsetSec !== undefined) track.offsetSec = d.offsetSec;
    if (d.isLoop !== undefined) track.isLoop = d.isLoop;
    if (d.playbackRate !== undefined && d.playbackRate > 0) track.playbackRate = d.playbackRate;
    this.elementTracks.set(d.id, track);
    this.applyElementGain(track);
    return track;
  }

  private registerBufferTrack(d: TrackDescription): AudioBufferTrack | null {
    const context = this.getOrCreateAudioContext();
    if (!context || !this.masterGain) return null;
    const src = resolveMediaSrc(d.src);
    const existing = this.bufferTracks.get(d.id);
    if (existing) {
      if (d.startSec !== undefined) existing.startSec = d.startSec;
      if (d.durationSec !== undefined && d.durationSec > 0) existing.durationSec = d.durationSec;
      if (d.offsetSec !== undefined) existing.offsetSec = d.offsetSec;
      if (d.isLoop !== undefined) existing.isLoop = d.isLoop;
      if (d.volume !== undefined) existing.setVolume(d.volume);
      if (d.muted !== undefined) existing.setMuted(d.muted);
      if (d.type) existing.type = d.type;
      if (src !== existing.src) {
        existing.src = src;
        existing.stop();
        existing.setBuffer(null);
        this.installBuffer(existing, src);
      }
      return existing;
    }
    const track = new AudioBufferTrack(context, this.masterGain, {
      id: d.id,
      type: d.type ?? 'sfx',
      src,
      startSec: d.startSec,
      offsetSec: d.offsetSec,
      isLoop: d.isLoop,
      volume: d.volume,
      muted: d.muted,
      durationSec: d.durationSec,
    });
    this.bufferTracks.set(d.id, track);
    this.installBuffer(track, src);
    return track;
  }

  /** Gives the track its buffer now when cached, else when decoded, if the track is still the registered one. */
  private installBuffer(track: AudioBufferTrack, src: string): void {
    if (!src) return;
    const cached = this.bufferCache.get(src);
    if (cached) {
      track.setBuffer(cached);
      return;
    }
    void this.fetchAndDecodeAudio(src).then((buffer) => {
      if (buffer && this.bufferTracks.get(track.id) === track && track.src === src) track.setBuffer(buffer);
    });
  }

  unregisterTrack(id: string): void {
    for (const key of [id, id + '_audio']) {
      const track = this.bufferTracks.get(key);
      if (track) {
        track.dispose();
        this.bufferTracks.delete(key);
      }
    }
    this.elementTracks.delete(id);
  }

  getTrack(id: string): ElementTrack | undefined {
    return this.elementTracks.get(id);
  }

  /** The buffer track of an id (inspection and the editors' meters). */
  getBufferTrack(id: string): AudioBufferTrack | undefined {
    return this.bufferTracks.get(id);
  }

  updateTrackGain(id: string, volume: number, muted: boolean): void {
    const buffer = this.bufferTracks.get(id) ?? this.bufferTracks.get(id + '_audio');
    if (buffer) {
      buffer.setVolume(volume);
      buffer.setMuted(muted);
    }
    const element = this.elementTracks.get(id);
    if (element) {
      element.volume = clampTrackVolume(volume);
      element.muted = muted;
      this.applyElementGain(element);
    }
  }

  updateAllTracksOfType(type: string, volume: number, muted: boolean): void {
    for (const track of this.bufferTracks.values()) {
      if (track.type !== type) continue;
      track.setVolume(volume);
      track.setMuted(muted);
    }
    for (const track of this.elementTracks.values()) {
      if (track.type !== type) continue;
      track.volume = clampTrackVolume(volume);
      track.muted = muted;
      this.applyElementGain(track);
    }
  }

  setMasterGain(volume: number, muted: boolean): void {
    this.masterVolume = Math.min(1, Math.max(0, Number.isFinite(volume) ? volume : 1));
    this.masterMuted = muted;
    this.applyMasterGain();
    for (const track of this.elementTracks.values()) this.applyElementGain(track);
  }

  private applyMasterGain(): void {
    const context = this.context;
    if (!context || !this.masterGain) return;
    safely(() => this.masterGain!.gain.setValueAtTime(this.masterMuted ? 0 : this.masterVolume, context.currentTime));
  }

  private applyElementGain(track: ElementTrack): void {
    const muted = this.masterMuted || track.muted || track.volume === 0;
    safely(() => {
      track.element.muted = muted;
      track.element.volume = muted ? 0 : Math.min(1, track.volume * this.masterVolume);
    });
  }

  /** Element track's length: the larger of the given and the element's own when both exist. */
  private elementLength(track: ElementTrack): number | undefined {
    const own = finiteDuration(track.element);
    if (track.durationSec !== undefined && own !== undefined) return Math.max(track.durationSec, own);
    return track.durationSec ?? own;
  }

  private mediaTarget(track: ElementTrack, sec: number): number {
    return Math.max(0, (sec - track.startSec) * track.playbackRate + track.offsetSec);
  }

  async playAll(sec: number): Promise<void> {
    const context = this.getOrCreateAudioContext();
    if (context) {
      const startAt = context.currentTime + START_LEAD_SEC;
      for (const track of this.bufferTracks.values()) track.playAt(sec, startAt);
    }
    const requests: Promise<unknown>[] = [];
    for (const track of this.elementTracks.values()) {
      const el = track.element;
      const length = this.elementLength(track);
      const end = length === undefined ? Infinity : track.startSec + length;
      if (sec >= track.startSec && sec < end) {
        const target = this.mediaTarget(track, sec);
        safely(() => {
          if (Math.abs(el.currentTime - target) > PLAY_SEEK_TOLERANCE_SEC && !el.seeking) el.currentTime = target;
          el.playbackRate = track.playbackRate;
        });
        try {
          requests.push(
            Promise.resolve(el.play()).catch((e) => console.warn(`${TAG} Video play was refused:`, track.id, e)),
          );
        } catch (e) {
          console.warn(`${TAG} Video play was refused:`, track.id, e);
        }
      } else {
        safely(() => {
          el.currentTime = sec < track.startSec ? track.offsetSec : this.mediaTarget(track, sec);
          el.pause();
        });
      }
    }
    await Promise.all(requests);
  }

  pauseAll(): void {
    for (const track of this.bufferTracks.values()) track.stop();
    for (const track of this.elementTracks.values()) {
      if (!track.element.paused) safely(() => track.element.pause());
    }
  }

  stopAll(): void {
    this.pauseAll();
  }

  seekAll(sec: number, playing: boolean): void {
    const context = playing ? this.getOrCreateAudioContext() : null;
    const startAt = context ? context.currentTime + START_LEAD_SEC : 0;
    for (const track of this.bufferTracks.values()) {
      if (context) track.playAt(sec, startAt);
      else track.stop();
    }
    for (const track of this.elementTracks.values()) {
      const el = track.element;
      const target = this.mediaTarget(track, sec);
      safely(() => {
        if (!playing || Math.abs(el.currentTime - target) > SEEK_WHILE_PLAYING_TOLERANCE_SEC) el.currentTime = target;
      });
      const end = track.durationSec !== undefined ? track.startSec + track.durationSec : Infinity;
      if ((sec < track.startSec || sec >= end) && !el.paused) safely(() => el.pause());
    }
  }

  syncPlayhead(sec: number, playing: boolean): void {
    if (!playing) return;
    for (const track of this.elementTracks.values()) {
      const el = track.element;
      if (el.seeking) continue;
      const own = finiteDuration(el);
      const length = track.durationSec ?? own;
      const end = length === undefined ? Infinity : track.startSec + length;
      if (sec < track.startSec || sec >= end) {
        if (!el.paused) safely(() => el.pause());
        continue;
      }
      let target = this.mediaTarget(track, sec);
      if (own !== undefined && target >= own) target = track.isLoop ? target % own : Math.max(0, own - 0.05);
      if (el.paused || el.ended) {
        safely(() => {
          if (el.ended || Math.abs(el.currentTime - target) > PERIODIC_SYNC_TOLERANCE_SEC) el.currentTime = target;
          el.playbackRate = track.playbackRate;
        });
        try {
          void Promise.resolve(el.play()).catch((e) => console.warn(`${TAG} Video play was refused:`, track.id, e));
        } catch (e) {
          console.warn(`${TAG} Video play was refused:`, track.id, e);
        }
      } else {
        safely(() => {
          el.playbackRate = track.playbackRate;
        });
      }
    }
  }

  /**
   * The first element track whose element is playing, within its window. An
   * element waiting for data (only its current frame at hand) is not: its
   * time stands still, and following it would pull the playhead back to it
   * every 2 s, so playback would never reach its end.
   */
  getActivePlayingVideo(sec: number): ElementTrack | null {
    for (const track of this.elementTracks.values()) {
      const el = track.element;
      if (el.paused || el.seeking || el.readyState < HAVE_FUTURE_DATA) continue;
      if (track.durationSec !== undefined && !(sec < track.startSec + track.durationSec)) continue;
      return track;
    }
    return null;
  }

  /** Timeline seconds that an element track's current media time stands for. */
  timelineSecOf(track: ElementTrack): number {
    return track.startSec + (track.element.currentTime - track.offsetSec) / track.playbackRate;
  }

  logMixerMatrix(label: string, sec: number): void {
    const rows: Record<string, unknown>[] = [];
    for (const t of this.bufferTracks.values()) {
      const d = t.getEffectiveDuration();
      rows.push({
        id: t.id,
        type: t.type,
        volume: t.volume,
        mute: t.muted ? 'track muted' : this.masterMuted ? 'master muted' : t.volume === 0 ? 'volume 0' : '',
        window: `${t.startSec.toFixed(2)}–${d > 0 ? (t.startSec + d).toFixed(2) : '∞'}`,
        buffer: t.isBufferReady() ? 'ready' : 'none',
      });
    }
    for (const t of this.elementTracks.values()) {
      rows.push({
        id: t.id,
        type: t.type,
        volume: t.volume,
        mute: t.muted ? 'track muted' : this.masterMuted ? 'master muted' : t.volume === 0 ? 'volume 0' : '',
        window: `${t.startSec.toFixed(2)}–${t.durationSec !== undefined ? (t.startSec + t.durationSec).toFixed(2) : '∞'}`,
        buffer: 'element',
      });
    }
    console.log(`${TAG} ${label} @ ${sec.toFixed(2)}s (master ${this.masterMuted ? 'muted' : this.masterVolume})`);
    console.table(rows);
  }

  dispose(): void {
    this.pauseAll();
    for (const track of this.bufferTracks.values()) track.dispose();
    this.bufferTracks.clear();
    this.elementTracks.clear();
    this.bufferCache.clear();
    this.decodes.clear();
    safely(() => this.masterGain?.disconnect());
    safely(() => this.compressor?.disconnect());
    const context = this.context;
    this.context = null;
    this.masterGain = null;
    this.compressor = null;
    if (context) void context.close().catch(() => {});
  }
}
