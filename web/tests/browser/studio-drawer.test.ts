// The side drawer's panels in Chromium against our fake cloud service on
// 127.0.0.1: the text library's layers, the audio panel's dubbing road and
// what applying or removing a dub writes, and the image provider picker.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { ExportPageWindow } from '../harness/page-types';

interface Seen {
  method: string;
  path: string;
  body: string;
}
type Answer = { status: number; body: string; hold?: Promise<void> };

let h: Harness;
let cloud: http.Server;
let cloudUrl = '';
const seen: Seen[] = [];
let answers: Record<string, () => Answer> = {};

const json = (v: unknown, status = 200): Answer => ({ status, body: JSON.stringify(v) });

beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['tone-10s.wav', 'beep-2s.wav'] });
  cloud = http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Credentials': 'true' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST, PATCH', 'Access-Control-Allow-Headers': 'Authorization, Content-Type' });
      res.end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', async () => {
      const path = req.url!.split('?')[0]!;
      seen.push({ method: req.method!, path, body: Buffer.concat(chunks).toString('utf8') });
      const a = (answers[req.method + ' ' + path] ?? (() => json({ detail: 'no route' }, 404)))();
      await a.hold;
      res.writeHead(a.status, { ...cors, 'Content-Type': 'application/json' });
      res.end(a.body);
    });
  });
  await new Promise<void>((r) => cloud.listen(0, '127.0.0.1', r));
  cloudUrl = 'http://127.0.0.1:' + (cloud.address() as AddressInfo).port;
});
afterAll(async () => {
  await h?.close();
  await new Promise<void>((r) => (cloud ? cloud.close(() => r()) : r()));
});
beforeEach(() => {
  seen.length = 0;
  answers = {};
});

const services = () => ({ aiServiceUrl: cloudUrl + '/api' });
const host = (page: Page) => page.evaluate(() => (window as unknown as { __studioHost: Record<string, unknown> }).__studioHost);
const LANGUAGES = {
  languages: [
    { code: 'en', name: 'English', default_voice: 'en_guy', voices: [{ id: 'en_guy', name: 'Guy', gender: 'male' }, { id: 'en_amy', name: 'Amy', gender: 'female' }] },
    { code: 'th', name: 'Thai', voices: [] },
  ],
};

describe('TextLibraryPanel', () => {
  it('adds elements above the scene (cards below the texts), selects them, lists and deletes layers, refuses a logo that is not PNG, WebP or SVG', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'drawer', tab: 'text_library', scenes: [{ scene_id: 's1', elements: [{ id: 'a', type: 'text', content: 'Old', x: 10.4, y: 20.6 }] }] }, { stored: { fennick_lang: 'en' } });
    const { page } = m;
    const els = async () => ((await host(page)).scenes as { elements: Record<string, unknown>[] }[])[0]!.elements;
    await page.locator('[data-template="heading"]').click();
    await page.locator('[data-preset="preset_neon_cyan"]').click();
    await page.getByRole('tab', { name: 'Stickers' }).click();
    await page.locator('[data-card="grad_breaking_red"]').click();
    await page.locator('[data-sticker="stk_fire"]').click();
    await expect.poll(async () => (await els()).length).toBe(5);
    const added = (await els()).slice(1);
    expect(added.map((e) => [String(e.id).replace(/\d+(_\d+)?$/, ''), e.type, e.zIndex])).toEqual([['txt_', 'text', 11], ['txt_', 'text', 12], ['grad_', 'gradient_box', 7], ['stk_', 'sticker', 14]]);
    expect(new Set((await els()).map((e) => e.id)).size).toBe(5);
    expect(added[1]).toMatchObject({ content: 'Neon Xanh', style: { fontFamily: '"Space Grotesk", sans-serif', fontSize: 42, color: '#22D3EE' } });
    expect(added[2]).toMatchObject({ content: 'Breaking Red (Tin Nóng)', y: 85, width: 100, opacity: 0.9, style: { gradientColor: '#991B1B', gradientHeightPercent: 35 } });
    expect((await host(page)).selectedId).toBe(added[3]!.id);
    expect((await host(page)).inspectorOpen).toBe(true);

    await page.getByLabel('logo').setInputFiles({ name: 'logo.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
    await page.getByRole('alert').filter({ hasText: 'Logo phải là tệp PNG, WebP hoặc SVG.' }).waitFor();
    await page.getByLabel('logo').setInputFiles({ name: 'logo.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>') });
    await expect.poll(async () => (await els()).at(-1)).toMatchObject({ type: 'brand_icon', x: 18, y: 12, width: 18, opacity: 0.95, zIndex: 15, content: expect.stringMatching(/^data:image\/svg\+xml;base64,/) });

    await page.getByRole('tab', { name: /^Layers/ }).click();
    expect(await page.getByTestId('layers').getByRole('listitem').first().textContent()).toContain('Tọa độ (10%, 21%)');
    // the logo, added last, is the selected one: deleting it deselects and closes the inspector
    const row = page.getByTestId('layers').getByRole('listitem').filter({ hasText: 'Logo Thương Hiệu' });
    await row.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(async () => (await els()).length).toBe(5);
    expect((await host(page)).selectedId).toBe(null);
    expect((await host(page)).inspectorOpen).toBe(false);
  });
});

describe('AudioFlyoutUI', () => {
  it('hides the video sections without video scenes and sends the dub with an uploaded voice', async () => {
    let release!: () => void;
    const hold = new Promise<void>((r) => (release = r));
    answers = {
      'GET /api/ai/motion/dubbing/languages': () => json(LANGUAGES),
      'POST /api/ai/motion/upload-temp': () => json({ url: 'https://files.example/voice.wav' }),
      'POST /api/ai/motion/dubbing/generate-track': () => ({ ...json({ success: true, dubbed_audio_url: 'https://files.example/dub.mp3', segments: [{ id: 1, text: 'hi' }], target_language: 'th', target_voice: 'en_amy' }), hold }),
    };
    const m = await h.mount('StudioPanelsHost', { panel: 'audio', scenes: [{ scene_id: 's1', code: '<div/>' }], project: { id: 'p1', whisper_segments: [{ id: 's', start: 0, end: 1, text: 'xin chào' }] } }, { services: services(), spies: ['onApplyDub'] });
    const { page } = m;
    await page.getByTestId('audio-flyout').waitFor();
    expect(await page.getByText('🔊 Bật Tiếng Gốc').count()).toBe(0);
    expect(await page.getByText('⚡ Xử lý âm thanh gốc').count()).toBe(0);
    const voice = await page.evaluate(() => URL.createObjectURL(new Blob([new Uint8Array(64)], { type: 'audio/wav' })));
    await m.update({ voiceUrl: voice });

    await page.getByRole('button', { name: '+ Tạo Lồng Tiếng' }).click();
    await expect.poll(() => seen.filter((s) => s.path.endsWith('/dubbing/languages')).length).toBe(1);
    const lang = page.getByLabel('Ngôn ngữ lồng tiếng', { exact: true });
    await expect.poll(() => lang.locator('option').allTextContents()).toEqual(['English', 'Thai']);
    await lang.selectOption('en');
    expect(await page.getByLabel('Giọng lồng tiếng', { exact: true }).inputValue()).toBe('en_guy');
    await page.getByLabel('Giọng lồng tiếng', { exact: true }).selectOption('en_amy');
    // a language without voices keeps the voice
    await lang.selectOption('th');
    expect(await page.getByLabel('Giọng lồng tiếng', { exact: true }).inputValue()).toBe('en_amy');

    const start = page.getByRole('button', { name: 'Bắt Đầu Lồng Tiếng Bằng AI (Thai)' });
    await start.click();
    await page.getByRole('status').filter({ hasText: 'Đang dịch thoại qua DeepSeek Flash theo thời lượng câu...' }).waitFor();
    expect(await start.isDisabled()).toBe(true);
    const sent = JSON.parse(seen.find((s) => s.path.endsWith('/generate-track'))!.body);
    expect(sent).toEqual({
      audio_url: 'https://files.example/voice.wav',
      segments: [{ id: 's', start: 0, end: 1, text: 'xin chào' }],
      source_language: 'vi',
      target_language: 'th',
      target_voice: 'en_amy',
      dubbing_mode: 'clean_voiceover',
      ducking_volume: 0,
      project_id: 'p1',
    });
    expect(seen.map((s) => s.path).indexOf('/api/ai/motion/upload-temp')).toBeLessThan(seen.map((s) => s.path).indexOf('/api/ai/motion/dubbing/generate-track'));
    release();
    await page.getByTestId('dub-current').getByText('🌐 Bản lồng tiếng TH (en_amy)').waitFor();
    expect((await m.calls()).map((c) => c.args[0])).toEqual([
      { dubbedAudioUrl: 'https://files.example/dub.mp3', dubbedSegments: [{ id: 1, text: 'hi' }], targetLang: 'th', targetVoice: 'en_amy', dubbingMode: 'clean_voiceover', syncSubtitle: true },
    ]);
  });

  it.each([
    ['an answer without a dub address', () => json({ success: true }), 'Máy chủ không trả về tệp âm thanh lồng tiếng.'],
    ['a failure with detail', () => json({ detail: 'Hết hạn mức' }, 402), 'Hết hạn mức'],
    ['a non-JSON failure', () => ({ status: 502, body: '<html>bad gateway</html>' }), 'Không thể tạo âm thanh lồng tiếng AI'],
  ])('shows %s and keeps the built-in languages when their list fails', async (_name, answer, text) => {
    answers = { 'GET /api/ai/motion/dubbing/languages': () => ({ status: 500, body: 'oops' }), 'POST /api/ai/motion/dubbing/generate-track': answer };
    const m = await h.mount('StudioPanelsHost', { panel: 'audio', scenes: [{ scene_id: 's1', video_url: 'https://x/v.mp4' }], voiceUrl: 'https://files.example/v.mp3' }, { services: services() });
    const { page } = m;
    await page.getByText('🔊 Bật Tiếng Gốc').waitFor();
    await page.getByRole('button', { name: '+ Tạo Lồng Tiếng' }).click();
    expect(await page.getByLabel('Ngôn ngữ lồng tiếng', { exact: true }).locator('option').count()).toBe(8);
    expect(await page.getByLabel('Giọng lồng tiếng', { exact: true }).locator('option').allTextContents()).toEqual(['Bella (US Nữ)', 'Adam (US Nam)']);
    await page.getByRole('button', { name: /^Bắt Đầu Lồng Tiếng Bằng AI/ }).click();
    await page.getByRole('alert').filter({ hasText: text }).waitFor();
    expect(JSON.parse(seen.find((s) => s.path.endsWith('/generate-track'))!.body)).not.toHaveProperty('segments');
    expect(seen.some((s) => s.path.endsWith('/upload-temp'))).toBe(false);
  });
});

describe('TextLibraryPanel entries', () => {
  it('draws the badge and the vocabulary card on their own colours, legible in the list', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'drawer', tab: 'text_library', scenes: [{ scene_id: 's1', elements: [] }] }, { stored: { fennick_lang: 'en' } });
    await m.page.locator('[data-template="vocab"]').waitFor();
    const contrast = await m.page.evaluate(() => {
      const rgb = (c: string) => (c.match(/[\d.]+/g) ?? []).map(Number);
      const lum = ([r, g, b]: number[]) => {
        const f = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
        return 0.2126 * f(r!) + 0.7152 * f(g!) + 0.0722 * f(b!);
      };
      return ['badge', 'vocab'].map((key) => {
        const cs = getComputedStyle(document.querySelector(`[data-template="${key}"]`)!);
        const [a, b] = [lum(rgb(cs.color)), lum(rgb(cs.backgroundColor))].sort((x, y) => y - x);
        return { key, ratio: (a! + 0.05) / (b! + 0.05), alpha: rgb(cs.backgroundColor)[3] ?? 1 };
      });
    });
    for (const c of contrast) {
      expect(c.ratio, c.key).toBeGreaterThan(4.5);
      expect(c.alpha, c.key).toBeGreaterThan(0.9);
    }
  });
});

describe('StudioLeftDrawer', () => {
  it('applies a dub to the project, the export track, the voice volume and the captions, and removes it again', async () => {
    answers = {
      'GET /api/ai/motion/dubbing/languages': () => json(LANGUAGES),
      'POST /api/ai/motion/dubbing/generate-track': () => json({ success: true, dubbed_audio_url: 'https://files.example/dub.mp3', segments: [{ id: 1, text: 'hello' }] }),
    };
    const m = await h.mount('StudioPanelsHost', { panel: 'drawer', tab: 'audio', scenes: [{ scene_id: 's1' }], project: { audio_url: 'https://files.example/orig.mp3' }, voiceUrl: 'https://files.example/orig.mp3' }, { services: services() });
    const { page } = m;
    await page.getByRole('button', { name: '+ Tạo Lồng Tiếng' }).click();
    await page.getByRole('button', { name: 'Bắt Đầu Lồng Tiếng Bằng AI (English)' }).click();
    await page.getByTestId('dub-current').waitFor();
    const s = await host(page);
    expect(s.project).toMatchObject({
      dubbed_audio_url: 'https://files.example/dub.mp3', dubbed_segments: [{ id: 1, text: 'hello' }], dubbed_language: 'en', dubbed_voice: 'af_bella', dubbed_mode: 'clean_voiceover',
      dubbed_meta: { target_language: 'en', target_voice: 'af_bella', dubbing_mode: 'clean_voiceover' },
    });
    expect(s.tracks).toEqual([{ id: 'dubbed_en', label: 'Lồng tiếng EN (af_bella)', flag: '🌐', url: 'https://files.example/dub.mp3', langCode: 'en' }]);
    expect(s.voiceVolume).toBe(0);
    expect(s.captions).toEqual([{ whisper_translated_segments: [{ id: 1, text: 'hello' }], caption_segments: [{ id: 1, text: 'hello' }], show_whisper_subs: true, subtitle_mode: 'translated', whisper_active_mode: 'translated' }]);
    expect(s.notices).toEqual([['Đã áp dụng bản lồng tiếng EN!', 3500]]);

    await page.getByRole('button', { name: 'Xoá Lồng Tiếng' }).click();
    await expect.poll(async () => (await host(page)).notices).toHaveLength(2);
    const r = await host(page);
    expect(Object.keys(r.project as object).filter((k) => k.startsWith('dubbed_'))).toEqual(['dubbed_language', 'dubbed_voice', 'dubbed_mode']);
    expect((r.tracks as unknown[])[1]).toEqual({ id: 'original_voice', label: 'Giọng đọc gốc', flag: '🎙️', url: 'https://files.example/orig.mp3', langCode: 'vi' });
    expect(r.voiceVolume).toBe(1);
    expect((r.notices as unknown[])[1]).toEqual(['Đã khôi phục giọng đọc gốc', 3000]);
    expect(await page.getByText('Chưa có bản lồng tiếng AI').count()).toBe(1);
  });
  // the original voice is a 440 Hz tone, the dub a 660 Hz one (amplitude 1/8 each); the export's mix is measured per tone
  it.each([
    { name: 'clean voice-over: the dub alone, music and scene sound untouched', mode: 'clean_voiceover', sliders: [] as [string, string][], segments: [] as unknown[], original: [0, 0], dub: [1, 1] },
    { name: 'clean voice-over with both sliders', mode: 'clean_voiceover', sliders: [['1. Âm lượng Giọng Gốc (Original Voice):', '0.3'], ['2. Âm lượng Lồng Tiếng AI (Dubbed Voice):', '1.5']] as [string, string][], segments: [] as unknown[], original: [0.3, 0.3], dub: [1.5, 1.5] },
    { name: 'smart ambient: the original lowered under the new sentence and kept after it', mode: 'smart_ambient', sliders: [['2. Âm lượng Lồng Tiếng AI (Dubbed Voice):', '0.5']] as [string, string][], segments: [{ start: 0, end: 1, text: 'hello' }] as unknown[], original: [0, 1], dub: [0.5, 0.5] },
  ])('the export mixes the dub beside the original voice — $name', async ({ mode, sliders, segments, original, dub }) => {
    const voice = h.fixtureUrl('tone-10s.wav');
    answers = {
      'GET /api/ai/motion/dubbing/languages': () => json(LANGUAGES),
      'POST /api/ai/motion/upload-temp': () => json({ url: voice }),
      'POST /api/ai/motion/dubbing/generate-track': () => json({ success: true, dubbed_audio_url: h.fixtureUrl('beep-2s.wav'), segments }),
    };
    const m = await h.mount('StudioPanelsHost', { panel: 'drawer', tab: 'audio', scenes: [{ scene_id: 's1' }], project: { audio_url: voice }, voiceUrl: voice }, { services: services() });
    const { page } = m;
    await page.getByRole('button', { name: '+ Tạo Lồng Tiếng' }).click();
    await page.getByRole('button', { name: mode, exact: true }).click();
    await page.getByRole('button', { name: 'Bắt Đầu Lồng Tiếng Bằng AI (English)' }).click();
    await page.getByTestId('dub-current').waitFor();
    for (const [label, value] of sliders) await page.getByLabel(label).fill(value);
    const levels = await page.evaluate(async (voiceUrl) => {
      const w = window as unknown as ExportPageWindow & { __studioHost: { project: Record<string, unknown>; voiceVolume?: number } };
      const s = w.__studioHost;
      const mix = (await w.fennickExport.mixExportAudio({ audioUrl: voiceUrl, voiceVolume: s.voiceVolume ?? 1, projectData: s.project }, 2))!;
      // a tone's amplitude in a window, by correlation with it
      const amp = (hz: number, from: number, to: number) => {
        const d = mix.getChannelData(0);
        let re = 0;
        let im = 0;
        const a = Math.round(from * mix.sampleRate);
        const b = Math.round(to * mix.sampleRate);
        for (let i = a; i < b; i++) {
          const t = (2 * Math.PI * hz * i) / mix.sampleRate;
          re += d[i]! * Math.cos(t);
          im += d[i]! * Math.sin(t);
        }
        return (2 * Math.hypot(re, im)) / (b - a) / 0.125;
      };
      return { original: [amp(440, 0.2, 0.9), amp(440, 1.1, 1.9)], dub: [amp(660, 0.2, 0.9), amp(660, 1.1, 1.9)] };
    }, voice);
    for (const [got, want] of [...levels.original.map((g, i) => [g, original[i]!]), ...levels.dub.map((g, i) => [g, dub[i]!])]) expect(got).toBeCloseTo(want!, 1);
  });
});

describe('CanvasSettingsPanel', () => {
  it('language learning: "AI Translate" keeps the translation when none comes back, and the colour text takes only a full hex colour', async () => {
    let reply: unknown = { segments: [{ id: 0, text: '' }] };
    answers = { 'POST /api/ai/motion/translate-caption': () => json(reply) };
    const m = await h.mount('StudioPanelsHost', {
      panel: 'drawer', tab: 'settings', scenes: [{ scene_id: 's1', main_quote: ' Hello ', translated_transcript: 'cũ', bg_image_url: '/x.jpg' }], project: { visual_style: 'learn_language_video' },
    }, { services: services() });
    const { page } = m;
    const scene = async () => ((await host(page)).scenes as Record<string, unknown>[])[0]!;
    await page.getByRole('button', { name: 'AI Translate' }).click();
    await expect.poll(() => seen.filter((x) => x.path.endsWith('/translate-caption')).length).toBe(1);
    expect(JSON.parse(seen[0]!.body)).toMatchObject({ segments: [{ id: 0, start: 0, end: 5, text: 'Hello' }], target_language: 'vi' });
    await expect.poll(() => page.getByRole('button', { name: 'AI Translate' }).isEnabled()).toBe(true);
    expect((await scene()).translated_transcript).toBe('cũ');
    reply = { segments: [{ id: 0, text: 'Xin chào' }] };
    await page.getByRole('button', { name: 'AI Translate' }).click();
    await expect.poll(async () => (await scene()).translated_transcript).toBe('Xin chào');

    const hex = page.getByLabel('Màu nền (hex)');
    await hex.fill('#FAC');
    expect(await hex.getAttribute('aria-invalid')).toBe('true');
    expect((await scene()).bg_image_url).toBe('/x.jpg');
    await hex.fill('FACC15');
    await expect.poll(async () => [(await scene()).bg_color, (await scene()).bg_image_url]).toEqual(['#FACC15', '']);
  });
});

describe('ImageProviderPicker', () => {
  it('shows "Đang tải…" until the service answers, enables configured providers, and shows the save failure', async () => {
    let release!: () => void;
    const hold = new Promise<void>((r) => (release = r));
    answers = {
      'GET /api/ai/motion/image-providers': () => ({ ...json({ providers: [{ id: 'gemini', enabled: true }, { id: 'openai', enabled: false }] }), hold }),
      'PATCH /api/ai/motion/project/p9': () => json({ detail: 'Không có quyền sửa dự án' }, 403),
    };
    const m = await h.mount('StudioPanelsHost', { panel: 'drawer', tab: 'settings', scenes: [{ scene_id: 's1' }], project: { id: 'p9', visual_style: 'vox' } }, { services: services() });
    const { page } = m;
    const picker = page.getByTestId('image-provider-picker');
    await expect.poll(() => picker.getByText('Đang tải…').count()).toBe(2);
    release();
    await picker.getByText('Đã cấu hình').waitFor();
    expect(await picker.getByRole('button', { name: /OpenAI/ }).isDisabled()).toBe(true);
    expect(await picker.getByText('Chưa cấu hình trên máy chủ').count()).toBe(1);
    await picker.getByRole('button', { name: /Gemini/ }).click();
    await picker.getByRole('alert').filter({ hasText: 'Không có quyền sửa dự án' }).waitFor();
    expect(JSON.parse(seen.find((s) => s.method === 'PATCH')!.body)).toEqual({ image_provider: 'gemini' });
    // a refused save writes nothing locally
    expect((await host(page)).project).toEqual({ id: 'p9', visual_style: 'vox' });
  });

  it.each([
    ['a failure', () => json({ detail: 'x' }, 500)],
    ['a non-JSON answer', () => ({ status: 200, body: 'not json' })],
  ])('after %s keeps both buttons off with its text', async (_n, answer) => {
    answers = { 'GET /api/ai/motion/image-providers': answer };
    const m = await h.mount('ImageProviderPicker', { value: 'gemini' }, { services: services(), spies: ['onChange'] });
    const picker = m.page.getByTestId('image-provider-picker');
    if (_n === 'a failure') await picker.getByRole('alert').filter({ hasText: 'Không tải được cấu hình nhà cung cấp ảnh.' }).waitFor();
    else await expect.poll(() => picker.getByText('Chưa cấu hình trên máy chủ').count()).toBe(2);
    expect(await picker.getByRole('button', { name: /Gemini/ }).isDisabled()).toBe(true);
  });
});
