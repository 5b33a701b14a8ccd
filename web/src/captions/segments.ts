// Timing and text rules shared by the caption renderers: which segment is on
// screen, the words of a segment and their times, positions and line splits.

export interface CaptionWordLike {
  word?: string;
  start?: number;
  end?: number;
  [key: string]: unknown;
}

export interface CaptionSegmentLike {
  id?: string | number;
  start?: number;
  end?: number;
  text?: string;
  words?: CaptionWordLike[];
  textColor?: string;
  highlightColor?: string;
  highlight_color?: string;
  [key: string]: unknown;
}

export interface TimedWord {
  word: string;
  start: number;
  end: number;
}

export type TextTransform = 'none' | 'uppercase' | 'lowercase' | 'capitalize';

/** How long a caption stays after its end when the next one has not started. */
export const CAPTION_HOLD_SEC = 0.6;

const SPEAKER_TAG = /^\s*\[[^\]]*\]\s*:\s*/;
const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const BRACKET_TAG = /\[[^\]]*\]/g;

const num = (v: unknown, fallback = 0): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

export function segStart(s: CaptionSegmentLike): number {
  return num(s.start);
}
export function segEnd(s: CaptionSegmentLike): number {
  return num(s.end, segStart(s));
}

/** The text shown: without a leading "[speaker]:" tag. */
export function captionText(s: CaptionSegmentLike): string {
  return String(s.text ?? '').replace(SPEAKER_TAG, '');
}

export function hasCjk(text: string): boolean {
  return CJK.test(text);
}

/** Until this time the segment may show: its end plus the hold, cut by the next start. */
function shownUntil(list: CaptionSegmentLike[], i: number): number {
  const next = list[i + 1];
  const hold = segEnd(list[i]!) + CAPTION_HOLD_SEC;
  return next ? Math.min(segStart(next), hold) : hold;
}

/** The clean presets' rule: first segment with start ≤ t < min(next start, end + 0.6 s). */
export function activeCleanSegmentIndex(list: CaptionSegmentLike[], t: number): number {
  for (let i = 0; i < list.length; i++) {
    if (segStart(list[i]!) <= t && t < shownUntil(list, i)) return i;
  }
  return -1;
}

/** The layered renderer's rule: t in [shown start, min(next start, end + 0.6 s)]. */
export function activeLayeredSegmentIndex(list: CaptionSegmentLike[], t: number): number {
  for (let i = 0; i < list.length; i++) {
    const s = list[i]!;
    let r = segStart(s);
    const first = s.words?.[0];
    if (r < 0.1 && first && num(first.start, 0) > 0.2) r = num(first.start) - 0.05;
    if (r <= t && t <= shownUntil(list, i)) return i;
  }
  return -1;
}

const squash = (t: string) => t.replace(/\s+/g, '').toLowerCase();

function evenSplit(parts: string[], start: number, duration: number): TimedWord[] {
  const share = parts.length ? duration / parts.length : 0;
  return parts.map((word, i) => ({ word, start: start + i * share, end: start + (i + 1) * share }));
}

export function applyTransform(word: string, transform: TextTransform | string | undefined, capitalizeRest = false): string {
  switch (transform) {
    case 'uppercase':
      return word.toUpperCase();
    case 'lowercase':
      return word.toLowerCase();
    case 'capitalize': {
      const [first = '', ...rest] = Array.from(word);
      const tail = rest.join('');
      return first.toUpperCase() + (capitalizeRest ? tail.toLowerCase() : tail);
    }
    default:
      return word;
  }
}

/**
 * Words of a segment for the canvas painter: the segment's own word times when
 * they spell its text, else an even split; Han and kana words split per character.
 */
export function cleanSegmentWords(s: CaptionSegmentLike, transform?: TextTransform | string, upper = false): TimedWord[] {
  const text = captionText(s);
  const start = segStart(s);
  const end = segEnd(s);
  const own = s.words ?? [];
  const usable =
    own.length > 0 &&
    own.every((w) => Number.isFinite(w.start) && Number.isFinite(w.end)) &&
    squash(own.map((w) => String(w.word ?? '')).join('')) === squash(text);
  let words: TimedWord[] = usable
    ? own.map((w) => ({ word: String(w.word ?? '').trim(), start: w.start as number, end: w.end as number })).filter((w) => w.word)
    : evenSplit(text.split(/\s+/).filter(Boolean), start, end - start);
  words = words.flatMap((w) => {
    if (!hasCjk(w.word)) return [w];
    return evenSplit(Array.from(w.word), w.start, w.end - w.start);
  });
  return words.map((w) => ({ ...w, word: upper ? w.word.toUpperCase() : applyTransform(w.word, transform) }));
}

/** Words for the layered renderer: own words without bracket tags when they match the text, else an even split. */
export function layeredSegmentWords(s: CaptionSegmentLike, minDuration = 0.2): TimedWord[] {
  const text = captionText(s).replace(BRACKET_TAG, ' ').replace(/\s+/g, ' ').trim();
  const own = (s.words ?? [])
    .map((w) => ({ word: String(w.word ?? '').replace(BRACKET_TAG, '').trim(), start: num(w.start, NaN), end: num(w.end, NaN) }))
    .filter((w) => w.word);
  if (own.length && own.every((w) => Number.isFinite(w.start) && Number.isFinite(w.end)) && own.map((w) => w.word).join(' ').toLowerCase() === text.toLowerCase())
    return own;
  return evenSplit(text.split(' ').filter(Boolean), segStart(s), Math.max(minDuration, segEnd(s) - segStart(s)));
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/**
 * A vertical position in percent: a number or "70%" (clamped 5 to 95), "top"
 * 16, "middle" 50 ("center" too where allowed), "bottom" 82, else the default.
 */
export function verticalPercent(value: unknown, fallback: number, allowCenter = false): number {
  if (typeof value === 'number') return Number.isFinite(value) ? clamp(value, 5, 95) : fallback;
  if (typeof value !== 'string') return fallback;
  const v = value.trim().toLowerCase();
  if (v === 'top') return 16;
  if (v === 'middle' || (allowCenter && v === 'center')) return 50;
  if (v === 'bottom') return 82;
  const m = /^(-?\d+(?:\.\d+)?)%?$/.exec(v);
  return m ? clamp(Number(m[1]), 5, 95) : fallback;
}

export function horizontalPercent(value: unknown): number {
  const n = typeof value === 'string' ? Number.parseFloat(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? clamp(n, 5, 95) : 50;
}

/** The design width the caption sizes are given in: 640 landscape, 480 square, 360 portrait. */
export function designWidth(width: number, height: number): number {
  if (width > height) return 640;
  if (width === height) return 480;
  return 360;
}

/**
 * Balanced lines of the layered renderer: short texts stay whole; else lines of
 * about equal length, a word ending a clause counting 3 characters closer.
 */
export function balancedLines(words: string[], perLine: number): string[][] {
  const chars = words.join(' ').length;
  if (chars <= perLine || words.length <= 4) return [words.slice()];
  const count = Math.max(1, Math.min(Math.max(2, Math.ceil(chars / perLine)), Math.floor(words.length / 2)));
  const minWords = words.length < 4 ? 1 : 2;
  const target = chars / count;
  const lines: string[][] = [];
  let i = 0;
  for (let line = 0; line < count; line++) {
    const remainingLines = count - line - 1;
    if (remainingLines === 0) {
      lines.push(words.slice(i));
      break;
    }
    const maxEnd = words.length - remainingLines * minWords;
    let end = Math.min(i + minWords, maxEnd);
    const score = (e: number) => {
      const slice = words.slice(i, e);
      const last = slice[slice.length - 1] ?? '';
      return Math.abs(slice.join(' ').length - target) - (/[,.!?:;]$/.test(last) ? 3 : 0);
    };
    while (end < maxEnd && score(end + 1) <= score(end)) end++;
    lines.push(words.slice(i, end));
    i = end;
  }
  return lines;
}
