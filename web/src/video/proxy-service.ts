// Playback proxies: a short-GOP 720p copy of a heavy video, made by the native
// side and shown by the preview instead of the source once it is ready.
import { invokeCommand, isDesktopApp } from '@/desktop';
import { findPersistedMedia } from '@/project';
import { toAssetUrl } from '@/project/bridge';

export const PROXY_SUFFIX = '_proxy_720p';
export const DEFAULT_PROXY_EXTENSION = '.mp4';

const ready = new Map<string, string>();
const inFlight = new Map<string, Promise<string | null>>();

function collapseSlashes(path: string): string {
  return path.replace(/^\/+/, '/');
}

/** The local path a source URL stands for, or null. */
export function proxySourcePath(sourceUrl: string): string | null {
  let path = findPersistedMedia(sourceUrl)?.localPath || '';
  if (!path && sourceUrl.startsWith('asset://localhost/')) {
    try {
      path = decodeURIComponent(sourceUrl.slice('asset://localhost/'.length));
    } catch {
      path = '';
    }
    if (path && !path.startsWith('/')) path = '/' + path;
  }
  if (!path || path.startsWith('blob:')) return null;
  return collapseSlashes(path);
}

/**
 * The proxy path beside a source: its extension (from the last "." of the last
 * path component only; ".mp4" when it has none) gets the proxy suffix before it.
 * Null when the result would be the source itself.
 */
export function proxyPathFor(sourcePath: string): string | null {
  const slash = sourcePath.lastIndexOf('/');
  const name = sourcePath.slice(slash + 1);
  const dot = name.lastIndexOf('.');
  const ext = dot > 0 ? name.slice(dot) : DEFAULT_PROXY_EXTENSION;
  const proxy = sourcePath.endsWith(ext)
    ? sourcePath.slice(0, sourcePath.length - ext.length) + PROXY_SUFFIX + ext
    : sourcePath;
  // Never hand the encoder the user's own file as its output.
  return proxy === sourcePath ? null : proxy;
}

/** The proxy's asset URL for a source, or null (outside the desktop, or when it cannot be made). */
export function requestPlaybackProxy(requester: string, sceneKey: string, sourceUrl: string): Promise<string | null> {
  if (!isDesktopApp() || !sourceUrl) return Promise.resolve(null);
  const done = ready.get(sourceUrl);
  if (done) return Promise.resolve(done);
  const key = `${requester}_${sceneKey}_${sourceUrl}`;
  const running = inFlight.get(key);
  if (running) return running;
  const job = (async () => {
    try {
      const source = proxySourcePath(sourceUrl);
      if (!source) return null;
      const target = proxyPathFor(source);
      if (!target) {
        console.warn('Background proxy skipped: the proxy path equals its source', source);
        return null;
      }
      const made = await invokeCommand<string>('generate_playback_proxy', { inputPath: source, outputProxyPath: target });
      const url = toAssetUrl(collapseSlashes(String(made)));
      ready.set(sourceUrl, url);
      return url;
    } catch (e) {
      console.warn('Background proxy skipped', e);
      return null;
    } finally {
      inFlight.delete(key);
    }
  })();
  inFlight.set(key, job);
  return job;
}

/** A finished proxy for a source, when there is one already. */
export function cachedPlaybackProxy(sourceUrl: string): string | null {
  return ready.get(sourceUrl) ?? null;
}

/** For tests: forget every proxy. */
export function resetPlaybackProxiesForTests(): void {
  ready.clear();
  inFlight.clear();
}

/**
 * Swaps a proxy into a media element without disturbing playback: at once when
 * paused, else at the element's next "pause". Returns a function that cancels a
 * swap still waiting.
 */
export function swapWhenPaused(element: HTMLMediaElement, apply: () => void): () => void {
  if (element.paused) {
    apply();
    return () => {};
  }
  const onPause = () => {
    element.removeEventListener('pause', onPause);
    apply();
  };
  element.addEventListener('pause', onPause);
  return () => element.removeEventListener('pause', onPause);
}
