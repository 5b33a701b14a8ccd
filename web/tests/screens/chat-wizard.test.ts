// The chat-model wizard in Chromium against a fake chat model on 127.0.0.1:
// a rate-limited answer shows its own text, and a generation in progress
// cannot be closed; a key typed while the stored one is still being read is
// kept.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import { FakeShell } from '../harness/shell';

const RATE_LIMITED =
  'Tài khoản API Key Anthropic đã chạm ngưỡng giới hạn (Rate Limit - 429 Too Many Requests). Đối với tài khoản mới (Tier 1), hãy đợi 30-60 giây rồi thử lại.';

async function startChatModel() {
  let status = 429;
  let release = () => {};
  let held: Promise<void> | null = null;
  let posts = 0;
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
    res.setHeader('Access-Control-Allow-Headers', req.headers['access-control-request-headers'] ?? '*');
    res.setHeader('Access-Control-Allow-Methods', 'POST');
    if (req.method === 'OPTIONS') return void res.writeHead(204).end();
    req.resume();
    req.on('end', async () => {
      posts++;
      if (held) await held;
      const body = status === 429 ? { error: { message: 'rate limited' } } : { content: [{ type: 'text', text: '{"scenes": []}' }] };
      res.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    answer: (s: number) => void (status = s),
    hold: () => void (held = new Promise<void>((r) => (release = r))),
    release: () => {
      held = null;
      release();
    },
    posts: () => posts,
    // the browser keeps idle connections open; they would hold close() back
    close: () =>
      new Promise<void>((r) => {
        server.closeAllConnections();
        server.close(() => r());
      }),
  };
}

let h: Harness;
let chat: Awaited<ReturnType<typeof startChatModel>>;
beforeAll(async () => {
  h = await startHarness();
  chat = await startChatModel();
});
afterAll(async () => {
  await chat?.close();
  await h?.close();
});

async function openWizard() {
  const m = await h.mount('ClaudeMotionWizard', { isOpen: true }, { spies: ['onClose', 'onProjectCreated'] });
  await m.page.evaluate((base) => (window as unknown as { fennickChatScenes: { setChatModelApiBase(b: string): void } }).fennickChatScenes.setChatModelApiBase(base), chat.origin);
  await m.page.getByLabel('API Key').fill('sk-ant-api03-wizard-test');
  await m.page.locator('#claude-motion-idea').fill('Vòng tuần hoàn của nước');
  return m;
}
const generate = (page: Page) => page.getByRole('button', { name: 'Tạo Video Motion 60FPS' });

describe('ClaudeMotionWizard', () => {
  it('shows the rate-limit text for a 429 answer and stays usable', async () => {
    chat.answer(429);
    const m = await openWizard();
    await generate(m.page).click();
    await expect.poll(() => m.page.getByRole('alert').textContent(), { timeout: 60_000 }).toBe(RATE_LIMITED);
    expect(await generate(m.page).isEnabled()).toBe(true);
    expect((await m.calls()).map((c) => c.name)).toEqual([]);
    await m.unmount();
  }, 300_000);

  it('does not close while generating, by its button, Escape or the backdrop', async () => {
    chat.answer(429);
    chat.hold();
    const m = await openWizard();
    const before = chat.posts();
    await generate(m.page).click();
    await expect.poll(() => chat.posts(), { timeout: 60_000 }).toBe(before + 1);
    expect(await m.page.getByRole('button', { name: 'Đóng' }).isDisabled()).toBe(true);
    await m.page.keyboard.press('Escape');
    await m.page.mouse.click(5, 5);
    expect((await m.calls()).map((c) => c.name)).toEqual([]);
    expect(await m.page.getByRole('dialog').count()).toBe(1);
    chat.release();
    await expect.poll(() => m.page.getByRole('alert').textContent(), { timeout: 60_000 }).toBe(RATE_LIMITED);
    // once it has stopped, the dialog closes again
    await m.page.getByRole('button', { name: 'Đóng' }).click();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onClose']);
    await m.unmount();
  }, 300_000);
  it('keeps a key typed while the credential store is still answering', async () => {
    let answer: (key: string | null) => void = () => {};
    const stored = new Promise<string | null>((r) => (answer = r));
    const shell = new FakeShell({ get_chat_model_key: () => stored, set_chat_model_key: null });
    const m = await h.mount('ClaudeMotionWizard', { isOpen: true }, { shell, spies: ['onClose', 'onProjectCreated'] });
    await expect.poll(() => shell.names().includes('get_chat_model_key'), { timeout: 60_000 }).toBe(true);
    await m.page.getByLabel('API Key').fill('sk-ant-api03-typed-first');
    await m.page.getByRole('button', { name: 'Claude Opus 5.5' }).click();
    answer('sk-ant-api03-stored-earlier');
    // the store's answer has reached the page once a later command gets through
    await m.page.evaluate(async () => {
      await (window as unknown as { __VANTREL_INTERNALS__: { invoke(c: string): Promise<unknown> } }).__VANTREL_INTERNALS__.invoke('get_chat_model_key');
      // and React has painted what it did with it
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    });
    expect(await m.page.getByLabel('API Key').inputValue()).toBe('sk-ant-api03-typed-first');
    expect(await m.page.getByRole('button', { name: 'Claude Opus 5.5' }).getAttribute('aria-pressed')).toBe('true');
    expect(await m.page.getByRole('button', { name: 'Test' }).isEnabled()).toBe(true);
    await m.unmount();
  }, 300_000);
});
