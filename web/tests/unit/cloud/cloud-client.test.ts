// The cloud client: base address, token freshness, network and 401 retries,
// temporary uploads in slices, audio-job time-out, project rules around
// local-only projects, and the library cache's user wipe.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, storage } from '../project/fakes';
import { fakeAccount } from './fake-account';
import { setAccountSourceForTests } from '@/cloud/auth-link';
import { authenticatedFetch, resetCloudClientForTests, stripApiSuffix } from '@/cloud/client';
import { resetServiceSettingsForTests } from '@/cloud/settings';
import { fennickService, __testing } from '@/cloud/service';
import { LibraryCache, resetLibraryCacheForTests } from '@/cloud/library';
import { uploadTempMedia } from '@/cloud/uploads';

type G = Record<string, unknown>;
const g = globalThis as unknown as G;

interface Seen {
  method: string;
  path: string;
  auth?: string;
}
let server: http.Server;
let origin = '';
const seen: Seen[] = [];
let answer: (req: http.IncomingMessage, n: number) => { status: number; body: unknown } = () => ({ status: 200, body: {} });

beforeAll(async () => {
  server = http.createServer((req, res) => {
    seen.push({ method: req.method!, path: req.url!, auth: req.headers.authorization });
    req.resume();
    req.on('end', () => {
      const a = answer(req, seen.length);
      res.writeHead(a.status, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(a.body));
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  origin = 'http://127.0.0.1:' + (server.address() as AddressInfo).port;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));

beforeEach(() => {
  seen.length = 0;
  answer = () => ({ status: 200, body: {} });
  g.__FENNICK_TEST_SERVICES__ = { aiServiceUrl: origin + '/api/' };
  resetServiceSettingsForTests();
  resetCloudClientForTests();
  resetLibraryCacheForTests();
  setAccountSourceForTests(null);
});
afterEach(() => {
  setAccountSourceForTests(null);
  delete g.__FENNICK_TEST_SERVICES__;
  vi.useRealTimers();
});

describe('base address and token', () => {
  it.each([
    ['https://x/api/', 'https://x'],
    ['https://x/api', 'https://x'],
    ['https://x/v2', 'https://x/v2'],
  ])('%s → %s', (built, base) => expect(stripApiSuffix(built)).toBe(base));

  it.each([
    [4 * 60_000, 'Bearer tok-1', 1],
    [6 * 60_000, 'Bearer tok-0', 0],
  ])('a token with %i ms left goes out as %s', async (left, header, refreshes) => {
    const acct = fakeAccount(left);
    setAccountSourceForTests(acct.source);
    await authenticatedFetch(origin + '/api/ping');
    expect(seen.map((s) => s.auth)).toEqual([header]);
    expect(acct.issued.length).toBe(refreshes);
  });

  it('sends the token to no other origin', async () => {
    setAccountSourceForTests(fakeAccount(6 * 60_000).source);
    await authenticatedFetch(origin.replace('127.0.0.1', 'localhost') + '/elsewhere');
    expect(seen).toEqual([{ method: 'GET', path: '/elsewhere', auth: undefined }]);
  });

  it('a 401 is retried exactly once with a new token, and a second 401 is answered', async () => {
    const acct = fakeAccount(6 * 60_000);
    setAccountSourceForTests(acct.source);
    answer = () => ({ status: 401, body: { detail: 'expired' } });
    const r = await authenticatedFetch(origin + '/api/x');
    expect(r.status).toBe(401);
    expect(seen.map((s) => s.auth)).toEqual(['Bearer tok-0', 'Bearer tok-1']);

    seen.length = 0;
    answer = (_req, n) => (n === 1 ? { status: 401, body: {} } : { status: 200, body: { ok: 1 } });
    const ok = await authenticatedFetch(origin + '/api/x');
    expect([ok.status, await ok.json()]).toEqual([200, { ok: 1 }]);
    expect(seen.map((s) => s.auth)).toEqual(['Bearer tok-1', 'Bearer tok-2']);
  });
});

describe('network retries', () => {
  it('"Failed to fetch" twice, then the third answer after two 1,200 ms waits', async () => {
    vi.useFakeTimers();
    let n = 0;
    const realFetch = g.fetch;
    g.fetch = vi.fn(async () => {
      if (++n < 3) throw new TypeError('Failed to fetch');
      return new Response('{"n":3}', { status: 200 });
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    try {
      let done = false;
      const p = authenticatedFetch(origin + '/api/x').then((r) => ((done = true), r));
      await vi.advanceTimersByTimeAsync(2_399);
      expect([n, done]).toEqual([2, false]);
      await vi.advanceTimersByTimeAsync(1);
      expect(await (await p).json()).toEqual({ n: 3 });
      expect(n).toBe(3);
    } finally {
      g.fetch = realFetch;
    }
  });

  it('another error is thrown at once', async () => {
    const realFetch = g.fetch;
    const f = vi.fn(async () => {
      throw new TypeError('bad header');
    });
    g.fetch = f;
    try {
      await expect(authenticatedFetch(origin + '/api/x')).rejects.toThrow('bad header');
      expect(f).toHaveBeenCalledTimes(1);
    } finally {
      g.fetch = realFetch;
    }
  });
});

// A recording stand-in: Node has no XMLHttpRequest.
class RecordingXhr {
  static sent: { url: string; fields: Record<string, string | number> }[] = [];
  upload: { onprogress?: (e: { loaded: number; total: number; lengthComputable: boolean }) => void } = {};
  status = 0;
  responseText = '';
  timeout = 0;
  onload?: () => void;
  onerror?: () => void;
  ontimeout?: () => void;
  private url = '';
  open(_m: string, url: string) {
    this.url = url;
  }
  setRequestHeader() {}
  send(form: FormData) {
    const fields: Record<string, string | number> = {};
    for (const [k, v] of form.entries()) fields[k] = typeof v === 'string' ? v : v.size;
    RecordingXhr.sent.push({ url: this.url, fields });
    const size = typeof fields.file === 'number' ? fields.file : 0;
    queueMicrotask(() => {
      this.upload.onprogress?.({ loaded: size, total: 0, lengthComputable: false });
      this.status = 200;
      this.responseText = JSON.stringify({ url: 'https://cdn/x', n: RecordingXhr.sent.length });
      this.onload?.();
    });
  }
}

describe('temporary uploads', () => {
  beforeEach(() => {
    RecordingXhr.sent = [];
    g.XMLHttpRequest = RecordingXhr;
  });
  afterEach(() => delete g.XMLHttpRequest);

  it('5,000,000 bytes go in three slices of one upload id; progress has no NaN and ends at 100', async () => {
    const progress: number[] = [];
    const last = await uploadTempMedia(new File([new Uint8Array(5_000_000)], 'clip.mp4'), (p) => progress.push(p));
    const sent = RecordingXhr.sent;
    expect(sent.map((s) => new URL(s.url).pathname)).toEqual(Array(3).fill('/api/ai/motion/upload-temp-chunk'));
    expect(sent.map((s) => [s.fields.file, s.fields.chunk_index, s.fields.total_chunks, s.fields.filename])).toEqual([
      [2_097_152, '0', '3', 'clip.mp4'],
      [2_097_152, '1', '3', 'clip.mp4'],
      [805_696, '2', '3', 'clip.mp4'],
    ]);
    expect(new Set(sent.map((s) => s.fields.upload_id)).size).toBe(1);
    expect(String(sent[0]!.fields.upload_id)).toMatch(/^temp_\d+_[0-9a-z]{8}$/);
    expect(progress.every(Number.isFinite)).toBe(true);
    expect(progress.at(-1)).toBe(100);
    expect(last).toEqual({ url: 'https://cdn/x', n: 3 });
  });

  it('3,145,728 bytes go whole', async () => {
    await uploadTempMedia(new File([new Uint8Array(3_145_728)], 'a.mp4'));
    expect(RecordingXhr.sent.map((s) => [new URL(s.url).pathname, s.fields.file])).toEqual([['/api/ai/motion/upload-temp', 3_145_728]]);
  });
});

describe('audio jobs', () => {
  it('a job still running after 120 polls ends with the three-minute text', async () => {
    answer = () => ({ status: 200, body: { status: 'running', progress: 10 } });
    await expect(__testing.pollAudioJob('j1', undefined, 120, 0)).rejects.toThrow(
      'Quá thời gian chờ tạo giọng đọc AI (timeout sau 3 phút). Vui lòng thử lại.',
    );
    expect(seen.length).toBe(120);
    expect(seen[0]!.path).toBe('/api/ai/motion/audio-job/j1');
  });
});

describe('projects beside local-only ones', () => {
  const localDoc = (i: number) => ({ project_id: 'loc' + i, local_only: true, updated_at: '2026-01-0' + i });
  const shellWith = (n: number) =>
    installShell({
      list_local_project_files: Array.from({ length: n }, (_, i) => ({ project_id: 'loc' + (i + 1) })),
      load_project_json_file: (a: Record<string, unknown>) => JSON.stringify(localDoc(Number(String(a.projectId).slice(3)))),
      delete_project_files: true,
    });

  it.each([
    [0, '7', '0', 4],
    [10, '10', '7', 1],
  ])('3 local, limit 10, offset %i → cloud limit %s offset %s', async (offset, limit, cloudOffset, pageLength) => {
    shellWith(3);
    answer = () => ({ status: 200, body: { projects: [{ project_id: 'c1' }], total: 20 } });
    const page = await fennickService.listProjects(10, offset);
    const q = new URL(origin + seen[0]!.path).searchParams;
    expect([q.get('limit'), q.get('offset')]).toEqual([limit, cloudOffset]);
    expect(page.total).toBe(23);
    expect((page.projects as unknown[]).length).toBe(pageLength);
  });

  it('a local-only export sends nothing; a cloud delete answered 404 counts as success', async () => {
    shellWith(1);
    await expect(fennickService.exportMP4('loc1', [])).rejects.toThrow('Dự án chỉ lưu trên máy. Hãy dùng xuất MP4 cục bộ.');
    expect(seen).toEqual([]);
    answer = () => ({ status: 404, body: { detail: 'missing' } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await fennickService.deleteProject('cloud-9')).toEqual({ success: true });
    expect(seen.map((s) => [s.method, s.path])).toEqual([['DELETE', '/api/ai/motion/project/cloud-9']]);
  });
});

describe('caches', () => {
  it('an empty user id wipes nothing; a user id wipes only that user', () => {
    storage.setItem('fennick_lib_cache_u1_images', '[]');
    storage.setItem('fennick_lib_cache_u2_images', '[]');
    storage.setItem('fennick_lang', 'vi');
    LibraryCache.clearAllUserCache('');
    expect(storage.length).toBe(3);
    LibraryCache.clearAllUserCache('u1');
    expect(storage.keys().sort()).toEqual(['fennick_lang', 'fennick_lib_cache_u2_images']);
  });

  it('a template that does not fit locally still saves through the cloud, and fails only when neither holds it', async () => {
    storage.quota = 10;
    answer = () => ({ status: 200, body: { template: { id: 't1', name: 'cloud copy' } } });
    expect(await fennickService.saveUserTemplate({ id: 't1', name: 'x' })).toMatchObject({ success: true, template: { name: 'cloud copy' } });
    answer = () => ({ status: 500, body: { detail: 'down' } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await fennickService.saveUserTemplate({ name: 'y' })).toMatchObject({ success: false, error: 'down' });
  });
});
