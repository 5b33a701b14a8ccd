// The built-in looks as colour recipes. The page build writes each recipe out
// as a 33-point .cube file (scripts/make-luts.mjs), and the page makes the same
// text from the same recipe for the tables it carries, so the two never differ.

type RGB = readonly [number, number, number];

/** One step of a recipe, applied in order to a colour in 0..1. */
export type LookStep =
  /** S-shaped contrast about mid grey; 1 keeps the picture. */
  | { contrast: number }
  /** Saturation factor about Rec. 709 luma. */
  | { saturation: number }
  /** Extra saturation for weakly saturated colours only. */
  | { vibrance: number }
  /** Adds `shadows` in the dark tones and `highlights` in the light ones. */
  | { split: { shadows: RGB; highlights: RGB } }
  /** Grey by luma, then multiplied by a tint. */
  | { mono: RGB }
  /** Lifts black to `black` and lowers white to `white`. */
  | { fade: { black: number; white: number } }
  /** Warm (positive) or cool (negative) white balance. */
  | { warmth: number }
  /** Magenta (positive) or green (negative). */
  | { tint: number }
  /** Power curve per channel. */
  | { gamma: RGB }
  /** Per-channel gain. */
  | { gain: RGB }
  /** Rotates hues by degrees. */
  | { hue: number }
  /** Scales the saturation of green-to-cyan hues. */
  | { greens: number }
  /** Scales the saturation of blue hues. */
  | { blues: number }
  /** Pulls orange-skin hues towards a warmer, denser orange. */
  | { skin: number };

export interface LookRecipe {
  title: string;
  steps: LookStep[];
}

const TEAL: RGB = [-0.09, 0.03, 0.1];
const ORANGE: RGB = [0.12, 0.03, -0.09];

/** Every .cube file the page ships, by file name (without ".cube"). */
export const LOOK_RECIPES: Record<string, LookRecipe> = {
  Cinematic_Teal_LUT_Studio_Orange: {
    title: 'Teal Orange Studio',
    steps: [{ split: { shadows: TEAL, highlights: ORANGE } }, { skin: 0.35 }, { contrast: 1.18 }, { saturation: 1.1 }],
  },
  OPEN___Hollywood_LUTs_Pro: {
    title: 'Hollywood Blockbuster',
    steps: [{ split: { shadows: [-0.06, 0.02, 0.08], highlights: [0.08, 0.03, -0.05] } }, { contrast: 1.28 }, { saturation: 1.05 }],
  },
  LookupTableCinematicGradePresetpro: {
    title: 'Bleach Bypass',
    steps: [{ saturation: 0.45 }, { contrast: 1.45 }, { gain: [1.0, 1.0, 0.98] }],
  },
  LUTsFilmmakerPresetpro: {
    title: 'Autumn Filmmaker',
    steps: [{ warmth: 0.08 }, { hue: -6 }, { greens: 0.6 }, { contrast: 1.12 }, { saturation: 1.08 }],
  },
  LUTsFilmicPresetpro: {
    title: 'Soft Filmic',
    steps: [{ fade: { black: 0.04, white: 0.96 } }, { contrast: 1.1 }, { saturation: 0.9 }, { warmth: 0.02 }],
  },
  punch_overlay_lut_filmbro: {
    title: 'Punch',
    steps: [{ contrast: 1.35 }, { saturation: 1.3 }, { vibrance: 0.3 }],
  },
  OPEN___Binary_Code_LUTs_Pro: {
    title: 'Cyberpunk Neon',
    steps: [{ split: { shadows: [0.02, -0.05, 0.14], highlights: [0.12, -0.04, 0.1] } }, { hue: 12 }, { contrast: 1.2 }, { saturation: 1.25 }],
  },
  OPEN___Kodak_Color_LUTs_Pro: {
    title: 'Portra Warm',
    steps: [{ warmth: 0.05 }, { skin: 0.25 }, { fade: { black: 0.03, white: 0.98 } }, { contrast: 1.05 }, { saturation: 0.92 }],
  },
  LUTsPolaroidColorPresetpro: {
    title: 'Instant Polaroid',
    steps: [{ fade: { black: 0.1, white: 0.93 } }, { split: { shadows: [-0.03, 0.02, 0.05], highlights: [0.05, 0.03, -0.03] } }, { saturation: 0.8 }],
  },
  OPEN___FUJ_Astia_LUT_SP: {
    title: 'Classic Chrome',
    steps: [{ saturation: 0.72 }, { contrast: 1.12 }, { blues: 0.8 }, { gamma: [1.0, 1.0, 0.96] }],
  },
  LUTsVelvia100Presetpro: {
    title: 'Velvia Saturated',
    steps: [{ saturation: 1.45 }, { contrast: 1.15 }, { greens: 1.2 }, { blues: 1.15 }],
  },
  LUTSAgfaUltraPresetpro: {
    title: 'Agfa Ultra',
    steps: [{ saturation: 1.3 }, { warmth: 0.05 }, { contrast: 1.12 }],
  },
  LUTsAgfaOptimaPresetpro: {
    title: 'Retro Seventies',
    steps: [{ gamma: [0.95, 0.98, 1.12] }, { fade: { black: 0.07, white: 0.95 } }, { warmth: 0.07 }, { saturation: 0.85 }],
  },
  LUTsColor400Presetpro: {
    title: 'Digicam 400',
    steps: [{ tint: -0.03 }, { warmth: -0.02 }, { contrast: 1.08 }, { fade: { black: 0.03, white: 1.0 } }],
  },
  OPEN___Neopan_LUT_Pro: {
    title: 'Neopan Mono',
    steps: [{ contrast: 1.35 }, { mono: [1, 1, 1] }],
  },
  LUTsFashionFilmPresetpro: {
    title: 'Fashion Film',
    steps: [{ split: { shadows: [-0.02, 0.0, 0.05], highlights: [0.06, 0.02, -0.01] } }, { saturation: 0.85 }, { contrast: 1.15 }, { skin: 0.2 }],
  },
  LUTsFashionPresetpro: {
    title: 'Fashion Clean',
    steps: [{ gamma: [0.97, 0.97, 0.97] }, { saturation: 0.9 }, { skin: 0.15 }, { contrast: 1.08 }],
  },
  LUTsMoodyStock: {
    title: 'VHS Moody',
    steps: [{ saturation: 0.65 }, { tint: -0.04 }, { fade: { black: 0.08, white: 0.9 } }, { split: { shadows: [-0.02, 0.03, 0.02], highlights: [0.03, 0.01, -0.02] } }],
  },
  OPEN___Moody_Lake_LUT_Pro: {
    title: 'Nordic Lake',
    steps: [{ warmth: -0.07 }, { saturation: 0.7 }, { gamma: [1.05, 1.02, 0.98] }, { contrast: 1.1 }],
  },
  OPEN___Midnight_LUTs_Pro: {
    title: 'Midnight Noir',
    steps: [{ gamma: [1.2, 1.2, 1.2] }, { contrast: 1.3 }, { mono: [0.92, 0.97, 1.08] }],
  },
  OPEN___Mood_LUT: {
    title: 'Dark Mood',
    steps: [{ gamma: [1.12, 1.1, 1.05] }, { saturation: 0.75 }, { split: { shadows: [-0.02, 0.01, 0.04], highlights: [0.02, 0.01, -0.02] } }],
  },
  LUTsSandstormStockpresets: {
    title: 'Sandstorm',
    steps: [{ warmth: 0.1 }, { tint: 0.01 }, { saturation: 0.7 }, { fade: { black: 0.05, white: 0.95 } }, { gain: [1.02, 0.98, 0.88] }],
  },
  OPEN___Vibrant_Light_LUTs_Pro: {
    title: 'Vibrant Light',
    steps: [{ gamma: [0.92, 0.92, 0.92] }, { vibrance: 0.5 }, { saturation: 1.15 }],
  },
  OPEN___Flat_Pop_LUTs_Pro: {
    title: 'Milky Flat Pop',
    steps: [{ fade: { black: 0.12, white: 0.97 } }, { gamma: [0.9, 0.9, 0.9] }, { saturation: 0.85 }, { vibrance: 0.2 }],
  },
  OPEN___Lush_Land_LUTs_Pro: {
    title: 'Lush Land',
    steps: [{ greens: 1.5 }, { hue: -4 }, { contrast: 1.1 }, { saturation: 1.1 }],
  },
  LUTsGoldenLightPresetpro: {
    title: 'Golden Hour',
    steps: [{ warmth: 0.11 }, { split: { shadows: [0.02, 0.0, -0.02], highlights: [0.08, 0.05, -0.06] } }, { saturation: 1.08 }],
  },
  OPEN___Cine_Green_LUTs_Pro: {
    title: 'Matcha Green',
    steps: [{ tint: -0.07 }, { greens: 1.2 }, { fade: { black: 0.04, white: 0.97 } }, { saturation: 0.9 }],
  },
  LUTsSantoriniPresetpro: {
    title: 'Santorini Blue',
    steps: [{ blues: 1.45 }, { hue: 3 }, { split: { shadows: [-0.01, 0.0, 0.04], highlights: [0.04, 0.03, 0.0] } }, { gamma: [0.95, 0.95, 0.95] }],
  },
  LUTsSeaBreezePresetpro: {
    title: 'Winter Sea Breeze',
    steps: [{ warmth: -0.1 }, { saturation: 0.85 }, { gamma: [0.97, 0.96, 0.92] }],
  },
  OPEN___Cali_Vibes_LUTs_Pro: {
    title: 'Cali Vibes',
    steps: [{ warmth: 0.07 }, { saturation: 1.2 }, { gamma: [0.94, 0.95, 0.98] }, { contrast: 1.05 }],
  },
  OPEN___City_Skyline_LUTs_Pro: {
    title: 'Vaporwave Skyline',
    steps: [{ split: { shadows: [0.06, -0.04, 0.14], highlights: [0.12, 0.02, 0.08] } }, { tint: 0.05 }, { saturation: 1.15 }],
  },
  LUTsStreetCarPresetpro: {
    title: 'Tokyo Street',
    steps: [{ split: { shadows: [-0.06, 0.03, 0.08], highlights: [0.03, 0.02, 0.0] } }, { contrast: 1.15 }, { saturation: 0.9 }],
  },
  LUTsTravelFilmPresetpro: {
    title: 'Travel Documentary',
    steps: [{ contrast: 1.18 }, { warmth: 0.03 }, { saturation: 1.12 }, { vibrance: 0.25 }],
  },
  OPEN___Warm_Haze_LUTs_Pro: {
    title: 'Warm Haze',
    steps: [{ warmth: 0.09 }, { fade: { black: 0.09, white: 0.96 } }, { gain: [1.03, 0.98, 0.88] }, { saturation: 0.88 }],
  },
  LUTsPastelMorningPresetpro: {
    title: 'Pastel Morning',
    steps: [{ fade: { black: 0.14, white: 0.98 } }, { saturation: 0.7 }, { tint: 0.02 }, { gamma: [0.9, 0.92, 0.9] }],
  },
  LUTsVibePresetpro: {
    title: 'Lo-fi Vibe',
    steps: [{ fade: { black: 0.1, white: 0.9 } }, { saturation: 0.75 }, { warmth: 0.04 }, { tint: -0.02 }],
  },
  OPEN___Shorey__LUT_SP: {
    title: 'Peach Shore',
    steps: [{ split: { shadows: [0.04, 0.0, 0.0], highlights: [0.1, 0.04, 0.0] } }, { tint: 0.03 }, { saturation: 0.9 }, { fade: { black: 0.05, white: 0.98 } }],
  },
  OPEN___Film_Roll_LUTs_Pro: {
    title: 'Super 8 Film Roll',
    steps: [{ warmth: 0.08 }, { contrast: 1.2 }, { fade: { black: 0.08, white: 0.92 } }, { saturation: 0.85 }, { gamma: [0.95, 1.0, 1.1] }],
  },
  OPEN___Reversal_LUT_Pro: {
    title: 'Reversal Punch',
    steps: [{ contrast: 1.3 }, { saturation: 1.35 }, { split: { shadows: [0.0, 0.0, 0.05], highlights: [0.03, 0.02, -0.03] } }],
  },
};

export const LOOK_CUBE_SIZE = 33;

function luma709(r: number, g: number, b: number): number {
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function clamp01(v: number): number {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

function toHsl(r: number, g: number, b: number): [number, number, number] {
  const mx = Math.max(r, g, b);
  const mn = Math.min(r, g, b);
  const l = (mx + mn) / 2;
  if (mx === mn) return [0, 0, l];
  const d = mx - mn;
  const s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  let h: number;
  if (mx === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [h * 60, s, l];
}

function fromHsl(h: number, s: number, l: number): [number, number, number] {
  if (s <= 0) return [l, l, l];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const hk = (((h % 360) + 360) % 360) / 360;
  const ch = (t: number) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  return [ch(hk + 1 / 3), ch(hk), ch(hk - 1 / 3)];
}

/** Weight of a hue (degrees) within `width` of `centre`, smooth to 0 at the edges. */
function hueWeight(h: number, centre: number, width: number): number {
  let d = Math.abs(h - centre) % 360;
  if (d > 180) d = 360 - d;
  if (d >= width) return 0;
  const x = 1 - d / width;
  return x * x * (3 - 2 * x);
}

function scaleHueSaturation(c: [number, number, number], centre: number, width: number, k: number): [number, number, number] {
  const [h, s, l] = toHsl(c[0], c[1], c[2]);
  const w = hueWeight(h, centre, width) * Math.min(1, s * 4);
  if (w <= 0) return c;
  return fromHsl(h, clamp01(s * (1 + (k - 1) * w)), l);
}

function applyStep(c: [number, number, number], step: LookStep): [number, number, number] {
  const [r, g, b] = c;
  if ('contrast' in step) {
    // a smooth S: steeper in the middle, easing into black and white
    const k = step.contrast;
    const f = (x: number) => {
      const lin = 0.5 + (x - 0.5) * k;
      const s3 = x * x * (3 - 2 * x);
      return k >= 1 ? lin * 0.6 + (x + (s3 - x) * (k - 1) * 2) * 0.4 : lin;
    };
    return [f(r), f(g), f(b)];
  }
  if ('saturation' in step) {
    const l = luma709(r, g, b);
    const k = step.saturation;
    return [l + (r - l) * k, l + (g - l) * k, l + (b - l) * k];
  }
  if ('vibrance' in step) {
    const mx = Math.max(r, g, b);
    const mn = Math.min(r, g, b);
    const k = 1 + step.vibrance * (1 - Math.min(1, (mx - mn) * 2));
    const l = luma709(r, g, b);
    return [l + (r - l) * k, l + (g - l) * k, l + (b - l) * k];
  }
  if ('split' in step) {
    const l = clamp01(luma709(r, g, b));
    const ws = (1 - l) * (1 - l);
    const wh = l * l;
    const { shadows: s, highlights: h } = step.split;
    return [r + ws * s[0] + wh * h[0], g + ws * s[1] + wh * h[1], b + ws * s[2] + wh * h[2]];
  }
  if ('mono' in step) {
    const l = luma709(r, g, b);
    return [l * step.mono[0], l * step.mono[1], l * step.mono[2]];
  }
  if ('fade' in step) {
    const { black, white } = step.fade;
    const f = (x: number) => black + x * (white - black);
    return [f(r), f(g), f(b)];
  }
  if ('warmth' in step) {
    const w = step.warmth;
    return [r + w, g + w * 0.15, b - w];
  }
  if ('tint' in step) {
    const m = step.tint;
    return [r + m * 0.5, g - m, b + m * 0.5];
  }
  if ('gamma' in step) {
    const [gr, gg, gb] = step.gamma;
    return [Math.pow(clamp01(r), gr), Math.pow(clamp01(g), gg), Math.pow(clamp01(b), gb)];
  }
  if ('gain' in step) {
    return [r * step.gain[0], g * step.gain[1], b * step.gain[2]];
  }
  if ('hue' in step) {
    const [h, s, l] = toHsl(clamp01(r), clamp01(g), clamp01(b));
    return fromHsl(h + step.hue, s, l);
  }
  if ('greens' in step) return scaleHueSaturation([clamp01(r), clamp01(g), clamp01(b)], 135, 75, step.greens);
  if ('blues' in step) return scaleHueSaturation([clamp01(r), clamp01(g), clamp01(b)], 215, 50, step.blues);
  // skin: orange hues (about 25°) get warmer and a little denser
  const [h, s, l] = toHsl(clamp01(r), clamp01(g), clamp01(b));
  const w = hueWeight(h, 25, 35) * step.skin;
  if (w <= 0) return [r, g, b];
  return fromHsl(h + (22 - h) * w * 0.5, clamp01(s * (1 + 0.6 * w)), l);
}

/** The colour a recipe makes of (r, g, b), each in 0..1. */
export function gradeWithRecipe(recipe: LookRecipe, r: number, g: number, b: number): [number, number, number] {
  let c: [number, number, number] = [r, g, b];
  for (const step of recipe.steps) {
    c = applyStep(c, step);
    c = [clamp01(c[0]), clamp01(c[1]), clamp01(c[2])];
  }
  return c;
}

let decimals: string[] | null = null;

/** "0.0000" .. "1.0000" by ten-thousandths: toFixed(4) without its cost per value. */
function decimal(v: number): string {
  if (!decimals) {
    decimals = new Array<string>(10001);
    for (let i = 0; i <= 10000; i++) decimals[i] = (i / 10000).toFixed(4);
  }
  return decimals[Math.round(v * 10000)]!;
}

/** The .cube text of one recipe (red fastest, then green, then blue). */
export function recipeCubeText(name: string, size = LOOK_CUBE_SIZE): string {
  const recipe = LOOK_RECIPES[name];
  if (!recipe) throw new Error(`No look recipe named ${name}`);
  const head = `TITLE "${recipe.title}"\nLUT_3D_SIZE ${size}\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n`;
  const lines = new Array<string>(size * size * size);
  const top = size - 1;
  let i = 0;
  for (let bi = 0; bi < size; bi++) {
    for (let gi = 0; gi < size; gi++) {
      for (let ri = 0; ri < size; ri++) {
        const [r, g, b] = gradeWithRecipe(recipe, ri / top, gi / top, bi / top);
        lines[i++] = decimal(r) + ' ' + decimal(g) + ' ' + decimal(b);
      }
    }
  }
  return head + lines.join('\n') + '\n';
}
