// Colour collections of the style panels and the writes of the colour
// adjustment, tone curve and text colour-mode choices.
import { DEFAULT_CURVE, sceneColorAdjust, type ColorAdjust, type CurvePoint, type ToneCurves } from '@/looks/color-adjust';
import type { ElementPatch, ScenePatch, StudioElement, StudioScene } from './types';

export const TEXT_SWATCHES: ReadonlyArray<readonly [string, string]> = [
  ['Trắng', '#FFFFFF'], ['Đen', '#0F172A'], ['Vàng', '#FACC15'], ['Cyan', '#22D3EE'], ['Hồng Neon', '#F43F5E'],
  ['Cam', '#FB923C'], ['Xanh Lá', '#4ADE80'], ['Tím', '#A855F7'], ['Đỏ', '#EF4444'],
];
export const ACCENT_SWATCHES: ReadonlyArray<readonly [string, string]> = [
  ['Vàng Rực', '#FACC15'], ['Cyan Sáng', '#06B6D4'], ['Xanh Neon', '#22C55E'], ['Hồng Neon', '#EC4899'],
  ['Cam Cháy', '#F97316'], ['Tím Điện', '#A855F7'], ['Trắng', '#FFFFFF'],
];
export const TWO_COLOUR_GRADIENTS: ReadonlyArray<readonly [string, string, string, string]> = [
  ['Hoàng Hôn (Sunset)', '#FF512F', '#DD2476', 'to right'],
  ['Cyan Cyber', '#00F2FE', '#4FACFE', 'to right'],
  ['Tím Neon', '#FA709A', '#FEE140', 'to right'],
  ['Kim Cương (Gold)', '#FFE000', '#799F0C', 'to right'],
  ['Hồng Điện (Pink Fire)', '#F857A6', '#FF5858', 'to right'],
  ['Bạc (Silver)', '#E0EAFC', '#CFDEF3', 'to bottom'],
  ['Emerald Mint', '#10B981', '#06B6D4', 'to right'],
  ['Purple Fire', '#8B5CF6', '#EC4899', '135deg'],
];
export const MULTI_COLOUR_GRADIENTS: ReadonlyArray<{ name: string; colors: string[]; direction: string }> = [
  { name: '🌈 Cầu Vồng (Rainbow)', colors: ['#FF0080', '#7928CA', '#0070F3', '#00DFD8'], direction: 'to right' },
  { name: '🌌 Cyberpunk Neon', colors: ['#F72585', '#7209B7', '#3A0CA3', '#4CC9F0'], direction: 'to right' },
  { name: '🔥 Hỏa Diễm Bừng Sáng', colors: ['#FF0844', '#FFB199', '#FEE140'], direction: 'to right' },
  { name: '🌊 Đại Dương Phát Quang', colors: ['#00F2FE', '#4FACFE', '#0072FF'], direction: 'to right' },
  { name: '🌸 Tokyo Pastel Bloom', colors: ['#FA709A', '#FEE140', '#96FBC4'], direction: 'to right' },
  { name: '🪙 Hoàng Kim Cung Đình', colors: ['#FFE000', '#F7971E', '#FFD200'], direction: 'to right' },
  { name: '⚡ Tím Siêu Nhiên (Ultra Violet)', colors: ['#8E2DE2', '#4A00E0', '#D946EF'], direction: '135deg' },
  { name: '🌿 Ngọc Lục Bảo Ma Thuật', colors: ['#0BA360', '#3CBA92', '#30E8BF'], direction: 'to right' },
];
export const GRADIENT_DIRECTIONS: ReadonlyArray<readonly [string, string]> = [
  ['→ Trái qua Phải', 'to right'], ['← Phải qua Trái', 'to left'], ['↓ Trên xuống', 'to bottom'],
  ['↑ Dưới lên', 'to top'], ['↘ Chéo 135°', '135deg'], ['↗ Chéo 45°', '45deg'],
];

export interface GlassTint {
  name: string;
  label: string;
  description: string;
  from: string;
  to: string;
  main: string;
  rim: string;
}

export const GLASS_TINTS: GlassTint[] = [
  { name: 'Pha Lê', label: 'Pha Lê Trong Suốt', description: 'Kính trắng trong, hợp mọi nền', from: '#FFFFFF', to: '#94A3B8', main: '#FFFFFF', rim: '#FFFFFF' },
  { name: 'Sóng Biển', label: 'Sóng Biển Xanh', description: 'Xanh biển mát, nổi trên nền tối', from: '#00F2FE', to: '#0072FF', main: '#00F2FE', rim: '#FFFFFF' },
  { name: 'Hoàng Hôn', label: 'Hoàng Hôn Rực Rỡ', description: 'Cam đỏ ấm cho cảnh chiều', from: '#FF512F', to: '#F09819', main: '#FF512F', rim: '#FFE4E6' },
  { name: 'Vàng Kim', label: 'Vàng Kim Sang Trọng', description: 'Ánh vàng cho tiêu đề nổi bật', from: '#FFD700', to: '#FF8C00', main: '#FFD700', rim: '#FEF08A' },
  { name: 'Cyber Neon', label: 'Cyber Neon Tím', description: 'Tím hồng công nghệ', from: '#D946EF', to: '#8B5CF6', main: '#D946EF', rim: '#F5D0FE' },
  { name: 'Hỏa Diễm', label: 'Hỏa Diễm Bùng Cháy', description: 'Đỏ cam mạnh cho cao trào', from: '#FF3D00', to: '#FF9100', main: '#FF3D00', rim: '#FFEDD5' },
  { name: 'Ngọc Bích', label: 'Ngọc Bích Sâu', description: 'Xanh lục cho thiên nhiên, kinh tế', from: '#10B981', to: '#047857', main: '#10B981', rim: '#D1FAE5' },
  { name: 'Titanium Bạc', label: 'Titanium Bạc Lạnh', description: 'Bạc kim loại, gọn và hiện đại', from: '#F8FAFC', to: '#64748B', main: '#E2E8F0', rim: '#FFFFFF' },
];

export const glassGradient = (t: GlassTint, dir = '135deg') => `linear-gradient(${dir}, ${t.from}, ${t.to})`;

// ---- colour adjustment

export const ADJUST_KEYS = [
  'exposure', 'contrast', 'highlights', 'shadows', 'whites', 'blacks', 'temperature', 'tint', 'saturation', 'vibrance',
  'sharpen', 'clarity', 'vignette', 'grain',
] as const;
export type AdjustKey = (typeof ADJUST_KEYS)[number];

export function defaultAdjust(): Required<ColorAdjust> {
  return {
    brightness: 0, contrast: 0, saturation: 0, temperature: 0, tint: 0, exposure: 0, highlights: 0, shadows: 0,
    whites: 0, blacks: 0, vibrance: 0, sharpen: 0, clarity: 0, vignette: 0, grain: 0,
  };
}

export const ADJUST_PRESETS: ReadonlyArray<{ id: string; name: string; values: ColorAdjust }> = [
  { id: 'cinema_warm', name: 'Cinema Warmth', values: { temperature: 25, tint: -5, contrast: 15, saturation: 10, vignette: 20 } },
  { id: 'moody_teal', name: 'Moody Teal', values: { temperature: -20, tint: 8, contrast: 22, saturation: -10, vignette: 30 } },
  { id: 'bright_crisp', name: 'Crisp & Bright', values: { exposure: 15, contrast: 10, saturation: 12, clarity: 15, temperature: 5 } },
  { id: 'high_contrast', name: 'High Contrast', values: { contrast: 35, highlights: 10, shadows: -15, saturation: 8 } },
  { id: 'vintage_faded', name: 'Vintage Film', values: { temperature: 18, contrast: -10, saturation: -20, vignette: 35, grain: 25 } },
  { id: 'bw_dramatic', name: 'B&W Dramatic', values: { saturation: -100, contrast: 40, exposure: 5, vignette: 25 } },
];

export function adjustValues(scene: StudioScene): Required<ColorAdjust> {
  return { ...defaultAdjust(), ...(sceneColorAdjust(scene) ?? {}) };
}

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** Both adjustment fields: the values, and the scene's grading overlaid with them. */
export function adjustPatch(scene: StudioScene, values: ColorAdjust): ScenePatch {
  return { color_adjust: { ...values }, color_grading: { ...rec(scene.color_grading), ...values } };
}

export function adjustResetPatch(): ScenePatch {
  return {
    color_adjust: defaultAdjust(),
    color_grading: { exposure: 0, brightness: 0, contrast: 0, saturation: 0, temperature: 0, tint: 0, highlights: 0, shadows: 0, sharpen: 0, vignette: 0 },
  };
}

// ---- tone curves

export type CurveChannel = 'rgb' | 'red' | 'green' | 'blue';
export const CURVE_CHANNELS: ReadonlyArray<{ id: CurveChannel; colour: string; label: string }> = [
  { id: 'rgb', colour: '#FFFFFF', label: 'RGB / Luma' },
  { id: 'red', colour: '#EF4444', label: 'Red (Đỏ)' },
  { id: 'green', colour: '#22C55E', label: 'Green (Xanh lá)' },
  { id: 'blue', colour: '#3B82F6', label: 'Blue (Xanh dương)' },
];

function pts(...xy: number[]): CurvePoint[] {
  const out: CurvePoint[] = [];
  for (let i = 0; i + 1 < xy.length; i += 2) out.push({ x: xy[i]!, y: xy[i + 1]! });
  return out;
}

export const CURVE_PRESETS: ReadonlyArray<{ id: string; name: string; curves: ToneCurves }> = [
  { id: 's_curve', name: 'S-Curve Contrast', curves: { rgb: pts(0, 0, 64, 48, 192, 208, 255, 255) } },
  { id: 'matte_faded', name: 'Faded Matte Black', curves: { rgb: pts(0, 35, 80, 70, 200, 215, 255, 245) } },
  {
    id: 'teal_orange_curve',
    name: 'Teal & Orange',
    curves: { red: pts(0, 0, 70, 55, 185, 205, 255, 255), blue: pts(0, 15, 75, 95, 180, 165, 255, 240) },
  },
  { id: 'bleach_bypass', name: 'Bleach Bypass', curves: { rgb: pts(0, 0, 50, 30, 205, 225, 255, 255), green: pts(0, 0, 128, 115, 255, 255) } },
];

function channelPoints(list: unknown): CurvePoint[] | null {
  if (!Array.isArray(list) || list.length < 2) return null;
  return list.map((p) => ({ x: Number(rec(p).x) || 0, y: Number(rec(p).y) || 0 }));
}

/** All four channels of the scene, the identity where it has none. */
export function sceneCurves(scene: StudioScene): Record<CurveChannel, CurvePoint[]> {
  const c = rec(scene.curves);
  const out = {} as Record<CurveChannel, CurvePoint[]>;
  for (const { id } of CURVE_CHANNELS) out[id] = channelPoints(c[id]) ?? DEFAULT_CURVE.map((p) => ({ ...p }));
  return out;
}

export function identityCurves(): Record<CurveChannel, CurvePoint[]> {
  return { rgb: [...DEFAULT_CURVE], red: [...DEFAULT_CURVE], green: [...DEFAULT_CURVE], blue: [...DEFAULT_CURVE] };
}

// ---- text colour modes

export type TextColourMode = 'mirror' | 'multi' | 'gradient' | 'solid';

export function textColourMode(el: StudioElement): TextColourMode {
  const s = el.style ?? {};
  if (s.isMirrorGlass || el.is_mirror_glass || s.blendMode === 'mirror-glass' || el.blend_mode === 'mirror-glass') return 'mirror';
  if (s.gradient?.enabled && (s.gradient.colors?.length ?? 0) > 2) return 'multi';
  if (s.gradient?.enabled) return 'gradient';
  return 'solid';
}

const PLAIN_FLAGS = { is_mirror_glass: false, is_see_through: false, blend_mode: 'normal' } as const;
const PLAIN_STYLE = { isGlass: false, isSeeThrough: false, isMirrorGlass: false, mixBlendMode: 'normal', blendMode: 'normal' } as const;

export function colourModePatch(el: StudioElement, mode: TextColourMode): ElementPatch {
  const s = el.style ?? {};
  const dir = s.gradient?.direction ?? 'to right';
  if (mode === 'multi') return { ...PLAIN_FLAGS, style: { ...s, ...PLAIN_STYLE, gradient: { enabled: true, colors: ['#FF0080', '#7928CA', '#00DFD8'], direction: dir } } };
  if (mode === 'solid') return { ...PLAIN_FLAGS, style: { ...s, ...PLAIN_STYLE, gradient: { enabled: false, colors: ['#FFFFFF', '#38BDF8'], direction: 'to right' }, color: s.color ?? '#FFFFFF' } };
  if (mode === 'gradient') {
    const colors = s.gradient?.colors?.length === 2 ? s.gradient.colors : ['#FF512F', '#DD2476'];
    return { ...PLAIN_FLAGS, style: { ...s, ...PLAIN_STYLE, gradient: { enabled: true, colors, direction: dir } } };
  }
  return {
    stroke_width: el.stroke_width ?? 0,
    stroke_color: el.stroke_color ?? '#FFFFFF',
    is_mirror_glass: true,
    is_see_through: true,
    blend_mode: 'mirror-glass',
    style: {
      ...s,
      gradient: { enabled: true, colors: ['#FFFFFF', '#94A3B8'], direction: 'to right' },
      isGlass: false,
      isSeeThrough: true,
      isMirrorGlass: true,
      mixBlendMode: 'mirror-glass',
      blendMode: 'mirror-glass',
      seeThroughOpacity: s.seeThroughOpacity ?? 0.9,
      color: s.color ?? '#FFFFFF',
    },
  };
}

/** One of the inspector's eight glass presets on a text element. */
export function glassPresetPatch(el: StudioElement, t: GlassTint): ElementPatch {
  const s = el.style ?? {};
  const opacity = s.seeThroughOpacity ?? el.opacity ?? 0.9;
  return {
    stroke_width: 0,
    stroke_color: t.rim,
    is_mirror_glass: true,
    is_see_through: true,
    blend_mode: 'mirror-glass',
    opacity,
    style: {
      ...s,
      strokeWidth: 0,
      strokeColor: t.rim,
      opacity,
      seeThroughOpacity: opacity,
      isGlass: false,
      isSeeThrough: true,
      isMirrorGlass: true,
      mixBlendMode: 'mirror-glass',
      blendMode: 'mirror-glass',
      gradient: { enabled: true, colors: [t.from, t.to], direction: 'to right' },
      color: t.main,
    },
  };
}

export const TEXT_PLATES: ReadonlyArray<readonly [string, string]> = [
  ['🚫 Không nền', 'transparent'], ['Đen mờ', 'rgba(0,0,0,0.75)'], ['Trắng', 'rgba(255,255,255,0.95)'], ['Vàng', '#FACC15'],
  ['Cyan', '#06B6D4'], ['Đỏ', '#EF4444'], ['Tím', '#8B5CF6'], ['Hồng', '#EC4899'],
];

/** A background plate: light plates take dark text; none clears the box. */
export function platePatch(el: StudioElement, colour: string, fromPlate: boolean): ElementPatch {
  const s = el.style ?? {};
  if (colour === 'transparent' || colour === '') {
    const rest = { ...s };
    delete rest.padding;
    delete rest.borderRadius;
    delete rest.borderWidth;
    delete rest.borderColor;
    return { style: { ...rest, backgroundColor: 'transparent' } };
  }
  const light = fromPlate && (colour === '#FACC15' || colour === 'rgba(255,255,255,0.95)');
  return { style: { ...s, backgroundColor: colour, padding: '4px 10px', borderRadius: 10, color: light ? '#0F172A' : (s.color ?? '#FFFFFF') } };
}
