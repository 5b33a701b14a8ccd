// The user's file library in the cloud, and its per-user cache in front of
// localStorage.
import { readStored } from '@/app-frame/web-storage';
import { getAuthHeaders, getServiceUrl, answerError, readJson, mayCarryToken } from './client';

export type LibraryCategory = 'projects' | 'images' | 'videos' | 'audio';
export const LIBRARY_CATEGORIES: readonly LibraryCategory[] = ['projects', 'images', 'videos', 'audio'];

export interface LibraryFile {
  library_id?: string;
  file_id?: string;
  [key: string]: unknown;
}

const LIB_CACHE_PREFIX = 'fennick_lib_cache_';
const LIB_SYNC_PREFIX = 'fennick_lib_sync_';
const CACHED_PROJECTS_PREFIX = 'fennick_cached_projects_';
export const LIBRARY_UPDATED_EVENT = 'fennick:library_updated';
const MAX_CACHED = 120;

const root = () => getServiceUrl().replace(/\/api\/?$/, '');

/** Header rules of the cloud client, a single retry after 401, no network retries. */
async function libraryFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const form = init.body instanceof FormData;
  const build = async (force: boolean): Promise<Record<string, string>> => ({
    ...(form ? {} : { 'Content-Type': 'application/json' }),
    ...(mayCarryToken(url) ? await getAuthHeaders(force) : {}),
    ...((init.headers as Record<string, string>) ?? {}),
  });
  const first = await fetch(url, { ...init, headers: await build(false), credentials: 'include' });
  if (first.status !== 401) return first;
  console.warn('🔄 Auth token expired (401) on ' + url + '. Refreshing Firebase token and retrying...');
  try {
    const again = await build(true);
    if (!('Authorization' in again)) return first;
    return await fetch(url, { ...init, headers: again, credentials: 'include' });
  } catch (e) {
    console.warn('❌ Retry after 401 failed for ' + url + ':', e instanceof Error ? e.message : e);
    return first;
  }
}

export const libraryClient = {
  async upload(file: Blob, options: { description?: string; tags?: string[] } = {}): Promise<Record<string, unknown>> {
    const form = new FormData();
    form.append('file', file, (file as File).name || 'file');
    if (options.description) form.append('description', options.description);
    if (options.tags?.length) form.append('tags', options.tags.join(','));
    const r = await libraryFetch(root() + '/api/library/upload', { method: 'POST', body: form });
    const answer = await readJson(r);
    if (!r.ok) throw new Error(answer === null ? 'Upload failed' : answerError(answer, 'Không thể tải file lên thư viện'));
    return (answer ?? {}) as Record<string, unknown>;
  },

  async list(options: { category?: LibraryCategory; tags?: string[]; limit?: number; offset?: number; since?: string } = {}): Promise<LibraryFile[]> {
    const q = new URLSearchParams();
    if (options.category) q.set('category', options.category);
    if (options.tags?.length) q.set('tags', options.tags.join(','));
    q.set('limit', String(options.limit ?? 100));
    q.set('offset', String(options.offset ?? 0));
    if (options.since) q.set('since', options.since);
    try {
      const r = await libraryFetch(root() + '/api/library/files?' + q.toString());
      if (!r.ok) {
        console.warn('Could not list library files:', r.status);
        return [];
      }
      const answer = (await readJson(r)) as { files?: unknown } | unknown[] | null;
      const files = Array.isArray(answer) ? answer : answer && Array.isArray(answer.files) ? answer.files : [];
      return files as LibraryFile[];
    } catch (e) {
      console.warn('Could not list library files:', e instanceof Error ? e.message : e);
      return [];
    }
  },

  async remove(fileId: string): Promise<void> {
    const r = await libraryFetch(root() + '/api/library/files/' + encodeURIComponent(fileId), { method: 'DELETE' });
    if (!r.ok) {
      const answer = await readJson(r);
      throw new Error(answer === null ? 'Delete failed' : answerError(answer, 'Không thể xóa file'));
    }
  },
};

/**
 * "0 B" for anything but a positive number; else one decimal (a trailing ".0"
 * dropped) in B, KB, MB or GB, powers of 1,024, GB the largest unit.
 */
export function formatFileSize(bytes: unknown): string {
  if (typeof bytes !== 'number' || !(bytes > 0) || !Number.isFinite(bytes)) return '0 B';
  const units = ['B', 'KB', 'MB', 'GB'];
  const e = Math.min(units.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)));
  const v = Math.round((bytes / 1024 ** Math.max(0, e)) * 10) / 10;
  return String(v) + ' ' + units[Math.max(0, e)];
}

interface CacheEntry {
  files: LibraryFile[];
  lastSync: number | null;
}

const memory = new Map<string, CacheEntry>();
const entryKey = (user: string, category: string) => user + '_' + category;
const keyOf = (f: LibraryFile) => f.library_id ?? f.file_id;

function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export const LibraryCache = {
  getCachedFiles(user: string | null | undefined, category: string): CacheEntry {
    if (!user) return { files: [], lastSync: null };
    const k = entryKey(user, category);
    const hit = memory.get(k);
    if (hit && hit.files.length) return hit;
    const text = readStored(LIB_CACHE_PREFIX + k);
    if (text) {
      try {
        const files = JSON.parse(text);
        if (Array.isArray(files)) {
          const sync = Number(readStored(LIB_SYNC_PREFIX + k));
          const entry = { files: files as LibraryFile[], lastSync: Number.isFinite(sync) && sync > 0 ? sync : null };
          memory.set(k, entry);
          return entry;
        }
      } catch {
        /* a broken copy counts as none */
      }
    }
    return { files: [], lastSync: null };
  },

  setCachedFiles(user: string | null | undefined, category: string, files: LibraryFile[]): void {
    if (!user) return;
    const k = entryKey(user, category);
    const entry = { files: files.slice(0, MAX_CACHED), lastSync: Date.now() };
    memory.set(k, entry);
    try {
      const s = storage();
      s?.setItem(LIB_CACHE_PREFIX + k, JSON.stringify(entry.files));
      s?.setItem(LIB_SYNC_PREFIX + k, String(entry.lastSync));
    } catch (e) {
      console.warn('[LibraryCache] LocalStorage save failed (storage full?):', e instanceof Error ? e.message : e);
    }
  },

  mergeDeltaFiles(cached: LibraryFile[], delta: LibraryFile[]): LibraryFile[] {
    if (!delta.length) return cached;
    if (!cached.length) return delta;
    const fresh = delta.filter((f) => keyOf(f) !== undefined);
    const ids = new Set(fresh.map(keyOf));
    return [...fresh, ...cached.filter((f) => !ids.has(keyOf(f)))].slice(0, MAX_CACHED);
  },

  clearCategoryCache(user: string, category: string): void {
    const k = entryKey(user, category);
    memory.delete(k);
    try {
      storage()?.removeItem(LIB_CACHE_PREFIX + k);
      storage()?.removeItem(LIB_SYNC_PREFIX + k);
    } catch {
      /* nothing kept there */
    }
  },

  clearAllUserCache(user: string | null | undefined): void {
    // an empty id is contained in every key: it would take them all
    if (!user) return;
    for (const k of Array.from(memory.keys())) if (k.includes(user)) memory.delete(k);
    const s = storage();
    if (!s) return;
    try {
      const doomed: string[] = [];
      for (let i = 0; i < s.length; i++) {
        const k = s.key(i);
        if (k && k.includes(user)) doomed.push(k);
      }
      for (const c of LIBRARY_CATEGORIES) doomed.push(LIB_CACHE_PREFIX + entryKey(user, c), LIB_SYNC_PREFIX + entryKey(user, c));
      doomed.push(CACHED_PROJECTS_PREFIX + user);
      for (const k of doomed) s.removeItem(k);
    } catch {
      /* storage refused: nothing more to remove */
    }
  },

  notifyLibraryUpdated(category: string): void {
    if (typeof window === 'undefined') return;
    window.dispatchEvent(new CustomEvent(LIBRARY_UPDATED_EVENT, { detail: { category, timestamp: Date.now() } }));
  },

  onLibraryUpdated(callback: (detail: { category: string; timestamp: number }) => void): () => void {
    if (typeof window === 'undefined') return () => {};
    const listener = (e: Event) => callback((e as CustomEvent<{ category: string; timestamp: number }>).detail);
    window.addEventListener(LIBRARY_UPDATED_EVENT, listener);
    return () => window.removeEventListener(LIBRARY_UPDATED_EVENT, listener);
  },
};

/** Test seam: forget the memory map. */
export function resetLibraryCacheForTests(): void {
  memory.clear();
}
