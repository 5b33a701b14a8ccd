// Cached copies in localStorage. Writes are best-effort: a copy that does not
// fit never fails the read or save it came with.
import { readStored, writeStored } from '@/app-frame/web-storage';

export function readCache(key: string): unknown {
  const text = readStored(key);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Whether the copy was stored. */
export function writeCache(key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeStored(key, text);
}
