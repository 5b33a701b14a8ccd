// The page's IndexedDB: full project documents, and media blobs kept when no
// disk is available. One connection per page, opened on first use.

export const DB_NAME = 'Fennick_Desktop_DB';
export const DB_VERSION = 2;
export const PROJECTS_STORE = 'projects';
export const MEDIA_BLOBS_STORE = 'media_blobs';

let opening: Promise<IDBDatabase> | null = null;

export function openProjectDb(): Promise<IDBDatabase> {
  if (opening) return opening;
  opening = new Promise<IDBDatabase>((resolve, reject) => {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      reject(new Error('IndexedDB not supported'));
      return;
    }
    let req: IDBOpenDBRequest;
    try {
      req = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(PROJECTS_STORE)) db.createObjectStore(PROJECTS_STORE, { keyPath: 'project_id' });
      if (!db.objectStoreNames.contains(MEDIA_BLOBS_STORE)) db.createObjectStore(MEDIA_BLOBS_STORE);
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB open failed'));
  });
  return opening;
}

function done<T>(req: IDBRequest<T>, tx: IDBTransaction): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    tx.oncomplete = () => resolve(req.result);
    tx.onerror = () => reject(tx.error ?? req.error);
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
  });
}

export async function dbPut(store: string, value: unknown, key?: IDBValidKey): Promise<void> {
  const db = await openProjectDb();
  const tx = db.transaction(store, 'readwrite');
  const os = tx.objectStore(store);
  await done(key === undefined ? os.put(value) : os.put(value, key), tx);
}

export async function dbGet<T>(store: string, key: IDBValidKey): Promise<T | undefined> {
  const db = await openProjectDb();
  const tx = db.transaction(store, 'readonly');
  return (await done(tx.objectStore(store).get(key), tx)) as T | undefined;
}

export async function dbDelete(store: string, key: IDBValidKey): Promise<void> {
  const db = await openProjectDb();
  const tx = db.transaction(store, 'readwrite');
  await done(tx.objectStore(store).delete(key), tx);
}

/** Removes every entry whose text key starts with `prefix`. */
export async function dbDeletePrefix(store: string, prefix: string): Promise<void> {
  const db = await openProjectDb();
  const tx = db.transaction(store, 'readwrite');
  // Text keys sort by code unit, so the prefix range ends before prefix + U+FFFF.
  await done(tx.objectStore(store).delete(IDBKeyRange.bound(prefix, prefix + '\uffff')), tx);
}

/** Test seam: forget the shared connection (a fresh fake database per test). */
export function resetProjectDbForTests(): void {
  opening = null;
}
