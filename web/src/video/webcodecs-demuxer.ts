// MP4 demultiplexing over mp4box: the first video track's information and all
// of its samples, for the WebCodecs decoder.
import { DataStream, Endianness, MP4BoxBuffer, createFile, type ISOFile, type Movie, type Sample } from 'mp4box';
import { invokeCommand, isDesktopApp } from '@/desktop';
import { base64PayloadBytes } from '@/desktop/native-reads';
import { findPersistedMedia } from '@/project';
import { toAssetUrl } from '@/project/bridge';

export interface VideoTrackInfo {
  id: number;
  codec: string;
  width: number;
  height: number;
  timescale: number;
  durationSec: number;
  description?: Uint8Array;
  nbSamples: number;
}

export interface DemuxedSample {
  number: number;
  trackId: number;
  /** Microseconds. */
  pts: number;
  dts: number;
  duration: number;
  isSync: boolean;
  data: Uint8Array;
}

export const NO_VIDEO_TRACK_TEXT = 'No video track found in MP4 file';
export const SAMPLES_PER_BATCH = 100_000;

const CONFIG_BOXES = ['avcC', 'hvcC', 'vpcC', 'av1C'] as const;

function isRemote(url: string): boolean {
  return url.startsWith('http://') || url.startsWith('https://');
}

export class WebCodecsDemuxer {
  private file: ISOFile | null = null;
  private info: VideoTrackInfo | null = null;
  private samples: DemuxedSample[] = [];
  private syncIndexes: number[] = [];
  private readyPromise: Promise<VideoTrackInfo>;
  private settle!: { resolve(info: VideoTrackInfo): void; reject(e: unknown): void };

  constructor() {
    this.readyPromise = new Promise<VideoTrackInfo>((resolve, reject) => {
      this.settle = { resolve, reject };
    });
    // a caller that never waits must not see an unhandled rejection
    this.readyPromise.catch(() => {});
  }

  async loadFromUrl(url: string): Promise<VideoTrackInfo> {
    if (isDesktopApp()) {
      try {
        let source = url;
        if (source.startsWith('blob:')) source = findPersistedMedia(source)?.localPath || source;
        if (!source.startsWith('blob:')) {
          const text = isRemote(source)
            ? await invokeCommand<string>('fetch_url_as_base64', { url: source })
            : !source.startsWith('data:')
              ? await invokeCommand<string>('read_file_as_base64', { filePath: source.replace(/^file:\/\//, '') })
              : source;
          return await this.loadFromArrayBuffer(base64PayloadBytes(text).buffer);
        }
      } catch (e) {
        if (e instanceof Error && e.message === NO_VIDEO_TRACK_TEXT) throw e;
        console.warn('[WebCodecsDemuxer] native read failed, trying the browser route:', e);
      }
    }
    let fetchUrl = url;
    if (!/^(https?:|blob:|data:)/.test(url)) fetchUrl = toAssetUrl(url.replace(/^file:\/\//, ''));
    const res = await fetch(fetchUrl);
    if (!res.ok) throw new Error(`Failed to fetch MP4 video: HTTP ${res.status} ${res.statusText}`);
    return this.loadFromArrayBuffer(await res.arrayBuffer());
  }

  loadFromArrayBuffer(bytes: ArrayBuffer): Promise<VideoTrackInfo> {
    return new Promise<VideoTrackInfo>((resolve, reject) => {
      let done = false;
      const fail = (e: unknown) => {
        if (done) return;
        done = true;
        const err = e instanceof Error ? e : new Error(String(e));
        this.settle.reject(err);
        reject(err);
      };
      const file = createFile();
      this.file = file;
      file.onError = (_module: string, message: string) => fail(new Error(`MP4 parse error: ${message}`));
      file.onReady = (movie: Movie) => {
        try {
          const track = movie.videoTracks?.[0];
          if (!track) {
            fail(new Error(NO_VIDEO_TRACK_TEXT));
            return;
          }
          const timescale = track.timescale || 1000;
          this.info = {
            id: track.id,
            codec: track.codec,
            width: track.video?.width || track.track_width || 1920,
            height: track.video?.height || track.track_height || 1080,
            timescale,
            durationSec: track.duration ? track.duration / timescale : 0,
            description: this.describe(file, track.id),
            nbSamples: track.nb_samples,
          };
          file.setExtractionOptions(track.id, null, { nbSamples: SAMPLES_PER_BATCH });
          file.start();
        } catch (e) {
          fail(e);
        }
      };
      file.onSamples = (trackId: number, _user: unknown, batch: Sample[]) => {
        for (const s of batch) {
          const ts = s.timescale || this.info?.timescale || 1000;
          const index = this.samples.length;
          if (s.is_sync) this.syncIndexes.push(index);
          this.samples.push({
            number: index,
            trackId,
            pts: Math.round((1_000_000 * s.cts) / ts),
            dts: Math.round((1_000_000 * s.dts) / ts),
            duration: Math.round((1_000_000 * s.duration) / ts),
            isSync: s.is_sync,
            data: s.data ?? new Uint8Array(0),
          });
        }
        file.releaseUsedSamples(trackId, batch.length ? batch[batch.length - 1]!.number + 1 : 0);
        if (!done && this.info) {
          done = true;
          this.settle.resolve(this.info);
          resolve(this.info);
        }
      };
      try {
        file.appendBuffer(MP4BoxBuffer.fromArrayBuffer(bytes, 0));
        file.flush();
      } catch (e) {
        fail(e);
        return;
      }
      // A video track without any sample never reaches onSamples.
      if (!done && this.info && this.info.nbSamples === 0) {
        done = true;
        this.settle.resolve(this.info);
        resolve(this.info);
      }
      if (!done && !this.info) fail(new Error('MP4 parse error: no movie header found'));
    });
  }

  /** The decoder configuration box of the first sample entry, without its 8-byte header. */
  private describe(file: ISOFile, trackId: number): Uint8Array | undefined {
    const trak = file.getTrackById(trackId) as unknown as {
      mdia?: { minf?: { stbl?: { stsd?: { entries?: Record<string, { write(s: DataStream): void } | undefined>[] } } } };
    };
    const entry = trak?.mdia?.minf?.stbl?.stsd?.entries?.[0];
    if (!entry) return undefined;
    for (const name of CONFIG_BOXES) {
      const box = entry[name];
      if (!box) continue;
      const stream = new DataStream(undefined, 0, Endianness.BIG_ENDIAN);
      box.write(stream);
      return new Uint8Array(stream.buffer, 8);
    }
    return undefined;
  }

  getTrackInfo(): VideoTrackInfo | null {
    return this.info;
  }

  getSamples(): DemuxedSample[] {
    return this.samples;
  }

  /** Index of the last key frame at or before the time (0 when none). */
  findKeyframeIndexBefore(seconds: number): number {
    const t = seconds * 1_000_000;
    let found = 0;
    for (const i of this.syncIndexes) {
      if (this.samples[i]!.pts <= t) found = i;
      else break;
    }
    return found;
  }

  /** Index of the first sample at or after the time (the last index when none). */
  findSampleIndexAt(seconds: number): number {
    const t = seconds * 1_000_000;
    const i = this.samples.findIndex((s) => s.pts >= t);
    return i >= 0 ? i : Math.max(0, this.samples.length - 1);
  }

  waitUntilReady(): Promise<VideoTrackInfo> {
    return this.readyPromise;
  }
}
