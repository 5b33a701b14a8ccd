// A signed-in account stand-in for the cloud client: tokens of a chosen
// remaining life, each refresh issuing the next one.
import type { AccountSource, TokenUser } from '@/cloud/auth-link';

export function fakeAccount(msLeft: number, uid = 'u1') {
  const issued: string[] = [];
  let token = 'tok-0';
  const user: TokenUser = {
    uid,
    email: 'an@example.com',
    async getIdToken(force) {
      if (force) {
        token = 'tok-' + (issued.length + 1);
        issued.push(token);
      }
      return token;
    },
    async getIdTokenResult() {
      return { token, expirationTime: new Date(Date.now() + msLeft).toUTCString() };
    },
  };
  const source: AccountSource = {
    currentUser: user,
    onAuthStateChanged(cb) {
      queueMicrotask(() => cb(user));
      return () => {};
    },
  };
  return { source, issued };
}
