// Whether the account SDK may hold a session from an earlier start (a
// signed-in user, or a redirect sign-in under way), answered without loading
// the SDK: it keeps them in its IndexedDB store, or in web storage where
// IndexedDB is refused, under keys starting with "firebase:". When the
// answer is unsure it is yes, so a kept session is never missed.
const DB_NAME = 'firebaseLocalStorageDb';
const STORE = 'firebaseLocalStorage';
const KEY_PREFIX = 'firebase:';

function inWebStorage(): boolean {
  for (const area of ['localStorage', 'sessionStorage'] as const) {
    try {
      const s = window[area];
      for (let i = 0; i < s.length; i++) if (s.key(i)?.startsWith(KEY_PREFIX)) return true;
    } catch {
      /* storage refused: nothing kept there */
    }
  }
  return false;
}

function inIndexedDb(): Promise<boolean> {
  if (typeof indexedDB === 'undefined') return Promise.resolve(false);
  return new Promise((resolve) => {
    let fresh = false;
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(DB_NAME);
    } catch {
      resolve(true);
      return;
    }
    // No such database: nothing kept. Aborting keeps the peek from creating it.
    request.onupgradeneeded = () => {
      fresh = true;
      request.transaction?.abort();
    };
    request.onerror = () => resolve(!fresh);
    request.onblocked = () => resolve(true);
    request.onsuccess = () => {
      const db = request.result;
      const done = (answer: boolean) => {
        db.close();
        resolve(answer);
      };
      if (!db.objectStoreNames.contains(STORE)) return done(false);
      try {
        const keys = db.transaction(STORE, 'readonly').objectStore(STORE).getAllKeys();
        keys.onsuccess = () => done(keys.result.some((k) => typeof k === 'string' && k.startsWith(KEY_PREFIX)));
        keys.onerror = () => done(true);
      } catch {
        done(true);
      }
    };
  });
}

export async function mayHaveStoredSession(): Promise<boolean> {
  return inWebStorage() || (await inIndexedDb());
}
