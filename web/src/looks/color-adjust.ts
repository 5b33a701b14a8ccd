// Primary colour adjustments and tone curves: the tests that switch them on,
// the values the shader takes, and the CSS-filter stand-in for plain elements.
import type { CSSProperties } from 'react';

export interface ColorAdjust {
  brightness?: number;
  contrast?: number;
  saturation?: number;
  temperature?: number;
  tint?: number;
  exposure?: number;
  highlights?: number;
  shadows?: number;
  whites?: number;
  blacks?: number;
  vibrance?: number;
  sharpen?: number;
  clarity?: number;
  vignette?: number;
  grain?: number;
}

export interface CurvePoint {
  x: number;
  y: number;
}

export interface ToneCurves {
  rgb?: CurvePoint[];
  red?: CurvePoint[];
  green?: CurvePoint[];
  blue?: CurvePoint[];
}

const KEYS: (keyof ColorAdjust)[] = [
  'brightness', 'contrast', 'saturation', 'temperature', 'tint', 'exposure', 'highlights', 'shadows',
  'whites', 'blacks', 'vibrance', 'sharpen', 'clarity', 'vignette', 'grain',
];
const FROM_GRADING: (keyof ColorAdjust)[] = [
  'exposure', 'brightness', 'contrast', 'saturation', 'temperature', 'tint', 'highlights', 'shadows', 'sharpen', 'vignette',
];
const FROM_ADJUST: (keyof ColorAdjust)[] = ['whites', 'blacks', 'vibrance', 'clarity', 'grain'];

export const DEFAULT_CURVE: CurvePoint[] = [
  { x: 0, y: 0 },
  { x: 255, y: 255 },
];

function num(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

/** The scene's adjustments: `color_grading` over `color_adjust` for the primary values when both exist. */
export function sceneColorAdjust(scene: { color_adjust?: unknown; color_grading?: unknown } | null | undefined): ColorAdjust | undefined {
  if (!scene) return undefined;
  const adjust = isRecord(scene.color_adjust) ? scene.color_adjust : null;
  const grading = isRecord(scene.color_grading) ? scene.color_grading : null;
  if (!adjust && !grading) return undefined;
  if (!grading) return adjust as ColorAdjust;
  if (!adjust) return grading as ColorAdjust;
  const out: ColorAdjust = {};
  for (const k of FROM_GRADING) {
    const g = grading[k];
    out[k] = typeof g === 'number' && Number.isFinite(g) ? g : num(adjust[k]);
  }
  for (const k of FROM_ADJUST) out[k] = num(adjust[k]);
  return out;
}

export function isColorAdjustActive(adjust: ColorAdjust | null | undefined): boolean {
  if (!adjust) return false;
  return KEYS.some((k) => Math.abs(num(adjust[k])) > 0.01);
}

function pointsOf(list: unknown): CurvePoint[] | null {
  if (!Array.isArray(list)) return null;
  return list
    .filter((p): p is CurvePoint => isRecord(p))
    .map((p) => ({ x: num(p.x), y: num(p.y) }));
}

export function areCurvesActive(curves: ToneCurves | null | undefined): boolean {
  if (!curves) return false;
  for (const k of ['rgb', 'red', 'green', 'blue'] as const) {
    const pts = pointsOf(curves[k]);
    if (!pts) continue;
    if (pts.length > 2) return true;
    if (pts.some((p) => Math.abs(p.x - p.y) > 2)) return true;
  }
  return false;
}

/** Mean slope of a curve's segments (over points - 1, segments with dx ≤ 0 count 0). */
export function curveMeanSlope(points: CurvePoint[]): number {
  if (points.length < 2) return 1;
  let sum = 0;
  for (let i = 1; i < points.length; i++) {
    const dx = points[i]!.x - points[i - 1]!.x;
    if (dx > 0) sum += (points[i]!.y - points[i - 1]!.y) / dx;
  }
  return sum / (points.length - 1);
}

/** Shift of one channel curve: its first point with 80 < x < 180, else its middle point. */
export function curveChannelShift(points: CurvePoint[] | null): number {
  if (!points || points.length < 2) return 0;
  const p = points.find((q) => q.x > 80 && q.x < 180) ?? points[Math.floor(points.length / 2)]!;
  return (p.y - p.x) / 255;
}

/** The shader's primary values (each on a -1..1 scale). */
export interface ShaderAdjust {
  exposure: number;
  brightness: number;
  contrast: number;
  saturation: number;
  temperature: number;
  tint: number;
  highlights: number;
  shadows: number;
  vignette: number;
}

/** The values the shader takes from adjustments and curves. */
export function shaderAdjustments(adjust: ColorAdjust | null | undefined, curves: ToneCurves | null | undefined): ShaderAdjust {
  const a = adjust ?? {};
  const out: ShaderAdjust = {
    exposure: num(a.exposure) / 100,
    brightness: (num(a.brightness) + 0.5 * num(a.whites) - 0.5 * num(a.blacks)) / 100,
    contrast: (num(a.contrast) + 0.5 * num(a.clarity)) / 100,
    saturation: (num(a.saturation) + 0.8 * num(a.vibrance)) / 100,
    temperature: num(a.temperature) / 100,
    tint: num(a.tint) / 100,
    highlights: num(a.highlights) / 100,
    shadows: num(a.shadows) / 100,
    vignette: Math.min(1, Math.max(0, num(a.vignette) / 100)),
  };
  if (curves && areCurvesActive(curves)) {
    const rgb = pointsOf(curves.rgb) ?? DEFAULT_CURVE;
    const m = curveMeanSlope(rgb);
    if (Math.abs(m - 1) > 0.04) out.contrast += (m - 1) * 0.7;
    const first = rgb[0];
    const last = rgb[rgb.length - 1];
    if (first && last && (first.y > 5 || last.y < 250)) {
      out.brightness += (first.y / 255) * 0.45 - ((255 - last.y) / 255) * 0.35;
    }
    const red = curveChannelShift(pointsOf(curves.red));
    out.temperature += 0.5 * red;
    out.tint += 0.3 * red;
    out.temperature -= 0.5 * curveChannelShift(pointsOf(curves.blue));
    out.tint -= 0.5 * curveChannelShift(pointsOf(curves.green));
  }
  return out;
}

function fmt(v: number, digits: number): string {
  return String(Number(v.toFixed(digits)));
}

/** The CSS filter list standing in for the shader on a plain element (empty when nothing applies). */
export function buildColorAdjustFilter(adjust: ColorAdjust | null | undefined, curves: ToneCurves | null | undefined): string {
  const items: string[] = [];
  if (adjust && isColorAdjustActive(adjust)) {
    const b = 1 + 0.005 * num(adjust.exposure) + 0.005 * num(adjust.brightness);
    if (Math.abs(b - 1) > 0.005) items.push(`brightness(${fmt(Math.max(0.1, b), 3)})`);
    const c = 1 + 0.01 * num(adjust.contrast) + 0.005 * num(adjust.clarity);
    if (Math.abs(c - 1) > 0.005) items.push(`contrast(${fmt(Math.max(0.1, c), 3)})`);
    const s = 1 + 0.01 * num(adjust.saturation) + 0.008 * num(adjust.vibrance);
    if (Math.abs(s - 1) > 0.005) items.push(`saturate(${fmt(Math.max(0, s), 3)})`);
    const t = num(adjust.temperature);
    if (t > 0) items.push(`sepia(${fmt(0.003 * t, 3)})`);
    else if (t < 0) items.push(`hue-rotate(${(0.18 * t).toFixed(1)}deg)`);
    const tint = num(adjust.tint);
    if (Math.abs(tint) > 0.5) items.push(`hue-rotate(${(0.25 * tint).toFixed(1)}deg)`);
  }
  if (curves && areCurvesActive(curves)) {
    const rgb = pointsOf(curves.rgb) ?? DEFAULT_CURVE;
    const m = curveMeanSlope(rgb);
    if (Math.abs(m - 1) > 0.04) items.push(`contrast(${fmt(Math.min(3, Math.max(0.2, m)), 3)})`);
    const first = rgb[0];
    const last = rgb[rgb.length - 1];
    if (first && last && (first.y > 5 || last.y < 250)) {
      const v = Math.max(0.5, 1 + (first.y / 255) * 0.45 - (1 - last.y / 255) * 0.35);
      if (Math.abs(v - 1) > 0.02) items.push(`brightness(${fmt(v, 3)})`);
    }
    const red = curveChannelShift(pointsOf(curves.red));
    const blue = curveChannelShift(pointsOf(curves.blue));
    const green = curveChannelShift(pointsOf(curves.green));
    if (red > 0.03 && blue < -0.03) items.push(`sepia(${fmt(0.7 * red, 3)}) hue-rotate(-12deg)`);
    else if (blue > 0.03) items.push(`hue-rotate(${fmt(35 * blue, 1)}deg)`);
    else if (green > 0.03) items.push(`hue-rotate(${fmt(-25 * green, 1)}deg)`);
    else if (green < -0.03) items.push(`hue-rotate(${fmt(-30 * green, 1)}deg)`);
  }
  return items.join(' ');
}

/** A darkening overlay for the vignette on the CSS path, or nothing. */
export function vignetteOverlayStyle(adjust: ColorAdjust | null | undefined): CSSProperties | undefined {
  const v = num(adjust?.vignette);
  if (!(v > 0)) return undefined;
  const a = Math.min(1, (v / 100) * 0.85).toFixed(2);
  return {
    position: 'absolute',
    inset: 0,
    width: '100%',
    height: '100%',
    pointerEvents: 'none',
    zIndex: 8,
    background: `radial-gradient(ellipse at center, transparent 45%, rgba(0, 0, 0, ${a}) 100%)`,
  };
}

/** A curve's value at x (0..255) along the editor's drawn path, clamped to 0..255. */
export function curveValueAt(points: CurvePoint[], x: number): number {
  const pts = [...points].sort((a, b) => a.x - b.x);
  if (pts.length === 0) return x;
  if (x <= pts[0]!.x) return clampByte(pts[0]!.y);
  const last = pts[pts.length - 1]!;
  if (x >= last.x) return clampByte(last.y);
  for (let i = 0; i + 1 < pts.length; i++) {
    const p0 = pts[i - 1] ?? pts[i]!;
    const p1 = pts[i]!;
    const p2 = pts[i + 1]!;
    const p3 = pts[i + 2] ?? p2;
    if (x > p2.x) continue;
    // the segment's cubic as the curve editor draws it, walked until it passes x
    const c1 = { x: p1.x + (p2.x - p0.x) / 6, y: p1.y + (p2.y - p0.y) / 6 };
    const c2 = { x: p2.x - (p3.x - p1.x) / 6, y: p2.y - (p3.y - p1.y) / 6 };
    const at = (t: number, a: number, b: number, c: number, d: number) => (1 - t) ** 3 * a + 3 * (1 - t) ** 2 * t * b + 3 * (1 - t) * t * t * c + t ** 3 * d;
    let px = p1.x;
    let py = p1.y;
    for (let n = 1; n <= 64; n++) {
      const t = n / 64;
      const qx = at(t, p1.x, c1.x, c2.x, p2.x);
      const qy = at(t, p1.y, c1.y, c2.y, p2.y);
      if (qx >= x) return clampByte(qx > px ? py + ((qy - py) * (x - px)) / (qx - px) : qy);
      px = qx;
      py = qy;
    }
    return clampByte(p2.y);
  }
  return clampByte(last.y);
}

function clampByte(v: number): number {
  return Math.min(255, Math.max(0, v));
}

/**
 * The curves as one RGBA table of 256 entries (red, green, blue; the master curve
 * applied first), the per-pixel rule the look pipeline draws with; null when they change nothing.
 */
export function curveTable(curves: ToneCurves | null | undefined): Uint8Array | null {
  if (!curves || !areCurvesActive(curves)) return null;
  const rgb = pointsOf(curves.rgb);
  const ch = [pointsOf(curves.red), pointsOf(curves.green), pointsOf(curves.blue)];
  const out = new Uint8Array(256 * 4);
  for (let v = 0; v < 256; v++) {
    const m = rgb ? curveValueAt(rgb, v) : v;
    for (let c = 0; c < 3; c++) out[v * 4 + c] = Math.round(ch[c] ? curveValueAt(ch[c]!, m) : m);
    out[v * 4 + 3] = 255;
  }
  return out;
}
