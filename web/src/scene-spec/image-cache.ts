// One reference-counted picture cache for the page, shared by the SceneSpec renderers.

export type CachedPicture = ImageBitmap | HTMLImageElement;

export interface LoadedAsset {
  image: CachedPicture;
  width: number;
  height: number;
}

interface Entry {
  asset: LoadedAsset;
  users: number;
}

function closePicture(image: CachedPicture): void {
  if (typeof ImageBitmap !== 'undefined' && image instanceof ImageBitmap) image.close();
}

async function decodeByFetch(url: string): Promise<LoadedAsset> {
  const response = await fetch(url);
  if (!response.ok) throw new Error('HTTP ' + response.status);
  const bitmap = await createImageBitmap(await response.blob());
  return { image: bitmap, width: bitmap.width, height: bitmap.height };
}

function decodeByElement(url: string): Promise<LoadedAsset> {
  if (typeof Image === 'undefined') return Promise.reject(new Error('Image constructor not available in environment'));
  return new Promise<LoadedAsset>((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => {
      const done = () => resolve({ image: img, width: img.naturalWidth || 1000, height: img.naturalHeight || 1000 });
      if (typeof img.decode === 'function') img.decode().then(done, done);
      else done();
    };
    img.onerror = () => reject(new Error('Failed to load asset from ' + url));
    img.src = url;
  });
}

export class ImageAssetCache {
  private entries = new Map<string, Entry>();
  private pending = new Map<string, Promise<LoadedAsset>>();

  /** A cached URL counts one more user; otherwise the picture is fetched and decoded (one user). */
  async loadAsset(url: string): Promise<LoadedAsset> {
    const cached = this.entries.get(url);
    if (cached) {
      cached.users++;
      return cached.asset;
    }
    let asset: LoadedAsset;
    try {
      if (typeof fetch !== 'function' || typeof createImageBitmap !== 'function') throw new Error('no bitmap decoding');
      asset = await decodeByFetch(url);
    } catch {
      asset = await decodeByElement(url);
    }
    // a plain loadAsset that raced another load of the same URL keeps the first picture
    const raced = this.entries.get(url);
    if (raced) {
      if (raced.asset.image !== asset.image) closePicture(asset.image);
      raced.users++;
      return raced.asset;
    }
    this.entries.set(url, { asset, users: 1 });
    return asset;
  }

  /** Like loadAsset, with concurrent requests for one URL merged into one load. */
  async loadSharedImage(url: string): Promise<LoadedAsset> {
    const running = this.pending.get(url);
    if (running) {
      await running;
      const cached = this.entries.get(url);
      if (cached) {
        cached.users++;
        return cached.asset;
      }
      // released by every other user meanwhile: load afresh
      return this.loadSharedImage(url);
    }
    const load = this.loadAsset(url);
    this.pending.set(url, load);
    try {
      return await load;
    } finally {
      if (this.pending.get(url) === load) this.pending.delete(url);
    }
  }

  /** One user less; at zero the bitmap is closed and forgotten. */
  releaseAsset(url: string): void {
    const entry = this.entries.get(url);
    if (!entry) return;
    entry.users--;
    if (entry.users <= 0) {
      this.entries.delete(url);
      closePicture(entry.asset.image);
    }
  }

  clear(): void {
    for (const entry of this.entries.values()) closePicture(entry.asset.image);
    this.entries.clear();
  }

  /** Users of a URL (0 when not cached). */
  users(url: string): number {
    return this.entries.get(url)?.users ?? 0;
  }

  get size(): number {
    return this.entries.size;
  }
}

/** The page's one cache. */
export const imageAssetCache = new ImageAssetCache();

export const loadSharedImage = (url: string): Promise<LoadedAsset> => imageAssetCache.loadSharedImage(url);
export const releaseSharedImage = (url: string): void => imageAssetCache.releaseAsset(url);
