// Caption checks that run inside a page: in Chromium (tests/browser) and in
// the real studio window (tests/web/captions_window_test.py).
import * as captions from '@/captions';

type Rgb = [number, number, number];

const hex = (c: string): Rgb => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)) as Rgb;

function canvas(w: number, h: number) {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return { c, ctx: c.getContext('2d', { willReadFrequently: true })! };
}

/** Bounds and count of the pixels within `tol` of a colour (opaque enough). */
export function inkOf(data: ImageData, color: Rgb | null, tol = 40) {
  let n = 0;
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  const d = data.data;
  for (let i = 0; i < d.length; i += 4) {
    if (d[i + 3]! < 128) continue;
    if (color && Math.abs(d[i]! - color[0]) + Math.abs(d[i + 1]! - color[1]) + Math.abs(d[i + 2]! - color[2]) > tol) continue;
    const p = i / 4;
    const x = p % data.width;
    const y = Math.floor(p / data.width);
    n++;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  }
  return { n, minX, maxX, minY, maxY };
}

export const SAMPLE_FAMILY = '"Be Vietnam Pro", sans-serif';

const timed = { id: 's1', start: 0, end: 2, text: 'AAAA BBBB', words: [{ word: 'AAAA', start: 0, end: 1 }, { word: 'BBBB', start: 1, end: 2 }] };

/** karaoke_glow at 1.5 s: the first word in the text colour, the spoken one in the highlight. */
export async function cleanPresetPixels() {
  await captions.ensureCaptionFonts([`800 28px ${SAMPLE_FAMILY}`], 'AB');
  const { ctx } = canvas(360, 640);
  captions.paintCleanSegment(ctx, timed, 1.5, { presetStyle: 'karaoke_glow', fontFamily: SAMPLE_FAMILY, textColor: '#FFFFFF', highlightColor: '#FACC15' }, { width: 360, height: 640, scale: 1, posY: 50 });
  const img = ctx.getImageData(0, 0, 360, 640);
  return { white: inkOf(img, [255, 255, 255]), highlight: inkOf(img, hex('#FACC15')) };
}

/** pill_badge and minimal_bar panels: the capsule and the panel behind the words. */
export async function panelPixels() {
  await captions.ensureCaptionFonts([`800 28px ${SAMPLE_FAMILY}`], 'AB');
  const out: Record<string, unknown> = {};
  for (const preset of ['pill_badge', 'minimal_bar']) {
    const { ctx } = canvas(360, 640);
    captions.paintCleanSegment(ctx, timed, 1.5, { presetStyle: preset, fontFamily: SAMPLE_FAMILY, highlightColor: '#FACC15' }, { width: 360, height: 640, scale: 1, posY: 50 });
    const img = ctx.getImageData(0, 0, 360, 640);
    out[preset] = { highlight: inkOf(img, hex('#FACC15'), 10), panel: inkOf(img, hex('#101827'), 10) };
  }
  return out;
}

const pair = {
  original: [{ id: 1, start: 0, end: 2, text: 'Xin chào các bạn' }],
  translated: [{ id: 1, start: 0, end: 2, text: 'Hello everyone' }],
};

/** Which bands of the frame get ink in each subtitle mode (original at 30 %, translated at 80 %). */
export async function exportModeBands() {
  await captions.ensureExportCaptionFonts({ original: { fontFamily: SAMPLE_FAMILY }, translated: { fontFamily: SAMPLE_FAMILY } });
  const out: Record<string, { top: number; bottom: number }> = {};
  for (const mode of ['original', 'translated', 'bilingual', 'none']) {
    const { ctx } = canvas(360, 640);
    captions.drawExportCaptions(
      ctx,
      {
        subtitleMode: mode,
        original: { presetStyle: 'karaoke_glow', fontFamily: SAMPLE_FAMILY, position: 30 },
        translated: { presetStyle: 'block_white_on_black', fontFamily: SAMPLE_FAMILY, position: 80 },
      },
      1,
      { width: 360, height: 640, originalSegments: pair.original, translatedSegments: pair.translated },
    );
    out[mode] = { top: inkOf(ctx.getImageData(0, 128, 360, 128), null).n, bottom: inkOf(ctx.getImageData(0, 448, 360, 128), null).n };
  }
  const { ctx } = canvas(360, 640);
  captions.drawExportCaptions(ctx, { enabled: false }, 1, { width: 360, height: 640, originalSegments: pair.original, translatedSegments: [] });
  out.switchedOff = { top: inkOf(ctx.getImageData(0, 0, 360, 640), null).n, bottom: 0 };
  return out;
}

/** The focus layout: a translation without a matching id found by time overlap. */
export async function focusByOverlap() {
  await captions.ensureCaptionFonts([`800 22px ${SAMPLE_FAMILY}`, `italic 800 16px Georgia, serif`], 'AB');
  const draw = (translated: captions.CaptionSegmentLike[]) => {
    const { ctx } = canvas(360, 640);
    captions.paintBilingualFocus(
      ctx,
      { original: [{ id: 'a', start: 0, end: 2, text: 'Một hai ba' }], translated, mode: 'bilingual', primary: { fontFamily: SAMPLE_FAMILY }, secondary: { textColor: '#00FF00' } },
      1,
      { width: 360, height: 640, scale: 1, posY: 56 },
    );
    return inkOf(ctx.getImageData(0, 0, 360, 640), [0, 255, 0], 30).n;
  };
  return { overlapping: draw([{ id: 'other', start: 1.5, end: 3, text: 'One two three' }]), elsewhere: draw([{ id: 'other', start: 5, end: 6, text: 'One two three' }]) };
}

export const VIETNAMESE = 'Ngưỡng cửa ấy';

/** Vietnamese with stacked diacritics in the bundled Be Vietnam Pro: loaded faces, metrics and a picture. */
export async function vietnameseText() {
  const font = `800 48px ${SAMPLE_FAMILY}`;
  await captions.ensureCaptionFonts([font], VIETNAMESE);
  // the loaded faces of the family, by weight and whether they are the Vietnamese subset
  const faces: string[] = [];
  document.fonts.forEach((f) => {
    if (f.family.replace(/"/g, '') === 'Be Vietnam Pro' && f.status === 'loaded')
      faces.push(`${f.weight} ${/1EA0-1EF9/i.test(f.unicodeRange) ? 'vietnamese' : 'other'}`);
  });
  const { c, ctx } = canvas(520, 120);
  ctx.fillStyle = '#101827';
  ctx.fillRect(0, 0, 520, 120);
  ctx.font = font;
  ctx.fillStyle = '#FFFFFF';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText(VIETNAMESE, 16, 84);
  const bundled = ctx.measureText(VIETNAMESE).width;
  const ink = inkOf(ctx.getImageData(0, 0, 520, 120), [255, 255, 255], 200);
  ctx.font = '800 48px sans-serif';
  const fallback = ctx.measureText(VIETNAMESE).width;
  return { loaded: document.fonts.check(font, VIETNAMESE), faces, bundled, fallback, inkTop: ink.minY, png: c.toDataURL('image/png') };
}
