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
const cloudStatus = 200;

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
