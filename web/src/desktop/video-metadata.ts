// Video metadata read from FFmpeg's input banner ("ffmpeg -i <path>").
import { runFfmpegCommand } from './native-media-bridge';
import { stripAssetScheme } from './local-files';
import { isDesktopApp } from './shell';

export interface VideoMetadata {
  path: string;
  durationSec: number;
  fps: number;
  totalFrames: number;
  width: number;
  height: number;
  codec: string;
}

const round = (value: number, decimals: number) => {
  const f = 10 ** decimals;
  return Math.round(value * f) / f;
};

/** The metadata fields of a banner text (FFmpeg's standard error and output). */
export function parseFfmpegBanner(text: string): Omit<VideoMetadata, 'path'> {
  let durationSec = 0;
  const d = /Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?)/i.exec(text);
  if (d) durationSec = 3600 * Number(d[1]) + 60 * Number(d[2]) + Number(d[3]);

  let fps = 0;
  const f = /(\d+(?:\.\d+)?)\s+fps/i.exec(text) ?? /(\d+(?:\.\d+)?)\s+tbr/i.exec(text);
  if (f) fps = Number(f[1]);

  let codec = 'unknown';
  let width = 0;
  let height = 0;
  const stream = /Stream\s+#\d+:\d+.*Video:\s*([a-zA-Z0-9_-]+)[^,]*,\s*[^,]*,\s*(\d{2,5})x(\d{2,5})/i.exec(text);
  if (stream) {
    codec = stream[1]!;
    width = Number(stream[2]);
    height = Number(stream[3]);
  } else {
    const size = /,\s*(\d{2,5})x(\d{2,5})/.exec(text);
    if (size) {
      width = Number(size[1]);
      height = Number(size[2]);
    }
    const c = /Video:\s*([a-zA-Z0-9_-]+)/i.exec(text);
    if (c) codec = c[1]!;
  }

  durationSec = round(durationSec, 3);
  fps = round(fps, 2);
  const totalFrames = durationSec > 0 && fps > 0 ? Math.round(durationSec * fps) : 0;
  return { durationSec, fps, totalFrames, width, height, codec };
}

/** Probes a local video through FFmpeg; null outside the desktop and on any failure. */
export async function probeVideoMetadata(value: unknown): Promise<VideoMetadata | null> {
  if (!isDesktopApp() || !value) return null;
  try {
    const path = stripAssetScheme(value);
    if (!path) return null;
    // FFmpeg reports the input, then exits with an error: that is expected.
    const result = await runFfmpegCommand(['-i', path]);
    const banner = (result?.stderr ?? '') + ' ' + (result?.stdout ?? '');
    return { path, ...parseFfmpegBanner(banner) };
  } catch (e) {
    console.warn('[probeVideoMetadata] Failed to probe video:', e);
    return null;
  }
}
