// What a scene shows under its overlays and where: its own video, else its
// picture, else its canvas colour; the video framed by its scale, offset, height share and fit.
import { clamp, colour, number, rec, text, type Json } from './values';

export type SceneMedia = { kind: 'video'; url: string } | { kind: 'picture'; url: string } | { kind: 'colour' };

/** A scene's own video address: `video_url`, else `mp4_url`, else `local_video_path`. */
export function sceneVideoUrl(raw: Json): string | undefined {
  return text(raw.video_url) ?? text(raw.mp4_url) ?? text(raw.local_video_path);
}

/** A scene's picture: `image_url`, else `bg_image_url`. */
export function scenePictureUrl(raw: Json): string | undefined {
  return text(raw.image_url) ?? text(raw.bg_image_url);
}

/** Each scene shows its own content; another scene's video never stands in for it. */
export function sceneMediaOf(raw: Json): SceneMedia {
  const video = sceneVideoUrl(raw);
  if (video) return { kind: 'video', url: video };
  const picture = scenePictureUrl(raw);
  if (picture) return { kind: 'picture', url: picture };
  return { kind: 'colour' };
}

/** The colour behind a scene's media: the scene's `bg_color`, else the project's, else black. */
export function canvasColourOf(raw: Json, project?: unknown): string {
  return colour(raw.bg_color) ?? colour(rec(project).bg_color) ?? colour(rec(project).bgColor) ?? '#000000';
}

export type FitMode = 'cover' | 'contain' | 'fill';

export interface VideoFraming {
  fit: FitMode;
  scale: number;
  posX: number;
  posY: number;
  /** Height of the video's frame in % of the canvas; undefined for the whole canvas. */
  heightPercent?: number;
  aspect?: string;
  radius: number;
}

const FITS: readonly string[] = ['cover', 'contain', 'fill'];

export function videoFramingOf(raw: Json): VideoFraming {
  const fit = text(raw.video_fit_mode) ?? text(raw.video_object_fit);
  const hp = number(raw.video_height_percent) ?? number(raw.video_height_pct);
  const aspect = text(raw.video_aspect_ratio);
  return {
    fit: (fit && FITS.includes(fit) ? fit : 'cover') as FitMode,
    scale: clamp(number(raw.video_scale) ?? 1, 0.1, 5) || 1,
    posX: number(raw.video_pos_x) ?? 0,
    posY: number(raw.video_pos_y) ?? 0,
    ...(hp !== undefined && hp > 0 && hp < 100 ? { heightPercent: hp } : {}),
    ...(aspect ? { aspect } : {}),
    radius: Math.max(0, number(raw.video_radius) ?? 0),
  };
}

/** Whether the framing leaves the clip's frame the whole canvas, unscaled and unmoved (its fit aside). */
export function coversCanvas(f: VideoFraming): boolean {
  return f.scale === 1 && f.posX === 0 && f.posY === 0 && f.heightPercent === undefined && (!f.aspect || f.aspect === 'auto' || f.aspect === 'cover') && f.radius === 0;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

const ASPECTS: Record<string, number> = { '1:1': 1, '4:5': 0.8, '9:16': 9 / 16, '4:3': 4 / 3, '16:9': 16 / 9 };

/** The frame media is fitted into: the rectangle, a height share of it, or the largest box of an aspect inside it. */
export function framingBox(area: Rect, heightPercent?: number | null, aspect?: string | null): Rect {
  const { x, y, w, h } = area;
  if (typeof heightPercent === 'number' && heightPercent > 0 && heightPercent < 100) {
    const bh = (h * heightPercent) / 100;
    return { x, y: y + (h - bh) / 2, w, h: bh };
  }
  const ratio = aspect && aspect !== 'cover' && aspect !== 'auto' ? ASPECTS[aspect] : undefined;
  if (ratio) {
    let bw = w;
    let bh = w / ratio;
    if (bh > h) {
      bh = h;
      bw = h * ratio;
    }
    return { x: x + (w - bw) / 2, y: y + (h - bh) / 2, w: bw, h: bh };
  }
  return { ...area };
}

/**
 * Where a source of size sw x sh lands in `area`: fitted into its frame, scaled
 * about the area's centre and moved by the offset (design pixels times `unit`).
 */
export function framedRect(sw: number, sh: number, area: Rect, f: VideoFraming, unit = 1): Rect {
  const box = framingBox(area, f.heightPercent, f.aspect);
  let dw = box.w;
  let dh = box.h;
  if ((f.fit === 'contain' || f.fit === 'cover') && sw > 0 && sh > 0) {
    const k = f.fit === 'contain' ? Math.min(box.w / sw, box.h / sh) : Math.max(box.w / sw, box.h / sh);
    dw = sw * k;
    dh = sh * k;
  }
  dw *= f.scale;
  dh *= f.scale;
  const cx = area.x + area.w / 2 + f.posX * unit;
  const cy = area.y + area.h / 2 + f.posY * unit;
  return { x: cx - dw / 2, y: cy - dh / 2, w: dw, h: dh };
}

/** The width, in design pixels, that scene offsets and sizes are given in: 360 portrait, 480 square, 640 landscape. */
export function designWidthOf(width: number, height: number): number {
  return width > height ? 640 : width === height ? 480 : 360;
}

/** The design size of a frame of the given proportions. */
export function designSizeOf(width: number, height: number): { width: number; height: number } {
  const w = designWidthOf(width, height);
  return { width: w, height: width > 0 ? (w * height) / width : w };
}
