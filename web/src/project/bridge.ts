// The desktop functions the project storage calls. Everything native goes
// through here, so the storage never touches the shell object itself.
//
// Interim: the page's desktop bridge module is being written beside this one;
// until it lands these are small local stand-ins with the same behaviour.

import type { InvokeArgs, InvokeOptions } from '@/desktop/shell-types';

export function isDesktopApp(): boolean {
  if (typeof window === 'undefined') return false;
  const w = window as unknown as Record<string, unknown>;
  return '__VANTREL_INTERNALS__' in w || '__VANTREL__' in w || Boolean(w.__VANTREL_INTERNALS__ || w.__VANTREL__);
}

export async function invokeNative<T = unknown>(
  cmd: string,
  args?: InvokeArgs,
  options?: InvokeOptions,
): Promise<T> {
  const shell = typeof window === 'undefined' ? undefined : window.__VANTREL_INTERNALS__;
  const invoke = shell?.invoke ?? window.__VANTREL__?.core.invoke;
  if (!invoke) throw new Error('Chức năng chỉ khả dụng trên Desktop.');
  return options ? invoke<T>(cmd, args, options) : invoke<T>(cmd, args);
}

/** The asset URL of a disk path; the path itself outside the shell. */
export function toAssetUrl(path: string): string {
  const shell = typeof window === 'undefined' ? undefined : window.__VANTREL_INTERNALS__;
  const convert = shell?.convertFileSrc ?? window.__VANTREL__?.core.convertFileSrc;
  if (!convert) return path;
  try {
    return convert(path);
  } catch {
    return path;
  }
}

const DISK_PREFIXES = [
  '/Users/', '/private/', '/tmp/', '/var/', '/Library/', '/Applications/', '/Volumes/',
  '/home/', '/root/', '/opt/', '/mnt/', '/media/',
];

export function isLocalDiskPath(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  const v = value.trim();
  if (!v || v === 'null' || v === 'undefined' || v === '/' || v === '#') return false;
  if (/^(https?:|blob:|data:|vantrel:)/i.test(v)) return false;
  if (/^[a-zA-Z]:[\\/]/.test(v)) return true;
  return DISK_PREFIXES.some((p) => v.startsWith(p));
}

const ASSET_PREFIXES = [
  'https://asset.localhost/', 'http://asset.localhost/', 'asset://localhost/', 'asset://',
  'vantrel://localhost/', 'vantrel://', 'file://',
];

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
    if (/^\/[a-zA-Z]:[\\/]/.test(rest)) rest = rest.slice(1);
    if (isLocalDiskPath(rest)) return rest;
    if (!rest.startsWith('/') && isLocalDiskPath('/' + rest)) return '/' + rest;
  }
  return null;
}

export interface ExtractedAudio {
  blob: Blob;
  audioUrl: string;
  durationSec: number;
  sampleRate: number;
  channels: number;
}

/** Sound of a video as WAV; provided by the desktop bridge module. */
export async function extractAudioFromVideo(_source: Blob | string, _sampleRate = 16000): Promise<ExtractedAudio> {
  throw new Error('Audio extraction is not available in this build yet');
}

export function replaceUrlsDeep<T>(value: T, map: Record<string, string>): T {
  const keys = Object.keys(map).sort((a, b) => b.length - a.length);
  const walk = (v: unknown): unknown => {
    if (typeof v === 'string') {
      let out = v;
      for (const k of keys) {
        if (!k) continue;
        const to = map[k] as string;
        out = out.split(k).join(to);
        const escaped = k.replace(/\//g, '\\/');
        if (escaped !== k) out = out.split(escaped).join(to.replace(/\//g, '\\/'));
      }
      return out;
    }
    if (Array.isArray(v)) return v.map(walk);
    if (v && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype) {
      const out: Record<string, unknown> = {};
      for (const [k, x] of Object.entries(v)) out[k] = k === 'image_asset_cache' ? x : walk(x);
      return out;
    }
    return v;
  };
  return walk(value) as T;
}

export interface CachedImage {
  asset_url?: string;
  local_path?: string;
}

const HTTP = /^https?:\/\//i;

function sceneImageUrls(scene: Record<string, unknown>): string[] {
  const urls: string[] = [];
  const add = (u: unknown) => {
    if (typeof u === 'string' && HTTP.test(u) && !urls.includes(u)) urls.push(u);
  };
  const obj = (v: unknown): Record<string, unknown> =>
    v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const arr = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
  const specAssets = (spec: unknown) => arr(obj(spec).assets).forEach((a) => add(obj(a).url));
  add(scene.image_url);
  add(scene.bg_url);
  arr(scene.asset_urls).forEach(add);
  specAssets(scene.render_spec);
  const fin = obj(scene.financial_spec);
  specAssets(fin);
  const pages = arr(obj(obj(fin.motion_design).world).scenes).map((p) => obj(obj(p).spec));
  pages.forEach(specAssets);
  const elementUrls = (els: unknown) =>
    arr(els).forEach((e) => {
      const el = obj(e);
      add(el.url);
      add(el.pngUrl);
      add(el.media_url);
    });
  elementUrls(scene.elements);
  arr(scene.vox_boards).forEach((b) => elementUrls(obj(b).elements));
  add(obj(fin.brand).logo_url);
  pages.forEach((p) => add(obj(p.brand).logo_url));
  if (typeof scene.code === 'string') {
    for (const m of scene.code.matchAll(/https?:\/\/[^\s'"`<>\\]+/gi)) {
      if (/\.(png|jpe?g|webp|gif|avif|svg)([?#]|$)/i.test(m[0])) add(m[0]);
    }
  }
  return urls;
}

/** Stores a scene's remote pictures through `cache` (three at a time) and points the scene at them. */
export async function cacheSceneImages<S extends Record<string, unknown>>(
  scene: S,
  cache: (url: string, index: number) => Promise<CachedImage | null | undefined>,
): Promise<S & { image_asset_cache: Record<string, { asset_url: string; local_path: string }>; image_cache_complete: boolean; missing_image_urls: string[] }> {
  const urls = sceneImageUrls(scene);
  const found: Record<string, { asset_url: string; local_path: string }> = {};
  const missing: string[] = [];
  for (let i = 0; i < urls.length; i += 3) {
    const group = urls.slice(i, i + 3);
    await Promise.all(
      group.map(async (url, j) => {
        try {
          const r = await cache(url, i + j);
          if (!r?.asset_url || !r.local_path || HTTP.test(r.asset_url)) throw new Error('Image was not cached');
          found[url] = { asset_url: r.asset_url, local_path: r.local_path };
        } catch {
          missing.push(url);
        }
      }),
    );
  }
  const map: Record<string, string> = {};
  for (const [u, r] of Object.entries(found)) map[u] = r.asset_url;
  const replaced = replaceUrlsDeep(scene, map);
  const prev = (scene.image_asset_cache ?? {}) as Record<string, { asset_url: string; local_path: string }>;
  return {
    ...replaced,
    image_asset_cache: { ...prev, ...found },
    image_cache_complete: missing.length === 0,
    missing_image_urls: missing,
  };
}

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
