// Loading a finance document's pictures through the shared cache.
import { imageAssetCache, type LoadedAsset } from '@/scene-spec/image-cache';
import type { MediaMap } from './draw';
import type { FinancialScene } from './types';
import { validateFinancialScene } from './validate';

export interface MediaItem {
  id: string;
  url: string;
}

function pageMedia(doc: FinancialScene, prefix: string): MediaItem[] {
  const items = doc.assets.filter((a) => typeof a.url === 'string' && a.url !== '').map((a) => ({ id: prefix + a.id, url: a.url }));
  if (doc.brand?.logo_url) items.push({ id: prefix + 'brand/logo', url: doc.brand.logo_url });
  return items;
}

/** Every picture the document draws, with the id the renderer looks it up by. */
export function financialMediaList(doc: FinancialScene): MediaItem[] {
  const items = pageMedia(doc, '');
  const design = doc.motion_design;
  if (design?.version === 'editorial-sticker-v3') {
    design.world.scenes.forEach((page, i) => items.push(...pageMedia(page.spec, `world/${i}/`)));
  }
  return items;
}

export async function loadFinancialSceneMedia(doc: unknown): Promise<MediaMap> {
  const valid = validateFinancialScene(doc);
  const media: MediaMap = new Map<string, LoadedAsset>();
  const loaded: string[] = [];
  for (const item of financialMediaList(valid)) {
    try {
      media.set(item.id, await imageAssetCache.loadSharedImage(item.url));
      loaded.push(item.url);
    } catch (e) {
      for (const url of loaded) imageAssetCache.releaseAsset(url);
      throw e;
    }
  }
  return media;
}

export function releaseFinancialSceneMedia(doc: FinancialScene): void {
  for (const item of financialMediaList(doc)) imageAssetCache.releaseAsset(item.url);
}
