// Caching a scene's remote pictures into the project and pointing the scene at them.

type Json = unknown;
type JsonObject = Record<string, unknown>;

function isPlainObject(value: unknown): value is JsonObject {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function entriesOf(map: Record<string, string> | Map<string, string>): [string, string][] {
  const list = map instanceof Map ? [...map.entries()] : Object.entries(map);
  return list.filter(([k]) => k !== '').sort((a, b) => b[0].length - a[0].length);
}

function replaceInText(text: string, entries: [string, string][]): string {
  let out = text;
  for (const [key, value] of entries) {
    out = out.split(key).join(value);
    const escaped = key.replace(/\//g, '\\/');
    if (escaped !== key) out = out.split(escaped).join(value);
  }
  return out;
}

function replaceWith(value: Json, entries: [string, string][]): Json {
  if (typeof value === 'string') return replaceInText(value, entries);
  if (Array.isArray(value)) return value.map((v) => replaceWith(v, entries));
  if (isPlainObject(value)) {
    const out: JsonObject = {};
    for (const [k, v] of Object.entries(value)) out[k] = k === 'image_asset_cache' ? v : replaceWith(v, entries);
    return out;
  }
  return value;
}

/** Replaces every occurrence of each key (longest first, also in its JSON-escaped form) by its value. */
export function replaceUrlsDeep<T>(value: T, map: Record<string, string> | Map<string, string>): T {
  return replaceWith(value, entriesOf(map)) as T;
}

const isHttpUrl = (v: unknown): v is string => typeof v === 'string' && /^https?:\/\//i.test(v);
const asObject = (v: unknown): JsonObject | undefined => (isPlainObject(v) ? v : undefined);
const asArray = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

const CODE_URL = /https?:\/\/[^\s'"`<>\\]+/gi;
const IMAGE_EXT = /\.(png|jpe?g|webp|gif|avif|svg)([?#]|$)/i;

function sceneImageUrls(scene: JsonObject): string[] {
  const found: unknown[] = [scene.image_url, scene.bg_url, ...asArray(scene.asset_urls)];
  const assetUrls = (spec: unknown) => asArray(asObject(spec)?.assets).map((a) => asObject(a)?.url);
  found.push(...assetUrls(scene.render_spec));
  const financial = asObject(scene.financial_spec);
  found.push(...assetUrls(financial));
  const worldPages = asArray(asObject(asObject(financial?.motion_design)?.world)?.scenes).map((p) => asObject(p)?.spec);
  for (const spec of worldPages) found.push(...assetUrls(spec));
  const elementUrls = (list: unknown) =>
    asArray(list).flatMap((e) => {
      const el = asObject(e);
      return el ? [el.url, el.pngUrl, el.media_url] : [];
    });
  found.push(...elementUrls(scene.elements));
  for (const board of asArray(scene.vox_boards)) found.push(...elementUrls(asObject(board)?.elements));
  found.push(asObject(financial?.brand)?.logo_url);
  for (const spec of worldPages) found.push(asObject(asObject(spec)?.brand)?.logo_url);
  if (typeof scene.code === 'string') {
    for (const m of scene.code.matchAll(CODE_URL)) if (IMAGE_EXT.test(m[0])) found.push(m[0]);
  }
  return [...new Set(found.filter(isHttpUrl))];
}

export interface CachedImage {
  asset_url: string;
  local_path: string;
}

/** What a caching function answers for one URL. */
export type CachedImageAnswer =
  | { asset_url?: string; local_path?: string; assetUrl?: string; localPath?: string }
  | null
  | undefined;

export type CacheImageFn = (url: string, index: number) => Promise<CachedImageAnswer> | CachedImageAnswer;

const GROUP_SIZE = 3;

function cachedFrom(answer: CachedImageAnswer): CachedImage {
  const asset = answer?.asset_url ?? answer?.assetUrl;
  const local = answer?.local_path ?? answer?.localPath;
  if (typeof asset !== 'string' || !asset || isHttpUrl(asset) || typeof local !== 'string' || !local) {
    throw new Error('Image was not cached');
  }
  return { asset_url: asset, local_path: local };
}

/** Caches the scene's remote pictures, three at a time, and answers the updated scene. */
export async function cacheSceneImages<S extends object>(
  scene: S,
  cacheImage: CacheImageFn,
): Promise<S & { image_asset_cache: Record<string, CachedImage>; image_cache_complete: boolean; missing_image_urls: string[] }> {
  const record = scene as unknown as JsonObject;
  const urls = sceneImageUrls(record);
  const cached = new Map<string, CachedImage>();
  const missing: string[] = [];
  for (let start = 0; start < urls.length; start += GROUP_SIZE) {
    const group = urls.slice(start, start + GROUP_SIZE);
    const results = await Promise.allSettled(
      group.map(async (url, i) => cachedFrom(await cacheImage(url, start + i))),
    );
    results.forEach((r, i) => {
      const url = group[i]!;
      if (r.status === 'fulfilled') cached.set(url, r.value);
      else missing.push(url);
    });
  }
  const replaced = replaceUrlsDeep(record, new Map([...cached].map(([url, c]) => [url, c.asset_url])));
  const previous = asObject(record.image_asset_cache) ?? {};
  const imageCache = { ...(previous as Record<string, CachedImage>), ...Object.fromEntries(cached) };
  return {
    ...(replaced as S),
    image_asset_cache: imageCache,
    image_cache_complete: missing.length === 0,
    missing_image_urls: missing,
  };
}
