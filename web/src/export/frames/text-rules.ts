// Pure text rules shared by the element and timeline drawing.

/** Blend mode names to canvas composite operations; anything else draws normally. */
const COMPOSITES = new Set([
  'multiply', 'screen', 'overlay', 'darken', 'lighten', 'color-dodge', 'color-burn', 'hard-light',
  'soft-light', 'difference', 'exclusion', 'hue', 'saturation', 'color', 'luminosity',
]);

export function compositeFor(mode: unknown): GlobalCompositeOperation {
  return typeof mode === 'string' && COMPOSITES.has(mode) ? (mode as GlobalCompositeOperation) : 'source-over';
}

/** Upper-, lower- or capitalised text; capitalising starts a word only after a blank, so accented letters stay inside it. */
export function applyTextTransform(text: string, transform: unknown): string {
  if (transform === 'uppercase') return text.toUpperCase();
  if (transform === 'lowercase') return text.toLowerCase();
  if (transform === 'capitalize') return text.replace(/(^|\s)(\S)/gu, (_m, lead: string, ch: string) => lead + ch.toUpperCase());
  return text;
}

/** The first characters of a text that a typewriter shows at `ratio` of its animation. */
export function typewriterSlice(text: string, ratio: number): string {
  if (!(ratio < 1)) return text;
  const chars = Array.from(text);
  return chars.slice(0, Math.ceil(chars.length * Math.max(0, ratio))).join('');
}

/** Mirror-glass presets and their two gradient colours. */
export const MIRROR_GLASS_PRESETS: ReadonlyArray<readonly [string, string, string]> = [
  ['crystal', '#FFFFFF', '#94A3B8'],
  ['ocean_cyan', '#00F2FE', '#0072FF'],
  ['sunset', '#FF512F', '#F09819'],
  ['gold_specular', '#FFD700', '#FF8C00'],
  ['cyber_neon', '#D946EF', '#8B5CF6'],
  ['fire_flare', '#FF3D00', '#FF9100'],
  ['emerald', '#10B981', '#047857'],
  ['silver_chrome', '#F8FAFC', '#64748B'],
  ['rose_quartz', '#FF758C', '#FF7EB3'],
];

export const MIRROR_FALLBACK: readonly [string, string] = ['#00F2FE', '#0072FF'];

/** The preset's colours; `fallbackToDefault` gives the second preset for an unknown or missing name. */
export function mirrorPresetColors(name: unknown, fallbackToDefault: boolean): readonly [string, string] | null {
  const row = typeof name === 'string' ? MIRROR_GLASS_PRESETS.find((p) => p[0] === name || 'preset_mirror_' + p[0] === name) : undefined;
  if (row) return [row[1], row[2]];
  if (!fallbackToDefault) return null;
  const second = MIRROR_GLASS_PRESETS[1];
  return second ? [second[1], second[2]] : MIRROR_FALLBACK;
}

/** A colour that mirror glass cannot tint with: none, white or transparent. */
export function isUnusableGlassColor(c: unknown): boolean {
  if (typeof c !== 'string') return true;
  const v = c.trim().toLowerCase().replace(/\s+/g, '');
  return (
    v === '' || v === 'none' || v === 'transparent' || v === 'white' || v === '#fff' || v === '#ffffff' ||
    v === 'rgb(255,255,255)' || v === 'rgba(255,255,255,1)' || v === 'rgba(0,0,0,0)' || v === 'mirror-glass'
  );
}

/** Gradient line across a text block (w x h centred on 0,0) for a CSS direction; null when not recognised. */
export function gradientLine(direction: unknown, w: number, h: number, special: boolean): [number, number, number, number] | null {
  const d = typeof direction === 'string' && direction.trim() ? direction.trim() : 'to right';
  const hw = w / 2;
  const hh = h / 2;
  const table: Record<string, [number, number, number, number]> = {
    'to right': [-hw, 0, hw, 0],
    'to bottom': [0, -hh, 0, hh],
    'to top': [0, hh, 0, -hh],
    'to left': [hw, 0, -hw, 0],
    '135deg': [-hw, -hh, hw, hh],
    '45deg': [-hw, hh, hw, -hh],
  };
  if (special) {
    table['180deg'] = table['to bottom']!;
    table['0deg'] = table['to top']!;
    table['270deg'] = table['to left']!;
  }
  return table[d] ?? null;
}

/** The first family of a CSS font-family list without quotes ("Outfit" when empty). */
export function firstFontFamily(list: unknown): string {
  const text = typeof list === 'string' ? list : '';
  const first = (text.split(',')[0] ?? '').replace(/["']/g, '').trim();
  return first || 'Outfit';
}
