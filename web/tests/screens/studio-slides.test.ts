// The studio editor of a slide module in Chromium against a fake cloud on
// 127.0.0.1: the slide's animation replaces the scenes, the module fills the
// slide picker and the audio menu, a language track follows the cloud's
// times (scaled when the cloud fails), and a slide without animation plays
// its speaker text.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { harnessWithFakeCloud } from '../harness/with-fake-cloud';

const rig = harnessWithFakeCloud({ fixtures: ['tone-10s.wav'] });
const BOUND = { timeout: 30_000 };

// a module id that only reaches its routes when encoded
const MODULE = 'khóa/1 a';
const ENCODED = encodeURIComponent(MODULE).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

async function mountEditor(projectData: Record<string, unknown>) {
  const m = await rig.mount('AIVideoEditorStudio', { projectId: 'sl1', projectData: { project_id: 'sl1', local_only: true, ...projectData }, moduleId: MODULE }, { services: { aiServiceUrl: rig.cloud.url + '/api' }, spies: ['onBack'] });
  await m.page.getByTestId('studio-editor').waitFor();
  return m;
}

const sceneItems = (page: Page) => page.locator('[data-track-id="track_video"] [data-item-id]').evaluateAll((els) => els.map((e) => (e.textContent ?? '').replace(/⋯✕$/, '')));
const options = (page: Page) => page.getByRole('combobox', { name: 'Slide' }).locator('option').allTextContents();
const menu = (page: Page) => page.getByRole('list', { name: 'Chọn Audio Ngôn Ngữ' });

describe('a slide module in the studio', () => {
  it('opens the slide, offers its languages, follows a track and plays a slide without animation as its speaker text', async () => {
    const tone = rig.h.fixtureUrl('tone-10s.wav');
    rig.cloud.route(`GET /api/tavelo/modules/${ENCODED}`, {
      body: {
        slides: [
          { title: 'Mở đầu', audio_url: tone, audio_by_language: { en: rig.cloud.url + '/audio/en.mp3', xx: tone + '?lang=xx' } },
          { title: 'Phần hai', speaker_text: 'Hôm nay chúng ta học về nước.' },
        ],
      },
    });
    rig.cloud.route(`GET /api/slides/animate/module/${ENCODED}/slide/0`, {
      body: { scenes: [{ scene_id: 1, title: 'Tiêu đề', duration_sec: 2 }, { scene_id: 2, title: 'Nội dung', duration_sec: 3 }], visual_style: 'whiteboard_stream_hand', aspect_ratio: '16:9', bg_color: '#112233' },
    });
    rig.cloud.route(`GET /api/slides/animate/module/${ENCODED}/slide/1`, { body: { success: true } });
    rig.cloud.route('POST /api/slides/animate/sync-language-timeline', (req) =>
      (req.json as { target_language: string }).target_language === 'en'
        ? { body: { scenes: [{ scene_id: 1, start_sec: 0, end_sec: 1.5 }, { scene_id: 2, start_sec: 1.5, end_sec: 5 }] } }
        : { status: 500, body: { detail: 'down' } },
    );
    const m = await mountEditor({ title: 'Bài 1' });
    const { page } = m;

    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Tiêu đề (2s)', 'Nội dung (3s)']);
    expect(await page.getByRole('combobox', { name: 'Tỉ lệ khung hình' }).inputValue()).toBe('16:9');
    await expect.poll(() => options(page), BOUND).toEqual(['Mở đầu', 'Phần hai']);
    // the answer replaced the history: nothing to undo
    expect(await page.getByRole('button', { name: 'Undo' }).isDisabled()).toBe(true);

    await page.getByRole('button', { name: 'Chọn Audio Ngôn Ngữ' }).click();
    const rows = () => menu(page).locator('[data-voice-entry]').evaluateAll((els) => els.map((e) => e.querySelector('span')?.textContent));
    expect(await rows()).toEqual(['🎙️ Audio Gốc (Mặc định)', '🇺🇸 English', '🌐 Ngôn ngữ XX']);
    await menu(page).locator('[data-voice-entry="lang_en"]').getByRole('button', { name: 'Dùng' }).click();
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Tiêu đề (1.5s)', 'Nội dung (3.5s)']);
    const syncs = () => rig.cloud.seen.filter((r) => r.path === '/api/slides/animate/sync-language-timeline').map((r) => r.json);
    expect(syncs()).toEqual([{ module_id: MODULE, slide_index: 0, target_language: 'en', base_language: 'en' }]);

    // the cloud fails for "xx": the scenes are scaled to its 10 s track
    await page.getByRole('button', { name: 'Chọn Audio Ngôn Ngữ' }).click();
    await menu(page).locator('[data-voice-entry="lang_xx"]').getByRole('button', { name: 'Dùng' }).click();
    await expect.poll(() => syncs().length, BOUND).toBe(2);
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Tiêu đề (3s)', 'Nội dung (7s)']);

    await page.getByRole('combobox', { name: 'Slide' }).selectOption({ label: 'Phần hai' });
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Phần hai (10s)']);
    expect(await page.getByRole('button', { name: 'Undo' }).isDisabled()).toBe(true);
    expect(m.errors).toEqual([]);
  });

  it('a module the cloud cannot read offers eight slides and keeps the project’s own scenes', async () => {
    rig.cloud.route('GET /api/tavelo/modules/.*', { status: 503, body: { detail: 'down' } });
    rig.cloud.route('GET /api/slides/animate/module/.*', { status: 404, body: { detail: 'none' } });
    const m = await mountEditor({ title: 'Có sẵn', scenes: [{ scene_id: 1, title: 'Riêng', duration_sec: 3 }] });
    const { page } = m;
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path.startsWith('/api/slides/animate/module/')).length, BOUND).toBe(1);
    expect(await options(page)).toEqual(['Slide 1', 'Slide 2', 'Slide 3', 'Slide 4', 'Slide 5', 'Slide 6', 'Slide 7', 'Slide 8']);
    expect(await sceneItems(page)).toEqual(['Riêng (3s)']);
    await page.getByRole('button', { name: 'Chọn Audio Ngôn Ngữ' }).click();
    expect(await menu(page).locator('[data-voice-entry]').allTextContents()).toEqual(['🇻🇳 Tiếng Việt (Mặc định)Dùng']);
    expect(m.errors).toEqual([]);
  });
});
