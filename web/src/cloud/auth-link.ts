// The cloud client's view of the signed-in account. The account SDK loads on
// demand; the link loads it the first time a request needs the user.
import { accountSdkRequested, loadAccountSdk } from '@/account/load-sdk';
import { mayHaveStoredSession } from '@/account/stored-session';

export interface TokenUser {
  uid: string;
  email: string | null;
  getIdToken(forceRefresh?: boolean): Promise<string>;
  getIdTokenResult(): Promise<{ token: string; expirationTime: string }>;
}

export interface AccountSource {
  readonly currentUser: TokenUser | null;
  onAuthStateChanged(callback: (user: TokenUser | null) => void): () => void;
}

let source: AccountSource | null = null;
let known = false;
let loading: Promise<AccountSource | null> | null = null;

function adopt(next: AccountSource): AccountSource {
  source = next;
  known = false;
  next.onAuthStateChanged(() => {
    known = true;
  });
  return next;
}

async function accountSource(): Promise<AccountSource | null> {
  if (source) return source;
  // A guest's request does not pay for the SDK: with no session kept from an
  // earlier start and no sign-in begun, nobody can be signed in.
  if (!loading && !accountSdkRequested() && !(await mayHaveStoredSession())) return null;
  loading ??= loadAccountSdk()
    .then((m) => adopt(m.accountAuth() as unknown as AccountSource))
    .catch((e) => {
      loading = null;
      console.warn('[Cloud] account layer not available:', accountErrorText(e));
      return null;
    });
  return loading;
}

/** The account instance as it is now, without loading it (null before it loaded). */
export function loadedAccountSource(): AccountSource | null {
  return source;
}

/**
 * The signed-in user: at once when the account state is known, else after the
 * first state report or `waitMs`, whoever is signed in then.
 */
export async function waitForAccountUser(waitMs: number): Promise<TokenUser | null> {
  const src = await accountSource();
  if (!src) return null;
  if (known) return src.currentUser;
  return new Promise((resolve) => {
    let settled = false;
    let unsubscribe: (() => void) | null = null;
    const finish = (user: TokenUser | null) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      unsubscribe?.();
      resolve(user);
    };
    const timer = setTimeout(() => finish(src.currentUser), waitMs);
    unsubscribe = src.onAuthStateChanged((user) => finish(user));
    if (settled) unsubscribe();
  });
}

/**
 * A failure as "code: message" only: account errors can carry the Google
 * tokens in their custom data, and the console goes into the debug log.
 */
export function accountErrorText(e: unknown): string {
  if (e && typeof e === 'object') {
    const { code, message } = e as { code?: unknown; message?: unknown };
    const parts = [typeof code === 'string' ? code : '', typeof message === 'string' ? message : ''].filter(Boolean);
    if (parts.length) return parts.join(': ');
  }
  return typeof e === 'string' ? e : 'unknown error';
}

/** Test seam: stand an account in place of the SDK's (null: nobody signed in). */
export function setAccountSourceForTests(next: AccountSource | null): void {
  loading = null;
  adopt(
    next ?? {
      currentUser: null,
      onAuthStateChanged(cb) {
        queueMicrotask(() => cb(null));
        return () => {};
      },
    },
  );
}
