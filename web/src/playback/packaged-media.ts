// The page's own packaged media (template clips, demos, the reference intro) for
// <video> and <audio>. The desktop window serves the page from its own scheme,
// which media elements there cannot load from, while fetch can: the bytes are
// read once and handed to the element as an object URL. On an http(s) page the
// address plays as it is.
import { useEffect, useState } from 'react';

const objectUrls = new Map<string, Promise<string>>();

/** Whether media elements of this page cannot load its own addresses (a custom page scheme). */
function pageSchemeBlocksMedia(): boolean {
  if (typeof location === 'undefined') return false;
  return !/^(?:https?|file):$/.test(location.protocol);
}

/** The page-relative or same-origin address of packaged media, else null (blob:, data:, asset files, other sites). */
export function packagedMediaAddress(url: string): string | null {
  const u = url.trim();
  if (!u || /^(?:blob|data|asset|file):/i.test(u)) return null;
  if (u.startsWith('/') && !u.startsWith('//')) return u;
  if (typeof location === 'undefined') return null;
  try {
    const abs = new URL(u, location.href);
    return abs.origin === location.origin ? abs.pathname + abs.search : null;
  } catch {
    return null;
  }
}

/**
 * An address a media element of this page can play for `url`: packaged media as
 * an object URL of its bytes where the page's scheme blocks media (kept for the
 * page's life: the packaged files are few and small), anything else unchanged.
 * A packaged file that cannot be read answers its own address (the element then
 * reports its error as it would have).
 */
export function playableMediaUrl(url: string, blocked = pageSchemeBlocksMedia()): Promise<string> {
  const path = blocked ? packagedMediaAddress(url) : null;
  if (!path) return Promise.resolve(url);
  let p = objectUrls.get(path);
  if (!p) {
    p = (async () => {
      const res = await fetch(path);
      if (!res.ok) throw new Error('HTTP ' + res.status);
      return URL.createObjectURL(await res.blob());
    })();
    p.catch(() => objectUrls.delete(path));
    objectUrls.set(path, p);
  }
  return p.catch(() => url);
}

/** `playableMediaUrl` for a component: undefined while the bytes are read, then the playable address. */
export function usePlayableMediaUrl(url: string | undefined | null): string | undefined {
  const direct = url && !(pageSchemeBlocksMedia() && packagedMediaAddress(url)) ? url : undefined;
  const [resolved, setResolved] = useState<{ from: string; to: string } | null>(null);
  useEffect(() => {
    if (!url || direct) return;
    let live = true;
    void playableMediaUrl(url).then((to) => {
      if (live) setResolved({ from: url, to });
    });
    return () => {
      live = false;
    };
  }, [url, direct]);
  if (direct) return direct;
  return resolved && resolved.from === url ? resolved.to : undefined;
}
