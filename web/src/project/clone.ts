// Copies of documents that may hold live objects (files, media elements):
// plain objects and arrays are copied at every depth, anything else is kept by
// reference, so a blob keeps its identity for the stored-media registry.

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  if (!v || typeof v !== 'object') return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

export function cloneDoc<T>(value: T): T {
  if (Array.isArray(value)) return value.map((v) => cloneDoc(v)) as T;
  if (isPlainObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = cloneDoc(v);
    return out as T;
  }
  return value;
}

export function omitFields<T extends Record<string, unknown>>(obj: T, fields: readonly string[]): T {
  for (const f of fields) delete obj[f];
  return obj;
}
