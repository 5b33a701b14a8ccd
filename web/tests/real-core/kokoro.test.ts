// The Kokoro text front end on the real core: the page turns text into ids
// with the real espeak-ng (through kokoro_phonemize), speaks them with a
// stand-in model through kokoro_speak and decodes the WAV it gets back. The
// stand-in echoes its inputs, so the ids can be read back from the samples.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { KokoroPageWindow, PageWindow } from '../harness/page-types';
import { REPO_DIR } from '../harness/paths';
import { RealCoreShell } from '../harness/shell';

const NEEDS = ['kokoro_phonemize', 'kokoro_speak'];
const ECHO = {
  inputs: [
    { name: 'input_ids', type: 'int64', shape: [1, 'n'] },
    { name: 'style', type: 'float', shape: [1, 256] },
    { name: 'speed', type: 'float', shape: [1] },
  ],
  output: { kind: 'echo', prefix: [0.95], scale: [0.001, 1, 0.1] },
};

let h: Harness;
let core: RealCoreShell;
let cwd: string;
let missing: string[];

beforeAll(async () => {
  h = await startHarness();
  cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-kokoro-page-'));
  core = new RealCoreShell({ cwd });
  missing = await core.missing(NEEDS);
  const models = path.join(core.home, '.local/share/com.orlune.fennick/models');
  fs.mkdirSync(models, { recursive: true });
  execFileSync('/usr/bin/python3', [
    path.join(REPO_DIR, 'tests/support/onnx_models.py'),
    path.join(models, 'kokoro_v1_fp16.onnx'),
    JSON.stringify(ECHO),
  ]);
  // Voice rows: every value of row r is r / 1000.
  const voices = path.join(cwd, 'resources/kokoro/voices');
  fs.mkdirSync(voices, { recursive: true });
  const rows = new Float32Array(512 * 256);
  for (let r = 0; r < 512; r++) rows.fill(r / 1000, r * 256, (r + 1) * 256);
  fs.writeFileSync(path.join(voices, 'af_bella.bin'), Buffer.from(rows.buffer));
});
afterAll(async () => {
  await core?.close();
  await h?.close();
  fs.rmSync(cwd, { recursive: true, force: true });
});

describe('Kokoro text front end on the real core', () => {
  it('text → ids → kokoro_speak → a WAV the page decodes', async (ctx) => {
    if (missing.length) {
      console.warn(`[real core] skipped: this build does not offer ${missing.join(', ')} yet`);
      ctx.skip();
    }
    const { page } = await h.open({ shell: core });
    const out = await page.evaluate(async () => {
      const w = window as unknown as KokoroPageWindow & PageWindow;
      const ids = await w.fennickKokoro.tokenizeForKokoro('Good news: 3.5% growth in 2024!', false, 'en', 'af_bella');
      if (!ids) throw new Error('no ids');
      const wav = await w.fennick.invokeCommand<string>('kokoro_speak', { tokens: ids, voice: 'af_bella', speed: 1 });
      const bytes = Uint8Array.from(atob(wav.slice(4)), (c) => c.charCodeAt(0));
      const ctxA = new OfflineAudioContext(1, 1, 24000);
      const buffer = await ctxA.decodeAudioData(bytes.buffer);
      return { ids, prefix: wav.slice(0, 4), sampleRate: buffer.sampleRate, samples: Array.from(buffer.getChannelData(0)) };
    });
    const phonemize = core.calls.find((c) => c.cmd === 'kokoro_phonemize');
    expect(phonemize?.args).toEqual({ text: 'Good news: three point five percent growth in twenty twenty-four!', lang: 'en-us' });
    expect(phonemize?.reply).toMatchObject({ ok: true });
    expect(out.prefix).toBe('wav:');
    expect(out.sampleRate).toBe(24000);
    // ids: padding, espeak's symbols (ɡ = 92 for the g of "good"), padding
    expect(out.ids[0]).toBe(0);
    expect(out.ids.at(-1)).toBe(0);
    expect(out.ids[1]).toBe(92);
    const inner = out.ids.filter((id) => id !== 0);
    expect(inner.length).toBeGreaterThan(40);
    // espeak's clause break after "news" reaches the model as the text's colon and a blank
    const vocab = (JSON.parse(fs.readFileSync(path.join(REPO_DIR, 'web/public/models/kokoro/tokenizer.json'), 'utf8')) as { model: { vocab: Record<string, number> } }).model.vocab;
    expect(String(phonemize?.reply && (phonemize.reply as { value?: unknown }).value)).toMatch(/\n/u);
    expect(inner.join(',')).toContain(vocab[':'] + ',' + vocab[' ']);
    // samples: 0.95, the framed ids / 1000, the style row, speed / 10
    const n = inner.length;
    expect(out.samples.length).toBe(1 + (n + 2) + 256 + 1);
    const back = out.samples.slice(1, n + 3).map((v) => Math.round((v * 32768) / 32.767));
    expect(back).toEqual([0, ...inner, 0]);
    expect(Math.round((out.samples[n + 3]! * 32768) / 32.767)).toBe(Math.min(n, 509));
  });
});
