// The URL the engine plays or fetches for a media value of a project.
import { assetUrlToPath, isLocalDiskPath, toAssetUrl } from '@/desktop';

const NOTHING = new Set(['null', 'undefined', '/', '#']);
const ASSET_OR_FILE = /^(?:asset:|https?:\/\/asset\.localhost|file:)/i;
const ASSET_OR_FILE_PREFIX = /^(?:asset:\/\/(?:localhost\/?)?|asset:|https?:\/\/asset\.localhost\/?|file:\/\/|file:)/i;

function withLeadingSlash(text: string): string {
  return text.startsWith('/') ? text : '/' + text;
}

export function resolveMediaSrc(url: unknown): string {
  if (typeof url !== 'string') return '';
  const u = url.trim();
  if (!u || NOTHING.has(u) || u.startsWith('about:') || u.includes('?tab=') || u.includes('&projectId=')) return '';
  if (u.startsWith('blob:') || u.startsWith('data:')) return u;
  if (ASSET_OR_FILE.test(u)) {
    if (isLocalDiskPath(assetUrlToPath(u))) return u;
    const rest = u.replace(ASSET_OR_FILE_PREFIX, '');
    let decoded = rest;
    try {
      decoded = decodeURIComponent(rest);
    } catch {
      // keep the raw rest
    }
    return withLeadingSlash(decoded);
  }
  if (/^https?:/i.test(u)) return u;
  const plain = u.replace(/^file:\/\//, '');
  if (isLocalDiskPath(plain)) return toAssetUrl(plain);
  return withLeadingSlash(plain);
}
