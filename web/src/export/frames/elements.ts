// A scene's overlay elements on an export frame: gradient boxes, pictures, vocabulary cards and text.
import type { Ctx2D } from '@/scene-spec';
import { roundRect } from '@/scene-spec/canvas';
import { elementDrawOrder, elementTiltOf, TEXT_LINE_HEIGHT, tiltPoint } from '@/project/scene-model';
import { elementAnimationState, type AnimationDescription } from './animation';
import {
  applyTextTransform,
  compositeFor,
  firstFontFamily,
  gradientLine,
  isUnusableGlassColor,
  mirrorPresetColors,
  MIRROR_FALLBACK,
  typewriterSlice,
} from './text-rules';

export type Json = Record<string, unknown>;

export interface ActiveSceneItem {
  sc: Json;
  start: number;
  duration: number;
  index: number;
}

export interface DrawElementsOptions {
  width: number;
  height: number;
  scaleFactor: number;
  loadedElements: Map<string, CanvasImageSource & { naturalWidth?: number; naturalHeight?: number; width?: number; height?: number }>;
  sceneId: string;
  activeScene?: ActiveSceneItem | null;
  localTime: number;
}

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : undefined);
const str = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});

const NO_BOX = new Set(['transparent', 'none', 'rgba(0,0,0,0)', 'rgba(0, 0, 0, 0)']);

function elementOpacity(el: Json): number {
  const o = num(el.opacity);
  return o === undefined ? 1 : Math.min(1, Math.max(0.01, o));
}

function imageAspect(img: { naturalWidth?: number; naturalHeight?: number; width?: unknown; height?: unknown }): number {
  const w = img.naturalWidth || num(img.width) || 0;
  const h = img.naturalHeight || num(img.height) || 0;
  return w > 0 && h > 0 ? h / w : 1;
}

/** Draws every element whose span holds the scene-local time, in order. */
export function drawSceneElements(ctx: Ctx2D, elements: unknown, o: DrawElementsOptions): void {
  if (!Array.isArray(elements)) return;
  const { width: W, height: H } = o;
  const s = o.scaleFactor || 1;
  const sceneLen = o.activeScene?.duration ?? Infinity;
  // one stacking order with the stage: by zIndex, then list order
  for (const { el, index: j } of elementDrawOrder(elements)) drawOne(el, j);
  function drawOne(el: Json, j: number) {
    const start = num(el.start_sec) ?? 0;
    const end = num(el.end_sec) ?? sceneLen;
    if (!(start <= o.localTime && o.localTime <= end)) return;
    const style = rec(el.style);
    const cx = ((num(el.x) ?? num(el.pos_x) ?? 50) / 100) * W;
    const cy = ((num(el.y) ?? num(el.pos_y) ?? 50) / 100) * H;
    const scale = num(el.scale) ?? 1;
    const rotation = ((num(el.rotation) ?? 0) * Math.PI) / 180;
    const opacity = elementOpacity(el);
    const type = str(el.type) ?? '';
    ctx.save();
    try {
      tilted(ctx, el, cx, cy);
      if (type === 'gradient_box') {
        drawGradientBox(ctx, el, style, cx, cy, rotation, opacity, W, H);
        return;
      }
      const img = o.loadedElements.get(o.sceneId + '_' + j);
      if (img) {
        const baseW = ((num(el.width) ?? 25) / 100) * W;
        const hp = num(el.height);
        const w = baseW * scale;
        const h = (hp !== undefined ? (hp / 100) * H : baseW * imageAspect(img)) * scale;
        ctx.save();
        ctx.translate(cx, cy);
        ctx.rotate(rotation);
        ctx.globalAlpha = opacity;
        ctx.globalCompositeOperation = compositeFor(style.mixBlendMode ?? style.blendMode ?? el.blend_mode);
        ctx.drawImage(img, -w / 2, -h / 2, w, h);
        ctx.restore();
        return;
      }
      const items = Array.isArray(el.items) ? el.items.map(rec) : [];
      if (type === 'vocab_card' && items.length > 0) {
        drawVocabCard(ctx, el, style, items, cx, cy, scale, s, W);
        return;
      }
      const text = str(el.content) ?? str(el.text);
      if (text && text.trim()) drawTextElement(ctx, el, style, text, { cx, cy, scale, rotation, s, W, start, end, local: o.localTime });
    } catch (e) {
      console.warn('[ExportFrames] element draw failed:', e);
    } finally {
      ctx.restore();
    }
  }
}

/**
 * The element's 3-D tilt about its centre, as the linear part of the stage's CSS
 * projection there (rotateX after rotateY, applied after the element's own rotation).
 */
function tilted(ctx: Ctx2D, el: Json, cx: number, cy: number) {
  const t = elementTiltOf(el);
  if (!t.rotationX && !t.rotationY) return;
  const u = tiltPoint(t, 1, 0);
  const v = tiltPoint(t, 0, 1);
  ctx.translate(cx, cy);
  ctx.transform(u.x, u.y, v.x, v.y, 0, 0);
  ctx.translate(-cx, -cy);
}

function drawGradientBox(ctx: Ctx2D, el: Json, style: Json, cx: number, cy: number, rotation: number, opacity: number, W: number, H: number) {
  const w = num(el.width) !== undefined ? ((num(el.width) as number) / 100) * W : W;
  const h = ((num(style.gradientHeightPercent) ?? num(el.gradientHeightPercent) ?? 35) / 100) * H;
  const color = str(style.gradientColor) ?? str(el.gradientColor) ?? str(style.backgroundColor) ?? '#0F172A';
  const stop = Math.min(0.99, Math.max(0.01, (num(style.gradientStopPercent) ?? num(el.gradientStopPercent) ?? 30) / 100));
  ctx.save();
  ctx.translate(cx, cy);
  ctx.rotate(rotation);
  ctx.globalAlpha = opacity;
  const g = ctx.createLinearGradient(0, h / 2, 0, -h / 2);
  g.addColorStop(0, color);
  g.addColorStop(stop, color);
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fillRect(-w / 2, -h / 2, w, h);
  ctx.restore();
}

function drawVocabCard(ctx: Ctx2D, el: Json, style: Json, items: Json[], cx: number, cy: number, scale: number, s: number, W: number) {
  const w = Math.min(0.88 * W, 280 * s) * scale;
  const h = (36 + 24 * items.length) * s * scale;
  const x = cx - w / 2;
  const y = cy - h / 2;
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.2)';
  ctx.shadowBlur = 18 * s;
  ctx.fillStyle = str(style.backgroundColor) ?? 'rgba(255, 255, 255, 0.95)';
  roundRect(ctx, x, y, w, h, (num(style.borderRadius) ?? 16) * s);
  ctx.fill();
  ctx.shadowColor = 'transparent';
  ctx.shadowBlur = 0;
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.font = `bold ${13 * s * scale}px Outfit, sans-serif`;
  ctx.fillStyle = '#0F172A';
  ctx.fillText(str(el.content) ?? 'Từ vựng cốt lõi', x + 14 * s, y + 12 * s);
  items.forEach((item, i) => {
    const top = y + (34 * s + 22 * s * i) * scale;
    ctx.font = `bold ${11 * s * scale}px Outfit, sans-serif`;
    ctx.fillStyle = '#1E293B';
    ctx.fillText('• ' + (str(item.term) ?? ''), x + 14 * s, top);
    ctx.font = `${10 * s * scale}px Outfit, sans-serif`;
    ctx.fillStyle = '#64748B';
    ctx.fillText(str(item.meaning) ?? '', x + 80 * s, top);
  });
  ctx.restore();
}

interface Place {
  cx: number;
  cy: number;
  scale: number;
  rotation: number;
  s: number;
  W: number;
  start: number;
  end: number;
  local: number;
}

function wrapLine(ctx: Ctx2D, line: string, maxWidth: number): string[] {
  const words = line.split(' ');
  const out: string[] = [];
  let cur = '';
  for (const word of words) {
    const next = cur ? cur + ' ' + word : word;
    if (cur && ctx.measureText(next).width > maxWidth) {
      out.push(cur);
      cur = word;
    } else cur = next;
  }
  out.push(cur);
  return out;
}

/** Lines of an element's text: explicit lines kept without a width, else each wrapped greedily. */
export function layoutTextLines(ctx: Ctx2D, text: string, maxWidth: number, hasWidth: boolean): string[] {
  const explicit = text.split('\n');
  if (!hasWidth && explicit.length > 1) return explicit;
  return explicit.flatMap((l) => wrapLine(ctx, l, maxWidth));
}

export interface TextLayout {
  lines: string[];
  /** Each line's width in the context's font. */
  widths: number[];
}

/** How many element text layouts are kept; the store is emptied whole when full. */
export const TEXT_LAYOUT_LIMIT = 512;
const layouts = new Map<string, TextLayout>();

export function textLayoutCacheSize(): number {
  return layouts.size;
}

// A face still on its way gives other widths than the loaded one: such text is
// measured again each frame, as it always was, and kept only once its faces are in.
function facesLoaded(font: string, text: string): boolean {
  const set = typeof document !== 'undefined' ? document.fonts : undefined;
  if (!set || typeof set.check !== 'function') return true;
  try {
    return set.check(font, text);
  } catch {
    return false;
  }
}

/**
 * An element's lines and their widths in the context's current font. The text,
 * its font and its wrap width stay the same frame after frame, so the
 * measuring is done once per layout instead of once per frame.
 */
export function cachedTextLayout(ctx: Ctx2D, text: string, maxWidth: number, hasWidth: boolean): TextLayout {
  const spacing = (ctx as { letterSpacing?: string }).letterSpacing ?? '';
  const key = ctx.font + '\u0000' + spacing + '\u0000' + maxWidth + '\u0000' + (hasWidth ? 1 : 0) + '\u0000' + text;
  const hit = layouts.get(key);
  if (hit) return hit;
  const lines = layoutTextLines(ctx, text, maxWidth, hasWidth);
  const layout = { lines, widths: lines.map((l) => ctx.measureText(l).width) };
  if (!facesLoaded(ctx.font, text)) return layout;
  if (layouts.size >= TEXT_LAYOUT_LIMIT) layouts.clear();
  layouts.set(key, layout);
  return layout;
}

function drawTextElement(ctx: Ctx2D, el: Json, style: Json, rawText: string, p: Place) {
  const { s, W } = p;
  const animation = (el.animation ?? style.animation ?? el.animation_config) as AnimationDescription | undefined;
  const anim = elementAnimationState(animation, p.local - p.start, Math.max(0.1, p.end - p.start));
  const text = applyTextTransform(typewriterSlice(rawText, anim.visibleRatio), style.textTransform);
  if (!text) return;
  const size = (num(style.fontSize) ?? num(el.font_size) ?? 24) * s;
  const family = firstFontFamily(str(style.fontFamily) ?? str(el.font_family) ?? 'Outfit, Montserrat, "Be Vietnam Pro", sans-serif');
  const weight = str(style.fontWeight) ?? (typeof style.fontWeight === 'number' ? String(style.fontWeight) : 'bold');
  const fontStyle = str(style.fontStyle) ?? 'normal';
  const align = (str(style.textAlign) ?? 'center') as CanvasTextAlign;
  ctx.save();
  ctx.font = `${fontStyle} ${weight} ${size}px "${family}", "Outfit", sans-serif`;
  ctx.textBaseline = 'middle';
  ctx.textAlign = align === 'left' || align === 'right' ? align : 'center';
  const widthPct = num(el.width);
  const maxWidth = widthPct !== undefined ? (widthPct / 100) * W : 0.9 * W;
  const { lines, widths } = cachedTextLayout(ctx, text, maxWidth, widthPct !== undefined);
  const lineH = TEXT_LINE_HEIGHT * size;
  const blockH = Math.max(size, lines.length * lineH);
  const blockW = Math.max(0, ...widths);

  const blend = str(style.mixBlendMode) ?? str(style.blendMode) ?? str(el.blend_mode) ?? 'normal';
  const mirror = !!(style.isMirrorGlass || el.is_mirror_glass || blend === 'mirror-glass' || style.isSeeThrough || el.is_see_through);
  const special = mirror || (blend !== 'normal' && blend !== 'hard-light');

  ctx.translate(p.cx + anim.translateX * s, p.cy + anim.translateY * s);
  ctx.rotate(p.rotation + (anim.rotation * Math.PI) / 180);
  ctx.scale(p.scale * anim.scale, p.scale * anim.scale);
  const baseOpacity = num(el.opacity) ?? num(style.opacity) ?? 1;
  ctx.globalAlpha = Math.min(1, Math.max(0, baseOpacity * anim.opacity));
  if (anim.blur > 0) ctx.filter = `blur(${anim.blur * s}px)`;

  const bg = str(style.backgroundColor) ?? str(el.bg_color);
  if (bg && !NO_BOX.has(bg) && !special) {
    const padX = (style.padding !== undefined ? 14 : 12) * s;
    const padY = 8 * s;
    const bx = align === 'left' ? -padX : align === 'right' ? -blockW - padX : -blockW / 2 - padX;
    ctx.fillStyle = bg;
    roundRect(ctx, bx, -blockH / 2 - padY, blockW + 2 * padX, blockH + 2 * padY, (num(style.borderRadius) ?? 8) * s);
    ctx.fill();
    const bw = num(style.borderWidth) ?? 0;
    if (bw > 0 || str(style.borderColor)) {
      ctx.strokeStyle = str(style.borderColor) ?? '#000000';
      ctx.lineWidth = Math.max(1, bw * s);
      ctx.stroke();
    }
  }

  if (!mirror) {
    if (style.isGlass) {
      ctx.shadowColor = 'rgba(255, 255, 255, 0.75)';
      ctx.shadowBlur = (num(style.glassBlur) ?? 12) * s;
    } else if (str(style.textShadow) && style.textShadow !== 'none') {
      ctx.shadowColor = 'rgba(0, 0, 0, 0.85)';
      ctx.shadowBlur = 8 * s;
    } else if (str(el.shadow_color) || num(el.shadow_blur) !== undefined) {
      ctx.shadowColor = str(el.shadow_color) ?? 'rgba(0,0,0,0.8)';
      ctx.shadowBlur = (num(el.shadow_blur) ?? 6) * s;
    }
  }

  const color = str(style.color) ?? str(el.color);
  const grad = rec(style.gradient);
  const colors = Array.isArray(grad.colors) ? grad.colors.filter((c): c is string => typeof c === 'string') : [];
  let fill: string | CanvasGradient = color ?? '#FFFFFF';
  if (grad.enabled && colors.length >= 2) {
    const line = gradientLine(grad.direction, blockW, blockH, special) ?? gradientLine('to right', blockW, blockH, special)!;
    const g = ctx.createLinearGradient(...line);
    colors.forEach((c, i) => g.addColorStop(i / (colors.length - 1), c));
    fill = g;
  } else if (!special && style.isGlass) {
    fill = withAlpha(color ?? '#FFFFFF', num(style.glassOpacity) ?? 0.75);
  } else if (mirror && isUnusableGlassColor(color)) {
    const [a, b] = mirrorPresetColors(style.mirrorGlassStyle ?? el.mirror_glass_style ?? style.mirrorGlassPreset, true) ?? MIRROR_FALLBACK;
    const g = ctx.createLinearGradient(-blockW / 2, -blockH / 2, blockW / 2, blockH / 2);
    g.addColorStop(0, a);
    g.addColorStop(1, b);
    fill = g;
  }

  const xOf = align === 'left' ? -blockW / 2 : align === 'right' ? blockW / 2 : 0;
  const yOf = (i: number) => -blockH / 2 + (i + 0.5) * lineH;
  const strokeW = num(el.stroke_width) ?? num(style.borderWidth) ?? num(style.strokeWidth) ?? 0;
  const baseAlpha = ctx.globalAlpha;
  lines.forEach((line, i) => {
    const x = xOf;
    const y = yOf(i);
    if (mirror) {
      ctx.globalCompositeOperation = 'difference';
      ctx.fillStyle = '#FFFFFF';
      ctx.fillText(line, x, y);
      ctx.globalCompositeOperation = 'overlay';
      ctx.fillStyle = fill;
      ctx.fillText(line, x, y);
      ctx.globalCompositeOperation = 'color';
      ctx.globalAlpha = baseAlpha * 0.6;
      ctx.fillText(line, x, y);
      ctx.globalAlpha = baseAlpha;
      ctx.globalCompositeOperation = 'source-over';
      if (strokeW > 0) {
        ctx.strokeStyle = str(el.stroke_color) ?? str(style.borderColor) ?? str(style.strokeColor) ?? 'rgba(255, 255, 255, 0.9)';
        ctx.lineWidth = strokeW * s;
        ctx.strokeText(line, x, y);
      }
    } else if (special) {
      ctx.globalCompositeOperation = compositeFor(blend);
      ctx.fillStyle = fill;
      ctx.fillText(line, x, y);
      ctx.globalCompositeOperation = 'source-over';
    } else {
      if (strokeW > 0) {
        ctx.strokeStyle = str(el.stroke_color) ?? str(style.borderColor) ?? str(style.strokeColor) ?? '#000000';
        ctx.lineWidth = strokeW * s;
        ctx.strokeText(line, x, y);
      }
      ctx.fillStyle = fill;
      ctx.fillText(line, x, y);
    }
    if (style.textDecoration === 'underline') {
      const lw = widths[i]!;
      const left = align === 'left' ? x : align === 'right' ? x - lw : x - lw / 2;
      ctx.fillStyle = fill;
      ctx.fillRect(left, y + 0.45 * size - Math.max(2, 2 * s) / 2, lw, Math.max(2, 2 * s));
    }
  });
  ctx.restore();
}

/** A colour with its alpha replaced (hex and rgb forms; other texts unchanged). */
export function withAlpha(color: string, alpha: number): string {
  const c = color.trim();
  const hex = c.match(/^#([0-9a-f]{3}|[0-9a-f]{6})$/i);
  if (hex) {
    const h = hex[1]!.length === 3 ? hex[1]!.split('').map((x) => x + x).join('') : hex[1]!;
    const v = parseInt(h, 16);
    return `rgba(${(v >> 16) & 255}, ${(v >> 8) & 255}, ${v & 255}, ${alpha})`;
  }
  const rgb = c.match(/^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i);
  if (rgb) return `rgba(${rgb[1]}, ${rgb[2]}, ${rgb[3]}, ${alpha})`;
  if (c.toLowerCase() === 'white') return `rgba(255, 255, 255, ${alpha})`;
  return c;
}
