// The FX drawer's pure rules: searches, card labels and the blurred-background settings.
import type { EffectEntry } from './effects';
import type { TransitionEntry } from './catalog';
import type { FxScene } from './placement';

export function matchesTransition(e: TransitionEntry, query: string, category: string): boolean {
  if (category !== 'all' && e.category !== category) return false;
  const q = query.trim().toLowerCase();
  return q === '' || e.name.toLowerCase().includes(q) || e.category.toLowerCase().includes(q);
}

export function matchesEffect(e: EffectEntry, query: string, category: string): boolean {
  if (category !== 'all' && e.category !== category) return false;
  const q = query.trim().toLowerCase();
  return q === '' || [e.name, e.tag, e.desc].some((f) => f.toLowerCase().includes(q));
}

/** A card's small label without the drawing library's name. */
export function cardLabel(text: string): string {
  return text.replace(/PixiJS|Pixi/g, '').replace(/\s+/g, ' ').trim();
}

export interface BlurSetting {
  key: 'bg_blur_scale' | 'bg_blur_intensity' | 'bg_blur_top_percent' | 'bg_blur_bottom_percent' | 'video_scale' | 'video_pos_y';
  vi: string;
  en: string;
  min: number;
  max: number;
  step: number;
  fallback: number;
  show: (v: number) => string;
}

export const BLUR_SETTINGS: readonly BlurSetting[] = [
  { key: 'bg_blur_scale', vi: 'Phóng nền', en: 'Background scale', min: 1, max: 3, step: 0.05, fallback: 1.5, show: (v) => Math.round(v * 100) + '%' },
  { key: 'bg_blur_intensity', vi: 'Độ mờ nền', en: 'Blur strength', min: 5, max: 50, step: 1, fallback: 20, show: (v) => v + 'px' },
  { key: 'bg_blur_top_percent', vi: 'Vùng mờ trên', en: 'Top blur area', min: 0, max: 50, step: 2, fallback: 25, show: (v) => v + '%' },
  { key: 'bg_blur_bottom_percent', vi: 'Vùng mờ dưới', en: 'Bottom blur area', min: 0, max: 50, step: 2, fallback: 25, show: (v) => v + '%' },
  { key: 'video_scale', vi: 'Cỡ video', en: 'Video scale', min: 0.5, max: 1.5, step: 0.05, fallback: 1, show: (v) => Math.round(v * 100) + '%' },
  { key: 'video_pos_y', vi: 'Vị trí dọc video', en: 'Video position', min: 10, max: 90, step: 2, fallback: 50, show: (v) => v + '%' },
];

export function isBlurOn(scene: FxScene | null | undefined): boolean {
  return scene?.is_movie_blur_fx === true || (scene as { visual_style?: unknown } | null | undefined)?.visual_style === 'movie_short_subtitle';
}

/** The value a slider shows: the stored one when usable, else its default. */
export function blurValue(scene: FxScene | null | undefined, s: BlurSetting): number {
  const v = scene?.[s.key];
  if (typeof v !== 'number' || !Number.isFinite(v)) return s.fallback;
  if (s.key === 'video_pos_y' && (v < 10 || v > 90)) return 50;
  return v;
}

export function toggleBlurPatch(scene: FxScene | null | undefined): Partial<FxScene> {
  const patch: Partial<FxScene> = { is_movie_blur_fx: !isBlurOn(scene) };
  for (const s of BLUR_SETTINGS.slice(0, 4)) patch[s.key] = blurValue(scene, s);
  return patch;
}

export const BLUR_RESET_PATCH: Readonly<Partial<FxScene>> = {
  bg_blur_scale: 1.5,
  bg_blur_intensity: 20,
  bg_blur_top_percent: 25,
  bg_blur_bottom_percent: 25,
  video_scale: 1,
  video_pos_y: 50,
  video_radius: 0,
};
