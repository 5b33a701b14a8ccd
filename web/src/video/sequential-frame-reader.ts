// Pulls decoded frames of one video in time order for the export: the samples
// go to a WebCodecs decoder a few at a time, and every frame passed is closed.
import { WebCodecsDemuxer, type DemuxedSample, type VideoTrackInfo } from './webcodecs-demuxer';

export const DECODER_QUEUE_LIMIT = 15;
export const POLL_MS = 4;
export const FIRST_FRAME_POLLS = 10;
/** How long a call may wait for the decoder to reach the asked time once frames flow. */
export const CATCH_UP_LIMIT_MS = 5000;

const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** How long a codec query may take (some engines never answer one). */
const QUERY_LIMIT_MS = 3000;

async function supported(config: VideoDecoderConfig): Promise<boolean | null> {
  if (typeof VideoDecoder.isConfigSupported !== 'function') return null;
  try {
    const answer = await Promise.race([
      VideoDecoder.isConfigSupported(config),
      wait(QUERY_LIMIT_MS).then(() => null),
    ]);
    return answer ? !!answer.supported : null;
  } catch {
    return false;
  }
}

/**
 * Hardware decoding when the engine has it; else whatever decoder it has (a
 * machine without a hardware decoder would otherwise get no frame at all).
 */
async function usableConfig(config: VideoDecoderConfig): Promise<VideoDecoderConfig | null> {
  const hw = await supported(config);
  if (hw !== false) return config;
  const any: VideoDecoderConfig = { ...config, hardwareAcceleration: 'no-preference' };
  return (await supported(any)) === false ? null : any;
}

export class SequentialFrameReader {
  private demuxer: WebCodecsDemuxer | null = null;
  private info: VideoTrackInfo | null = null;
  private samples: DemuxedSample[] = [];
  private nextSample = 0;
  private queue: VideoFrame[] = [];
  private current: VideoFrame | null = null;
  private disposed = false;
  private decoder: VideoDecoder | null = null;

  static isSupported(): boolean {
    return typeof VideoDecoder !== 'undefined' && typeof VideoFrame !== 'undefined';
  }

  /**
   * Opens `url`; with `fromSec`, decoding starts at the key frame at or before
   * that time of the file. `loaded`: the file already demultiplexed by an
   * earlier reader, so it is not read again.
   */
  async init(url: string, fromSec = 0, loaded?: WebCodecsDemuxer): Promise<boolean> {
    try {
      const demuxer = loaded ?? new WebCodecsDemuxer();
      const info = loaded ? loaded.getTrackInfo() : await demuxer.loadFromUrl(url);
      const samples = demuxer.getSamples();
      if (!info || samples.length === 0) {
        console.warn('[SequentialFrameReader] no video track or no samples in', url);
        return false;
      }
      this.demuxer = demuxer;
      this.info = info;
      this.samples = samples;
      this.firstPts = samples.reduce((m, s) => Math.min(m, s.pts), Infinity);
      if (fromSec > 0) this.nextSample = demuxer.findKeyframeIndexBefore((this.firstPts + fromSec * 1_000_000) / 1_000_000);
      const decoder = new VideoDecoder({
        output: (frame) => this.accept(frame),
        error: (e) => console.warn('[SequentialFrameReader] decoder error:', e),
      });
      const config: VideoDecoderConfig = {
        codec: info.codec,
        codedWidth: info.width,
        codedHeight: info.height,
        hardwareAcceleration: 'prefer-hardware',
      };
      if (info.description) config.description = info.description;
      const usable = await usableConfig(config);
      if (!usable) {
        decoder.close();
        console.warn('[SequentialFrameReader] no decoder for', info.codec);
        return false;
      }
      decoder.configure(usable);
      this.decoder = decoder;
      await this.pump();
      return true;
    } catch (e) {
      console.warn('[SequentialFrameReader] init failed:', e);
      return false;
    }
  }

  private accept(frame: VideoFrame): void {
    if (this.disposed) {
      frame.close();
      return;
    }
    // kept sorted by timestamp: decoders may hand frames out of order
    let i = this.queue.length;
    while (i > 0 && this.queue[i - 1]!.timestamp > frame.timestamp) i--;
    this.queue.splice(i, 0, frame);
  }

  private async pump(): Promise<void> {
    const decoder = this.decoder;
    if (!decoder || decoder.state !== 'configured') return;
    while (decoder.state === 'configured' && decoder.decodeQueueSize > DECODER_QUEUE_LIMIT) await wait(POLL_MS);
    // Decoded frames waiting count too: a decoder faster than the export would
    // otherwise fill memory with the whole video.
    while (
      decoder.state === 'configured' &&
      this.nextSample < this.samples.length &&
      decoder.decodeQueueSize < DECODER_QUEUE_LIMIT &&
      this.queue.length < DECODER_QUEUE_LIMIT
    ) {
      const s = this.samples[this.nextSample]!;
      try {
        decoder.decode(
          new EncodedVideoChunk({ type: s.isSync ? 'key' : 'delta', timestamp: s.pts, duration: s.duration, data: s.data }),
        );
      } catch (e) {
        console.warn('[SequentialFrameReader] chunk refused:', e);
        return;
      }
      this.nextSample++;
    }
    // the last samples never leave the decoder without a flush
    if (this.nextSample >= this.samples.length && decoder.state === 'configured' && !this.flushed) {
      this.flushed = true;
      decoder.flush().then(
        () => (this.drained = true),
        () => (this.drained = true),
      );
    }
  }

  private flushed = false;
  private drained = false;
  private firstPts = 0;

  /** The frame to draw at `t` microseconds: the last one at or before it (or the first after). */
  async getFrameForTimeUs(t: number): Promise<VideoFrame | null> {
    if (this.disposed) return null;
    await this.pump();
    for (let i = 0; i < FIRST_FRAME_POLLS && this.queue.length === 0 && this.samplesLeft(); i++) {
      await wait(POLL_MS);
      if (this.disposed) return null;
    }
    this.dropBefore(t);
    // Frames flow but the one for `t` may still be in the decoder: wait for it
    // rather than answer an older picture.
    const until = performance.now() + CATCH_UP_LIMIT_MS;
    while (!this.disposed && this.queue.length > 0 && this.queue[this.queue.length - 1]!.timestamp < t && this.samplesLeft() && performance.now() < until) {
      await this.pump();
      await wait(POLL_MS);
      this.dropBefore(t);
    }
    if (this.disposed) return null;
    // The front frame stays queued (a later, earlier-than-it time still gets it).
    const front = this.queue[0];
    if (front) this.current = front;
    return this.current;
  }

  private dropBefore(t: number): void {
    while (this.queue.length >= 2 && this.queue[1]!.timestamp <= t) {
      this.queue.shift()!.close();
    }
  }

  private samplesLeft(): boolean {
    const d = this.decoder;
    if (!d || d.state !== 'configured') return false;
    return this.nextSample < this.samples.length || d.decodeQueueSize > 0 || (this.flushed && !this.drained);
  }

  /** Timestamp of the file's first presented frame, in microseconds (where a player's time 0 lies). */
  firstTimestampUs(): number {
    return Number.isFinite(this.firstPts) ? this.firstPts : 0;
  }

  getTrackInfo(): VideoTrackInfo | null {
    return this.info;
  }

  /** The demultiplexed file, for a later reader of the same source. */
  getDemuxer(): WebCodecsDemuxer | null {
    return this.demuxer;
  }

  dispose(): void {
    this.disposed = true;
    for (const f of this.queue) f.close();
    this.queue = [];
    this.current = null;
    try {
      if (this.decoder && this.decoder.state !== 'closed') this.decoder.close();
    } catch {
      // already closed by an error
    }
    this.decoder = null;
    this.demuxer = null;
  }
}
