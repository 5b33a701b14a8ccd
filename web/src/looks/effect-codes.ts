// Picture effects drawn by the look shader, by number. An effect id maps to the
// first row (in this order) one of whose words it contains.

export interface EffectCodeRow {
  code: number;
  words: readonly string[];
}

export const EFFECT_CODE_TABLE: readonly EffectCodeRow[] = [
  { code: 10, words: ['kenburns', 'continuous_zoom', 'ken_burns'] },
  { code: 11, words: ['bulge', 'pinch', 'fisheye'] },
  { code: 12, words: ['twist', 'vortex', 'swirl'] },
  { code: 13, words: ['pixel', 'mosaic', 'shatter'] },
  // before "wave": a shockwave is a ripple, not a liquid wave
  { code: 17, words: ['shockwave', 'water_ripple', 'ripple'] },
  { code: 14, words: ['liquid', 'wave'] },
  { code: 15, words: ['scanline', 'glitch', 'warp'] },
  { code: 16, words: ['kaleidoscope', 'mandala'] },
  { code: 18, words: ['crt', 'retro_tv'] },
  { code: 19, words: ['mirror_four_way', 'mirror_grid', 'quad_mirror'] },
  { code: 20, words: ['rgb_split', 'chromatic'] },
  { code: 21, words: ['hyperdrive', 'radial_blur', 'zoom_blur'] },
  { code: 22, words: ['sobel', 'neon_edge', 'edge_detect', 'edge_glow'] },
  { code: 30, words: ['thermal', 'heatmap'] },
  { code: 31, words: ['night_vision'] },
  { code: 32, words: ['duotone', 'cyberpunk_tint'] },
  { code: 36, words: ['grayscale', 'monochrome', 'black_and_white'] },
  { code: 37, words: ['film_grain', 'vintage_film', 'grain'] },
  { code: 38, words: ['vignette'] },
  { code: 41, words: ['strobe', 'flash_beat'] },
  { code: 42, words: ['halation'] },
];

const NO_EFFECT = new Set(['', 'none', 'off', 'normal']);

/** The shader's effect code for an effect id; 0 for none or an unknown id. */
export function effectCodeForId(effectId: string | null | undefined): number {
  if (typeof effectId !== 'string') return 0;
  const id = effectId.trim().toLowerCase();
  if (NO_EFFECT.has(id)) return 0;
  for (const row of EFFECT_CODE_TABLE) {
    if (row.words.some((w) => id.includes(w))) return row.code;
  }
  return 0;
}

/** True when an effect id asks for a shader effect slot at all (not empty, "none" or "off"). */
export function isEffectSet(effectId: string | null | undefined): boolean {
  if (typeof effectId !== 'string') return false;
  const id = effectId.trim().toLowerCase();
  return id !== '' && id !== 'none' && id !== 'off';
}
