// Drawing scene media on export canvases: cover crops, fit modes, vignettes, CSS colours.
import type { Ctx2D } from '@/scene-spec';
import { framedRect, framingBox, videoInPointOf, videoSpeedOf, type VideoFraming } from '@/project/scene-model';

export type MediaSource = CanvasImageSource;

/** A plain colour from a CSS value: colours unchanged, a gradient's first colour, else the fallback. */
export function solidColorFromCss(value: unknown, fallback: string): string {
  if (typeof value !== 'string') return fallback;
  const v = value.trim();
  if (!v) return fallback;
  if (/^(#|rgba?\(|hsl\()/i.test(v)) return v;
  if (/gradient\(/i.test(v)) {
    const m = v.match(/#[0-9a-f]{3,8}\b|rgba?\([^)]*\)/i);
    return m ? m[0] : fallback;
  }
  if (/^[a-z]+$/i.test(v) && !/^(none|transparent)$/i.test(v)) return v;
  return fallback;
}

function isCanvasSource(src: MediaSource): boolean {
  return (
    (typeof HTMLCanvasElement !== 'undefined' && src instanceof HTMLCanvasElement) ||
    (typeof OffscreenCanvas !== 'undefined' && src instanceof OffscreenCanvas)
  );
}

/** The drawable size of a source: a video's frame size, a canvas's size, an image's natural size. */
export function mediaSize(src: MediaSource | null | undefined): { w: number; h: number } {
  if (!src) return { w: 0, h: 0 };
  const s = src as unknown as Record<string, unknown>;
  const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  if (typeof HTMLVideoElement !== 'undefined' && src instanceof HTMLVideoElement) return { w: src.videoWidth, h: src.videoHeight };
  if (isCanvasSource(src)) return { w: n(s.width), h: n(s.height) };
  if (typeof VideoFrame !== 'undefined' && src instanceof VideoFrame) return { w: src.displayWidth, h: src.displayHeight };
  if (typeof HTMLImageElement !== 'undefined' && src instanceof HTMLImageElement) {
    return { w: src.naturalWidth || src.width, h: src.naturalHeight || src.height };
  }
  return { w: n(s.naturalWidth) || n(s.width), h: n(s.naturalHeight) || n(s.height) };
}

function drawVignette(ctx: Ctx2D, x: number, y: number, w: number, h: number, v: number) {
  const a = Math.min(1, (v / 100) * 0.85);
  const cx = x + w / 2;
  const cy = y + h / 2;
  const g = ctx.createRadialGradient(cx, cy, 0.25 * Math.min(w, h), cx, cy, 0.7 * Math.max(w, h));
  g.addColorStop(0, 'rgba(0,0,0,0)');
  g.addColorStop(0.5, 'rgba(0,0,0,0)');
  g.addColorStop(1, `rgba(0,0,0,${a})`);
  ctx.save();
  ctx.fillStyle = g;
  ctx.fillRect(x, y, w, h);
  ctx.restore();
}

function stretched(ctx: Ctx2D, src: MediaSource, x: number, y: number, w: number, h: number, filter: string | undefined) {
  ctx.save();
  if (filter) ctx.filter = filter;
  ctx.drawImage(src, x, y, w, h);
  ctx.restore();
}

/** The source's centre cropped to the rectangle's aspect and drawn over it. */
export function drawMediaCover(
  ctx: Ctx2D,
  src: MediaSource | null | undefined,
  x: number,
  y: number,
  w: number,
  h: number,
  filter?: string,
  vignette?: number,
): void {
  if (!src || !(w > 0) || !(h > 0)) return;
  try {
    const { w: sw, h: sh } = mediaSize(src);
    if (!(sw > 0) || !(sh > 0)) {
      stretched(ctx, src, x, y, w, h, filter);
      return;
    }
    const canvas = isCanvasSource(src);
    const target = w / h;
    let cw = sw;
    let ch = sh;
    if (sw / sh > target) cw = sh * target;
    else ch = sw / target;
    ctx.save();
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    if (filter && !canvas) ctx.filter = filter;
    ctx.drawImage(src, (sw - cw) / 2, (sh - ch) / 2, cw, ch, x, y, w, h);
    ctx.restore();
    if (!canvas && typeof vignette === 'number' && vignette > 0) drawVignette(ctx, x, y, w, h, vignette);
  } catch (e) {
    console.warn('[ExportFrames] drawMediaCover failed:', e);
  }
}

/** The box media is fitted into: the rectangle, a height share of it, or the largest box of an aspect inside it. */
export function fitBox(
  x: number,
  y: number,
  w: number,
  h: number,
  heightPercent?: number | null,
  aspectRatio?: string | null,
): { x: number; y: number; w: number; h: number } {
  return framingBox({ x, y, w, h }, heightPercent, aspectRatio);
}

/** Where `drawMediaFitOrCover` puts the source (its drawn rectangle), for a source of size sw x sh. */
export function fitOrCoverRect(
  sw: number,
  sh: number,
  x: number,
  y: number,
  w: number,
  h: number,
  fitMode = 'cover',
  posX = 0,
  posY = 0,
  scale = 1,
  scaleFactor = 1,
  heightPercent?: number | null,
  aspectRatio?: string | null,
): { x: number; y: number; w: number; h: number } {
  const fit = (fitMode === 'contain' || fitMode === 'cover' ? fitMode : 'fill') as VideoFraming['fit'];
  const hp = typeof heightPercent === 'number' && heightPercent > 0 && heightPercent < 100 ? { heightPercent } : {};
  const framing: VideoFraming = { fit, scale, posX, posY, ...hp, ...(aspectRatio ? { aspect: aspectRatio } : {}), radius: 0 };
  return framedRect(sw, sh, { x, y, w, h }, framing, scaleFactor);
}

/** The source fitted, covered or stretched into the rectangle over its background colour. */
export function drawMediaFitOrCover(
  ctx: Ctx2D,
  src: MediaSource | null | undefined,
  x: number,
  y: number,
  w: number,
  h: number,
  fitMode = 'cover',
  posX = 0,
  posY = 0,
  scale = 1,
  scaleFactor = 1,
  background = '#000000',
  filter?: string,
  vignette?: number,
  heightPercent?: number | null,
  aspectRatio?: string | null,
): void {
  if (!src || !(w > 0) || !(h > 0)) return;
  try {
    const { w: sw, h: sh } = mediaSize(src);
    if (!(sw > 0) || !(sh > 0)) {
      stretched(ctx, src, x, y, w, h, filter);
      return;
    }
    const canvas = isCanvasSource(src);
    const r = fitOrCoverRect(sw, sh, x, y, w, h, fitMode || 'cover', posX || 0, posY || 0, scale || 1, scaleFactor || 1, heightPercent, aspectRatio);
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
    ctx.fillStyle = background || '#000000';
    ctx.fillRect(x, y, w, h);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    if (filter && !canvas) ctx.filter = filter;
    ctx.drawImage(src, r.x, r.y, r.w, r.h);
    ctx.restore();
    if (!canvas && typeof vignette === 'number' && vignette > 0) drawVignette(ctx, x, y, w, h, vignette);
  } catch (e) {
    console.warn('[ExportFrames] drawMediaFitOrCover failed:', e);
  }
}

/** Where a scene's own video starts in its source (seconds): the scene model's in-point. */
export function sceneVideoInPoint(scene: { video_start_sec?: unknown; start_trim_sec?: unknown; video_start_offset_sec?: unknown }): number {
  return videoInPointOf(scene as Record<string, unknown>);
}

/** The rate a scene's own video plays at (as the preview's player takes it), clamped to 0.1..100. */
export function sceneVideoSpeed(scene: { video_speed?: unknown; playbackRate?: unknown }): number {
  return videoSpeedOf(scene as Record<string, unknown>);
}
