// Local transcription from the page through the real core: the model is
// missing, so the page downloads it (from a loopback hub, with its progress
// texts), decodes a spoken clip to 16 kHz in the browser, and the native
// recogniser runs the tiny generated model on it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { TranscriptionPageWindow } from '../harness/page-types';
import { REPO_DIR } from '../harness/paths';
import { RealCoreShell } from '../harness/shell';

const NEEDS = ['check_whisper_models_status', 'download_whisper_model', 'transcribe_whisper_local', 'read_file_bytes'];

let h: Harness;
let core: RealCoreShell;
let hub: http.Server;
let dir: string;
let missing: string[];

beforeAll(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-transcribe-'));
  const model = path.join(dir, 'tiny.bin');
  execFileSync('/usr/bin/python3', [path.join(REPO_DIR, 'tests/whisper_local/make_tiny_model.py'), model]);
  execFileSync('espeak-ng', ['-w', path.join(dir, 'say.wav'), '--', 'Hello there. This clip is spoken by the speech synthesiser.']);
  const bytes = fs.readFileSync(model);
  hub = http.createServer((req, res) => {
    if (req.url === '/hub/acct/whisper.cpp/resolve/main/ggml-small.bin') {
      res.writeHead(200, { 'Content-Length': String(bytes.length) });
      res.end(bytes);
    } else {
      res.writeHead(404, { 'Content-Length': '0' });
      res.end();
    }
  });
  await new Promise<void>((r) => hub.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${(hub.address() as AddressInfo).port}`;
  process.env.FENNICK_WHISPER_HUB_BASE = base + '/hub';
  process.env.FENNICK_WHISPER_MIRROR_BASE = base + '/mirror';
  process.env.FENNICK_WHISPER_MODEL_ACCOUNT = 'acct';
  h = await startHarness();
  core = new RealCoreShell();
  missing = await core.missing(NEEDS);
});
afterAll(async () => {
  await core?.close();
  await h?.close();
  await new Promise((r) => hub?.close(r));
  fs.rmSync(dir, { recursive: true, force: true });
});

describe('local transcription on the real core', () => {
  it('downloads the model with progress, decodes at 16 kHz and transcribes', async (ctx) => {
    if (missing.length) return ctx.skip(`not in this build yet: ${missing.join(', ')}`);
    const { page } = await h.open({ shell: core });
    const clip = path.join(dir, 'say.wav');
    const out = await page.evaluate(async (p) => {
      const t = (window as unknown as TranscriptionPageWindow).fennickTranscription;
      const statuses: [string, number][] = [];
      const samples = await t.loadAudioAs16kMono(p);
      const result = await t.transcribeAudioLocally(p, { language: 'en', onStatusChange: (s, n) => statuses.push([s, n]) });
      return { statuses, result, samples: samples.length };
    }, clip);

    const wavSeconds = (fs.statSync(clip).size - 44) / 2 / 22050;
    expect(out.samples).toBeGreaterThan(Math.floor(wavSeconds * 16000) - 20);
    expect(out.samples).toBeLessThan(Math.ceil(wavSeconds * 16000) + 20);
    const texts = out.statuses.map(([s]) => s);
    expect(texts[0]).toBe('Đang kiểm tra Model Whisper SMALL (Bản cao nhất trên máy)...');
    expect(texts[1]).toBe('Đang tải Model Whisper SMALL (~465MB)...');
    const progress = out.statuses.filter(([s]) => s.startsWith('Đang tải Model SMALL: '));
    expect(progress.length).toBeGreaterThan(0);
    const mb = (fs.statSync(path.join(dir, 'tiny.bin')).size / 1048576).toFixed(1);
    expect(progress.at(-1)).toEqual([`Đang tải Model SMALL: 100% (${mb}MB / ${mb}MB)`, 80]);
    for (const [, n] of progress) expect(n).toBeGreaterThanOrEqual(10);
    expect(texts.slice(-3)).toEqual([
      'Đang giải mã âm thanh sang 16kHz PCM Float32...',
      'Đang nhận diện giọng nói (Tiếng Anh (English))...',
      'Hoàn tất nhận diện phụ đề!',
    ]);
    expect(out.result.language).toBe('en');
    expect(out.result.duration).toBeCloseTo(out.samples / 16000, 6);
    // the tiny model says " Hello" once per 30 s window
    expect(out.result.segments.map((s) => s.text)).toEqual(['Hello']);
    for (const s of out.result.segments) {
      expect(s.end).toBeGreaterThanOrEqual(s.start + 0.3 - 1e-9);
      expect(s.text).toBe(s.text.trim());
    }
    const call = core.calls.find((c) => c.cmd === 'transcribe_whisper_local')!;
    expect((call.args as { pcm: number[] }).pcm).toHaveLength(out.samples);
    expect(call.args).toMatchObject({ language: 'en', modelType: 'small' });
    expect(fs.existsSync(path.join(core.home, '.local/share/com.orlune.fennick/models/ggml-small.bin'))).toBe(true);
  });
});
