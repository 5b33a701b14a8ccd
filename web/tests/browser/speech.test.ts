// Speech routing in Chromium: chunk stitching on real WebAudio, the routing
// between the local engines and the cloud (a fake shell and a fake cloud on
// 127.0.0.1), and the Kokoro download dialog.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { SpeechPageWindow } from '../harness/page-types';
import { FakeShell, Failure } from '../harness/shell';

/** A constant-valued mono 16-bit WAV. */
function wavBytes(rate: number, n: number, value: number): Buffer {
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + 2 * n, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.trunc(value * 32767), 44 + 2 * i);
  return b;
}

interface CloudRequest {
  method: string;
  path: string;
  body: Record<string, unknown>;
}

/** The cloud's speech endpoint: every chunk answers a tone of `n` samples at `rate`. */
async function startCloud(rate: number, n: number) {
  const requests: CloudRequest[] = [];
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Allow-Headers', '*');
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, DELETE');
    if (req.method === 'OPTIONS') return void res.writeHead(204).end();
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const path = req.url ?? '';
      if (path.startsWith('/tone/')) {
        res.writeHead(200, { 'Content-Type': 'audio/wav' }).end(wavBytes(rate, n, 0.5));
        return;
      }
      const text = Buffer.concat(chunks).toString();
      requests.push({ method: req.method ?? '', path, body: text ? (JSON.parse(text) as Record<string, unknown>) : {} });
      if (path === '/api/ai/audio/generate') {
        const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ audio_url: `${origin}/tone/${requests.length}`, duration: 1.25, library_id: 'lib_' + requests.length }));
        return;
      }
      res.writeHead(404).end();
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return { origin, requests, close: () => new Promise<void>((r) => server.close(() => r())) };
}

// Points the page's speech service at the fake cloud.
async function useCloud(page: Page, origin: string): Promise<void> {
  await page.evaluate((base) => {
    const { fennickSpeech } = window as unknown as SpeechPageWindow;
    fennickSpeech.setSpeechCloudClient({ getApiBaseUrl: () => base, authenticatedFetch: (url, init) => fetch(url, init) });
  }, origin);
}

const sentence = (n: number, word: string) => Array.from({ length: n }, () => word).join(' ') + '.';

let h: Harness;
let rate: number;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  const { page } = await h.open();
  rate = await page.evaluate(() => (window as unknown as SpeechPageWindow).fennickSpeechChecks.contextRate());
  await page.context().close();
});
afterAll(() => h?.close());

describe('stitchAudioChunks', () => {
  it('joins tones with gaps of round(rate × gap) samples and 64-sample fades at both ends of each', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(async (n) => {
      const { fennickSpeech: s, fennickSpeechChecks: c } = window as unknown as SpeechPageWindow;
      const rate = await c.contextRate();
      const urls = [c.toneUrl(rate, n, 0.5), c.toneUrl(rate, n, 0.5), c.toneUrl(rate, n, 0.5)];
      const out = await s.stitchAudioChunks(urls, 0.08);
      const wav = await c.readWav(out.url);
      const mixed = await s.stitchAudioChunks([c.toneUrl(24000, 24000, 0.5), c.toneUrl(48000, 48000, 0.5)], 0.06);
      const one = c.toneUrl(rate, n, 0.5);
      const single = await s.stitchAudioChunks([one]);
      const none = await s.stitchAudioChunks([]).catch((e: Error) => e.message);
      return {
        duration: out.duration,
        wav: { ...wav, samples: [] },
        length: wav.samples.length,
        head: wav.samples.slice(0, 66),
        tail: wav.samples.slice(n - 3, n + 1),
        runs: c.runs(wav.samples).filter(([v, k]) => v === 0 && k > 2).map(([, k]) => k),
        mixed: { duration: mixed.duration, length: (await c.readWav(mixed.url)).samples.length },
        single: single.url === one,
        none,
      };
    }, 4800);
    const gap = Math.round(rate * 0.08);
    expect(r.wav).toMatchObject({ riff: 'RIFFWAVE', rate, channels: 1, bits: 16 });
    expect(r.length).toBe(3 * 4800 + 2 * gap);
    expect(r.duration).toBeCloseTo((3 * 4800 + 2 * gap) / rate, 6);
    // the zero runs between chunks: the gap plus the faded last and first sample
    expect(r.runs).toEqual([gap + 2, gap + 2]);
    r.head.forEach((v, k) => expect(Math.abs(v - Math.trunc((16383.5 * Math.min(k, 64)) / 64))).toBeLessThanOrEqual(1));
    expect(r.tail.map((v) => Math.round(v / 256))).toEqual([Math.round(16383.5 / 32 / 256), Math.round(16383.5 / 64 / 256), 0, 0]);
    // a 24 kHz and a 48 kHz second keep their speed: two seconds and the gap
    expect(Math.abs(r.mixed.length - (2 * rate + Math.round(rate * 0.06)))).toBeLessThanOrEqual(4);
    expect(r.mixed.duration).toBeCloseTo(2.06, 2);
    expect(r.single).toBe(true);
    expect(r.none).toBe('No audio URLs provided for concatenation');
  });
});

describe('generateSpeech routing', () => {
  let cloud: Awaited<ReturnType<typeof startCloud>>;
  beforeAll(async () => {
    cloud = await startCloud(rate, 2400);
  });
  afterAll(() => cloud?.close());

  const kokoroWav = 'wav:' + wavBytes(24000, 2400, 0.25).toString('base64');

  it('English: one Kokoro batch when the model is there; the missing model is thrown, with no cloud attempt', async () => {
    let present = true;
    const shell = new FakeShell({
      kokoro_check_model: () => ({ exists: present, path: '/m/kokoro_v1_fp16.onnx', size_bytes: present ? 1 : 0, url: 'http://x/k' }),
      kokoro_phonemize: 'həlˈoʊ wˈɜːld',
      kokoro_speak_batch: kokoroWav,
      log_to_file: null,
    });
    const { page } = await h.open({ shell });
    await useCloud(page, cloud.origin);
    const before = cloud.requests.length;
    const script = [sentence(50, 'alpha'), sentence(50, 'gamma'), sentence(50, 'delta')].join(' ');
    const batch = await page.evaluate(async (text) => {
      const { fennickSpeech: s } = window as unknown as SpeechPageWindow;
      const progress: number[][] = [];
      const r = await s.audioService.generateSpeech({ text, language_code: 'en-US', onProgress: (a, b) => progress.push([a, b]) });
      return { filename: r.filename, progress };
    }, script);
    expect(batch.filename).toMatch(/^kokoro_batch_af_bella_\d+\.wav$/u);
    expect(batch.progress).toEqual([[1, 3], [2, 3], [3, 3]]);
    const calls = shell.calls.filter((c) => c.cmd === 'kokoro_speak_batch');
    expect(calls).toHaveLength(1);
    const args = calls[0]!.args as { tokensBatch: number[][]; voice: string; speed: number };
    expect([args.tokensBatch.length, args.voice, args.speed]).toEqual([3, 'af_bella', 1]);
    expect(args.tokensBatch.every((ids) => ids[0] === 0 && ids[ids.length - 1] === 0 && ids.length > 2)).toBe(true);

    present = false;
    const missing = await page.evaluate(() =>
      (window as unknown as SpeechPageWindow).fennickSpeech.audioService
        .generateSpeech({ text: 'Hello there.', language_code: 'en-US' })
        .then(() => 'spoken', (e: Error) => e.message),
    );
    expect(missing).toBe('KOKORO_MODEL_NOT_DOWNLOADED');
    expect(cloud.requests.length).toBe(before);
  });

  it('Vietnamese: VieNeu missing goes to the cloud engine "vieneu", one chunk answering the server\'s URL; a read-aloud voice is read aloud', async () => {
    const shell = new FakeShell({
      vieneu_check_model: { exists: false, path: '/m/v.onnx', size_bytes: 0, url: 'http://x/v', sample_rate: 48000, voice_count: 14 },
      get_edge_tts_audio: 'mp3:' + wavBytes(24000, 2400, 0.25).toString('base64'),
      log_to_file: null,
    });
    const { page } = await h.open({ shell });
    await useCloud(page, cloud.origin);
    const before = cloud.requests.length;
    const r = await page.evaluate(async () => {
      const { fennickSpeech: s } = window as unknown as SpeechPageWindow;
      const cloudOne = await s.audioService.generateSpeech({ text: 'Xin chào các bạn.', language_code: 'vi', voice_name: 'Trung Kiên', reading_style: 'tin_tuc' });
      const readAloud = await s.synthesizeLocalSpeech({ text: 'Xin chào.', language_code: 'vi', voice_name: 'vi-VN-NamMinhNeural' });
      return { cloudOne, readAloud: { engine: readAloud.engine_used, filename: readAloud.filename } };
    });
    const sent = cloud.requests.slice(before);
    expect(sent.map((q) => q.path)).toEqual(['/api/ai/audio/generate']);
    expect(sent[0]!.body).toEqual({
      text: 'Xin chào các bạn.',
      voice_engine: 'vieneu',
      language: 'vi',
      voice: 'Trung Kiên',
      voice_name: 'Trung Kiên',
      speaking_rate: 1,
      use_pro_model: false,
      reading_style: 'tin_tuc',
      style: 'tin_tuc',
    });
    expect(r.cloudOne).toEqual({ audio_url: `${cloud.origin}/tone/${before + 1}`, duration_sec: 1.25, file_id: 'lib_' + (before + 1), filename: 'audio.wav' });
    expect(r.readAloud.engine).toBe('edge_tts_local');
    expect(r.readAloud.filename).toMatch(/^local_voice_vi_\d+\.mp3$/u);
    expect(shell.calls.filter((c) => c.cmd === 'get_edge_tts_audio').map((c) => c.args)).toEqual([
      { text: 'Xin chào.', voice: 'vi-VN-NamMinhNeural', rate: 1, useMacosSay: false },
    ]);
  });

  it('a three-chunk cloud request becomes one WAV with two 0.08 s gaps', async () => {
    const { page } = await h.open();
    await useCloud(page, cloud.origin);
    const before = cloud.requests.length;
    const script = [sentence(30, 'alpha'), sentence(30, 'gamma'), sentence(30, 'delta')].join(' ');
    const r = await page.evaluate(async (text) => {
      const { fennickSpeech: s, fennickSpeechChecks: c } = window as unknown as SpeechPageWindow;
      const out = await s.audioService.generateSpeech({ text, language_code: 'en-US', voice_name: 'Kore', voice_engine: 'gemini' });
      const wav = await c.readWav(out.audio_url);
      return { ...out, audio_url: out.audio_url.slice(0, 5), length: wav.samples.length, rate: wav.rate };
    }, script);
    const sent = cloud.requests.slice(before);
    expect(sent.map((q) => [q.body.voice_engine, String(q.body.text).length <= 220])).toEqual([
      ['gemini', true],
      ['gemini', true],
      ['gemini', true],
    ]);
    expect(r.audio_url).toBe('blob:');
    expect(r.filename).toMatch(/^cloud_stitched_gemini_\d+\.wav$/u);
    expect(r.file_id).toBe('lib_' + (before + 3));
    expect(r.length).toBe(3 * 2400 + 2 * Math.round(r.rate * 0.08));
  });

  it('a failing chunk ends the request with the server\'s message', async () => {
    const failing = http.createServer((req, res) => {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.setHeader('Access-Control-Allow-Headers', '*');
      if (req.method === 'OPTIONS') return void res.writeHead(204).end();
      res.writeHead(402, { 'Content-Type': 'application/json' }).end(JSON.stringify({ detail: 'Hết lượt tạo giọng' }));
    });
    await new Promise<void>((r) => failing.listen(0, '127.0.0.1', r));
    try {
      const { page } = await h.open();
      await useCloud(page, `http://127.0.0.1:${(failing.address() as AddressInfo).port}`);
      const r = await page.evaluate(() =>
        (window as unknown as SpeechPageWindow).fennickSpeech.audioService
          .generateSpeech({ text: 'Một. Hai.', language_code: 'vi' })
          .then(() => 'spoken', (e: Error) => e.message),
      );
      expect(r).toBe('Hết lượt tạo giọng');
    } finally {
      await new Promise<void>((r) => failing.close(() => r()));
    }
  });
});

describe('KokoroDownloadModal', () => {
  it('shows percent and MB while downloading, then reports completion', async () => {
    let finish: (v: unknown) => void = () => {};
    const shell: FakeShell = new FakeShell({
      kokoro_download_model: async () => {
        await shell.emit('kokoro-download-progress', { downloaded_bytes: 44040192, total_bytes: 88080384 });
        return new Promise((r) => (finish = r));
      },
      log_to_file: null,
    });
    const m = await h.mount('KokoroDownloadModal', { isOpen: true, isVietnamese: false }, { shell, spies: ['onClose', 'onDownloadComplete'] });
    await m.page.getByRole('button', { name: 'Download Now (~82MB)' }).click();
    await m.page.getByTestId('kokoro-percent').filter({ hasText: '50%' }).waitFor();
    expect(await m.page.getByTestId('kokoro-mb').textContent()).toBe('42.0 / 84.0 MB');
    expect(await m.page.getByRole('button', { name: 'Close' }).count()).toBe(0);
    finish('/m/kokoro_v1_fp16.onnx');
    await m.page.getByText('Kokoro 82M model downloaded. The voice is ready!').waitFor();
    await m.page.waitForFunction(() => (window as unknown as { fennickMount: { calls: unknown[] } }).fennickMount.calls.length >= 2, null, { timeout: 20_000 });
    expect((await m.calls()).map((c) => c.name)).toEqual(['onDownloadComplete', 'onClose']);
  });

  it('shows the failure text, and "Later" stores the read-aloud choice', async () => {
    const shell = new FakeShell({ kokoro_download_model: () => new Failure('HTTP 404'), log_to_file: null });
    const m = await h.mount('KokoroDownloadModal', { isOpen: true }, { shell, spies: ['onClose', 'onUseEdgeTts'] });
    await m.page.getByRole('button', { name: 'Tải Model Ngay (~82MB)' }).click();
    await m.page.getByText('Không thể tải mô hình Kokoro 82M. Vui lòng kiểm tra kết nối mạng và thử lại.').waitFor();
    await m.page.getByRole('button', { name: 'Để sau (Dùng Edge-TTS)' }).click();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onUseEdgeTts']);
    expect(await m.page.evaluate(() => localStorage.getItem('fennick_prefer_edge_tts'))).toBe('true');
  });
});
