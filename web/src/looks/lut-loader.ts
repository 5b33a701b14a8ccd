// Fetching and caching parsed tables by URL.
import { parseCubeLutAsync } from './cube-worker';
import type { ParsedLut } from './cube-parser';

const byKey = new Map<string, Promise<ParsedLut>>();

/** Fetches a .cube text and parses it; kept for the page's lifetime under the key (else the URL). */
export function fetchCubeLut(url: string, cacheKey?: string): Promise<ParsedLut> {
  const key = cacheKey || url;
  const cached = byKey.get(key);
  if (cached) return cached;
  const p = (async () => {
    let text: string;
    try {
      const res = await fetch(url);
      if (!res.ok) throw new Error(String(res.status));
      text = await res.text();
    } catch {
      throw new Error(`Failed to load LUT from ${url}`);
    }
    return parseCubeLutAsync(text, key);
  })();
  byKey.set(key, p);
  // a failure is not kept: a later request tries again
  p.catch(() => {
    if (byKey.get(key) === p) byKey.delete(key);
  });
  return p;
}
