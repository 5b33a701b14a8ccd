// The track timeline composite: video clips from pooled elements, then text clips.
import type { Ctx2D } from '@/scene-spec';
import { roundRect } from '@/scene-spec/canvas';
import { clipAnimation, type AnimationDescription } from './animation';
import { isUnusableGlassColor, mirrorPresetColors, MIRROR_FALLBACK } from './text-rules';
import { exportVideoPool, type ExportVideoPool } from './video-pool';

export interface TimelineClip {
  start?: number;
  duration?: number;
  mediaUrl?: string;
  sourceStart?: number;
  speed?: number;
  offsetX?: number;
  offsetY?: number;
  rotation?: number;
  scale?: number;
  opacity?: number;
  colorGrading?: Record<string, number | undefined>;
  textContent?: string;
  textStyle?: Record<string, unknown>;
  blendMode?: string;
  animation?: AnimationDescription | null;
  color?: string;
}

export interface TimelineTrack {
  kind?: string;
  muted?: boolean;
  clips?: TimelineClip[];
}

const n = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const str = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);

function active(c: TimelineClip, t: number): boolean {
  const start = n(c.start, 0);
  return start <= t && t < start + n(c.duration, 0);
}

/** The CSS filter of a clip's grading values (empty when nothing applies). */
export function clipGradingFilter(g: Record<string, number | undefined> | undefined): string {
  if (!g) return '';
  const parts: string[] = [];
  const bright = 100 + n(g.brightness, 0) + 0.8 * n(g.exposure, 0);
  if (Math.abs(bright - 100) > 0.5) parts.push(`brightness(${Math.max(10, bright)}%)`);
  const contrast = n(g.contrast, 0);
  if (Math.abs(contrast) > 0.5) parts.push(`contrast(${Math.max(10, 100 + contrast)}%)`);
  const sat = n(g.saturation, 0);
  if (Math.abs(sat) > 0.5) parts.push(`saturate(${Math.max(0, 100 + 1.5 * sat)}%)`);
  const temp = n(g.temperature, 0);
  if (temp > 1) parts.push(`sepia(${Math.min(45, 0.45 * temp)}%)`);
  else if (temp < -1) parts.push(`hue-rotate(${Math.max(-30, 0.3 * temp)}deg)`);
  const tint = n(g.tint, 0);
  if (Math.abs(tint) > 1) parts.push(`hue-rotate(${0.25 * tint}deg)`);
  return parts.join(' ');
}

/** Gradient colours of a mirror-glass clip: its preset's, else its own colour, else the default pair. */
export function clipMirrorColors(styleName: unknown, color: unknown): readonly [string, string] | string {
  const preset = mirrorPresetColors(styleName, false);
  if (preset) return preset;
  if (typeof color === 'string' && color && !isUnusableGlassColor(color)) return color;
  return MIRROR_FALLBACK;
}

export function drawTrackTimeline(ctx: Ctx2D, tracks: TimelineTrack[], t: number, scaleFactor?: number, pool: ExportVideoPool = exportVideoPool): void {
  const W = ctx.canvas.width;
  const H = ctx.canvas.height;
  const s = scaleFactor ?? H / 640;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, W, H);
  ctx.fillStyle = '#05070E';
  ctx.fillRect(0, 0, W, H);
  for (const track of tracks) {
    if (track.kind !== 'video' || track.muted) continue;
    for (const clip of track.clips ?? []) {
      if (!active(clip, t) || !clip.mediaUrl) continue;
      const mediaTime = n(clip.sourceStart, 0) + (t - n(clip.start, 0)) * n(clip.speed, 1);
      const el = pool.syncTime(clip.mediaUrl, mediaTime, n(clip.speed, 1));
      ctx.save();
      const filter = clipGradingFilter(clip.colorGrading);
      if (filter) ctx.filter = filter;
      ctx.globalAlpha = Math.min(1, Math.max(0, n(clip.opacity, 1)));
      ctx.translate(W / 2 + n(clip.offsetX, 0) * s, H / 2 + n(clip.offsetY, 0) * s);
      ctx.rotate((n(clip.rotation, 0) * Math.PI) / 180);
      const k = n(clip.scale, 1);
      ctx.scale(k, k);
      if (el.readyState >= 2) ctx.drawImage(el, -W / 2, -H / 2, W, H);
      else {
        ctx.fillStyle = '#101426';
        ctx.fillRect(-W / 2, -H / 2, W, H);
      }
      ctx.restore();
      const v = n(clip.colorGrading?.vignette, 0);
      if (v > 0) {
        const a = Math.min(0.9, (v / 100) * 0.85);
        const r = Math.hypot(W, H) / 2;
        const g = ctx.createRadialGradient(W / 2, H / 2, 0.45 * r, W / 2, H / 2, r);
        g.addColorStop(0, 'rgba(0,0,0,0)');
        g.addColorStop(0.65, `rgba(0,0,0,${0.4 * a})`);
        g.addColorStop(1, `rgba(0,0,0,${a})`);
        ctx.fillStyle = g;
        ctx.fillRect(0, 0, W, H);
      }
    }
  }
  const texts: TimelineClip[] = [];
  for (const track of tracks) {
    if (track.kind !== 'text' || track.muted) continue;
    for (const clip of track.clips ?? []) if (active(clip, t)) texts.push(clip);
  }
  const isMirror = (c: TimelineClip) => !!(c.textStyle?.isMirrorGlass || c.blendMode === 'mirror-glass');
  for (const clip of [...texts.filter(isMirror), ...texts.filter((c) => !isMirror(c))]) drawTextClip(ctx, clip, t, s, W, H, isMirror(clip));
  ctx.restore();
}

function drawTextClip(ctx: Ctx2D, clip: TimelineClip, t: number, s: number, W: number, H: number, mirror: boolean) {
  const st = clip.textStyle ?? {};
  const anim = clipAnimation(clip, t);
  const size = n(st.fontSize, mirror ? 54 : 42) * s * n(clip.scale, 1) * anim.animScale;
  const weight = str(st.fontWeight) ?? (typeof st.fontWeight === 'number' ? String(st.fontWeight) : mirror ? '900' : '700');
  const family = str(st.fontFamily) ?? 'Montserrat, sans-serif';
  const alpha = Math.min(1, Math.max(0, n(clip.opacity, 1) * anim.animAlpha));
  const text = clip.textContent || (mirror ? 'CHỮ GƯƠNG' : '');
  if (!text) return;
  ctx.save();
  ctx.translate(W / 2 + n(clip.offsetX, 0) * s, H / 2 + (n(clip.offsetY, 0) + anim.animOffsetY) * s);
  ctx.rotate((n(clip.rotation, 0) * Math.PI) / 180);
  ctx.font = `${str(st.fontStyle) ?? 'normal'} ${weight} ${size}px ${family}`;
  const align = str(st.align) as CanvasTextAlign | undefined;
  ctx.textAlign = align === 'left' || align === 'right' ? align : 'center';
  ctx.textBaseline = 'middle';
  ctx.globalAlpha = alpha;
  if (mirror) {
    ctx.globalCompositeOperation = 'difference';
    ctx.fillStyle = '#FFFFFF';
    ctx.fillText(text, 0, 0);
    const colors = clipMirrorColors(st.mirrorGlassStyle, st.color ?? clip.color);
    let tint: string | CanvasGradient;
    if (typeof colors === 'string') tint = colors;
    else {
      const g = ctx.createLinearGradient(-120 * s, -40 * s, 120 * s, 40 * s);
      g.addColorStop(0, colors[0]);
      g.addColorStop(1, colors[1]);
      tint = g;
    }
    ctx.globalCompositeOperation = 'overlay';
    ctx.fillStyle = tint;
    ctx.fillText(text, 0, 0);
    ctx.globalCompositeOperation = 'color';
    ctx.globalAlpha = 0.55 * anim.animAlpha;
    ctx.fillText(text, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = alpha;
    if (n(st.strokeWidth, 0) > 0) {
      ctx.lineWidth = n(st.strokeWidth, 0) * s;
      ctx.strokeStyle = str(st.strokeColor) ?? 'rgba(255, 255, 255, 0.9)';
      ctx.strokeText(text, 0, 0);
    }
  } else {
    const bg = str(st.backgroundColor);
    if (bg && bg !== 'transparent') {
      const w = ctx.measureText(text).width + 2 * n(st.backgroundPaddingX, 16) * s;
      const h = 1.3 * size + 2 * n(st.backgroundPaddingY, 8) * s;
      const x = ctx.textAlign === 'left' ? -n(st.backgroundPaddingX, 16) * s : ctx.textAlign === 'right' ? -w + n(st.backgroundPaddingX, 16) * s : -w / 2;
      ctx.fillStyle = bg;
      roundRect(ctx, x, -h / 2, w, h, n(st.backgroundRadius, 8) * s);
      ctx.fill();
    }
    if (st.shadow) {
      ctx.shadowColor = str(st.shadowColor) ?? 'rgba(0, 0, 0, 0.8)';
      ctx.shadowBlur = n(st.shadowBlur, 12) * s;
      ctx.shadowOffsetX = 2 * s;
      ctx.shadowOffsetY = 4 * s;
    }
    ctx.fillStyle = str(st.color) ?? '#FFFFFF';
    ctx.fillText(text, 0, 0);
    if (n(st.strokeWidth, 0) > 0) {
      ctx.shadowColor = 'transparent';
      ctx.lineWidth = n(st.strokeWidth, 0) * s;
      ctx.strokeStyle = str(st.strokeColor) ?? '#000000';
      ctx.strokeText(text, 0, 0);
    }
  }
  ctx.restore();
}
