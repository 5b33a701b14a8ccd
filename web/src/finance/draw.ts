// Drawing helpers of the finance renderers: text blocks, number format, pictures.
import type { Ctx2D } from '@/scene-spec/canvas';
import type { LoadedAsset } from '@/scene-spec/image-cache';
import { smooth } from '@/scene-spec/values';

export const S = smooth;
export const FONT = 'Arial, sans-serif';
export type MediaMap = Map<string, LoadedAsset>;

const formatter = new Intl.NumberFormat('vi-VN', { maximumFractionDigits: 2 });
export const formatNumber = (v: number): string => formatter.format(v);

export function font(weight: number | string, size: number): string {
  return `${weight} ${Math.max(1, size)}px ${FONT}`;
}

function wrap(ctx: Ctx2D, text: string, width: number): string[] {
  const words = text.split(/\s+/).filter(Boolean);
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const next = line ? line + ' ' + word : word;
    if (line && ctx.measureText(next).width > width) {
      lines.push(line);
      line = word;
    } else line = next;
  }
  if (line) lines.push(line);
  return lines;
}

/** The lines of a text block: wrapped by words, cut to `maxLines` with "…" on the last kept line. */
export function layoutLines(ctx: Ctx2D, text: string, width: number, maxLines: number): string[] {
  const lines = wrap(ctx, text, width);
  if (lines.length <= maxLines) return lines;
  const kept = lines.slice(0, maxLines);
  let base = kept[maxLines - 1]!;
  while (base.length > 0 && ctx.measureText(base + '…').width > width) base = base.slice(0, -1);
  kept[maxLines - 1] = base.trimEnd() + '…';
  return kept;
}

export interface TextOptions {
  weight?: number | string;
  size: number;
  color: string;
  width: number;
  maxLines?: number;
  align?: 'left' | 'center' | 'right';
  /** Per-line reveal (element motion): opacity and rise of line i. */
  lineReveal?: (i: number) => number;
  /** Shrink a single line until it fits `width`. */
  fit?: boolean;
}

/** Draws a text block top-left at (x, y); answers its height. */
export function drawText(ctx: Ctx2D, value: string | undefined | null, x: number, y: number, o: TextOptions): number {
  if (!value) return 0;
  let size = o.size;
  ctx.font = font(o.weight ?? 400, size);
  if (o.fit && (o.maxLines ?? 1) === 1) {
    const w = ctx.measureText(value).width;
    if (w > o.width && w > 0) {
      size = Math.max(8, size * (o.width / w));
      ctx.font = font(o.weight ?? 400, size);
    }
  }
  const lines = layoutLines(ctx, value, o.width, o.maxLines ?? 99);
  ctx.save();
  ctx.fillStyle = o.color;
  ctx.textBaseline = 'top';
  ctx.textAlign = o.align ?? 'left';
  const ax = o.align === 'center' ? x + o.width / 2 : o.align === 'right' ? x + o.width : x;
  const base = ctx.globalAlpha;
  lines.forEach((line, i) => {
    const r = o.lineReveal ? o.lineReveal(i) : 1;
    if (r <= 0) return;
    ctx.globalAlpha = base * r;
    ctx.fillText(line, ax, y + i * 1.18 * size + 22 * (1 - r));
  });
  ctx.restore();
  return lines.length * 1.18 * size;
}

/** A picture drawn whole and centred inside a box. */
export function drawContained(ctx: Ctx2D, asset: LoadedAsset, x: number, y: number, w: number, h: number): void {
  const scale = Math.min(w / asset.width, h / asset.height);
  const dw = asset.width * scale;
  const dh = asset.height * scale;
  ctx.drawImage(asset.image, x + (w - dw) / 2, y + (h - dh) / 2, dw, dh);
}

/** A picture covering a box (cropped to it). */
export function drawCover(ctx: Ctx2D, asset: LoadedAsset, x: number, y: number, w: number, h: number): void {
  const scale = Math.max(w / asset.width, h / asset.height);
  const sw = w / scale;
  const sh = h / scale;
  ctx.drawImage(asset.image, (asset.width - sw) / 2, (asset.height - sh) / 2, sw, sh, x, y, w, h);
}

export { roundRect } from '@/scene-spec/canvas';

export function withAlpha(hex: string, alpha: number): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return hex;
  return `rgba(${parseInt(m[1]!, 16)}, ${parseInt(m[2]!, 16)}, ${parseInt(m[3]!, 16)}, ${alpha})`;
}

/** The element-motion start of a text block by where it sits on the page. */
export function elementStart(y: number, height: number): number {
  const at = y / height;
  return at <= 0.27 ? 0.12 : at <= 0.78 ? 0.6 : 1.2;
}

export function metricValueText(m: { value: number; unit?: string; qualifier?: string }, value = m.value): string {
  const prefix = m.qualifier === 'approx' ? '≈ ' : m.qualifier === 'gt' ? '> ' : m.qualifier === 'lt' ? '< ' : '';
  const unit = m.unit ? (m.unit === '%' ? '%' : ' ' + m.unit) : '';
  return prefix + formatNumber(value) + unit;
}

export function metricLabelText(m: { label: string; status?: string }): string {
  return m.status && m.status !== 'actual' ? `${m.label} ${String(m.status).toUpperCase()}` : m.label;
}

/** FNV-1a over the text's UTF-16 units. */
export function fnv1a(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}
