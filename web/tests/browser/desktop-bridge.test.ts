// The page's desktop modules in Chromium against a fake shell.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { PageWindow } from '../harness/page-types';
import { FakeShell, Failure } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

describe('the exported page', () => {
  it.each(['/', '/desktop-auth'])('%s loads with the shell stand-in and without page errors', async (route) => {
    const shell = new FakeShell({ log_to_file: null });
    const { page, errors } = await h.open({ shell, path: route });
    expect(await page.title()).toBe('Fennick AI Studio');
    expect(await page.evaluate(() => typeof window.__VANTREL_INTERNALS__?.invoke)).toBe('function');
    expect(errors).toEqual([]);
  });
});

describe('fake shell', () => {
  it('answers from its table, records calls and delivers events', async () => {
    const shell = new FakeShell({
      get_default_video_dir: '/Users/an/Movies',
      show_in_folder: () => new Failure('File does not exist'),
    });
    const { page } = await h.open({ shell });
    const answers = await page.evaluate(async () => {
      const { fennick } = window as unknown as PageWindow;
      const got: unknown[] = [];
      await fennick.listenEvent('kokoro-download-progress', (e) => got.push(e.payload));
      const dir = await fennick.invokeCommand('get_default_video_dir');
      const failure = await fennick.invokeCommand('show_in_folder', { filePath: '/x' }).catch((e) => e);
      (window as unknown as { got: unknown[] }).got = got;
      return { dir, failure };
    });
    await shell.emit('kokoro-download-progress', { percent: 50 });
    expect(answers).toEqual({ dir: '/Users/an/Movies', failure: 'File does not exist' });
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['get_default_video_dir', {}],
      ['show_in_folder', { filePath: '/x' }],
    ]);
    expect(await page.evaluate(() => (window as unknown as { got: unknown[] }).got)).toEqual([{ percent: 50 }]);
  });
});

describe('pushStreamFrame', () => {
  it("posts each frame with the session's token and answers the time it took", async () => {
    // A stand-in ingest server with the native side's replies.
    const seen: { method: string; url: string; token?: string; length: number }[] = [];
    const ingest = http.createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        seen.push({
          method: req.method!,
          url: req.url!,
          token: req.headers['x-fennick-token'] as string | undefined,
          length: Buffer.concat(chunks).length,
        });
        const status = req.method === 'OPTIONS' ? 204 : 200;
        res.writeHead(status, {
          'Access-Control-Allow-Origin': '*',
          ...(status === 204 ? { 'Access-Control-Allow-Methods': 'POST, OPTIONS', 'Access-Control-Allow-Headers': '*' } : {}),
          'Content-Length': '0',
        });
        res.end();
      });
    });
    await new Promise<void>((r) => ingest.listen(0, '127.0.0.1', r));
    const port = (ingest.address() as AddressInfo).port;
    try {
      const shell = new FakeShell({
        ffmpeg_start_stream_session: (a) => ({ session_id: a.sessionId, port, token: 'f00dcafe' }),
        ffmpeg_finish_stream_session: '/Users/an/Movies/out.mp4',
      });
      const { page } = await h.open({ shell });
      const result = await page.evaluate(async () => {
        const { fennick } = window as unknown as PageWindow;
        const s = await fennick.startStreamSession({ sessionId: 'fen_stream_1', outputFile: '/o.mp4', width: 4, height: 2, fps: 30 });
        const ms: number[] = [];
        for (let i = 0; i < 2; i++) ms.push(await fennick.pushStreamFrame(s.port, new Uint8Array(4 * 2 * 4).fill(i)));
        const out = await fennick.finishStreamSession('fen_stream_1');
        return { ms, out };
      });
      expect(result.out).toBe('/Users/an/Movies/out.mp4');
      expect(result.ms.every((m) => Number.isInteger(m) && m >= 0)).toBe(true);
      const posts = seen.filter((s) => s.method === 'POST');
      expect(posts).toEqual([
        { method: 'POST', url: '/frame', token: 'f00dcafe', length: 32 },
        { method: 'POST', url: '/frame', token: 'f00dcafe', length: 32 },
      ]);
    } finally {
      ingest.closeAllConnections();
      ingest.close();
    }
  });
});

describe('DesktopLogger in the page', () => {
  it('mirrors console lines, skipping a circular object without a page error', async () => {
    const shell = new FakeShell({ log_to_file: null });
    const { page, errors, console: lines } = await h.open({ shell });
    await page.evaluate(() => {
      const { fennick } = window as unknown as PageWindow;
      fennick.DesktopLogger.install();
      const loop: Record<string, unknown> = {};
      loop.self = loop;
      console.log('circular', loop);
      console.warn('token refreshed', { access_token: 'ya29.secret' });
    });
    await expect.poll(() => shell.calls.length).toBe(2);
    expect(shell.calls.map((c) => (c.args as { message: string }).message)).toEqual([
      '[INFO] [DesktopLogger] 🚀 Logger initialized. Streaming logs to Terminal stdout & ~/fennick_debug.log',
      '[WARN] token refreshed {"access_token":"[REDACTED]"}',
    ]);
    expect(lines.some((l) => l.startsWith('circular'))).toBe(true);
    expect(errors).toEqual([]);
  });
});
