// The picture slots of a scene: listing them and replacing one in every place that holds it.
import type { ImageSlot } from './types';
import { isObject, type Obj } from './values';

export interface ConstObject {
  start: number;
  /** Index just past the closing brace. */
  end: number;
  value: unknown;
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Finds `const NAME = { … }` in code and parses the braces as JSON. */
export function findConstObject(code: string, name: string): ConstObject | null {
  if (typeof code !== 'string') return null;
  const head = new RegExp('const\\s+' + escapeRegExp(name) + '(?:\\s*:\\s*any)?\\s*=\\s*', 'g');
  const match = head.exec(code);
  if (!match) return null;
  const start = match.index + match[0].length;
  if (code[start] !== '{') return null;
  let depth = 0;
  let inString = false;
  for (let i = start; i < code.length; i++) {
    const c = code[i];
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') inString = false;
      continue;
    }
    if (c === '"') inString = true;
    else if (c === '{') depth++;
    else if (c === '}') {
      depth--;
      if (depth === 0) {
        try {
          return { start, end: i + 1, value: JSON.parse(code.slice(start, i + 1)) };
        } catch {
          return null;
        }
      }
    }
  }
  return null;
}

const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const positional = (i: number) => 'asset_' + i;
const defaultRole = (i: number) => (i === 0 ? 'hero' : 'context');

function fromItems(items: unknown[]): ImageSlot[] {
  const slots: ImageSlot[] = [];
  items.forEach((item, i) => {
    if (!isObject(item) || !nonEmpty(item.url)) return;
    const role = nonEmpty(item.role) ? item.role.toLowerCase() : defaultRole(slots.length);
    slots.push({ id: nonEmpty(item.id) ? item.id : positional(i), role, url: item.url, index: i });
  });
  return slots;
}

export function listSceneAssetSlots(scene: unknown): ImageSlot[] {
  if (!isObject(scene)) return [];
  if (isObject(scene.financial_spec)) {
    return list(scene.financial_spec.assets).flatMap((a, i) => {
      if (!isObject(a)) return [];
      const role = nonEmpty(a.role) ? a.role.toLowerCase() : defaultRole(i);
      return [{ id: nonEmpty(a.id) ? a.id : positional(i), role, url: typeof a.url === 'string' ? a.url : '', index: i }];
    });
  }
  const code = typeof scene.code === 'string' ? scene.code : '';
  const config = code ? findConstObject(code, 'CONFIG') : null;
  const configAssets = isObject(config?.value) ? (config.value as Obj).assets : undefined;
  if (isObject(configAssets)) {
    const slots = Object.entries(configAssets)
      .filter((e): e is [string, string] => nonEmpty(e[1]))
      .map(([id, url], i) => ({ id, role: defaultRole(i), url, index: i }));
    if (slots.length) return slots;
  }
  const specAssets = list(isObject(scene.render_spec) ? scene.render_spec.assets : undefined);
  let items = specAssets;
  if (!items.length && code) {
    const data = findConstObject(code, 'DATA');
    items = list(isObject(data?.value) ? (data.value as Obj).elements : undefined);
  }
  const fromSpec = fromItems(items);
  if (fromSpec.length) return fromSpec;
  let urls = list(scene.asset_urls).filter(nonEmpty);
  if (!urls.length) {
    urls = list(scene.elements).flatMap((e) => {
      if (!isObject(e)) return [];
      const url = nonEmpty(e.url) ? e.url : nonEmpty(e.pngUrl) ? e.pngUrl : null;
      return url ? [url] : [];
    });
  }
  if (!urls.length) {
    const single = [scene.image_url, scene.generated_image_url, scene.bg_url].find(nonEmpty);
    if (single) urls = [single];
  }
  return urls.map((url, i) => ({ id: positional(i), role: defaultRole(i), url, index: i }));
}

const FIRST_SLOT_URL_FIELDS = [
  'image_url',
  'bg_url',
  'original_image_url',
  'thumbnailUrl',
  'thumbnail_url',
  'generated_image_url',
  'sketch_image_url',
  'cover_image_url',
];

function replaceInConst(code: string, name: string, edit: (value: Obj) => boolean): { code: string; done: boolean } {
  const found = findConstObject(code, name);
  if (!found || !isObject(found.value)) return { code, done: false };
  const value = structuredClone(found.value) as Obj;
  if (!edit(value)) return { code, done: false };
  return { code: code.slice(0, found.start) + JSON.stringify(value) + code.slice(found.end), done: true };
}

function withElementUrl(el: unknown, url: string, localPath: string | null | undefined): unknown {
  if (!isObject(el)) return el;
  const next: Obj = { ...el, url };
  if ('pngUrl' in el) next.pngUrl = url;
  if ('media_url' in el) next.media_url = url;
  if (localPath) next.local_path = localPath;
  return next;
}

function replaceAt(items: unknown, index: number, url: string, localPath: string | null | undefined): unknown {
  if (!Array.isArray(items) || index < 0 || index >= items.length) return items;
  const next = items.slice();
  next[index] = withElementUrl(items[index], url, localPath);
  return next;
}

/** The scene with one picture replaced; throws a text the editor shows when that cannot be done safely. */
export function replaceSceneAsset<S extends object>(scene: S, url: string, localPath?: string | null, slotId?: string | null): S {
  const record = scene as unknown as Obj;
  const slots = listSceneAssetSlots(record);
  if (isObject(record.financial_spec)) {
    const target = slotId ? slots.find((s) => s.id === slotId) : slots[0];
    if (!target) throw new Error('Scene Finance không có slot ảnh này.');
    const assets = list(record.financial_spec.assets).slice();
    assets[target.index] = { ...(assets[target.index] as Obj), url };
    const next: Obj = {
      ...record,
      financial_spec: { ...record.financial_spec, assets },
      asset_urls: slots.map((s) => (s.index === target.index ? url : s.url)),
    };
    if (target.index === slots[0]?.index) {
      next.image_url = url;
      if (localPath) {
        next.local_image_path = localPath;
        next.local_media_path = localPath;
      }
    }
    return next as S;
  }

  const target = slotId ? slots.find((s) => s.id === slotId) : slots[0];
  if (slotId && !target) throw new Error('Ảnh đã thay đổi. Hãy chọn lại ảnh của scene.');
  const hasCode = typeof record.code === 'string' && record.code !== '';
  let code = typeof record.code === 'string' ? record.code : '';
  let replaced = false;
  if (target && code) {
    const config = replaceInConst(code, 'CONFIG', (value) => {
      const assets = value.assets;
      if (!isObject(assets) || !(target.id in assets)) return false;
      assets[target.id] = url;
      return true;
    });
    code = config.code;
    const data = replaceInConst(code, 'DATA', (value) => {
      const elements = value.elements;
      if (!Array.isArray(elements) || !isObject(elements[target.index])) return false;
      (elements[target.index] as Obj).url = url;
      return true;
    });
    code = data.code;
    replaced = config.done || data.done;
    if (!replaced && target.url && code.includes(target.url)) {
      if (slots.some((s) => s !== target && s.url === target.url)) {
        throw new Error('Code cũ dùng chung URL cho nhiều ảnh; cần tạo lại scene trước khi thay riêng.');
      }
      code = code.split(target.url).join(JSON.stringify(url).slice(1, -1));
      replaced = true;
    }
  }
  if (hasCode && !replaced) {
    throw new Error('Chưa tìm được vị trí ảnh trong code scene; chưa thay ảnh để tránh lệch preview và export.');
  }

  const index = target?.index ?? 0;
  const next: Obj = { ...record };
  if (hasCode) next.code = code;
  next.asset_urls = slots.length ? slots.map((s) => (s === target ? url : s.url)) : [url];
  if (Array.isArray(record.elements)) next.elements = replaceAt(record.elements, index, url, localPath);
  if (Array.isArray(record.vox_boards) && isObject(record.vox_boards[0])) {
    const boards = record.vox_boards.slice();
    const first = boards[0] as Obj;
    boards[0] = { ...first, elements: replaceAt(first.elements, index, url, localPath) };
    next.vox_boards = boards;
  }
  if (isObject(record.render_spec) && Array.isArray(record.render_spec.assets)) {
    const spec = record.render_spec;
    const identity = isObject(spec.identity) ? spec.identity : {};
    const revision = typeof identity.spec_revision === 'number' && Number.isFinite(identity.spec_revision) ? identity.spec_revision : 1;
    next.render_spec = {
      ...spec,
      assets: replaceAt(spec.assets, index, url, localPath),
      identity: { ...identity, spec_revision: revision + 1 },
    };
  }
  if (!target || target.index === slots[0]?.index) {
    for (const field of FIRST_SLOT_URL_FIELDS) next[field] = url;
    if (localPath) {
      next.local_media_path = localPath;
      next.local_image_path = localPath;
    }
    if (!hasCode) {
      delete next.video_url;
      delete next.mp4_url;
      delete next.local_video_path;
    }
  }
  return next as S;
}

/** A video may not stand in for a picture of code that names its pictures in CONFIG or DATA. */
export function canReplaceWithVideo(scene: unknown): boolean {
  if (!isObject(scene) || typeof scene.code !== 'string') return true;
  const named = findConstObject(scene.code, 'CONFIG') || findConstObject(scene.code, 'DATA');
  return !(named && listSceneAssetSlots(scene).length > 0);
}

const worldPages = (spec: Obj): unknown[] | null => {
  const design = spec.motion_design;
  const world = isObject(design) ? design.world : undefined;
  return isObject(world) && Array.isArray(world.scenes) ? world.scenes : null;
};

/** Gives every sticker-world page the pictures of the financial scene with the same index. */
export function syncFinancialWorldAssets<S extends object>(scenes: S[]): S[] {
  const byIndex = new Map<unknown, unknown>();
  for (const scene of scenes) {
    const spec = (scene as Obj).financial_spec;
    if (isObject(spec) && Array.isArray(spec.assets)) byIndex.set(spec.index, spec.assets);
  }
  return scenes.map((scene) => {
    const spec = (scene as Obj).financial_spec;
    if (!isObject(spec)) return scene;
    const pages = worldPages(spec);
    if (!pages) return scene;
    const design = spec.motion_design as Obj;
    const world = design.world as Obj;
    const synced = pages.map((page) => {
      if (!isObject(page) || !isObject(page.spec)) return page;
      const assets = byIndex.get(page.spec.index);
      return assets ? { ...page, spec: { ...page.spec, assets: structuredClone(assets) } } : page;
    });
    return { ...scene, financial_spec: { ...spec, motion_design: { ...design, world: { ...world, scenes: synced } } } } as S;
  });
}
