// The "Change language" dialog in Chromium over a paper-cutout fixture with a
// CONFIG, a DATA and a scene-spec scene, against a fake cloud on
// 127.0.0.1: translation, the narration audio, alignment from the heard
// words, the scene-end checks and the busy/close rules.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import { voxProject } from '../fixtures/vox-project';
import { DEFAULT_VOICES } from '@/i18n/language-voice-tables';

interface Seen {
  path: string;
  body: Record<string, unknown>;
}

const translate = (text: string) => 'Bản dịch ' + text;
// where the fake recogniser hears each scene's words (seconds)
const HEARD: [number, number][] = [
  [0.2, 2.8],
  [3.2, 6.2],
  [6.8, 9.5],
];

async function startCloud(audioUrl: () => string) {
  const seen: Seen[] = [];
  let hold: Promise<void> | null = null;
  let release = () => {};
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
    res.setHeader('Access-Control-Allow-Credentials', 'true');
    res.setHeader('Access-Control-Allow-Headers', req.headers['access-control-request-headers'] ?? '*');
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST');
    if (req.method === 'OPTIONS') return void res.writeHead(204).end();
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', async () => {
      const path = (req.url ?? '').split('?')[0]!;
      const text = Buffer.concat(chunks).toString();
      const body = text.startsWith('{') ? (JSON.parse(text) as Record<string, unknown>) : {};
      seen.push({ path, body });
      const json = (v: unknown) => res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(v));
      if (path === '/api/ai/audio/voice-clone/list') return json({ voices: [] });
      if (path === '/api/ai/motion/vox/localization/translate') {
        if (hold) await hold;
        const items = body.items as { id: string; text: string }[];
        return json({ items: items.map((i) => ({ id: i.id, text: translate(i.text) })) });
      }
      if (path === '/api/ai/motion/generate-script-audio') return json({ script: body.script, audio_url: audioUrl() });
      if (path === '/api/ai/motion/transcribe-caption') {
        const narrations = [1, 2, 3].map((n) => translate(`Narration of scene ${n}.`));
        return json({
          segments: narrations.map((t, i) => {
            const words = t.replace('.', '').split(' ');
            const [a, b] = HEARD[i]!;
            const step = (b - a) / words.length;
            return { start: a, end: b, text: t, words: words.map((w, k) => ({ word: w, start: a + k * step, end: a + (k + 1) * step })) };
          }),
        });
      }
      res.writeHead(404).end();
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    seen,
    /** Translation answers wait until released. */
    holdTranslations() {
      hold = new Promise<void>((r) => (release = r));
    },
    release: () => {
      hold = null;
      release();
    },
    // the browser keeps idle connections open; they would hold close() back
    close: () =>
      new Promise<void>((r) => {
        server.closeAllConnections();
        server.close(() => r());
      }),
  };
}

// the first dialog builds the harness page and the compiler module; the machine may be busy
const SLOW = 300_000;

let h: Harness;
let cloud: Awaited<ReturnType<typeof startCloud>>;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone-10s.wav'] });
  cloud = await startCloud(() => h.fixtureUrl('tone-10s.wav'));
});
afterAll(async () => {
  await cloud?.close();
  await h?.close();
});

const mount = (source = voxProject()) =>
  h.mount('RelocalizeDialog', { source }, { spies: ['onClose', 'onCreated'], services: { aiServiceUrl: cloud.origin + '/api/' } });
const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const alertText = (page: Page) => page.getByRole('alert').textContent();

describe('RelocalizeDialog', () => {
  it('translates, makes the audio, finds the scene ends in it and checks them before creating', async () => {
    const m = await mount();
    const { page } = m;
    // an English source goes to Vietnamese
    await expect.poll(() => page.getByLabel('Ngôn ngữ mới').inputValue(), { timeout: 60_000 }).toBe('vi');
    await expect.poll(() => button(page, 'Tiếp tục · Chọn audio').isDisabled()).toBe(true);
    await button(page, 'AI dịch · DeepSeek').click();
    await expect.poll(() => page.getByLabel('scene_2.data.headline').inputValue(), { timeout: 60_000 }).toBe('Bản dịch Clouds carry water');
    const translations = cloud.seen.filter((s) => s.path.endsWith('/translate'));
    expect(translations.map((s) => [s.body.source_language, s.body.target_language])).toEqual([
      ['en-US', 'vi'],
      ['en-US', 'vi'],
      ['en-US', 'vi'],
    ]);
    expect(await page.getByLabel('scene_1.narration').inputValue()).toBe('Bản dịch Narration of scene 1.');

    await button(page, 'Tiếp tục · Chọn audio').click();
    await expect.poll(() => button(page, 'Script').count()).toBe(1);
    await button(page, 'Tạo audio từ script đã duyệt').click();
    await expect.poll(() => page.getByTestId('alignment-confidence').textContent(), { timeout: 60_000 }).toBe('Khớp lời: 100%');
    const audioRequest = cloud.seen.find((s) => s.path.endsWith('/generate-script-audio'))!.body;
    expect(audioRequest).toMatchObject({ script: [1, 2, 3].map((n) => translate(`Narration of scene ${n}.`)).join('\n\n'), language_code: 'vi', voice_engine: 'orlune' });
    expect(await page.getByTestId('relocalize-audio').textContent()).toContain('Audio mới: 10.00s · bản gốc: 30.00s');
    const end = (id: number) => page.getByLabel('Kết thúc scene ' + id);
    expect([await end(1).inputValue(), await end(2).inputValue(), await end(3).inputValue()]).toEqual(['3.00', '6.50', '10.00']);
    expect(await end(3).isDisabled()).toBe(true);

    // 2.9 s is too short for the first scene; changing an end takes the confirmation back
    const confirm = page.getByRole('checkbox');
    await confirm.check();
    await end(1).fill('2.9');
    expect(await confirm.isChecked()).toBe(false);
    await confirm.check();
    await button(page, 'Tạo project vi').click();
    await expect.poll(() => alertText(page)).toBe('Mỗi scene cần ít nhất 3 giây và các điểm chia phải tăng dần trong audio.');
    // 3.0 s passes the check; the fixture's pictures are on no reachable host, so the copy stops there
    await end(1).fill('3.0');
    await confirm.check();
    await button(page, 'Tạo project vi').click();
    await expect.poll(() => alertText(page), { timeout: 60_000 }).toBe('Không lưu được bản media độc lập trên SSD.');
    expect((await m.calls()).map((c) => c.name)).toEqual([]);
    expect(m.errors).toEqual([]);
    await m.unmount();
  }, SLOW);

  it('cannot be dismissed while translating; its close cancels and late answers are dropped', async () => {
    cloud.holdTranslations();
    const m = await mount();
    const { page } = m;
    await button(page, 'AI dịch · DeepSeek').click();
    await expect.poll(() => button(page, 'Hủy / Đóng').count(), { timeout: 60_000 }).toBe(1);
    await page.keyboard.press('Escape');
    expect((await m.calls()).map((c) => c.name)).toEqual([]);
    await button(page, 'Hủy / Đóng').click();
    cloud.release();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onClose']);
    expect(m.errors).toEqual([]);
    await m.unmount();
  }, SLOW);

  it('stops on opening at a scene without narration, naming it', async () => {
    const source = voxProject();
    (source.scenes as Record<string, unknown>[])[1]!.voice_transcript = ' ';
    const m = await mount(source);
    await expect.poll(() => alertText(m.page), { timeout: 60_000 }).toBe('Scene 2 thiếu lời dẫn. Hãy bổ sung script trước.');
    await m.unmount();
  }, SLOW);
});

describe('AudioStepControls', () => {
  const initial = { audioMode: 'agent', selectedLang: 'vi', voiceModel: 'orlune', selectedVoiceName: 'x', readingStyle: 'tu_nhien', speakingRate: 1 };
  const last = async (m: Awaited<ReturnType<Harness['mount']>>) => (await m.calls()).filter((c) => c.name === 'onState').pop()?.args[0] as Record<string, unknown>;

  it('follows the engine and language rules, and offers reading styles for Vietnamese only', async () => {
    const m = await h.mount('AudioStepControlsDemo', { initial, savedVoices: [{ voice_id: 'clone-1', voice_name: 'Mine', duration_sec: 12 }] }, { spies: ['onState'], stored: { fennick_lang: 'vi' } });
    const { page } = m;
    await page.getByRole('button', { name: /^Gemini Audio/ }).click();
    expect(await last(m)).toMatchObject({ voiceModel: 'gemini', selectedVoiceName: 'Puck' });
    await page.getByRole('button', { name: /Edit AI Voice/ }).click();
    expect(await last(m)).toMatchObject({ voiceModel: 'clone', selectedVoiceName: 'clone-1' });
    expect(await page.getByRole('button', { name: /Mine/ }).textContent()).toContain('12s · Mẫu cá nhân');
    await page.getByRole('button', { name: /^Orlune Ultra-HD/ }).click();
    expect(await last(m)).toMatchObject({ voiceModel: 'orlune', selectedVoiceName: DEFAULT_VOICES.vi!.male });
    expect(await page.getByText('Phong cách đọc (Orlune)').count()).toBe(1);
    await page.getByLabel('1. Chọn Ngôn Ngữ Phát Âm').selectOption('ja');
    expect(await last(m)).toMatchObject({ selectedLang: 'ja', selectedVoiceName: 'jf_alpha' });
    expect(await page.getByText('Phong cách đọc (Orlune)').count()).toBe(0);
    await page.getByRole('button', { name: '1x (Chuẩn)' }).click();
    await page.getByRole('button', { name: '1.25x' }).click();
    expect(await page.getByTestId('speaking-rate').textContent()).toBe('1.25x');
    await m.unmount();
  }, SLOW);

  it('refuses an upload above 20 MB and names the file it takes', async () => {
    const m = await h.mount('AudioStepControlsDemo', { initial: { ...initial, audioMode: 'upload' } }, { spies: ['onState'], stored: { fennick_lang: 'vi' } });
    const { page } = m;
    const dialogs: string[] = [];
    page.on('dialog', (d) => void (dialogs.push(d.message()), d.dismiss()));
    // made in the page: sending 20 MB through the driver is slow on a busy machine
    await page.evaluate(() => {
      const input = document.querySelector<HTMLInputElement>('input[type=file]')!;
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(20_971_521)], 'big.wav', { type: 'audio/wav' }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await expect.poll(() => dialogs).toEqual(['File quá lớn (tối đa 20MB)']);
    await page.getByLabel('Tệp audio').setInputFiles(h.fixtures.path('tone-10s.wav'));
    await expect.poll(() => page.getByRole('button', { name: /tone-10s\.wav/ }).count(), { timeout: 60_000 }).toBe(1);
    await m.unmount();
  }, SLOW);
});
