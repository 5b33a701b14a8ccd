// The captions panel's create tools in Chromium: the spoken language guessed
// from the texts, a speech model downloaded through the shell with its
// progress, the audio chosen (scene video sound extracted, music's voice
// isolated, lyrics), the slogan line, the news fields, and rows made from a
// scene's script when it has no captions.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../harness/harness';
import { FakeShell } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone.mp4', 'stereo-48k.wav'] });
});
afterAll(() => h?.close());

const SPIES = ['onTranscribeWhisper', 'onNewsChange'];
// decoding, extracting and filtering audio on a busy machine
const AUDIO_WAIT = { timeout: 60_000 };
const span = [{ id: '1', start: 0, end: 6 }];
const create = (page: Page) => page.getByRole('tab', { name: /Create New/ }).click();
const request = async (page: Page) => JSON.parse((await page.getByTestId('request').textContent()) || 'null');

describe('spoken language', () => {
  it.each([
    ['こんにちは、世界', 'ja'],
    ['Xin chào các bạn', 'vi'],
    ['Hello everyone', 'en'],
  ])('guesses %s as %s when the project names none', async (text, code) => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [{ id: 's1', start: 0, end: 2, text }], sceneSpans: span }, { spies: SPIES });
    await create(m.page);
    expect(await m.page.getByLabel('Spoken language').inputValue()).toBe(code);
  });
});

describe('speech models', () => {
  it('downloads a missing model showing percent and megabytes, then selects it', async () => {
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    const shell: FakeShell = new FakeShell({
      check_whisper_models_status: { base_exists: true, base_size_bytes: 1, small_exists: false, small_size_bytes: 0, large_turbo_exists: false, large_turbo_size_bytes: 0, models_dir: '/m' },
      download_whisper_model: async (args) => {
        await shell.emit('whisper-download-progress', { model: args.modelType, downloaded_bytes: 200 * 1048576, total_bytes: 465 * 1048576, percentage: 43 });
        await held;
        return '/m/ggml-small.bin';
      },
    });
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span }, { spies: SPIES, shell, stored: { fennick_whisper_model_preference: 'base' } });
    const { page } = m;
    await create(page);
    await page.getByTestId('model-base').getByText('✓').waitFor();
    await page.getByTestId('model-small').getByRole('button', { name: /Download 465MB/ }).click();
    await expect.poll(() => page.getByTestId('model-progress').textContent()).toBe('43% (200.0MB / 465.0MB)');
    release();
    await page.getByTestId('model-small').getByText('✓').waitFor();
    expect(await page.getByTestId('model-small').getByRole('button', { name: /Small/ }).getAttribute('aria-pressed')).toBe('true');
    expect(await page.evaluate(() => localStorage.getItem('fennick_whisper_model_preference'))).toBe('small');
  });
});

describe('audio source', () => {
  it('starts on the music when the voice is muted and recognises its isolated voice', async () => {
    const bgm = h.fixtureUrl('stereo-48k.wav');
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, originalLanguage: 'en', audioInputs: { voiceUrl: bgm, voiceMuted: true, bgmUrl: bgm, bgmOffsetSec: 0.5, bgmDurationSec: 1 } }, { spies: SPIES });
    const { page } = m;
    await create(page);
    expect(await page.getByLabel('Subtitle audio source').inputValue()).toBe('music');
    await page.getByRole('button', { name: 'Generate Voice Captions (Whisper AI)' }).click();
    // the isolated voice is a WAV the page made
    await expect.poll(() => request(page), AUDIO_WAIT).toMatchObject({ audioUrl: 'blob', language: 'en', lyrics: false, source: 'music' });
  });

  it('extracts the scene video\'s sound for it, and falls back to the voice-over when it cannot', async () => {
    const voice = h.fixtureUrl('stereo-48k.wav');
    const good = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, audioInputs: { voiceUrl: voice, sceneVideoUrl: h.fixtureUrl('tone.mp4') } }, { spies: SPIES });
    await create(good.page);
    expect(await good.page.getByLabel('Subtitle audio source').inputValue()).toBe('video');
    await good.page.getByRole('button', { name: 'Generate Voice Captions (Whisper AI)' }).click();
    await expect.poll(() => request(good.page), AUDIO_WAIT).toMatchObject({ audioUrl: 'blob', source: 'video' });

    const bad = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, audioInputs: { voiceUrl: voice, sceneVideoUrl: 'http://127.0.0.1:9/missing.mp4' } }, { spies: SPIES });
    await create(bad.page);
    await bad.page.getByRole('button', { name: 'Generate Voice Captions (Whisper AI)' }).click();
    await expect.poll(() => request(bad.page), AUDIO_WAIT).toMatchObject({ audioUrl: 'http', source: 'voice' });
  });

  it('makes lyrics from the music even when the voice is chosen', async () => {
    const url = h.fixtureUrl('stereo-48k.wav');
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, audioInputs: { voiceUrl: url, bgmUrl: url } }, { spies: SPIES });
    await create(m.page);
    expect(await m.page.getByLabel('Subtitle audio source').inputValue()).toBe('voice');
    await m.page.getByRole('button', { name: '🎵 Generate Song Lyrics (Add Lyrics)' }).click();
    await expect.poll(() => request(m.page), AUDIO_WAIT).toMatchObject({ audioUrl: 'blob', lyrics: true, source: 'music' });
  });

  it('asks for audio first when there is none', async () => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, audioInputs: {} }, { spies: SPIES });
    await create(m.page);
    await m.page.getByRole('button', { name: '🎵 Generate Song Lyrics (Add Lyrics)' }).click();
    await expect.poll(() => m.page.getByTestId('notices').textContent()).toContain('Create or choose audio first.');
    expect((await m.calls()).some((c) => c.name === 'onTranscribeWhisper')).toBe(false);
  });

  it('extracts the scene video\'s sound from the tools tab', async () => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, audioInputs: { sceneVideoUrl: h.fixtureUrl('tone.mp4') } }, { spies: SPIES });
    await m.page.getByRole('tab', { name: /Tools/ }).click();
    await m.page.getByRole('button', { name: '🎬 Extract scene video audio' }).click();
    await expect.poll(() => m.page.getByTestId('notices').textContent(), AUDIO_WAIT).toContain('Scene audio extracted.');
  });
});

describe('view and edit tools', () => {
  it('adds a slogan line from 0 to 3 s and opens it in the editor', async () => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, commercialMusic: true }, { spies: SPIES });
    await m.page.getByRole('button', { name: 'Add New Slogan / Headline' }).click();
    const segs = JSON.parse((await m.page.getByTestId('segments').textContent())!);
    expect(segs).toMatchObject([{ start: 0, end: 3, text: 'Nhập slogan / tiêu đề của bạn' }]);
    expect(await m.page.getByLabel('Text').inputValue()).toBe('Nhập slogan / tiêu đề của bạn');
  });

  it('edits and clears the news badge and ticker', async () => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: span, news: true }, { spies: SPIES });
    await m.page.getByLabel('News source badge', { exact: true }).fill('BẢN TIN 24H');
    await m.page.getByRole('button', { name: 'Clear News ticker' }).click();
    expect(await m.page.getByLabel('News ticker', { exact: true }).inputValue()).toBe('');
    const calls = (await m.calls()).filter((c) => c.name === 'onNewsChange').map((c) => c.args[0]);
    expect(calls.at(-1)).toEqual({ ticker_text: '' });
    expect(calls).toContainEqual({ source_badge_text: 'BẢN TIN 24H' });
  });

  it('builds the edit rows of a scene without captions from its script', async () => {
    const m = await h.mount('SubtitlesCreateProbe', { original: [], sceneSpans: [{ id: '1', start: 0, end: 6, script: 'Hello there. This is the second sentence.' }] }, { spies: SPIES });
    await m.page.getByRole('tab', { name: /Edit/ }).click();
    const texts = await m.page.getByLabel('Text').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));
    expect(texts).toEqual(['Hello there.', 'This is the second sentence.']);
    await m.page.getByRole('button', { name: 'Apply to Video' }).click();
    const segs = JSON.parse((await m.page.getByTestId('segments').textContent())!);
    expect(segs.map((s: { text: string }) => s.text)).toEqual(['Hello there.', 'This is the second sentence.']);
    expect(segs.at(-1).end).toBe(6);
  });
});
