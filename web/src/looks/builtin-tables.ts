// The tables the page carries, loaded on first use (a chunk of its own): each
// text is made from the same recipe as its shipped .cube file.
import { BUILTIN_TABLE_IDS } from './lut-catalog';
import { recipeCubeText } from './lut-recipes';

const ids = new Set<string>(BUILTIN_TABLE_IDS);
const texts = new Map<string, string>();

/** The .cube text carried for a preset id, or null. */
export function builtinCubeText(id: string): string | null {
  if (!ids.has(id)) return null;
  let text = texts.get(id);
  if (text === undefined) {
    text = recipeCubeText(id);
    texts.set(id, text);
  }
  return text;
}
