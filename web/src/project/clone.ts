// Copies of documents that may hold live objects (files, media elements):
// plain objects and arrays are copied at every depth, anything else is kept by
// reference, so a blob keeps its identity for the stored-media registry.

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  if (!v || typeof v !== 'object') return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/**
 * An object reached twice in the source is copied once and reached twice in
 * the copy: scenes sharing one song analysis keep sharing it, instead of each
 * getting a copy of its own.
 */
export function cloneDoc<T>(value: T): T {
  const seen = new Map<object, unknown>();
  const copy = (v: unknown): unknown => {
    if (Array.isArray(v)) {
      const known = seen.get(v);
      if (known) return known;
      const out: unknown[] = new Array(v.length);
      seen.set(v, out);
      for (let i = 0; i < v.length; i++) out[i] = copy(v[i]);
      return out;
    }
    if (isPlainObject(v)) {
      const known = seen.get(v);
      if (known) return known;
      const out: Record<string, unknown> = {};
      seen.set(v, out);
      for (const [k, x] of Object.entries(v)) out[k] = copy(x);
      return out;
    }
    return v;
  };
  return copy(value) as T;
}

export function omitFields<T extends Record<string, unknown>>(obj: T, fields: readonly string[]): T {
  for (const f of fields) delete obj[f];
  return obj;
}
