// The CSS of an overlay element's text, read from the same fields the export
// draws from (style.fontSize, style.gradient, extrude3D …).
import { TEXT_LINE_HEIGHT, textWrapOf } from '@/project/scene-model';
import type { CSSProperties } from 'react';
import type { OverlayElement } from '@/project/types';

const NO_BOX = new Set(['transparent', 'none', 'rgba(0,0,0,0)', 'rgba(0, 0, 0, 0)']);
type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const str = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

/** Hard shadows one pixel apart along the angle, then a soft one. */
export function extrusionShadow(depth: number, angleDeg: number, color: string): string {
  if (!(depth > 0)) return '';
  const a = (angleDeg * Math.PI) / 180;
  const f = (v: number) => v.toFixed(1);
  const parts: string[] = [];
  for (let k = 1; k <= Math.min(depth, 30); k++) parts.push(`${f(k * Math.cos(a))}px ${f(k * Math.sin(a))}px 0 ${color}`);
  parts.push(`${f(1.3 * depth * Math.cos(a))}px ${f(1.3 * depth * Math.sin(a))}px ${f(0.8 * depth)}px rgba(0,0,0,0.55)`);
  return parts.join(', ');
}

export function elementTextStyle(el: OverlayElement): CSSProperties {
  const s = rec(el.style);
  const fontSize = num(s.fontSize) ?? (el.type === 'sticker' ? 36 : 24);
  const css: CSSProperties = {
    fontFamily: str(s.fontFamily) ?? '"Montserrat", sans-serif',
    fontSize,
    fontWeight: (s.fontWeight as CSSProperties['fontWeight']) ?? 'bold',
    fontStyle: str(s.fontStyle) ?? 'normal',
    textDecoration: str(s.textDecoration),
    textTransform: s.textTransform as CSSProperties['textTransform'],
    textAlign: (str(s.textAlign) ?? 'center') as CSSProperties['textAlign'],
    lineHeight: TEXT_LINE_HEIGHT,
    // breaks where the export breaks the same text
    whiteSpace: textWrapOf(el as Record<string, unknown>, typeof el.content === 'string' ? el.content : '').wraps ? 'pre-wrap' : 'pre',
  };
  const g = rec(s.gradient);
  const colors = Array.isArray(g.colors) ? g.colors.filter((c): c is string => typeof c === 'string') : [];
  if (g.enabled && colors.length >= 2) {
    const stops = colors.map((c, i) => `${c} ${Math.round((i / (colors.length - 1)) * 100)}%`).join(', ');
    css.backgroundImage = `linear-gradient(${str(g.direction) ?? 'to right'}, ${stops})`;
    css.WebkitBackgroundClip = 'text';
    css.backgroundClip = 'text';
    css.color = 'transparent';
    const stroke = num(el.stroke_width);
    if (stroke) css.WebkitTextStroke = `${stroke}px ${str(el.stroke_color) ?? '#000000'}`;
  } else if (s.isGlass) {
    css.color = str(s.color) ?? '#FFFFFF';
    css.opacity = num(s.glassOpacity) ?? 0.75;
    css.textShadow = `0 0 ${num(s.glassBlur) ?? 12}px rgba(255, 255, 255, 0.75), 0 2px 6px rgba(0, 0, 0, 0.45)`;
  } else {
    css.color = str(s.color) ?? '#FFFFFF';
    const shadows = [str(s.textShadow), extrusionShadow(num(el.extrude3D) ?? 0, num(el.extrudeAngle) ?? 45, str(el.extrudeColor) ?? '#000000')].filter(Boolean);
    if (shadows.length) css.textShadow = shadows.join(', ');
  }
  const bg = str(s.backgroundColor);
  if (bg && !NO_BOX.has(bg)) {
    css.backgroundColor = bg;
    css.border = num(s.borderWidth) ? `${s.borderWidth}px solid ${str(s.borderColor) ?? 'transparent'}` : undefined;
    css.borderRadius = num(s.borderRadius);
    css.boxShadow = str(s.boxShadow);
    css.padding = str(s.padding) ?? '2px 6px';
  } else css.padding = 0;
  return css;
}
