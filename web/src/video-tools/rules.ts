// The video tools' pure rules: crop boxes, trim ends, size estimates and the
// arguments each tool's FFmpeg wrapper receives.

export type ToolId = 'crop' | 'trim' | 'resize' | 'merge' | 'gif' | 'audio';
export type RatioId = 'free' | '9:16' | '1:1' | '16:9' | '4:5' | '4:3' | '21:9';
export type FitMode = 'letterbox' | 'crop';
export type ResolutionId = 'original' | '4k' | '1080p' | '720p';
export type CompressionId = 'high' | 'balanced' | 'small';
export type AudioFormat = 'mp3' | 'wav' | 'aac';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Frame {
  width: number;
  height: number;
}

export interface RatioInfo {
  id: RatioId;
  vi: string;
  en: string;
  ratio: number | null;
  letterbox: Frame | null;
}

export const RATIOS: RatioInfo[] = [
  { id: 'free', vi: 'Tự do', en: 'Free', ratio: null, letterbox: null },
  { id: '9:16', vi: '9:16 (Shorts)', en: '9:16 (Shorts)', ratio: 9 / 16, letterbox: { width: 1080, height: 1920 } },
  { id: '1:1', vi: '1:1 (Vuông)', en: '1:1 (Vuông)', ratio: 1, letterbox: { width: 1080, height: 1080 } },
  { id: '16:9', vi: '16:9 (Ngang)', en: '16:9 (Ngang)', ratio: 16 / 9, letterbox: { width: 1920, height: 1080 } },
  { id: '4:5', vi: '4:5 (Post)', en: '4:5 (Post)', ratio: 0.8, letterbox: { width: 1080, height: 1350 } },
  { id: '4:3', vi: '4:3', en: '4:3', ratio: 4 / 3, letterbox: { width: 1440, height: 1080 } },
  { id: '21:9', vi: '21:9', en: '21:9', ratio: 21 / 9, letterbox: { width: 2560, height: 1080 } },
];

export function ratioInfo(id: RatioId): RatioInfo {
  return RATIOS.find((r) => r.id === id) ?? RATIOS[0]!;
}

export const MIN_SIDE = 40;

/** The frame a video reports, 1920 × 1080 when it reports none. */
export function videoFrame(width: number | undefined, height: number | undefined): Frame {
  return { width: width && width > 0 ? width : 1920, height: height && height > 0 ? height : 1080 };
}

/** The largest centred box of the ratio inside the frame; the whole frame for free. */
export function fittedBox(frame: Frame, ratio: RatioId): Box {
  const r = ratioInfo(ratio).ratio;
  if (r === null) return { x: 0, y: 0, width: frame.width, height: frame.height };
  let width = frame.width;
  let height = Math.round(frame.width / r);
  if (height > frame.height) {
    height = frame.height;
    width = Math.round(frame.height * r);
  }
  width = Math.max(MIN_SIDE, width);
  height = Math.max(MIN_SIDE, height);
  return {
    x: Math.max(0, Math.round((frame.width - width) / 2)),
    y: Math.max(0, Math.round((frame.height - height) / 2)),
    width,
    height,
  };
}

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

/** A typed number, or `fallback` for a text that is not one. */
export function typedNumber(value: string | number, fallback: number): number {
  const n = typeof value === 'number' ? value : parseFloat(value);
  return Number.isFinite(n) ? n : fallback;
}

/** A manual width; with a locked ratio the height follows. */
export function withWidth(box: Box, frame: Frame, value: number, ratio: RatioId, locked: boolean): Box {
  const width = Math.max(MIN_SIDE, Math.min(frame.width, value));
  const r = ratioInfo(ratio).ratio;
  const height = locked && r !== null ? Math.max(MIN_SIDE, Math.min(frame.height, Math.round(width / r))) : box.height;
  return { width, height, x: Math.min(box.x, frame.width - width), y: Math.min(box.y, frame.height - height) };
}

/** A manual height; with a locked ratio the width follows. */
export function withHeight(box: Box, frame: Frame, value: number, ratio: RatioId, locked: boolean): Box {
  const height = Math.max(MIN_SIDE, Math.min(frame.height, value));
  const r = ratioInfo(ratio).ratio;
  const width = locked && r !== null ? Math.max(MIN_SIDE, Math.min(frame.width, Math.round(height * r))) : box.width;
  return { width, height, x: Math.min(box.x, frame.width - width), y: Math.min(box.y, frame.height - height) };
}

/** A typed position, kept inside the frame. */
export function withPosition(box: Box, frame: Frame, axis: 'x' | 'y', value: number): Box {
  const room = axis === 'x' ? frame.width - box.width : frame.height - box.height;
  return { ...box, [axis]: clamp(value, 0, Math.max(0, room)) };
}

/** The box moved by a drag of (dx, dy) video pixels. */
export function movedBox(box: Box, frame: Frame, dx: number, dy: number): Box {
  return {
    ...box,
    x: Math.round(clamp(box.x + dx, 0, Math.max(0, frame.width - box.width))),
    y: Math.round(clamp(box.y + dy, 0, Math.max(0, frame.height - box.height))),
  };
}

export function centered(box: Box, frame: Frame, axes: 'x' | 'y' | 'both'): Box {
  const next = { ...box };
  if (axes !== 'y') next.x = Math.max(0, Math.round((frame.width - box.width) / 2));
  if (axes !== 'x') next.y = Math.max(0, Math.round((frame.height - box.height) / 2));
  return next;
}

/** The crop the command gets: even sides, the box inside the frame. */
export function cropArguments(box: Box, frame: Frame): Box {
  const width = Math.max(2, 2 * Math.floor((box.width || frame.width) / 2));
  const height = Math.max(2, 2 * Math.floor((box.height || frame.height) / 2));
  return {
    width,
    height,
    x: Math.max(0, Math.min(frame.width - width, Math.floor(box.x))),
    y: Math.max(0, Math.min(frame.height - height, Math.floor(box.y))),
  };
}

const two = (v: number) => Math.round(v * 100) / 100;

/** A new trim start: at least 0.1 s before the end. */
export function trimStart(value: number, end: number): number {
  return two(Math.max(0, Math.min(end - 0.1, value)));
}

/** A new trim end: at least 0.1 s after the start, at most the duration. */
export function trimEnd(value: number, start: number, duration: number): number {
  return two(Math.min(duration, Math.max(start + 0.1, value)));
}

/** The filter that fits a video into w × h with black bars. */
export function padFilter(w: number, h: number, black: boolean): string {
  return `scale=${w}:${h}:force_original_aspect_ratio=decrease,pad=${w}:${h}:(ow-iw)/2:(oh-ih)/2` + (black ? ':black' : '');
}

export const QUALITY: Record<CompressionId, number> = { high: 18, balanced: 23, small: 28 };

export function resizeFilter(resolution: ResolutionId): string {
  switch (resolution) {
    case '4k':
      return padFilter(3840, 2160, false);
    case '1080p':
      return padFilter(1920, 1080, false);
    case '720p':
      return padFilter(1280, 720, false);
    default:
      return 'scale=trunc(iw/2)*2:trunc(ih/2)*2';
  }
}

export interface ToolOptions {
  tool: ToolId;
  fitMode: FitMode;
  ratio: RatioId;
  box: Box;
  frame: Frame;
  trimStart: number;
  trimEnd: number;
  resolution: ResolutionId;
  compression: CompressionId;
  mute: boolean;
  gifFps: number;
  audioFormat: AudioFormat;
  bitrate: string;
}

/** One wrapper call, by name and arguments after the source and output paths. */
export type ToolCall =
  | { fn: 'cropVideo'; x: number; y: number; width: number; height: number }
  | { fn: 'compressResizeVideo'; filter: string; quality: number; mute: boolean }
  | { fn: 'trimVideo'; start: number; end: number }
  | { fn: 'mergeVideos' }
  | { fn: 'convertToGif'; fps: number; width: number }
  | { fn: 'extractAudioTrack'; format: AudioFormat; bitrate: string };

export function toolCall(o: ToolOptions): ToolCall {
  switch (o.tool) {
    case 'crop': {
      const letterbox = ratioInfo(o.ratio).letterbox;
      if (o.fitMode === 'letterbox' && letterbox) {
        return { fn: 'compressResizeVideo', filter: padFilter(letterbox.width, letterbox.height, true), quality: 18, mute: false };
      }
      return { fn: 'cropVideo', ...cropArguments(o.box, o.frame) };
    }
    case 'trim':
      return { fn: 'trimVideo', start: o.trimStart, end: o.trimEnd };
    case 'resize':
      return { fn: 'compressResizeVideo', filter: resizeFilter(o.resolution), quality: QUALITY[o.compression], mute: o.mute };
    case 'merge':
      return { fn: 'mergeVideos' };
    case 'gif':
      return { fn: 'convertToGif', fps: o.gifFps, width: 720 };
    case 'audio':
      return { fn: 'extractAudioTrack', format: o.audioFormat, bitrate: o.bitrate };
  }
}

export function outputName(tool: ToolId, ms: number, audioFormat: AudioFormat): string {
  switch (tool) {
    case 'crop':
      return `Fennick_Cropped_${ms}.mp4`;
    case 'trim':
      return `Fennick_Trimmed_${ms}.mp4`;
    case 'resize':
      return `Fennick_Resized_${ms}.mp4`;
    case 'merge':
      return `Fennick_Merged_${ms}.mp4`;
    case 'gif':
      return `Fennick_Animation_${ms}.gif`;
    case 'audio':
      return `Fennick_Audio_${ms}.${audioFormat}`;
  }
}

/** The source copy's file name: only safe characters of the picked name. */
export function sourceCopyName(ms: number, fileName: string): string {
  return 'fennick_tools_src_' + ms + '_' + fileName.replace(/[^A-Za-z0-9._-]/g, '_');
}

export interface Estimate {
  sourceMb: number;
  targetMb: number;
  changePercent: number;
}

export interface EstimateInput {
  tool: ToolId;
  sizeBytes: number;
  clipDuration: number;
  previewDuration: number;
  trimStart: number;
  trimEnd: number;
  resolution: ResolutionId;
  compression: CompressionId;
  mute: boolean;
  audioFormat: AudioFormat;
}

function sizeFactor(e: EstimateInput): number {
  switch (e.tool) {
    case 'trim':
      return Math.max(0.5, e.trimEnd - e.trimStart) / (e.clipDuration || e.previewDuration || 1);
    case 'resize': {
      let f = { high: 0.8, balanced: 0.55, small: 0.35 }[e.compression];
      if (e.resolution === '720p') f *= 0.6;
      if (e.resolution === '4k') f *= 1.8;
      if (e.mute) f *= 0.9;
      return f;
    }
    case 'crop':
      return 0.9;
    case 'gif':
      return 0.4;
    case 'audio':
      return e.audioFormat === 'wav' ? 0.25 : 0.08;
    case 'merge':
      return 1;
  }
}

/** Source and target sizes in megabytes; null without a clip. */
export function estimateSize(e: EstimateInput | null): Estimate {
  if (!e) return { sourceMb: 0, targetMb: 0, changePercent: 0 };
  const sourceMb = e.sizeBytes > 0 ? e.sizeBytes / 1048576 : 45;
  const targetMb = Math.max(0.2, sourceMb * sizeFactor(e));
  return { sourceMb, targetMb, changePercent: Math.round(((targetMb - sourceMb) / sourceMb) * 100) };
}

export type ProjectAspect = '9:16' | '1:1' | '16:9';

/** The aspect of the project the tools hand to the studio. */
export function projectAspect(ratio: RatioId, shape: Frame): ProjectAspect {
  if (ratio === '9:16' || ratio === '4:5') return '9:16';
  if (ratio === '1:1') return '1:1';
  if (ratio === 'free') return shape.width >= shape.height ? '16:9' : '9:16';
  return '16:9';
}

/** A path's last component, split at "/" and "\". */
export function lastComponent(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

export type Corner = 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right';

/** The box after dragging one corner by (dx, dy) video pixels; the opposite corner stays. */
export function resizedFromCorner(b: Box, frame: Frame, corner: Corner, dx: number, dy: number, ratio: RatioId, locked: boolean): Box {
  const left = corner.endsWith('left');
  const top = corner.startsWith('top');
  const right = b.x + b.width;
  const bottom = b.y + b.height;
  let width = left ? right - clamp(b.x + dx, 0, right - MIN_SIDE) : clamp(b.width + dx, MIN_SIDE, frame.width - b.x);
  let height = top ? bottom - clamp(b.y + dy, 0, bottom - MIN_SIDE) : clamp(b.height + dy, MIN_SIDE, frame.height - b.y);
  const r = ratioInfo(ratio).ratio;
  if (locked && r !== null) {
    const room = top ? bottom : frame.height - b.y;
    height = Math.max(MIN_SIDE, Math.round(width / r));
    if (height > room) {
      height = room;
      width = Math.round(height * r);
    }
  }
  width = Math.round(width);
  height = Math.round(height);
  return { x: left ? right - width : b.x, y: top ? bottom - height : b.y, width, height };
}
