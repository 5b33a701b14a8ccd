// The desktop functions the project storage calls. Everything native goes
// through the page's desktop bridge; the storage never touches the shell
// object itself.

import { assetUrlToPath, isLocalDiskPath, toAssetUrl } from '@/desktop';

export {
  assetUrlToPath,
  cacheSceneImages,
  extractAudioFromVideo,
  invokeCommand as invokeNative,
  isDesktopApp,
  isLocalDiskPath,
  replaceUrlsDeep,
  toAssetUrl,
} from '@/desktop';

// Stand-in until the playback area's `resolveMediaSrc` lands; then this file
// re-exports that one, so the page has one address normaliser.
/** Normalises a media URL the way the player reads it. */
export function resolveMediaSrc(url: unknown): string {
  if (typeof url !== 'string') return '';
  const u = url.trim();
  if (!u || ['null', 'undefined', '/', '#'].includes(u) || u.startsWith('about:')) return '';
  if (u.includes('?tab=') || u.includes('&projectId=')) return '';
  if (u.startsWith('blob:') || u.startsWith('data:')) return u;
  if (/^(asset:|https?:\/\/asset\.localhost|file:)/i.test(u)) {
    if (isLocalDiskPath(assetUrlToPath(u))) return u;
    const rest = u.replace(/^(asset:\/\/(localhost\/)?|https?:\/\/asset\.localhost\/?|file:\/\/)/i, '');
    let decoded = rest;
    try {
      decoded = decodeURIComponent(rest);
    } catch {
      /* keep the raw rest */
    }
    return decoded.startsWith('/') ? decoded : '/' + decoded;
  }
  if (/^https?:/i.test(u)) return u;
  const plain = u.replace(/^file:\/\//, '');
  if (isLocalDiskPath(plain)) return toAssetUrl(plain);
  return plain.startsWith('/') ? plain : '/' + plain;
}
