// One text-width cache for the whole page, keyed by canvas font and text.

type Measurer = Pick<CanvasRenderingContext2D, 'font' | 'measureText'>;

export const MEASURE_CACHE_LIMIT = 10_000;

const widths = new Map<string, number>();
// Bumped whenever widths are forgotten: what was worked out from them may be measured differently now.
let epoch = 0;

/** Width of `text` in the context's current font, measured once per font and text. */
export function measureTextCached(ctx: Measurer, text: string): number {
  const key = ctx.font + '|' + text;
  const hit = widths.get(key);
  if (hit !== undefined) return hit;
  const width = ctx.measureText(text).width;
  // Bounded by clearing whole rather than evicting: cheap, and a long caption track rarely needs more.
  if (widths.size >= MEASURE_CACHE_LIMIT) {
    widths.clear();
    epoch++;
  }
  widths.set(key, width);
  return width;
}

/** Forgets every width (after fonts finish loading the old widths are wrong). */
export function clearMeasureCache(): void {
  widths.clear();
  epoch++;
}

/** How often the widths were forgotten, so layouts worked out from them can tell theirs are old. */
export function measureCacheEpoch(): number {
  return epoch;
}

export function measureCacheSize(): number {
  return widths.size;
}
