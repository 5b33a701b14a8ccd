// Sign-in, the desktop hand-over route and the agent connection modal in
// Chromium, against our fake account service and cloud on 127.0.0.1.
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import { EXPORT_DIR } from '../harness/paths';
import { FakeShell } from '../harness/shell';
import { googleIdToken, startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';

let h: Harness;
let accounts: FakeAccountService;
let cloud: http.Server;
let cloudUrl = '';
const cloudSeen: { method: string; path: string; auth?: string }[] = [];
let cloudStatus = 200;

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  accounts = await startFakeAccountService();
  cloud = http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Credentials': 'true' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST, DELETE', 'Access-Control-Allow-Headers': 'Authorization, Content-Type' });
      res.end();
      return;
    }
    cloudSeen.push({ method: req.method!, path: req.url!, auth: req.headers.authorization });
    res.writeHead(cloudStatus, { ...cors, 'Content-Type': 'application/json' });
    res.end('{}');
  });
  await new Promise<void>((r) => cloud.listen(0, '127.0.0.1', r));
  cloudUrl = 'http://127.0.0.1:' + (cloud.address() as AddressInfo).port;
});
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await new Promise<void>((r) => (cloud ? cloud.close(() => r()) : r()));
});

const services = () => ({
  aiServiceUrl: cloudUrl + '/api',
  communityWorkerUrl: cloudUrl,
  staticHostUrl: cloudUrl,
  authEmulatorUrl: accounts.url,
  firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' },
});

describe('the desktop hand-over route', () => {
  it('an empty fragment goes straight to "/"', async () => {
    const { page } = await h.open({ path: '/desktop-auth', services: services() });
    await page.waitForURL((u) => u.pathname === '/');
  });

  it('a fragment without id_token shows the failure and leaves no token in the address', async () => {
    const { page } = await h.open({ path: '/desktop-auth#access_token=at&email=a%40b.c', services: services() });
    await page.getByText('Thiếu id_token trong phản hồi Google').waitFor();
    expect(await page.evaluate(() => location.pathname + location.hash)).toBe('/desktop-auth');
  });

  it('an empty access_token still signs in; the fragment goes, "/" follows', async () => {
    const id = encodeURIComponent(googleIdToken('route@example.com'));
    const { page } = await h.open({ path: '/desktop-auth#id_token=' + id + '&access_token=&email=route%40example.com', services: services() });
    await page.getByText('Đăng nhập thành công!').waitFor();
    expect(await page.evaluate(() => location.pathname + location.hash)).toBe('/desktop-auth');
    await page.waitForURL((u) => u.pathname === '/');
    const idp = accounts.bodies.filter((b) => b.action === 'accounts:signInWithIdp').at(-1)!;
    const post = new URLSearchParams(String(idp.postBody));
    expect([post.get('id_token'), post.has('access_token')]).toEqual([googleIdToken('route@example.com'), false]);
  });
});

describe('the account SDK', () => {
  // the chunks that carry it (the only code naming the account service's REST host)
  const sdkChunks = () => {
    const dir = path.join(EXPORT_DIR, '_next', 'static', 'chunks');
    return fs.readdirSync(dir).filter((f) => f.endsWith('.js') && fs.readFileSync(path.join(dir, f), 'utf8').includes('identitytoolkit'));
  };
  const loadsOf = (page: Page, chunks: string[]) => {
    const seen: string[] = [];
    page.on('request', (r) => {
      if (chunks.some((c) => r.url().endsWith('/' + c))) seen.push(r.url());
    });
    return seen;
  };

  it('an untouched first screen never loads it; a session kept from an earlier start does, and shows its user', async () => {
    const chunks = sdkChunks();
    expect(chunks.length).toBeGreaterThan(0);
    const fresh = await h.open({ path: '/logo.png', services: services() });
    const freshLoads = loadsOf(fresh.page, chunks);
    await fresh.page.goto(h.server.origin + '/');
    await fresh.page.waitForSelector('html[data-hydrated] [data-testid=studio-top-nav]');
    await fresh.page.waitForLoadState('networkidle');
    expect(freshLoads).toEqual([]);
    // the peek at the SDK's storage made nothing
    expect(await fresh.page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name))).not.toContain('firebaseLocalStorageDb');

    const id = encodeURIComponent(googleIdToken('kept@example.com'));
    const { page } = await h.open({ path: '/desktop-auth#id_token=' + id + '&access_token=at&email=kept%40example.com', services: services() });
    await page.getByText('Đăng nhập thành công!').waitFor();
    await page.waitForURL((u) => u.pathname === '/');
    const keptLoads = loadsOf(page, chunks);
    await page.reload();
    await page.getByTestId('studio-top-nav').getByText('kept').waitFor();
    expect(keptLoads.length).toBeGreaterThan(0);
  });
});

// A loaded machine (CI: 2 cores, 4 suites at once) can take long over the
// account SDK's chunk and its first requests: every wait here is on a
// condition, with room to spare.
const ROOM = { timeout: 120_000 };
const LONG_TEST = 300_000;
const roomy = <T extends { page: Page }>(m: T): T => {
  m.page.setDefaultTimeout(ROOM.timeout);
  return m;
};
const signInButton = (page: Page) => page.locator('form').getByRole('button', { name: 'Đăng Nhập' });
/** Waits for a text; a timeout says what the page showed, logged and asked the account service instead. */
async function shows(m: { page: Page; console: string[] }, text: string) {
  try {
    await m.page.getByText(text).waitFor();
  } catch (e) {
    const body = await m.page.locator('body').innerText({ timeout: 5_000 }).catch(() => '(unreadable)');
    throw new Error(`${(e as Error).message}\npage: ${body}\nconsole: ${m.console.slice(-15).join(' | ')}\nservice: ${accounts.requests.slice(-10).join(', ')}`);
  }
}

describe('the account provider', () => {
  it('a cancelable hand-over event: the page signs in first, then goes to "/desktop-auth" with the tokens', async () => {
    const { page } = roomy(await h.mount('AuthProbe', {}, { shell: new FakeShell({}), services: services() }));
    await page.locator('[data-initialized="true"]').waitFor();
    const idp = () => accounts.requests.filter((r) => r.endsWith('signInWithIdp')).length;
    const before = idp();
    let atNavigation = -1;
    page.on('framenavigated', (f) => {
      if (f === page.mainFrame() && new URL(f.url()).pathname === '/desktop-auth' && atNavigation < 0) atNavigation = idp();
    });
    const token = googleIdToken('lead+on@example.com');
    const taken = await page.evaluate(
      (t) => !window.dispatchEvent(new CustomEvent('tessaly-auth-ready', { cancelable: true, detail: { id_token: t, access_token: 'a+b/c', email: 'lead+on@example.com' } })),
      token,
    );
    expect(taken).toBe(true);
    await page.getByText('Đăng nhập thành công!').waitFor();
    // the page's own request was done before it left; the route signed in with the same tokens
    expect(atNavigation).toBe(before + 1);
    const post = new URLSearchParams(String(accounts.bodies.filter((b) => b.action === 'accounts:signInWithIdp').at(-1)!.postBody));
    expect([post.get('id_token'), post.get('access_token')]).toEqual([token, 'a+b/c']);
  }, LONG_TEST);

  it('two hand-over events sign in once; deletion clears storage even when both deletions fail', async () => {
    const { page } = roomy(await h.mount('AuthProbe', {}, { shell: new FakeShell({}), services: services() }));
    await page.locator('[data-initialized="true"]').waitFor();
    const before = accounts.requests.filter((r) => r.endsWith('signInWithIdp')).length;
    await page.evaluate((token) => {
      for (let i = 0; i < 2; i++)
        window.dispatchEvent(new CustomEvent('tessaly-auth-ready', { detail: { id_token: token, access_token: 'at', email: 'twice@example.com' } }));
    }, googleIdToken('twice@example.com'));
    await page.getByText('user:twice@example.com').waitFor();
    expect(accounts.requests.filter((r) => r.endsWith('signInWithIdp')).length - before).toBe(1);

    cloudSeen.length = 0;
    cloudStatus = 500;
    try {
      await page.evaluate(() => {
        localStorage.setItem('keep_me', '1');
        sessionStorage.setItem('keep_me', '1');
      });
      // the account vanished on the service side: its deletion fails too
      for (const [id, a] of accounts.accounts) if (a.email === 'twice@example.com') accounts.accounts.delete(id);
      await page.getByTestId('delete-account').click();
      await page.getByText('nobody').waitFor();
      expect(cloudSeen.map((s) => [s.method, s.path, s.auth?.startsWith('Bearer ')])).toEqual([['DELETE', '/api/user/account', true]]);
      expect(await page.evaluate(() => [localStorage.getItem('keep_me'), sessionStorage.getItem('keep_me')])).toEqual([null, null]);
    } finally {
      cloudStatus = 200;
    }
  }, LONG_TEST);

  it('the opening focus goes to the e-mail field, never away from a field the user already went to', async () => {
    const m = roomy(await h.mount('AuthSignInModal', { isOpen: false }, { services: services(), stored: { fennick_lang: 'vi' } }));
    const { page } = m;
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1_000);
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);
    await m.update({ isOpen: true });
    await page.getByLabel('Email').waitFor();
    await page.clock.runFor(200);
    await expect.poll(focused, ROOM).toBe('Email');

    await m.update({ isOpen: false });
    await m.update({ isOpen: true });
    const password = page.getByLabel('Mật khẩu');
    await password.click();
    await password.pressSequentially('sec');
    await page.clock.runFor(200);
    await password.pressSequentially('ret1');
    expect([await focused(), await password.inputValue(), await page.getByLabel('Email').inputValue()]).toEqual(['Mật khẩu', 'secret1', '']);
  }, LONG_TEST);

  it('e-mail login, register and verification against the service', async () => {
    accounts.addAccount({ email: 'mail@example.com', password: 'secret1' });
    const m = roomy(await h.mount('AuthSignInModal', { isOpen: true }, { spies: ['onClose'], services: services(), stored: { fennick_lang: 'vi' } }));
    const { page } = m;
    await page.getByLabel('Email').fill('mail@example.com');
    await page.getByLabel('Mật khẩu').fill('wrong1');
    await signInButton(page).click();
    await shows(m, 'Mật khẩu không đúng.');
    await page.getByLabel('Mật khẩu').fill('secret1');
    await signInButton(page).click();
    await shows(m, 'user:mail@example.com');
    await expect.poll(async () => (await m.calls()).map((c) => c.name), ROOM).toEqual(['onClose']);

    const { page: r } = roomy(await h.mount('AuthSignInModal', { isOpen: true }, { services: services(), stored: { fennick_lang: 'vi' } }));
    await registered(r, 'new@example.com');
    expect(accounts.requests).toEqual(expect.arrayContaining(['POST accounts:signUp', 'POST accounts:update', 'POST accounts:sendOobCode']));
    await r.getByText('Tôi đã xác nhận email').click();
    await r.getByText('Email chưa được xác nhận. Kiểm tra hộp thư và bấm link trong email.').waitFor();
    for (const a of accounts.accounts.values()) if (a.email === 'new@example.com') a.emailVerified = true;
    await r.getByText('Tôi đã xác nhận email').click();
    await r.getByText('Xác nhận thành công!').waitFor();
    await r.getByText('user:new@example.com').waitFor();
  }, LONG_TEST);
});

/** Registers through the form; answers once the verification screen is up. */
async function registered(page: Page, email: string) {
  await page.getByRole('tab', { name: 'Đăng Ký' }).click();
  await page.getByLabel('Tên hiển thị').fill('New One');
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Mật khẩu').fill('abcdef');
  await page.locator('form').getByRole('button', { name: 'Đăng Ký' }).click();
  await page.getByText('Tôi đã xác nhận email').waitFor();
}

describe('the sign-in modal', () => {
  it('sends the password-reset mail for the typed address, and asks for one first', async () => {
    const { page } = roomy(await h.mount('AuthSignInModal', { isOpen: true }, { services: services(), stored: { fennick_lang: 'vi' } }));
    await page.getByRole('button', { name: 'Quên mật khẩu?' }).click();
    const send = page.getByRole('button', { name: 'Gửi email đặt lại mật khẩu' });
    await send.click();
    await page.getByText('Vui lòng nhập email.').waitFor();
    await page.getByLabel('Email').fill('  reset@example.com ');
    await send.click();
    await page.getByText('Đã gửi email!').waitFor();
    // the form gives way to the notice: one mail per visit
    expect(await send.count()).toBe(0);
    const mails = accounts.bodies.filter((b) => b.action === 'accounts:sendOobCode' && b.requestType === 'PASSWORD_RESET');
    expect(mails.map((b) => b.email)).toEqual(['reset@example.com']);
  }, LONG_TEST);

  it('blocks the verification mail 60 s after each resend, on the browser clock', async () => {
    const { page } = roomy(await h.mount('AuthSignInModal', { isOpen: true }, { services: services(), stored: { fennick_lang: 'vi' } }));
    await registered(page, 'resend@example.com');
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1_000);
    const mails = () => accounts.bodies.filter((b) => b.action === 'accounts:sendOobCode' && b.requestType === 'VERIFY_EMAIL').length;
    const sent = mails();
    await page.getByRole('button', { name: 'Gửi lại email xác nhận' }).click();
    const blocked = page.getByRole('button', { name: /^Gửi lại sau \d+s$/ });
    // the countdown steps once a second: each step waits for the screen to show it
    for (let left = 60; left >= 1; left--) {
      await page.getByRole('button', { name: 'Gửi lại sau ' + left + 's' }).waitFor();
      expect(await blocked.isDisabled()).toBe(true);
      await page.clock.runFor(1_000);
    }
    expect(mails() - sent).toBe(1);
    const again = page.getByRole('button', { name: 'Gửi lại email xác nhận' });
    await again.waitFor();
    expect(await again.isEnabled()).toBe(true);
  }, LONG_TEST);

  it('shows the Google waiting lines at 5, 30 and 60 s and allows a retry only then', async () => {
    const shell = new FakeShell({ open_google_auth: 'Browser opened, listening on port 1' });
    const { page } = roomy(await h.mount('AuthSignInModal', { isOpen: true }, { shell, services: services(), stored: { fennick_lang: 'vi' } }));
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1_000);
    const google = page.getByRole('button', { name: 'Đăng nhập với Google' });
    await google.click();
    await expect.poll(() => shell.names(), ROOM).toContain('open_google_auth');
    const line = page.getByTestId('google-waiting');
    const steps: [number, string, boolean][] = [
      [0, 'Đang mở đăng nhập Google...', true],
      [4_000, 'Đang mở đăng nhập Google...', true],
      [1_000, 'Đang chờ xác thực Google...', true],
      [24_000, 'Đang chờ xác thực Google...', true],
      [1_000, 'Vui lòng hoàn tất đăng nhập rồi quay lại', true],
      [29_000, 'Vui lòng hoàn tất đăng nhập rồi quay lại', true],
      [1_000, 'Không nhận được phản hồi. Nhấn thử lại.', false],
    ];
    let at = 0;
    for (const [step, text, disabled] of steps) {
      await page.clock.runFor(step);
      at += step;
      await expect.poll(() => line.innerText(), ROOM).toBe(text);
      expect([at, await google.isDisabled()]).toEqual([at, disabled]);
    }
    await google.click();
    await expect.poll(() => line.innerText(), ROOM).toBe('Đang mở đăng nhập Google...');
    expect(shell.names().filter((n) => n === 'open_google_auth').length).toBe(2);
  }, LONG_TEST);
});

describe('the agent connection modal', () => {
  it('shows the bridge, copies the token, runs the relay and keeps its pair code on reopening', async () => {
    let relay = { connected: false, connecting: false, relay_url: '', pair_code: '', last_error: null as string | null };
    const shell = new FakeShell({
      get_mcp_bridge_info: { port: 43115, token: 'abcdefghijklmnopqrstuvwxyz', pid: 1, running: true, bridge_file: '/x' },
      get_relay_status: () => relay,
      connect_chatgpt_relay: (a: Record<string, unknown>) => (relay = { ...relay, connecting: true, relay_url: String(a.relayUrl), pair_code: String(a.pairCode) }),
      disconnect_chatgpt_relay: () => (relay = { ...relay, connected: false, connecting: false }),
    });
    const m = await h.mount('AgentConnectModal', { isOpen: true }, { spies: ['onClose'], shell, stored: { fennick_lang: 'vi' } });
    const { page } = m;
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: h.server.origin });
    await page.getByText('Local MCP Bridge: 127.0.0.1:43115 (Active)').waitFor();
    await page.getByRole('button', { name: 'Token: abcdefghij...' }).click();
    await page.getByText('Đã sao chép!').waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('abcdefghijklmnopqrstuvwxyz');

    await page.getByRole('tab', { name: 'ChatGPT (Relay & Custom GPT)' }).click();
    const code = await page.getByTestId('pair-code').innerText();
    expect(code).toMatch(/^FK-[0-9A-Z]{4}$/);
    await page.getByRole('textbox').first().fill('ws://127.0.0.1:9/relay');
    await page.getByRole('button', { name: 'Bật Relay' }).click();
    await page.getByText('Đang kết nối ChatGPT Relay (' + code + ')...').waitFor();
    await page.getByText('Đang kết nối...').waitFor();
    expect(relay.relay_url).toBe('ws://127.0.0.1:9/relay');
    relay = { ...relay, connected: true, connecting: false };
    // the modal follows the relay's status while it connects
    await page.getByText('Đã kết nối').waitFor();
    await page.getByRole('button', { name: 'Ngắt Relay' }).click();
    await page.getByText('Đã ngắt kết nối ChatGPT Relay').waitFor();
    await page.getByRole('button', { name: 'Bật Relay' }).waitFor();

    relay = { ...relay, pair_code: 'FK-Z9Z9' };
    await m.update({ isOpen: false });
    await m.update({ isOpen: true });
    await page.getByRole('tab', { name: 'ChatGPT (Relay & Custom GPT)' }).click();
    await expect.poll(() => page.getByTestId('pair-code').innerText()).toBe('FK-Z9Z9');
    expect(m.errors).toEqual([]);
  });
});
