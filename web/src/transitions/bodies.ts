// The 125 transition bodies by id, taken by name from the open GL Transitions
// collection (npm gl-transitions, pinned). Kept out of the catalogue module:
// the text is ~160 kB, so screens load it on demand (see use-transition-body).
import collection from 'gl-transitions/gl-transitions.json';
import { TransitionCatalog } from './catalog';

const byName = new Map((collection as { name: string; glsl: string }[]).map((t) => [t.name, t.glsl]));

export const TransitionBodies: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(TransitionCatalog.flatMap((e) => (byName.has(e.id) ? [[e.id, byName.get(e.id)!]] : []))),
);
