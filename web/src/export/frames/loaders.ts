// Turning project media addresses into something the export can load and draw.
import { invokeCommand, isDesktopApp, toAssetUrl } from '@/desktop';
import { findPersistedMedia } from '@/project/media';

export const IMAGE_ATTEMPT_MS = 8_000;

/** A URL a media element can load. */
export function resolvePlayableUrl(url: string): string {
  if (!url) return url;
  if (url.startsWith('blob:')) {
    const copy = findPersistedMedia(url);
    if (copy) {
      if (isDesktopApp() && copy.localPath) return toAssetUrl(copy.localPath);
      if (copy.assetUrl) return copy.assetUrl;
    }
    return url;
  }
  if (/^(https?:|blob:|data:|asset:)/i.test(url)) return url;
  const plain = url.replace(/^file:\/\//, '');
  return isDesktopApp() ? toAssetUrl(plain) : plain;
}

function percentDecoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The local path an address names (plain path, file, asset URL), or null. */
export function localPathOf(url: string): string | null {
  const u = percentDecoded(url);
  if (u.startsWith('file://')) return u.slice('file://'.length);
  for (const prefix of ['asset://localhost/', 'asset://', 'http://asset.localhost/']) {
    if (u.startsWith(prefix)) {
      const rest = u.slice(prefix.length);
      return rest.startsWith('/') ? rest : '/' + rest;
    }
  }
  if (u.startsWith('/') || u.includes(':\\')) return u;
  return null;
}

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(blob);
  });
}

const isImageDataUrl = (v: unknown): v is string => typeof v === 'string' && v.startsWith('data:image/');

/** An image data URL for an address, or null. */
export async function imageToDataUrl(url: string): Promise<string | null> {
  if (!url) return null;
  if (url.startsWith('data:image/')) return url;
  try {
    if (isDesktopApp()) {
      if (/^https?:\/\//i.test(url) && !url.startsWith('http://asset.localhost/')) {
        const answer = await invokeCommand<string>('fetch_url_as_base64', { url });
        return isImageDataUrl(answer) ? answer : null;
      }
      const path = localPathOf(url);
      if (path) {
        const answer = await invokeCommand<string>('read_file_as_base64', { filePath: path });
        return isImageDataUrl(answer) ? answer : null;
      }
    }
    if (/^(https?:|blob:)/i.test(url)) {
      const res = await fetch(url, { mode: 'cors' });
      if (!res.ok) return null;
      const data = await blobToDataUrl(await res.blob());
      return isImageDataUrl(data) ? data : null;
    }
  } catch {
    return null;
  }
  return null;
}

/** One image element load; null when it fails, times out or has no size. */
export function loadImageElement(src: string, crossOrigin: boolean, timeoutMs = IMAGE_ATTEMPT_MS): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    let done = false;
    const finish = (ok: boolean) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      img.onload = img.onerror = null;
      resolve(ok && img.naturalWidth > 0 && img.naturalHeight > 0 ? img : null);
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    if (crossOrigin) img.crossOrigin = 'anonymous';
    img.onload = () => finish(true);
    img.onerror = () => finish(false);
    img.src = src;
  });
}

/** A decoded export image from an address, trying the data URL, the playable URL, then a CORS fetch. */
export async function loadExportImage(url: string, createdBlobUrls: string[]): Promise<HTMLImageElement | null> {
  if (!url) return null;
  const data = await imageToDataUrl(url);
  if (data) {
    const img = await loadImageElement(data, false);
    if (img) return img;
  }
  const playable = resolvePlayableUrl(url);
  const img = await loadImageElement(playable, !/^(data:|blob:)/i.test(playable));
  if (img) return img;
  if (/^https?:\/\//i.test(url)) {
    try {
      const res = await fetch(url, { mode: 'cors' });
      if (res.ok) {
        const objectUrl = URL.createObjectURL(await res.blob());
        createdBlobUrls.push(objectUrl);
        return await loadImageElement(objectUrl, false);
      }
    } catch {
      /* every route failed */
    }
  }
  return null;
}
