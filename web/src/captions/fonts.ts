// The catalogue fonts bundled with the page (woff2 files copied from the
// @fontsource packages by scripts/copy-fonts.mjs into public/assets/fonts/).
// Faces are registered with the page's font set on first use only, so they
// stay out of the first screen; the browser then fetches a face file when a
// text in that weight needs one of its characters.

export type FontSubset = 'latin' | 'latin-ext' | 'vietnamese';

/** The characters each subset file covers (the same for every package). */
export const SUBSET_RANGES: Record<FontSubset, string> = {
  latin:
    'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD',
  'latin-ext':
    'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF',
  vietnamese:
    'U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB',
};

export interface BundledFont {
  /** Face name as CSS writes it. */
  family: string;
  /** Package folder under @fontsource and prefix of its file names. */
  pkg: string;
  weights: number[];
  italicWeights: number[];
  subsets: FontSubset[];
}

const LVN: FontSubset[] = ['latin', 'latin-ext', 'vietnamese'];
const LX: FontSubset[] = ['latin', 'latin-ext'];
const STD = [400, 600, 700, 800, 900];

/**
 * One row per catalogue font that has a package. Rubik Scribble has none: its
 * family text falls back to the generic cursive face.
 */
export const BUNDLED_FONTS: BundledFont[] = [
  { family: 'Montserrat', pkg: 'montserrat', weights: STD, italicWeights: [], subsets: LVN },
  { family: 'Inter', pkg: 'inter', weights: STD, italicWeights: [], subsets: LVN },
  { family: 'Be Vietnam Pro', pkg: 'be-vietnam-pro', weights: STD, italicWeights: [], subsets: LVN },
  { family: 'Outfit', pkg: 'outfit', weights: STD, italicWeights: [], subsets: LX },
  { family: 'Plus Jakarta Sans', pkg: 'plus-jakarta-sans', weights: [400, 600, 700, 800], italicWeights: [], subsets: LVN },
  { family: 'Space Grotesk', pkg: 'space-grotesk', weights: [400, 600, 700], italicWeights: [], subsets: LVN },
  { family: 'Roboto', pkg: 'roboto', weights: STD, italicWeights: [], subsets: LVN },
  { family: 'Anton', pkg: 'anton', weights: [400], italicWeights: [], subsets: LVN },
  { family: 'Archivo Black', pkg: 'archivo-black', weights: [400], italicWeights: [], subsets: LX },
  { family: 'Bangers', pkg: 'bangers', weights: [400], italicWeights: [], subsets: LVN },
  { family: 'Oswald', pkg: 'oswald', weights: [400, 600, 700], italicWeights: [], subsets: LVN },
  { family: 'Playfair Display', pkg: 'playfair-display', weights: STD, italicWeights: [400, 700, 800], subsets: LVN },
  { family: 'DM Serif Display', pkg: 'dm-serif-display', weights: [400], italicWeights: [400], subsets: LX },
  { family: 'Lora', pkg: 'lora', weights: [400, 600, 700], italicWeights: [400, 700], subsets: LVN },
  { family: 'Caveat', pkg: 'caveat', weights: [400, 600, 700], italicWeights: [], subsets: LX },
  { family: 'Dancing Script', pkg: 'dancing-script', weights: [400, 600, 700], italicWeights: [], subsets: LVN },
  { family: 'Pacifico', pkg: 'pacifico', weights: [400], italicWeights: [], subsets: LVN },
  { family: 'Comfortaa', pkg: 'comfortaa', weights: [400, 600, 700], italicWeights: [], subsets: LVN },
  { family: 'Bebas Neue', pkg: 'bebas-neue', weights: [400], italicWeights: [], subsets: LX },
  { family: 'Staatliches', pkg: 'staatliches', weights: [400], italicWeights: [], subsets: LX },
  { family: 'Black Ops One', pkg: 'black-ops-one', weights: [400], italicWeights: [], subsets: LVN },
  { family: 'Londrina Solid', pkg: 'londrina-solid', weights: [400, 900], italicWeights: [], subsets: ['latin'] },
  { family: 'Cinzel', pkg: 'cinzel', weights: STD, italicWeights: [], subsets: LX },
  { family: 'Abril Fatface', pkg: 'abril-fatface', weights: [400], italicWeights: [], subsets: LX },
  { family: 'Permanent Marker', pkg: 'permanent-marker', weights: [400], italicWeights: [], subsets: ['latin'] },
  { family: 'Nunito', pkg: 'nunito', weights: [400, 700, 800, 900], italicWeights: [], subsets: LVN },
  { family: 'JetBrains Mono', pkg: 'jetbrains-mono', weights: [400, 700], italicWeights: [], subsets: LVN },
  { family: 'Pixelify Sans', pkg: 'pixelify-sans', weights: [400, 600, 700], italicWeights: [], subsets: LX },
];

export const FONT_BASE_PATH = '/assets/fonts/';

/**
 * Families the page draws with a bundled face of another name: Anton stands in
 * for Impact, so a text asking for Impact looks the same on every machine
 * (a family the page registers wins over an installed font of that name).
 */
export const STAND_IN_FAMILIES: Record<string, string> = { Impact: 'Anton' };

export interface BundledFace {
  family: string;
  file: string;
  weight: number;
  style: 'normal' | 'italic';
  subset: FontSubset;
}

/** Every face file shipped: the copy script's list and the page's registrations. */
export function bundledFaces(): BundledFace[] {
  const out: BundledFace[] = [];
  for (const f of BUNDLED_FONTS) {
    const styles: ['normal' | 'italic', number[]][] = [
      ['normal', f.weights],
      ['italic', f.italicWeights],
    ];
    for (const [style, weights] of styles)
      for (const weight of weights)
        for (const subset of f.subsets)
          out.push({ family: f.family, file: `${f.pkg}-${subset}-${weight}-${style}.woff2`, weight, style, subset });
  }
  return out;
}

interface FontSetLike {
  add(face: FontFace): unknown;
  load(font: string, text?: string): Promise<FontFace[]>;
}

function fontSet(): FontSetLike | null {
  const g = globalThis as unknown as { document?: { fonts?: FontSetLike }; fonts?: FontSetLike };
  return g.document?.fonts ?? g.fonts ?? null;
}

let registered: Promise<void> | null = null;

/** Adds the bundled faces to the page's (or worker's) font set, once. Nothing is fetched yet. */
export function registerBundledFonts(base = FONT_BASE_PATH): Promise<void> {
  registered ??= (async () => {
    const set = fontSet();
    if (!set || typeof FontFace === 'undefined') return;
    // the origin, not the address: a worker's address is a blob: URL nothing resolves against
    const origin = typeof location !== 'undefined' && location.origin !== 'null' ? location.origin : 'http://localhost';
    const standIns = Object.entries(STAND_IN_FAMILIES);
    for (const face of bundledFaces()) {
      const url = new URL(base + face.file, origin).href;
      const names = [face.family, ...standIns.filter(([, of]) => of === face.family).map(([name]) => name)];
      for (const name of names)
        set.add(
          new FontFace(name, `url("${url}") format("woff2")`, {
            weight: String(face.weight),
            style: face.style,
            unicodeRange: SUBSET_RANGES[face.subset],
            display: 'block',
          }),
        );
    }
  })();
  return registered;
}

/**
 * Makes sure the faces that `fontTexts` (canvas font texts such as
 * '800 28px "Outfit", Inter, sans-serif') need for `text` are loaded before
 * drawing. A face that cannot be fetched is left to the fallback family.
 */
export async function ensureCaptionFonts(fontTexts: string[], text = 'Aa Ngưỡng cửa ấy 0123'): Promise<void> {
  await registerBundledFonts();
  const set = fontSet();
  if (!set) return;
  await Promise.all(
    [...new Set(fontTexts)].map((font) =>
      set.load(font, text).catch(() => [] as FontFace[]),
    ),
  );
}
