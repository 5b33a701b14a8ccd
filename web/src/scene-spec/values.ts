// Reading untrusted document values without ever throwing (symbols, throwing getters or
// valueOf, revoked proxies all turn into "no value").

export type Obj = Record<string, unknown>;

export function isObject(value: unknown): value is Obj {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Number(value), but NaN where the conversion itself would throw. */
export function toNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'symbol' || typeof value === 'bigint') return typeof value === 'bigint' ? Number(value) : NaN;
  try {
    return Number(value);
  } catch {
    return NaN;
  }
}

/** String(value) for messages, never throwing. */
export function toText(value: unknown): string {
  if (typeof value === 'string') return value;
  try {
    return String(value);
  } catch {
    return '[object]';
  }
}

export function get(value: unknown, key: string): unknown {
  if (typeof value !== 'object' || value === null) return undefined;
  try {
    return (value as Obj)[key];
  } catch {
    return undefined;
  }
}

export function isList(value: unknown): value is unknown[] {
  try {
    return Array.isArray(value);
  } catch {
    return false;
  }
}

export const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
export const isText = (v: unknown): v is string => typeof v === 'string';
/** Number(v) when finite and non-zero, else the fallback (the `Number(x) || d` rule). */
export const numOr = (v: unknown, fallback: number): number => toNumber(v) || fallback;
export const clamp01 = (v: number): number => (v < 0 ? 0 : v > 1 ? 1 : v);
/** Smoothstep of v clamped to 0..1; NaN counts as 0. */
export function smooth(v: number): number {
  const c = Number.isNaN(v) ? 0 : clamp01(v);
  return c * c * (3 - 2 * c);
}
