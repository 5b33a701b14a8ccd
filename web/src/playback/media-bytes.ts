// Reading a media file's bytes: natively in the desktop shell (local files
// and remote URLs through the core), else with the page's own fetch.
import { assetUrlToPath, errorText, fetchUrlAsBase64Bytes, isDesktopApp, readFileAsBase64Bytes } from '@/desktop';
import { findPersistedMedia } from '@/project/media';

const REMOTE = /^https?:\/\//i;

/** The local path a playable key stands for in the shell, or null (remote, data, or an unknown blob). */
export function nativePathOf(key: string): string | null {
  if (key.startsWith('blob:')) return findPersistedMedia(key)?.localPath || null;
  if (REMOTE.test(key) || key.startsWith('data:')) return null;
  // an asset URL of a disk file is read from the file itself
  return assetUrlToPath(key) ?? key;
}

/** The bytes through the native core, or null when that road is closed or failed (logged under `tag`). */
export async function readNativeMediaBytes(key: string, tag: string): Promise<Uint8Array<ArrayBuffer> | null> {
  if (!isDesktopApp()) return null;
  try {
    if (REMOTE.test(key)) return await fetchUrlAsBase64Bytes(key);
    const path = nativePathOf(key);
    return path ? await readFileAsBase64Bytes(path) : null;
  } catch (e) {
    console.warn(`${tag} Native read failed, fetching instead:`, key, errorText(e));
    return null;
  }
}
