// Video scenes in the export: frames drawn again with or without the
// sequential decoders, and an export whose video elements are watched for
// seeking once the first frame is drawn (Chromium tests and the real window).
import {
  activeSceneAt,
  compositorFrameSource,
  exportVideo,
  placeScenes,
  resolveSubtitleExport,
  type ExportFrameSource,
  type ExportOptions,
  type ReaderStats,
} from '@/export';
import { SceneVideoReaders } from '@/export/scene-video-readers';
import { SequentialFrameReader } from '@/video';

export function base64Of(bytes: Uint8ClampedArray | Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

/** Preload bounds for window checks: a loaded machine can take longer than the export's own to open a clip. */
export const PATIENT_PRELOAD = { videoTimeoutMs: 120_000 };

/** The page's own drawing of frames of a project at a size, as base64 RGBA, from decoders or by seeking. */
export async function drawFrames(o: ExportOptions, width: number, height: number, frames: number[], sequential: boolean): Promise<{ frames: string[]; stats: ReaderStats }> {
  const fps = o.fps as number;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { alpha: true, willReadFrequently: true })!;
  const placed = placeScenes(o.scenes ?? []);
  const totalSec = placed[placed.length - 1]!.span.end;
  // a drawing whose clip did not open in time would compare against nothing
  const src = compositorFrameSource({ sequential, preload: PATIENT_PRELOAD });
  const options = { ...o, ...resolveSubtitleExport(o) };
  await src.prepare({ canvas, ctx, width, height, scale: width / 360, fps, totalSec, placed, options, onProgress: () => {} });
  const out: string[] = [];
  try {
    for (const index of frames) {
      const t = index / fps;
      await src.draw({ index, t, active: activeSceneAt(placed, t, fps), passThrough: false });
      out.push(base64Of(ctx.getImageData(0, 0, width, height).data));
    }
    return { frames: out, stats: src.readerStats() };
  } finally {
    await src.releaseRenderers?.();
    src.release();
  }
}

/** Counts the seeking events of every video element made from now on, from the moment `arm` is called. */
export function watchSeeking(): { arm(): void; count(): number } {
  let armed = false;
  let seeks = 0;
  const make = document.createElement.bind(document);
  document.createElement = ((tag: string, opts?: ElementCreationOptions) => {
    const el = make(tag, opts);
    if (el instanceof HTMLVideoElement) el.addEventListener('seeking', () => armed && seeks++);
    return el;
  }) as typeof document.createElement;
  return { arm: () => (armed = true), count: () => seeks };
}

/** The frame source of an export, watched: seeking counts from its first frame on. */
export function watchedSource(arm: () => void): ExportFrameSource & { readerStats(): ReaderStats } {
  const inner = compositorFrameSource();
  return {
    ...inner,
    draw(frame) {
      arm();
      return inner.draw(frame);
    },
  };
}

export interface WatchedExport {
  statuses: string[];
  stats: ReaderStats;
  seeks: number;
  mp4?: string;
  error?: string;
}

/** Exports with the compositor, counting seeks during the frame loop; answers the MP4 as base64 when it came back in the page. */
export async function exportWatched(o: ExportOptions, keepBytes = true): Promise<WatchedExport> {
  const watch = watchSeeking();
  const src = watchedSource(watch.arm);
  const statuses: string[] = [];
  try {
    const blob = await exportVideo({ ...o, onProgress: (_p, s) => statuses.push(s) }, src);
    const mp4 = keepBytes && blob.size ? base64Of(new Uint8Array(await blob.arrayBuffer())) : undefined;
    return { statuses, stats: src.readerStats(), seeks: watch.count(), ...(mp4 ? { mp4 } : {}) };
  } catch (e) {
    return { statuses, stats: src.readerStats(), seeks: watch.count(), error: String(e) };
  }
}

/** Exports with the compositor; answers the frame being drawn whenever a sequential reader starts. */
export async function readerStarts(o: ExportOptions): Promise<{ startedAtFrame: number[]; exported: WatchedExport }> {
  const startedAtFrame: number[] = [];
  let drawing = -1;
  const proto = SequentialFrameReader.prototype;
  const init = proto.init;
  proto.init = function (this: SequentialFrameReader, ...a: Parameters<typeof init>) {
    startedAtFrame.push(drawing);
    return init.apply(this, a);
  };
  const watch = watchSeeking();
  const inner = compositorFrameSource();
  const src: ExportFrameSource & { readerStats(): ReaderStats } = {
    ...inner,
    draw(frame) {
      watch.arm();
      drawing = frame.index;
      return inner.draw(frame);
    },
  };
  try {
    const blob = await exportVideo(o, src);
    return { startedAtFrame, exported: { statuses: [], stats: src.readerStats(), seeks: watch.count(), ...(blob.size ? {} : { error: 'empty file' }) } };
  } finally {
    proto.init = init;
  }
}

/** A reader started ahead whose start ends after the export let its readers go: answers whether it was closed and kept out. */
export async function readerStartedAfterDispose(): Promise<{ closed: boolean; sources: number }> {
  let finish: (ok: boolean) => void = () => {};
  let closed = false;
  const readers = new SceneVideoReaders(() => ({
    init: () => new Promise<boolean>((r) => (finish = r)),
    getFrameForTimeUs: async () => null,
    firstTimestampUs: () => 0,
    dispose: () => (closed = true),
  }));
  readers.prefetch('late.mp4', 0);
  readers.dispose();
  finish(true);
  // the start's own continuation runs after this turn
  for (let i = 0; i < 10 && !closed; i++) await new Promise((r) => setTimeout(r, 0));
  return { closed, sources: readers.stats.sources };
}
