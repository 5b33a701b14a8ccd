// Our own stand-in for the account service's REST endpoints, reached through
// the SDK's emulator connection: password and IdP sign-in, sign-up, mails,
// lookup, update, delete and token refresh, issuing JWT-shaped tokens of a
// chosen life. It answers CORS as the real service does.
import http from 'node:http';
import type { AddressInfo } from 'node:net';

interface Account {
  localId: string;
  email: string;
  password?: string;
  displayName?: string;
  emailVerified: boolean;
  provider: string;
}

export interface FakeAccountService {
  url: string;
  /** "METHOD action" of every request, e.g. "POST accounts:signInWithIdp". */
  requests: string[];
  /** Request bodies by action. */
  bodies: Record<string, unknown>[];
  accounts: Map<string, Account>;
  addAccount(a: Partial<Account> & { email: string }): Account;
  /** Seconds a new ID token lives. */
  tokenLife: number;
  close(): Promise<void>;
}

const b64 = (v: unknown) => Buffer.from(JSON.stringify(v)).toString('base64url');

export async function startFakeAccountService(): Promise<FakeAccountService> {
  const accounts = new Map<string, Account>();
  const refresh = new Map<string, string>();
  let n = 0;
  const svc = { requests: [] as string[], bodies: [] as Record<string, unknown>[], accounts, tokenLife: 3600 } as FakeAccountService;

  const addAccount = (a: Partial<Account> & { email: string }): Account => {
    const account: Account = { localId: a.localId ?? 'uid-' + ++n, emailVerified: false, provider: 'password', ...a };
    accounts.set(account.localId, account);
    return account;
  };
  svc.addAccount = addAccount;

  let issued = 0;
  const idToken = (a: Account) => {
    const now = Math.floor(Date.now() / 1000);
    return [
      b64({ alg: 'none', typ: 'JWT' }),
      b64({
        iss: 'https://securetoken.google.com/fennick-test',
        aud: 'fennick-test',
        auth_time: now,
        user_id: a.localId,
        sub: a.localId,
        iat: now,
        exp: now + svc.tokenLife,
        email: a.email,
        email_verified: a.emailVerified,
        // every token is a new one, as the real service's are, even within one second
        jti: String(++issued),
        firebase: { identities: { email: [a.email] }, sign_in_provider: a.provider },
      }),
      'fake',
    ].join('.');
  };
  const session = (a: Account) => {
    const rt = 'refresh-' + a.localId + '-' + ++n;
    refresh.set(rt, a.localId);
    return { kind: 'identitytoolkit#Response', idToken: idToken(a), refreshToken: rt, expiresIn: String(svc.tokenLife), localId: a.localId, email: a.email, registered: true };
  };
  const fromToken = (token: unknown): Account | undefined => {
    if (typeof token !== 'string') return undefined;
    try {
      const payload = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString());
      return accounts.get(payload.user_id);
    } catch {
      return undefined;
    }
  };
  const userRecord = (a: Account) => ({
    localId: a.localId,
    email: a.email,
    emailVerified: a.emailVerified,
    displayName: a.displayName,
    providerUserInfo: [{ providerId: a.provider, email: a.email, federatedId: a.email, rawId: a.email }],
    createdAt: '1700000000000',
    lastLoginAt: String(Date.now()),
  });
  const fail = (message: string) => ({ status: 400, body: { error: { code: 400, message, errors: [{ message }] } } });

  const handle = (action: string, body: Record<string, unknown>): { status: number; body: unknown } => {
    switch (action) {
      case 'accounts:signInWithPassword': {
        const a = [...accounts.values()].find((x) => x.email === body.email);
        if (!a) return fail('EMAIL_NOT_FOUND');
        if (a.password !== body.password) return fail('INVALID_PASSWORD');
        return { status: 200, body: session(a) };
      }
      case 'accounts:signUp': {
        if ([...accounts.values()].some((x) => x.email === body.email)) return fail('EMAIL_EXISTS');
        return { status: 200, body: session(addAccount({ email: String(body.email), password: String(body.password) })) };
      }
      case 'accounts:signInWithIdp': {
        const post = new URLSearchParams(String(body.postBody ?? ''));
        const claims = fromJwt(post.get('id_token'));
        if (!claims?.email) return fail('INVALID_IDP_RESPONSE');
        const a = [...accounts.values()].find((x) => x.email === claims.email) ?? addAccount({ email: claims.email, provider: 'google.com', emailVerified: true });
        return { status: 200, body: { ...session(a), providerId: 'google.com', federatedId: claims.email, oauthIdToken: 'x' } };
      }
      case 'accounts:lookup': {
        const a = fromToken(body.idToken);
        return a ? { status: 200, body: { users: [userRecord(a)] } } : fail('INVALID_ID_TOKEN');
      }
      case 'accounts:update': {
        const a = fromToken(body.idToken);
        if (!a) return fail('INVALID_ID_TOKEN');
        if (typeof body.displayName === 'string') a.displayName = body.displayName;
        // a new ID token comes with its refresh token and life, as from the real service
        const { idToken: token, refreshToken, expiresIn } = session(a);
        return { status: 200, body: { ...userRecord(a), idToken: token, refreshToken, expiresIn } };
      }
      case 'accounts:sendOobCode':
        return { status: 200, body: { email: body.email ?? fromToken(body.idToken)?.email } };
      case 'accounts:delete': {
        const a = fromToken(body.idToken);
        if (a) accounts.delete(a.localId);
        return { status: 200, body: {} };
      }
      default:
        return fail('UNKNOWN_ACTION');
    }
  };

  const server = http.createServer((req, res) => {
    const origin = req.headers.origin;
    const cors: Record<string, string> = origin
      ? { 'Access-Control-Allow-Origin': origin, 'Access-Control-Allow-Credentials': 'true', Vary: 'Origin' }
      : {};
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...cors,
        'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? '',
      });
      res.end();
      return;
    }
    let raw = '';
    req.on('data', (c) => (raw += c));
    req.on('end', () => {
      const url = new URL(req.url ?? '/', 'http://x');
      const action = url.pathname.split('/').pop() ?? '';
      svc.requests.push(req.method + ' ' + action);
      let answer: { status: number; body: unknown };
      if (url.pathname.startsWith('/securetoken.googleapis.com/')) {
        const form = new URLSearchParams(raw);
        const uid = refresh.get(form.get('refresh_token') ?? '');
        const a = uid ? accounts.get(uid) : undefined;
        answer = a
          ? { status: 200, body: { access_token: idToken(a), id_token: idToken(a), expires_in: String(svc.tokenLife), token_type: 'Bearer', refresh_token: form.get('refresh_token'), user_id: a.localId } }
          : fail('INVALID_REFRESH_TOKEN');
      } else {
        let body: Record<string, unknown> = {};
        try {
          body = raw ? JSON.parse(raw) : {};
        } catch {
          /* an empty body */
        }
        svc.bodies.push({ action, ...body });
        answer = handle(action, body);
      }
      res.writeHead(answer.status, { ...cors, 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  svc.url = 'http://127.0.0.1:' + (server.address() as AddressInfo).port;
  svc.close = () => new Promise<void>((r) => server.close(() => r()));
  return svc;
}

function fromJwt(token: string | null): { email?: string } | null {
  if (!token) return null;
  try {
    return JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString());
  } catch {
    return null;
  }
}

/** A Google ID token as the fake Google of the sign-in tests would issue it. */
export function googleIdToken(email: string): string {
  return [b64({ alg: 'none' }), b64({ email, sub: 'g-' + email, aud: 'client' }), 'g'].join('.');
}
