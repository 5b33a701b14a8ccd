// Telling local disk paths from URLs, and asset URLs back to paths.

function percentDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** A URL or path without its asset or file scheme: "asset://localhost/%2Fa" → "/a". */
export function stripAssetScheme(url: unknown): string {
  if (typeof url !== 'string' || url === '') return '';
  return percentDecode(url)
    .replace(/^asset:\/\/localhost\/?/, '/')
    .replace(/^http:\/\/asset\.localhost\/?/, '/')
    .replace(/^asset:\/\//, '/')
    .replace(/^file:\/\//, '');
}

const NOT_PATHS = new Set(['', 'null', 'undefined', '/', '#']);
const URL_SCHEMES = /^(?:https?:|blob:|data:|vantrel:)/i;
const LOCAL_ROOTS = [
  '/Users/',
  '/private/',
  '/tmp/',
  '/var/',
  '/Library/',
  '/Applications/',
  '/Volumes/',
  '/home/',
  '/root/',
  '/opt/',
  '/mnt/',
  '/media/',
];

export function isLocalDiskPath(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  const text = value.trim();
  if (NOT_PATHS.has(text) || URL_SCHEMES.test(text)) return false;
  if (/^[a-zA-Z]:[\\/]/.test(text)) return true;
  return LOCAL_ROOTS.some((root) => text.startsWith(root));
}

const ASSET_PREFIXES = [
  'https://asset.localhost/',
  'http://asset.localhost/',
  'asset://localhost/',
  'asset://',
  'vantrel://localhost/',
  'vantrel://',
  'file://',
];

/** The local path an asset, shell or file URL stands for; null when it names none. */
export function assetUrlToPath(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  if (isLocalDiskPath(value)) return value;
  for (const prefix of ASSET_PREFIXES) {
    if (!value.startsWith(prefix)) continue;
    let rest: string;
    try {
      rest = decodeURIComponent(value.slice(prefix.length));
    } catch {
      continue;
    }
    rest = rest.replace(/^\/(?=[a-zA-Z]:[\\/])/, '');
    if (isLocalDiskPath(rest)) return rest;
    if (!rest.startsWith('/') && isLocalDiskPath('/' + rest)) return '/' + rest;
  }
  return null;
}
