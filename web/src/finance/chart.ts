// Chart scales of a finance page, computed once per document.
import type { FinanceSeries } from './types';

const ISO_DATE = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

export interface ChartScale {
  min: number;
  max: number;
  /** 0..1 position of each point along the x axis. */
  xs: number[];
  byTime: boolean;
}

export function valueRange(values: number[], includeZero: boolean): { min: number; max: number } {
  let min = Math.min(...values);
  let max = Math.max(...values);
  if (includeZero) {
    min = Math.min(min, 0);
    max = Math.max(max, 0);
  } else {
    const range = max - min;
    const basis = range > 0 ? range : max !== 0 ? 0.1 * Math.abs(max) : 1;
    min -= 0.12 * basis;
    max += 0.12 * basis;
  }
  if (min === max) max = min + 1;
  return { min, max };
}

export function xPositions(labels: string[]): { xs: number[]; byTime: boolean } {
  const n = labels.length;
  const even = labels.map((_, i) => (n > 1 ? i / (n - 1) : 0.5));
  if (n < 2 || !labels.every((l) => ISO_DATE.test(l))) return { xs: even, byTime: false };
  const times = labels.map((l) => Date.parse(l.length === 10 ? l + 'T00:00:00Z' : l.replace(' ', 'T')));
  for (let i = 1; i < n; i++) if (!(times[i]! > times[i - 1]!)) return { xs: even, byTime: false };
  if (times.some((t) => !Number.isFinite(t))) return { xs: even, byTime: false };
  const t0 = times[0]!;
  const span = times[n - 1]! - t0;
  return { xs: times.map((t) => (t - t0) / span), byTime: true };
}

const cache = new WeakMap<object, ChartScale>();

export function chartScale(doc: object, series: FinanceSeries, includeZero: boolean): ChartScale {
  const hit = cache.get(doc);
  if (hit) return hit;
  const points = series.points;
  const { min, max } = valueRange(points.map((p) => p.value), includeZero);
  const { xs, byTime } = xPositions(points.map((p) => p.label));
  const scale = { min, max, xs, byTime };
  cache.set(doc, scale);
  return scale;
}
