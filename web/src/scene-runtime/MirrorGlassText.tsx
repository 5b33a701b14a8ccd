'use client';
// Overlay text drawn into a canvas; in mirror-glass mode the letters show the
// video under them, inverted and tinted with a gradient.
import { useCallback, useEffect, useRef } from 'react';
import type { CSSProperties } from 'react';
import { VIDEO_FRAME_RENDERED_EVENT } from '@/video/LutVideoRenderer';

export const MIRROR_GLASS_PRESETS: ReadonlyArray<{ id: string; colors: [string, string] }> = [
  { id: 'crystal', colors: ['#FFFFFF', '#94A3B8'] },
  { id: 'ocean_cyan', colors: ['#00F2FE', '#0072FF'] },
  { id: 'sunset', colors: ['#FF512F', '#F09819'] },
  { id: 'gold_specular', colors: ['#FFD700', '#FF8C00'] },
  { id: 'cyber_neon', colors: ['#D946EF', '#8B5CF6'] },
  { id: 'fire_flare', colors: ['#FF3D00', '#FF9100'] },
  { id: 'emerald', colors: ['#10B981', '#047857'] },
  { id: 'silver_chrome', colors: ['#F8FAFC', '#64748B'] },
];
export const DEFAULT_MIRROR_GLASS_PRESET = MIRROR_GLASS_PRESETS[1]!.id;

export interface MirrorGlassTextProps {
  content?: string;
  fontFamily?: string;
  fontSize?: number;
  fontWeight?: string | number;
  fontStyle?: string;
  textAlign?: 'left' | 'center' | 'right';
  color?: string;
  gradientColors?: string[];
  gradientDirection?: 'horizontal' | 'vertical' | 'diagonal' | string;
  blendMode?: string;
  opacity?: number;
  strokeWidth?: number;
  strokeColor?: string;
  widthPercent?: number;
  /** Show the video through the letters. */
  mirrorGlass?: boolean;
}

const PADDING = 8;
let scratch: HTMLCanvasElement | null = null;
/** One scratch canvas for every instance. */
function scratchCanvas(w: number, h: number): HTMLCanvasElement {
  scratch ??= document.createElement('canvas');
  if (scratch.width !== w) scratch.width = w;
  if (scratch.height !== h) scratch.height = h;
  return scratch;
}

function findVideo(el: HTMLElement): HTMLVideoElement | null {
  const holder = el.closest('[data-player], [data-studio-viewport]');
  return holder?.querySelector('video') ?? document.querySelector('video');
}

export function MirrorGlassText({
  content,
  fontFamily = 'Inter, sans-serif',
  fontSize = 24,
  fontWeight = 'bold',
  fontStyle = 'normal',
  textAlign = 'center',
  color = '#FFFFFF',
  gradientColors,
  gradientDirection = 'horizontal',
  blendMode,
  opacity = 1,
  strokeWidth = 0,
  strokeColor = '#000000',
  widthPercent,
  mirrorGlass = false,
}: MirrorGlassTextProps) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  const text = content && content.length ? content : 'Nhập chữ...';

  const draw = useCallback(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const dpr = window.devicePixelRatio || 1;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    const font = `${fontStyle} ${fontWeight} ${fontSize}px ${fontFamily}`;
    ctx.font = font;
    const lines = text.split('\n');
    const lineHeight = fontSize * 1.3;
    const w = Math.ceil(Math.max(...lines.map((l) => ctx.measureText(l).width)) + PADDING * 2);
    const h = Math.ceil(lines.length * lineHeight + PADDING * 2);
    canvas.width = Math.max(1, Math.round(w * dpr));
    canvas.height = Math.max(1, Math.round(h * dpr));
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.font = font;
    ctx.textBaseline = 'middle';
    ctx.textAlign = textAlign;
    const x = textAlign === 'left' ? PADDING : textAlign === 'right' ? w - PADDING : w / 2;
    const colors = gradientColors && gradientColors.length >= 2 ? gradientColors : null;
    const gradient = (c: CanvasRenderingContext2D, pair: string[]) => {
      const g =
        gradientDirection === 'vertical'
          ? c.createLinearGradient(0, 0, 0, h)
          : gradientDirection === 'diagonal'
            ? c.createLinearGradient(0, 0, w, h)
            : c.createLinearGradient(0, 0, w, 0);
      pair.forEach((col, i) => g.addColorStop(i / (pair.length - 1), col));
      return g;
    };
    const glyphs = () => lines.forEach((l, i) => ctx.fillText(l, x, PADDING + lineHeight * (i + 0.5)));
    ctx.clearRect(0, 0, w, h);
    const video = mirrorGlass ? findVideo(canvas) : null;
    if (video && video.videoWidth > 0) {
      // the part of the video frame under this text, cover crop included
      const vr = video.getBoundingClientRect();
      const cr = canvas.getBoundingClientRect();
      const scale = Math.max(vr.width / video.videoWidth, vr.height / video.videoHeight);
      const ox = (vr.width - video.videoWidth * scale) / 2;
      const oy = (vr.height - video.videoHeight * scale) / 2;
      const sx = (cr.left - vr.left - ox) / scale;
      const sy = (cr.top - vr.top - oy) / scale;
      const s = scratchCanvas(canvas.width, canvas.height);
      const sc = s.getContext('2d')!;
      sc.setTransform(1, 0, 0, 1, 0, 0);
      sc.clearRect(0, 0, s.width, s.height);
      try {
        sc.drawImage(video, sx, sy, cr.width / scale, cr.height / scale, 0, 0, s.width, s.height);
      } catch {
        // an unreadable frame leaves the plain text
      }
      sc.globalCompositeOperation = 'difference';
      sc.fillStyle = '#FFFFFF';
      sc.fillRect(0, 0, s.width, s.height);
      const tint = colors && !(colors.length === 2 && colors.every((c) => /^#?fff(fff)?$/i.test(c))) ? colors : ['#00F2FE', '#0066FF'];
      sc.setTransform(dpr, 0, 0, dpr, 0, 0);
      sc.globalCompositeOperation = 'overlay';
      sc.globalAlpha = 0.85;
      sc.fillStyle = gradient(sc, tint);
      sc.fillRect(0, 0, w, h);
      sc.globalCompositeOperation = 'color';
      sc.globalAlpha = 0.55;
      sc.fillRect(0, 0, w, h);
      sc.globalAlpha = 1;
      sc.globalCompositeOperation = 'source-over';
      ctx.fillStyle = '#000';
      glyphs();
      ctx.globalCompositeOperation = 'source-in';
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(s, 0, 0);
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.globalCompositeOperation = 'source-over';
    } else {
      ctx.fillStyle = colors ? gradient(ctx, colors) : color || '#FFFFFF';
      glyphs();
    }
    if (strokeWidth > 0) {
      ctx.lineWidth = strokeWidth;
      ctx.strokeStyle = strokeColor;
      lines.forEach((l, i) => ctx.strokeText(l, x, PADDING + lineHeight * (i + 0.5)));
    }
  }, [text, fontFamily, fontSize, fontWeight, fontStyle, textAlign, color, gradientColors, gradientDirection, mirrorGlass, strokeWidth, strokeColor]);

  useEffect(() => {
    draw();
    if (!mirrorGlass) return;
    const canvas = ref.current;
    const video = canvas ? findVideo(canvas) : null;
    let raf = 0;
    const loop = () => {
      draw();
      if (video && !video.paused) raf = requestAnimationFrame(loop);
    };
    const start = () => {
      cancelAnimationFrame(raf);
      raf = requestAnimationFrame(loop);
    };
    video?.addEventListener('play', start);
    video?.addEventListener('seeked', draw);
    video?.addEventListener('timeupdate', draw);
    window.addEventListener(VIDEO_FRAME_RENDERED_EVENT, draw);
    if (video && !video.paused) start();
    return () => {
      cancelAnimationFrame(raf);
      video?.removeEventListener('play', start);
      video?.removeEventListener('seeked', draw);
      video?.removeEventListener('timeupdate', draw);
      window.removeEventListener(VIDEO_FRAME_RENDERED_EVENT, draw);
    };
  }, [draw, mirrorGlass]);

  const style: CSSProperties = {
    opacity,
    mixBlendMode: blendMode as CSSProperties['mixBlendMode'],
    maxWidth: widthPercent ? `${widthPercent}%` : undefined,
    display: 'block',
  };
  return <canvas ref={ref} style={style} aria-label={text} role="img" />;
}
