// The template dialog in Chromium against the stand-in cloud: the copy form's
// uploads cut to the image limit, the language form's offline read,
// transcription and translation, the 100 MB refusal, and the requests it
// hands back.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type MountedComponent } from '../harness/harness';
import { startFakeCloud, type FakeCloud } from '../harness/fake-cloud';
// @ts-expect-error a plain build script without type declarations
import { encodeSamples, synthTrack } from '../../scripts/music-synth.mjs';

let h: Harness;
let cloud: FakeCloud;
let big: string;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone.mp4', 'green.png'] });
  cloud = await startFakeCloud();
  // one byte over the limit, sparse on disk
  big = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tw-')), 'huge.mp4');
  fs.closeSync(fs.openSync(big, 'w'));
  fs.truncateSync(big, 104_857_601);
  await encodeSamples(synthTrack({ bpm: 120, category: 'songs', seed: 5, seconds: 8, rate: 44100 }), 44100, path.join(h.fixtures.dir, 'song-8s.mp3'));
});
afterAll(async () => {
  await h?.close();
  await cloud?.close();
  if (big) fs.rmSync(path.dirname(big), { recursive: true, force: true });
});
beforeEach(() => cloud.reset());

const mount = (template: Record<string, unknown>, extra: Record<string, unknown> = {}) =>
  h.mount('TemplateWizard', { isOpen: true, template, ...extra }, { spies: ['onApply', 'onClose'], services: { aiServiceUrl: cloud.url + '/api', staticHostUrl: cloud.url }, stored: { fennick_lang: 'en' } });

const png = (name: string) => ({ name, mimeType: 'image/png', buffer: fs.readFileSync(`${h.fixtures.dir}/green.png`) });
/** From now on, every text `selector` shows, in order; read it with `shownTexts`. */
const recordTexts = (page: Page, selector: string) =>
  page.evaluate((sel) => {
    const seen: string[] = [];
    (window as unknown as { shownTexts: string[] }).shownTexts = seen;
    new MutationObserver(() => {
      const line = document.querySelector(sel)?.textContent ?? '';
      if (line && seen[seen.length - 1] !== line) seen.push(line);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  }, selector);
const shownTexts = (page: Page) => page.evaluate(() => (window as unknown as { shownTexts: string[] }).shownTexts);

const applied = async (m: MountedComponent) => {
  await expect.poll(async () => (await m.calls()).filter((c) => c.name === 'onApply').length, { timeout: 30_000 }).toBe(1);
  return (await m.calls()).find((c) => c.name === 'onApply')!.args[0] as Record<string, unknown>;
};

describe('template dialog', () => {
  it('keeps the first three of four uploaded pictures and applies the copy form', { timeout: 180_000 }, async () => {
    // each picture answers its own name, so the order kept is the order chosen
    cloud.route('POST /api/ai/motion/upload', (r) => ({ body: { url: `${cloud.url}/media/${r.fields.find(([k]) => k === 'file')![1].split(':')[1]}` } }));
    cloud.route('GET /media/.*', { body: 'x', type: 'image/png' });
    const m = await mount({ id: 'ads_strobe_teaser', titleEn: 'Strobe Product Teaser', titleVi: 'Strobe', durationSec: 11.7, maxImages: 3, badge: '⚡ STROBE', usageCount: '27.4K', bgmUrl: cloud.url + '/beat.mp3', defaultSolidEn: 'STAY', defaultOutlineEn: 'TUNED' });
    const { page } = m;
    await page.getByText('🔥 27.4K uses').waitFor();
    await page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    await page.getByText('Step 1/2: Photos & Ratio').waitFor();
    await page.getByLabel('Choose image Main').setInputFiles([png('a.png'), png('b.png'), png('c.png'), png('d.png')]);
    await expect.poll(() => page.locator('[data-count]').last().textContent(), { timeout: 30_000 }).toBe('3/3');
    expect(cloud.seen.filter((r) => r.path === '/api/ai/motion/upload')).toHaveLength(4);
    await page.getByRole('button', { name: '16:9' }).click();
    await page.getByRole('button', { name: /Next: Fill in Text Content/ }).click();
    await page.getByRole('textbox', { name: 'Kèm mô tả chi tiết' }).fill('  ');
    expect(await page.getByRole('textbox', { name: 'Solid Text (Top)' }).inputValue()).toBe('STAY');
    await page.getByRole('button', { name: 'CREATE VIDEO & OPEN STUDIO' }).click();
    const req = await applied(m);
    expect(req).toMatchObject({
      prompt: 'Strobe Product Teaser', aspectRatio: '16:9', durationSec: 11.7, bgmUrl: cloud.url + '/beat.mp3', solidText: 'STAY', outlineText: 'TUNED',
      videoUrl: `${cloud.url}/media/a.png`, bgImageUrl: `${cloud.url}/media/b.png`, resolution: '720p', brandName: 'Fennick',
    });
    expect(req.productImages).toEqual(['a.png', 'b.png', 'c.png'].map((f) => `${cloud.url}/media/${f}`));
    expect(m.errors).toEqual([]);
  });

  it("an uploaded track's length becomes the copy form's length", { timeout: 180_000 }, async () => {
    cloud.route('POST /api/ai/motion/upload', { body: { url: h.server.origin + '/fixtures/song-8s.mp3' } });
    const m = await mount({ id: 'ads_strobe_teaser', titleEn: 'Strobe Product Teaser', durationSec: 15, maxImages: 3, bgmUrl: cloud.url + '/beat.mp3' });
    const { page } = m;
    await page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    await page.getByLabel('Upload Audio').setInputFiles({ name: 'song.mp3', mimeType: 'audio/mpeg', buffer: fs.readFileSync(path.join(h.fixtures.dir, 'song-8s.mp3')) });
    await page.getByText('✓ Loaded (8s)').waitFor({ timeout: 30_000 });
    await page.getByRole('button', { name: /Next: Fill in Text Content/ }).click();
    await page.getByRole('button', { name: 'CREATE VIDEO & OPEN STUDIO' }).click();
    expect(await applied(m)).toMatchObject({ durationSec: 8, bgmUrl: h.server.origin + '/fixtures/song-8s.mp3' });
  });

  it('reads, transcribes and translates a language video, and refuses one over 100 MB', { timeout: 240_000 }, async () => {
    cloud.route('POST /api/ai/motion/transcribe-caption-file', { body: { success: true, segments: [{ id: 0, start: 0, end: 1.5, text: '你好' }, { id: 1, start: 1.5, end: 41.2, text: '世界' }] } });
    cloud.route('POST /api/ai/motion/translate-caption', (r) => ({
      body: { success: true, segments: ((r.json as { segments: { text: string }[] }).segments ?? []).map((x, i) => ({ id: i, text: 'vi:' + x.text })) },
    }));
    const m = await mount({ template_id: 'learn_language_chinese', visual_style: 'learn_language_chinese', title_en: 'Learn Chinese', badge: '🇨🇳 TIẾNG TRUNG', duration_sec: 15 });
    const { page } = m;
    await page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    expect(await page.locator('[data-preset="learn_chinese"]').getAttribute('aria-pressed')).toBe('true');
    expect(await page.getByRole('combobox', { name: /Spoken Language/ }).inputValue()).toBe('zh');

    await page.getByLabel('3. Upload Your Video').setInputFiles(big);
    await page.getByRole('alert').filter({ hasText: 'is too large' }).waitFor();
    expect(await page.getByRole('alert').textContent()).toBe('⚠️ Video "huge.mp4" is too large (100.0 MB). Maximum size allowed is 100 MB. Please compress or choose a smaller file.');
    expect(cloud.seen).toEqual([]);

    await recordTexts(page, '[role="status"] > span:nth-child(2)');
    await page.getByLabel('3. Upload Your Video').setInputFiles(`${h.fixtures.dir}/tone.mp4`);
    await page.locator('[data-segments="2"]').waitFor({ timeout: 60_000 });
    const mb = (fs.statSync(`${h.fixtures.dir}/tone.mp4`).size / 1024 / 1024).toFixed(1);
    expect(await shownTexts(page)).toEqual([`⚡ Đang đọc video offline (${mb} MB)...`, '🎵 Đang tách âm thanh siêu nhanh trên máy (<0.5s)...', '🎙️ AI đang bóc tách phụ đề từng từ...']);
    const sent = cloud.seen.find((r) => r.path === '/api/ai/motion/transcribe-caption-file')!;
    expect(sent.fields).toContainEqual(['language', 'zh']);
    expect(sent.fields.find(([k]) => k === 'file')![1]).toMatch(/^file:audio_extract\.wav:audio\/wav:\d+$/);
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.getByRole('button', { name: /Next: Subtitles & Vocabulary/ }).click();
    expect(await page.getByRole('textbox', { name: 'Original 2' }).inputValue()).toBe('世界');
    await page.getByRole('button', { name: 'AI Translate' }).click();
    await expect.poll(() => page.getByRole('textbox', { name: 'Translation 2' }).inputValue(), { timeout: 30_000 }).toBe('vi:世界');
    expect(cloud.seen.find((r) => r.path === '/api/ai/motion/translate-caption')!.json).toMatchObject({ target_language: 'vi', source_language: 'zh' });
    await page.getByRole('button', { name: 'CREATE VIDEO & OPEN STUDIO' }).click();
    const req = await applied(m);
    expect(req).toMatchObject({
      visualStyle: 'learn_language_video', durationSec: 42, brandName: 'Happy Chinese', sloganText: '你好 世界', bgImageUrl: '/assets/motion-styles/template_chinese_video.jpg',
      translatedQuote: 'vi:你好',
    });
    expect((req.whisperSegments as unknown[]).length).toBe(2);
    expect((req.whisperTranslatedSegments as { text: string }[]).map((x) => x.text)).toEqual(['vi:你好', 'vi:世界']);
    expect(String(req.videoUrl)).toMatch(/^blob:/);
    expect(String(req.coverImageUrl)).toMatch(/^data:image\//);
  });

  it('keeps the video when transcription fails and shows why', { timeout: 180_000 }, async () => {
    cloud.route('POST /api/ai/motion/transcribe-caption-file', { status: 500, body: { detail: 'model offline' } });
    // the dialog's own English record with its texts emptied
    const m = await mount({ id: 'learn_language_video', titleEn: 'Learn English', durationSec: 15, defaultHookEn: '', defaultSloganEn: '' });
    const { page } = m;
    await page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    expect(await page.locator('[data-preset="learn_english"]').getAttribute('aria-pressed')).toBe('true');
    await page.getByLabel('3. Upload Your Video').setInputFiles(`${h.fixtures.dir}/tone.mp4`);
    await page.getByRole('alert').waitFor({ timeout: 60_000 });
    expect(await page.getByRole('alert').textContent()).toBe('Could not auto-transcribe subtitles: model offline. You can type subtitles in Step 2.');
    expect(await page.locator('video').count()).toBeGreaterThan(0);
    await page.getByRole('button', { name: /Next: Subtitles & Vocabulary/ }).click();
    for (const name of ['Nhãn danh mục', 'Tên thương hiệu / Kênh', 'Phụ đề chính (Tiếng ngoại ngữ trong video)', 'Bản dịch tiếng Việt (BlackBox)']) await page.getByRole('textbox', { name }).fill('');
    for (const k of ['word', 'pos', 'meaning']) await page.getByRole('textbox', { name: `${k} 1` }).fill(' ');
    await page.getByRole('button', { name: 'CREATE VIDEO & OPEN STUDIO' }).click();
    const req = await applied(m);
    expect(req).toMatchObject({
      hookText: 'Better English, Brighter You ♡', sloganText: 'Sometimes the best opportunities come when you least expect them.', brandName: 'Listen & Learn', brandPrefix: 'Listening',
      durationSec: 3, whisperSegments: [],
    });
    expect((req.vocabItems as unknown[])[0]).toEqual({ word: 'opportunity', pos: '(n.)', meaning: 'cơ hội' });
  });

  it('applies the direct styles at once and shows the music form\'s refusal', { timeout: 120_000 }, async () => {
    const m = await mount({ template_id: 'vox_paper_cutout_template', visual_style: 'vox_paper_cutout', title_en: 'VOX', duration_sec: 64, default_params: { prompt: 'Silk road' } }, { defaultAspectRatio: '16:9' });
    await m.page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    expect(await applied(m)).toMatchObject({ prompt: 'Silk road', productImages: [], durationSec: 64, aspectRatio: '16:9', bgmUrl: '' });

    await m.update({ template: { id: 'music_video_studio', titleEn: 'Music Video Studio 60fps', durationSec: 64 } });
    await m.page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    await m.page.getByRole('textbox', { name: 'Audio Track (MP3/WAV)' }).fill('');
    await m.page.getByRole('button', { name: 'Generate & Open 60fps Music Video' }).click();
    await m.page.getByRole('alert').waitFor({ timeout: 30_000 });
    expect((await m.calls()).filter((c) => c.name === 'onApply')).toHaveLength(1);
  });

  it("shows each step of the song's preparation, then hands the analysed song over", { timeout: 120_000 }, async () => {
    // the alignment service keeps the lyrics and times them itself
    const line = (lineIndex: number, text: string, s: number, e: number) => ({ lineIndex, section: 'verse', text, tokens: [], phraseGroups: [], s, e, sf: s * 60, ef: e * 60 });
    cloud.route('POST .*/v1/audio/analyze-song', {
      body: { lyrics: { normalized: true, alignment: { method: 'ctc-mms', verified: true, warnings: [] }, language: 'vi', lines: [line(0, 'xin chào', 1.1, 2.9), line(1, 'tạm biệt', 4, 6.4)], sections: ['verse'] } },
    });
    const m = await mount({ id: 'music_video_studio', titleEn: 'Music Video Studio 60fps', durationSec: 64 });
    const { page } = m;
    await page.getByRole('button', { name: 'USE QUICK TEMPLATE (STEP 1/2)' }).click();
    await page.getByRole('textbox', { name: 'Audio Track (MP3/WAV)' }).fill(h.fixtureUrl('song-8s.mp3'));
    await page.getByRole('textbox', { name: 'Lyrics', exact: true }).fill('1\n00:00:01,000 --> 00:00:03,000\nxin chào\n\n2\n00:00:04,000 --> 00:00:06,500\ntạm biệt');
    await recordTexts(page, '[role="status"]');
    await page.getByRole('button', { name: 'Generate & Open 60fps Music Video' }).click();
    const req = await applied(m);
    expect(await shownTexts(page)).toEqual(['Reading the song and lyrics…', 'Decoding the audio…', 'Analysing tempo and beats…', 'Aligning lyrics to the vocals (server, up to 10 minutes)…']);
    expect(req.durationSec).toBeGreaterThan(7.5);
    expect((req.musicInput as { lyrics: { lines: { s: number }[] } }).lyrics.lines.map((l) => l.s)).toEqual([1.1, 4]);
    expect(cloud.seen.filter((r) => r.path.endsWith('/v1/audio/analyze-song'))).toHaveLength(1);
  });
});
