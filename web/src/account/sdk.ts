// The account service's SDK, loaded on demand (it is large): the app, the
// auth instance with its two persistence layers, the Google provider and the
// operations the provider uses.
import { initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  browserPopupRedirectResolver,
  connectAuthEmulator,
  createUserWithEmailAndPassword,
  deleteUser,
  getRedirectResult,
  GoogleAuthProvider,
  indexedDBLocalPersistence,
  initializeAuth,
  OAuthProvider,
  onAuthStateChanged,
  reload,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInWithCredential,
  signInWithEmailAndPassword,
  signInWithPopup,
  signInWithRedirect,
  signOut,
  updateProfile,
  type Auth,
  type User,
} from 'firebase/auth';
import { serviceSettings } from '@/cloud/settings';

let app: FirebaseApp | null = null;
let auth: Auth | null = null;

function init(): Auth {
  if (auth) return auth;
  const s = serviceSettings();
  const config = { ...s.firebase, apiKey: s.firebase.apiKey || '__placeholder__' };
  app = initializeApp(config);
  // No default pop-up resolver: on WebKit the SDK would load Google's iframe
  // script at start; the pop-up and redirect sign-ins pass it themselves.
  auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
  if (s.authEmulatorUrl) connectAuthEmulator(auth, s.authEmulatorUrl, { disableWarnings: true });
  const measurementId = s.firebase.measurementId;
  if (measurementId && typeof window !== 'undefined') {
    const started = app;
    setTimeout(() => {
      import('firebase/analytics').then((m) => m.getAnalytics(started)).catch(() => {});
    }, 100);
  }
  return auth;
}

export function accountAuth(): Auth {
  return init();
}

/** Resolved at once: the persistence layers are set when the instance is made. */
export const persistenceReady: Promise<void> = Promise.resolve();

export function googleProvider(): GoogleAuthProvider {
  const p = new GoogleAuthProvider();
  p.addScope('email');
  p.addScope('profile');
  p.setCustomParameters({ prompt: 'select_account' });
  return p;
}

export function appleProvider(): OAuthProvider {
  const p = new OAuthProvider('apple.com');
  p.addScope('email');
  p.addScope('name');
  return p;
}

export function googleCredential(idToken: string, accessToken: string) {
  return GoogleAuthProvider.credential(idToken, accessToken || undefined);
}

export const sdk = {
  onAuthStateChanged: (cb: (u: User | null) => void) => onAuthStateChanged(init(), cb),
  getRedirectResult: () => getRedirectResult(init(), browserPopupRedirectResolver),
  signInWithPopup: (provider: GoogleAuthProvider | OAuthProvider) => signInWithPopup(init(), provider, browserPopupRedirectResolver),
  signInWithRedirect: (provider: GoogleAuthProvider) => signInWithRedirect(init(), provider, browserPopupRedirectResolver),
  signInWithCredential: (idToken: string, accessToken: string) => signInWithCredential(init(), googleCredential(idToken, accessToken)),
  signInWithEmailAndPassword: (email: string, password: string) => signInWithEmailAndPassword(init(), email, password),
  createUserWithEmailAndPassword: (email: string, password: string) => createUserWithEmailAndPassword(init(), email, password),
  updateProfile,
  sendEmailVerification,
  sendPasswordResetEmail: (email: string) => sendPasswordResetEmail(init(), email),
  reload,
  signOut: () => signOut(init()),
  deleteUser,
  currentUser: () => init().currentUser,
};

export type AccountUser = User;
export type AccountSdk = typeof sdk;
