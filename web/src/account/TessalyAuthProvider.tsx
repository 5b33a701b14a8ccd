'use client';
// The page's account: the signed-in user and every sign-in, sign-out and
// account operation, for all screens. The SDK loads when an account is needed.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import type { User } from 'firebase/auth';
import { accountErrorText } from '@/cloud/auth-link';
import { getApiBaseUrl } from '@/cloud/client';
import { LibraryCache } from '@/cloud/library';
import { authErrorText, errorCode, errorMessage } from './auth-errors';
import { isDesktopShell, isNativeMobile } from './environment';
import { loadAccountSdk, whenAccountSdkLoads } from './load-sdk';
import { mayHaveStoredSession } from './stored-session';

export interface TessalyAuthValue {
  user: User | null;
  isInitialized: boolean;
  isLoading: boolean;
  error: string | null;
  signIn: () => Promise<boolean>;
  signInWithApple: () => Promise<void>;
  signInWithEmail: (email: string, password: string) => Promise<void>;
  registerWithEmail: (email: string, password: string, displayName?: string) => Promise<void>;
  checkEmailVerified: (email: string, password: string) => Promise<boolean>;
  resendVerificationEmail: (email: string, password: string) => Promise<void>;
  sendPasswordReset: (email: string) => Promise<void>;
  signOut: () => Promise<void>;
  deleteAccount: () => Promise<void>;
  getValidToken: () => Promise<string>;
}

const AuthContext = createContext<TessalyAuthValue | null>(null);

export function useTessalyAuth(): TessalyAuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useTessalyAuth must be used within TessalyAuthProvider');
  return value;
}

const TOKEN_REFRESH_MS = 3_000_000;
const DESKTOP_WAIT_MS = 90_000;

interface ReadyDetail {
  id_token?: string;
  access_token?: string;
  email?: string;
}

// One credential sign-in from the hand-over event at a time; after one
// succeeded, later events are ignored until the document reloads.
let handOverTaken = false;
let handOverRunning = false;

type SdkApi = Awaited<ReturnType<typeof loadAccountSdk>>['sdk'];

function wipeStorage(): void {
  for (const area of ['localStorage', 'sessionStorage'] as const) {
    try {
      window[area].clear();
    } catch {
      /* storage refused: nothing to clear */
    }
  }
}

export function TessalyAuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [isInitialized, setIsInitialized] = useState(false);
  const [isLoading, setIsLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const desktopTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let alive = true;
    let unsubscribe: (() => void) | null = null;
    const desktop = isDesktopShell();

    const onReady = async (event: Event) => {
      const detail = ((event as CustomEvent<ReadyDetail>).detail ?? {}) as ReadyDetail;
      console.log('🖥️ [Fennick Desktop] window tessaly-auth-ready received:', detail.email);
      // The hand-over goes on to "/desktop-auth" unless the event is cancelled:
      // a navigation while the sign-in request is in flight breaks both the
      // request and the route's own sign-in, so the route waits for ours.
      if (handOverTaken) {
        if (handOverRunning && event.cancelable) event.preventDefault();
        return;
      }
      handOverTaken = true;
      handOverRunning = true;
      const leadsOn = event.cancelable;
      if (leadsOn) event.preventDefault();
      try {
        const { sdk, persistenceReady } = await loadAccountSdk();
        await persistenceReady;
        const result = await sdk.signInWithCredential(detail.id_token ?? '', detail.access_token ?? '');
        console.log('✅ [Fennick Desktop] signInWithCredential success:', result.user.email);
        if (alive) setUser(result.user);
      } catch (e) {
        handOverTaken = false;
        console.error('❌ [Fennick Desktop] signInWithCredential failed:', accountErrorText(e));
      }
      handOverRunning = false;
      if (alive) setIsLoading(false);
      if (leadsOn) {
        const fragment = new URLSearchParams({
          id_token: detail.id_token ?? '',
          access_token: detail.access_token ?? '',
          email: detail.email ?? '',
        });
        window.location.href = '/desktop-auth#' + fragment.toString();
      }
    };
    const onError = (event: Event) => {
      console.error('❌ [Fennick Desktop] window tessaly-auth-error received:', (event as CustomEvent).detail);
      setIsLoading(false);
    };
    if (desktop) {
      window.addEventListener('tessaly-auth-ready', onReady);
      window.addEventListener('tessaly-auth-error', onError);
    }

    // The SDK follows the account from whenever it loads: at once when a
    // session is kept from an earlier start, else when an account is first
    // needed (a sign-in, a token), so an untouched first screen never pays for it.
    let loaded: SdkApi | null = null;
    const forget = whenAccountSdkLoads(({ sdk }) => {
      if (!alive) return;
      loaded = sdk;
      if (!isNativeMobile()) {
        sdk.getRedirectResult().then(
          (r) => {
            if (r?.user && alive) {
              console.log('[Fennick Auth] getRedirectResult user:', r.user.email);
              setUser(r.user);
            }
          },
          () => {},
        );
      }
      unsubscribe = sdk.onAuthStateChanged((u) => {
        console.log('[Fennick Auth] onAuthStateChanged:', u?.email ?? 'null');
        setUser(u);
        setIsInitialized(true);
      });
    });
    void mayHaveStoredSession().then((kept) => {
      if (!alive) return;
      if (!kept) {
        setIsInitialized(true);
        return;
      }
      loadAccountSdk().catch((e) => console.error('[Fennick Auth] account layer failed to load:', accountErrorText(e)));
    });

    // only a loaded SDK can hold a user whose token needs refreshing
    const refresh = setInterval(() => {
      const u = loaded?.currentUser();
      if (!u) return;
      u.getIdToken(true).catch((e) => console.warn('[Fennick Auth] Auto token refresh failed:', accountErrorText(e)));
    }, TOKEN_REFRESH_MS);

    return () => {
      alive = false;
      forget();
      unsubscribe?.();
      clearInterval(refresh);
      if (desktopTimer.current) clearTimeout(desktopTimer.current);
      if (desktop) {
        window.removeEventListener('tessaly-auth-ready', onReady);
        window.removeEventListener('tessaly-auth-error', onError);
      }
    };
  }, []);

  const signIn = useCallback(async (): Promise<boolean> => {
    setIsLoading(true);
    setError(null);
    const desktop = isDesktopShell();
    console.log('[Fennick Auth] 🔐 signIn triggered. isDesktop:', desktop, 'isNativeMobile:', isNativeMobile());
    if (desktop) {
      try {
        const { invokeCommand } = await import('@/desktop/shell');
        await invokeCommand('open_google_auth');
        console.log('✅ open_google_auth invoked — system browser should open');
        if (desktopTimer.current) clearTimeout(desktopTimer.current);
        desktopTimer.current = setTimeout(() => setIsLoading(false), DESKTOP_WAIT_MS);
        return true;
      } catch (e) {
        console.error('❌ invoke open_google_auth failed:', errorMessage(e));
        window.alert(
          'Lỗi mở trình duyệt đăng nhập:\n' +
            errorMessage(e) +
            '\n\nVui lòng kiểm tra cấu hình GOOGLE_OAUTH_CLIENT_ID / GOOGLE_CLIENT_SECRET trong .env.local',
        );
        setIsLoading(false);
        return false;
      }
    }
    console.log('[Fennick Auth] Web path: using signInWithPopup');
    const { sdk, googleProvider } = await loadAccountSdk();
    try {
      const r = await sdk.signInWithPopup(googleProvider());
      setUser(r.user);
      setIsLoading(false);
      return true;
    } catch (e) {
      const code = errorCode(e);
      if (code === 'auth/popup-blocked' || code === 'auth/popup-closed-by-user' || code === 'auth/cancelled-popup-request') {
        try {
          await sdk.signInWithRedirect(googleProvider());
          return true;
        } catch (re) {
          setError(authErrorText(errorCode(re)));
        }
      } else {
        const text = authErrorText(code);
        setError(text);
        window.alert('Lỗi đăng nhập Google: ' + text + ' (' + errorMessage(e) + ')');
      }
      setIsLoading(false);
      return false;
    }
  }, []);

  const signInWithApple = useCallback(async () => {
    setIsLoading(true);
    setError(null);
    const { sdk, appleProvider } = await loadAccountSdk();
    try {
      const r = await sdk.signInWithPopup(appleProvider());
      setUser(r.user);
      setIsLoading(false);
    } catch (e) {
      console.error('[Fennick Auth] Apple sign-in failed:', accountErrorText(e));
      const text = authErrorText(errorCode(e));
      setError(text);
      window.alert('Lỗi đăng nhập Apple: ' + text + ' (' + errorMessage(e) + ')');
      setIsLoading(false);
      throw e;
    }
  }, []);

  const signInWithEmail = useCallback(async (email: string, password: string) => {
    setIsLoading(true);
    setError(null);
    try {
      const { sdk, persistenceReady } = await loadAccountSdk();
      await persistenceReady;
      const r = await sdk.signInWithEmailAndPassword(email, password);
      setUser(r.user);
    } catch (e) {
      const text = authErrorText(errorCode(e));
      setError(text);
      throw new Error(text);
    } finally {
      setIsLoading(false);
    }
  }, []);

  const registerWithEmail = useCallback(async (email: string, password: string, displayName?: string) => {
    setIsLoading(true);
    setError(null);
    try {
      const { sdk, persistenceReady } = await loadAccountSdk();
      await persistenceReady;
      const r = await sdk.createUserWithEmailAndPassword(email, password);
      if (displayName && displayName.trim()) await sdk.updateProfile(r.user, { displayName: displayName.trim() });
      await sdk.sendEmailVerification(r.user);
      await sdk.signOut();
    } catch (e) {
      const text = authErrorText(errorCode(e));
      setError(text);
      throw new Error(text);
    } finally {
      setIsLoading(false);
    }
  }, []);

  const checkEmailVerified = useCallback(async (email: string, password: string) => {
    try {
      const { sdk, persistenceReady } = await loadAccountSdk();
      await persistenceReady;
      const r = await sdk.signInWithEmailAndPassword(email, password);
      await sdk.reload(r.user);
      const current = sdk.currentUser();
      if (current?.emailVerified) {
        setUser(current);
        return true;
      }
      await sdk.signOut();
      return false;
    } catch (e) {
      throw new Error(authErrorText(errorCode(e)));
    }
  }, []);

  const resendVerificationEmail = useCallback(async (email: string, password: string) => {
    try {
      const { sdk } = await loadAccountSdk();
      const r = await sdk.signInWithEmailAndPassword(email, password);
      await sdk.sendEmailVerification(r.user);
      await sdk.signOut();
    } catch (e) {
      throw new Error(authErrorText(errorCode(e)));
    }
  }, []);

  const sendPasswordReset = useCallback(async (email: string) => {
    setError(null);
    try {
      const { sdk } = await loadAccountSdk();
      await sdk.sendPasswordResetEmail(email);
    } catch (e) {
      throw new Error(authErrorText(errorCode(e)));
    }
  }, []);

  const signOut = useCallback(async () => {
    setIsLoading(true);
    try {
      const { sdk } = await loadAccountSdk();
      const current = sdk.currentUser();
      if (current) LibraryCache.clearAllUserCache(current.uid);
      await sdk.signOut();
      setUser(null);
    } finally {
      setIsLoading(false);
    }
  }, []);

  const deleteAccount = useCallback(async () => {
    const { sdk } = await loadAccountSdk();
    const current = sdk.currentUser();
    if (!current) throw new Error('Chưa đăng nhập');
    const uid = current.uid;
    const token = await current.getIdToken();
    try {
      await fetch(getApiBaseUrl() + '/api/user/account', {
        method: 'DELETE',
        headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
      });
    } catch (e) {
      console.warn('[DeleteAccount] Backend API deletion notice:', errorMessage(e));
    }
    try {
      await sdk.deleteUser(current);
    } catch (e) {
      console.warn('[DeleteAccount] Firebase deleteUser warning:', accountErrorText(e));
    }
    LibraryCache.clearAllUserCache(uid);
    wipeStorage();
    setUser(null);
  }, []);

  const getValidToken = useCallback(async () => {
    const { sdk } = await loadAccountSdk();
    const current = sdk.currentUser();
    if (!current) throw new Error('Chưa đăng nhập');
    return current.getIdToken(true);
  }, []);

  const value = useMemo<TessalyAuthValue>(
    () => ({
      user,
      isInitialized,
      isLoading,
      error,
      signIn,
      signInWithApple,
      signInWithEmail,
      registerWithEmail,
      checkEmailVerified,
      resendVerificationEmail,
      sendPasswordReset,
      signOut,
      deleteAccount,
      getValidToken,
    }),
    [user, isInitialized, isLoading, error, signIn, signInWithApple, signInWithEmail, registerWithEmail, checkEmailVerified, resendVerificationEmail, sendPasswordReset, signOut, deleteAccount, getValidToken],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
