// The account SDK as a chunk of its own: "/" paints before it arrives, and
// nothing loads it until an account is needed.
type SdkModule = typeof import('./sdk');

let loading: Promise<SdkModule> | null = null;
const waiting = new Set<(m: SdkModule) => void>();

export function loadAccountSdk(): Promise<SdkModule> {
  loading ??= import('./sdk').then(
    (m) => {
      for (const cb of [...waiting]) cb(m);
      waiting.clear();
      return m;
    },
    (e) => {
      loading = null;
      throw e;
    },
  );
  return loading;
}

/** Whether anyone has asked for the SDK yet (a sign-in, a kept session). */
export function accountSdkRequested(): boolean {
  return loading !== null;
}

/** Runs `cb` once, when the SDK is loaded by whoever loads it (at once if it is); the returned function forgets it. */
export function whenAccountSdkLoads(cb: (m: SdkModule) => void): () => void {
  let live = true;
  const run = (m: SdkModule) => {
    waiting.delete(run);
    if (!live) return;
    live = false;
    cb(m);
  };
  waiting.add(run);
  loading?.then(run, () => {});
  return () => {
    live = false;
    waiting.delete(run);
  };
}
