// Large scene records that many scenes share (a song's analysis and lyrics):
// in memory every scene points at one object; in the stored document each
// distinct record is written once, under `scene_shared_data`, and a scene
// names its entry in `shared_refs`. Documents that hold a copy per scene
// still open, and their copies collapse into one object.

import { isPlainObject } from './clone';
import type { MotionProject } from './types';

export const SHARED_SCENE_FIELDS = ['audio_analysis', 'lyrics_data'] as const;
export const SHARED_DATA_FIELD = 'scene_shared_data';
export const SHARED_REFS_FIELD = 'shared_refs';

type Pool = Record<string, unknown[]>;

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return Number.isNaN(a) && Number.isNaN(b);
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (isPlainObject(a) && isPlainObject(b)) {
    const ka = Object.keys(a);
    if (ka.length !== Object.keys(b).length) return false;
    for (const k of ka) if (!(k in b) || !sameValue(a[k], b[k])) return false;
    return true;
  }
  return false;
}

/** The index of `value` in `list`, adding it when no entry is the same object or holds the same data. */
function indexIn(list: unknown[], value: unknown): number {
  let at = list.indexOf(value);
  if (at < 0) at = list.findIndex((x) => sameValue(x, value));
  if (at < 0) at = list.push(value) - 1;
  return at;
}

function scenesOf(doc: MotionProject): unknown[] {
  return Array.isArray(doc.scenes) ? doc.scenes : [];
}

/**
 * The stored form, in place: each shared field leaves its scenes for one
 * entry of the document's pool. Done on a copy the caller owns.
 */
export function packSharedSceneData(doc: MotionProject): MotionProject {
  const pool: Pool = {};
  for (const scene of scenesOf(doc)) {
    if (!isPlainObject(scene)) continue;
    const refs: Record<string, number> = {};
    for (const f of SHARED_SCENE_FIELDS) {
      const value = scene[f];
      if (!isPlainObject(value)) continue;
      refs[f] = indexIn((pool[f] ??= []), value);
      delete scene[f];
    }
    if (Object.keys(refs).length > 0) scene[SHARED_REFS_FIELD] = refs;
    else delete scene[SHARED_REFS_FIELD];
  }
  if (Object.keys(pool).length === 0) delete doc[SHARED_DATA_FIELD];
  else doc[SHARED_DATA_FIELD] = pool;
  return doc;
}

/**
 * The in-memory form, in place: every scene gets its field back from the pool
 * (one object for all the scenes naming it); per-scene copies of the same data
 * become one object.
 */
export function unpackSharedSceneData(doc: MotionProject): MotionProject {
  const pool = isPlainObject(doc[SHARED_DATA_FIELD]) ? (doc[SHARED_DATA_FIELD] as Pool) : {};
  const seen: Pool = {};
  for (const scene of scenesOf(doc)) {
    if (!isPlainObject(scene)) continue;
    const refs = isPlainObject(scene[SHARED_REFS_FIELD]) ? (scene[SHARED_REFS_FIELD] as Record<string, unknown>) : {};
    for (const f of SHARED_SCENE_FIELDS) {
      const r = refs[f];
      const list = Array.isArray(pool[f]) ? pool[f] : [];
      const fromPool = typeof r === 'number' ? list[r] : undefined;
      const value = isPlainObject(scene[f]) ? scene[f] : isPlainObject(fromPool) ? fromPool : undefined;
      if (value === undefined) continue;
      const known = (seen[f] ??= []);
      scene[f] = known[indexIn(known, value)];
    }
    delete scene[SHARED_REFS_FIELD];
  }
  delete doc[SHARED_DATA_FIELD];
  return doc;
}
