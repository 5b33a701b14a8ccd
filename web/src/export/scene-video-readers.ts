// Source-video frames for the export from sequential decoders instead of
// seeking a video element for every frame: one reader per source video, made
// when a scene first needs it, asked for times that only move forward.
import { SequentialFrameReader, type WebCodecsDemuxer } from '@/video';
import { localPathOf } from './pass-through';

export interface FrameReader {
  init(url: string, fromSec?: number, loaded?: WebCodecsDemuxer): Promise<boolean>;
  getDemuxer?(): WebCodecsDemuxer | null;
  getFrameForTimeUs(t: number): Promise<VideoFrame | null>;
  firstTimestampUs(): number;
  dispose(): void;
}

export interface ReaderStats {
  /** Readers that started. */
  sources: number;
  /** Frames answered by a reader. */
  frames: number;
  /** Fresh readers made because a later scene asked an earlier time of a source. */
  restarts: number;
  /** Sources whose reader could not start (drawn from the video element instead). */
  failed: number;
  /** Files read and demultiplexed (a fresh reader of a source reuses its samples). */
  reads: number;
}

// A decoder that has just started may need more than the reader's own short
// wait for its first frame (software decoders, a busy machine).
const FIRST_FRAME_TRIES = 100;

interface Entry {
  reader: FrameReader;
  lastUs: number;
}

export class SceneVideoReaders {
  private entries = new Map<string, Entry>();
  private failed = new Set<string>();
  // each source's samples, kept for the export so a fresh reader does not read the file again
  private loaded = new Map<string, WebCodecsDemuxer>();
  // readers started ahead of their scene, by source
  private starting = new Map<string, Promise<boolean>>();
  // a reader that finishes starting after dispose() is closed, not kept
  private generation = 0;
  readonly stats: ReaderStats = { sources: 0, frames: 0, restarts: 0, failed: 0, reads: 0 };

  constructor(private readonly make: () => FrameReader = () => new SequentialFrameReader()) {}

  static supported(): boolean {
    return SequentialFrameReader.isSupported();
  }

  /** Starts a reader on `source` from `fromSec`; false (logged) when it cannot start. */
  async open(source: string, fromSec = 0): Promise<boolean> {
    await this.starting.get(source);
    return this.start(source, fromSec);
  }

  /**
   * Starts a reader on `source` from `fromSec` without waiting for it, unless
   * the source has one already: reading and demultiplexing the file and the
   * decoder's first frames then overlap the drawing of the scenes before.
   */
  prefetch(source: string, fromSec = 0): void {
    if (!source || this.failed.has(source) || this.entries.has(source) || this.starting.has(source) || !SceneVideoReaders.supported()) return;
    const started = this.start(source, fromSec).finally(() => this.starting.delete(source));
    this.starting.set(source, started);
  }

  private async start(source: string, fromSec: number): Promise<boolean> {
    if (!source || this.failed.has(source) || !SceneVideoReaders.supported()) return false;
    const generation = this.generation;
    this.close(source);
    const reader = this.make();
    const known = this.loaded.get(source);
    const ok = await reader.init(localPathOf(source) || source, Math.max(0, fromSec), known).catch(() => false);
    if (generation !== this.generation) {
      reader.dispose();
      return false;
    }
    if (!known) {
      this.stats.reads++;
      const demuxed = ok ? reader.getDemuxer?.() : null;
      if (demuxed) this.loaded.set(source, demuxed);
    }
    if (!ok) {
      reader.dispose();
      this.markFailed(source, 'could not start');
      return false;
    }
    // it decodes from the key frame before `fromSec`: an earlier time needs a fresh reader
    this.entries.set(source, { reader, lastUs: Math.round(Math.max(0, fromSec) * 1_000_000) });
    this.stats.sources++;
    return true;
  }

  /**
   * The decoded frame of `source` at `sec` seconds of its own time, or null
   * (the caller seeks the element instead). The frame stays open until the
   * next call for the same source.
   */
  async frameAt(source: string, sec: number): Promise<VideoFrame | null> {
    if (!source || this.failed.has(source)) return null;
    const wantUs = Math.round(Math.max(0, sec) * 1_000_000);
    await this.starting.get(source);
    let entry = this.entries.get(source);
    // Readers never go back: an earlier time gets a fresh reader from the key frame before it.
    if (entry && wantUs < entry.lastUs) {
      this.stats.restarts++;
      entry = undefined;
    }
    if (!entry) {
      if (!(await this.open(source, sec))) return null;
      entry = this.entries.get(source)!;
    }
    const t = wantUs + entry.reader.firstTimestampUs();
    let frame = await entry.reader.getFrameForTimeUs(t);
    for (let i = 0; !frame && i < FIRST_FRAME_TRIES; i++) frame = await entry.reader.getFrameForTimeUs(t);
    if (!frame) {
      this.close(source);
      this.markFailed(source, 'gave no frame');
      return null;
    }
    entry.lastUs = wantUs;
    this.stats.frames++;
    return frame;
  }

  private markFailed(source: string, why: string): void {
    this.failed.add(source);
    this.stats.failed++;
    console.warn('[Export] sequential decoder ' + why + '; drawing the video from its element:', source);
  }

  private close(source: string): void {
    this.entries.get(source)?.reader.dispose();
    this.entries.delete(source);
  }

  /** Frees every decoder and its frames; safe to call twice. */
  dispose(): void {
    this.generation++;
    this.starting.clear();
    for (const e of this.entries.values()) e.reader.dispose();
    this.entries.clear();
    this.loaded.clear();
  }
}
