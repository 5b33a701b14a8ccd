'use client';
// A scene's overlay elements over the preview: text and badges (mirror glass
// when asked), pictures, stickers and gradient boxes, each shown during its
// own span inside the scene.
import type { CSSProperties } from 'react';
import { elementDrawOrder } from '@/project/scene-model';
import { DEFAULT_MIRROR_GLASS_PRESET, MIRROR_GLASS_PRESETS, MirrorGlassText } from './MirrorGlassText';

export type OverlayElement = Record<string, unknown> & {
  id?: string;
  type?: string;
  content?: string;
  x?: number;
  y?: number;
  start_sec?: number;
  end_sec?: number;
};

const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

/** Elements whose own span (seconds from the scene's start) holds `localSec`. */
export function activeElements(elements: unknown, localSec: number): OverlayElement[] {
  // bottom first, in the one stacking order the export draws
  return elementDrawOrder(elements)
    .map((o) => o.el as OverlayElement)
    .filter((e) => localSec >= num(e.start_sec, 0) && localSec <= num(e.end_sec, Infinity));
}

function presetColors(el: OverlayElement): string[] {
  const id = typeof el.mirror_glass_preset === 'string' ? el.mirror_glass_preset : DEFAULT_MIRROR_GLASS_PRESET;
  return [...(MIRROR_GLASS_PRESETS.find((p) => p.id === id) ?? MIRROR_GLASS_PRESETS[1]!).colors];
}

function OverlayItem({ el }: { el: OverlayElement }) {
  const box: CSSProperties = {
    position: 'absolute',
    left: `${num(el.x, 50)}%`,
    top: `${num(el.y, 50)}%`,
    width: el.width !== undefined ? `${num(el.width, 30)}%` : undefined,
    transform:
      `translate(-50%, -50%) perspective(${num(el.perspective, 800)}px) rotateX(${num(el.rotationX, 0)}deg) ` +
      `rotateY(${num(el.rotationY, 0)}deg) rotate(${num(el.rotation, 0)}deg) scale(${num(el.scale, 1)})`,
    opacity: num(el.opacity, 1),
    pointerEvents: 'none',
    filter: el.glass_glow ? 'drop-shadow(0 0 12px rgba(255,255,255,0.6))' : undefined,
    textShadow: el.extrusion ? '1px 1px 0 #000, 2px 2px 0 #000, 3px 3px 0 #000' : undefined,
  };
  const type = String(el.type ?? 'text');
  if (type === 'text' || type === 'badge') {
    const gradient = Array.isArray(el.gradient_colors) ? (el.gradient_colors as string[]) : undefined;
    return (
      <div style={box}>
        <MirrorGlassText
          content={el.content}
          fontFamily={el.font_family as string | undefined}
          fontSize={num(el.font_size, 24)}
          fontWeight={(el.font_weight as string | undefined) ?? 'bold'}
          color={el.color as string | undefined}
          gradientColors={el.mirror_glass ? (gradient ?? presetColors(el)) : gradient}
          strokeWidth={num(el.stroke_width, 0)}
          strokeColor={el.stroke_color as string | undefined}
          mirrorGlass={el.mirror_glass === true}
        />
      </div>
    );
  }
  if (type === 'gradient_box') {
    const colors = Array.isArray(el.gradient_colors) ? (el.gradient_colors as string[]) : ['#6366F1', '#EC4899'];
    return <div style={{ ...box, height: `${num(el.height, 10)}%`, borderRadius: num(el.radius, 16), background: `linear-gradient(135deg, ${colors.join(', ')})` }} />;
  }
  const src = typeof el.src === 'string' ? el.src : typeof el.image_url === 'string' ? el.image_url : '';
  if ((type === 'image' || type === 'brand_icon' || type === 'sticker') && src) {
    return <img src={src} alt="" style={{ ...box, objectFit: 'contain' }} />;
  }
  if (type === 'sticker' && el.content) {
    return <div style={{ ...box, fontSize: num(el.font_size, 64) }}>{el.content}</div>;
  }
  return null;
}

export function OverlayElements({ elements, localSec }: { elements: unknown; localSec: number }) {
  const active = activeElements(elements, localSec);
  if (!active.length) return null;
  return (
    <div style={{ position: 'absolute', inset: 0, pointerEvents: 'none' }}>
      {active.map((el, i) => (
        <OverlayItem key={String(el.id ?? i)} el={el} />
      ))}
    </div>
  );
}
