// The one reading of a loose field: a text is present when it holds more than
// blanks, a number when it is finite (numeric texts included), a flag only when true.

export type Json = Record<string, unknown>;

export const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});

/** The trimmed text, or undefined for anything else or only blanks. */
export function text(v: unknown): string | undefined {
  if (typeof v !== 'string') return undefined;
  const t = v.trim();
  return t === '' ? undefined : t;
}

/** A finite number, from a number or a numeric text. */
export function number(v: unknown): number | undefined {
  if (typeof v === 'number') return Number.isFinite(v) ? v : undefined;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** A number within a range, else the default. */
export function ranged(v: unknown, lo: number, hi: number, fallback: number): number {
  const n = number(v);
  return n === undefined ? fallback : clamp(n, lo, hi);
}

const HEX = /^#([0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTIONAL = /^(rgba?|hsla?)\([^)]*\)$/i;

/** A colour a canvas and CSS read alike (hex, rgb(a), hsl(a) or a colour name), else undefined. */
export function colour(v: unknown): string | undefined {
  const t = text(v);
  if (!t) return undefined;
  if (HEX.test(t) || FUNCTIONAL.test(t)) return t;
  if (/^[a-z]+$/i.test(t) && !/^(none|transparent|inherit|initial)$/i.test(t)) return t.toLowerCase();
  return undefined;
}
