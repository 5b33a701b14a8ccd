// A scene's media replaced in the studio editor (Chromium, fake cloud on
// 127.0.0.1): a first scene's video brings its length, its sound kept beside
// it and its picture as the project cover; a motion scene with its own data
// takes pictures only; new scenes go before the active one when asked.
import fs from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { harnessWithFakeCloud } from '../harness/with-fake-cloud';

const rig = harnessWithFakeCloud({ fixtures: ['tone.mp4', 'green.png'] });
const BOUND = { timeout: 30_000 };

const file = (name: 'tone.mp4' | 'green.png') => ({ name, mimeType: name.endsWith('.mp4') ? 'video/mp4' : 'image/png', buffer: fs.readFileSync(rig.h.fixtures.path(name)) });
const sceneItems = (page: Page) => page.locator('[data-track-id="track_video"] [data-item-id]').evaluateAll((els) => els.map((e) => (e.textContent ?? '').replace(/ \([\d.]+s\)⋯✕$/, '')));

describe('replacing a scene’s media', () => {
  it('keeps the video’s sound and cover, refuses a video for a data scene and inserts before the active scene', async () => {
    rig.cloud.route('PATCH /api/ai/motion/project/sm1', { body: { success: true } });
    const project = {
      project_id: 'sm1',
      title: 'Media',
      visual_style: 'custom_empty',
      scenes: [
        { scene_id: 1, title: 'Một', duration_sec: 5 },
        { scene_id: 2, title: 'Hai', duration_sec: 3, code: 'const DATA = { title: "x" };\nexport default function Scene() { return null; }' },
      ],
    };
    const m = await rig.mount('AIVideoEditorStudio', { projectId: 'sm1', projectData: project }, { services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const { page } = m;
    const alerts: string[] = [];
    page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.dismiss();
    });
    const drawer = page.getByTestId('studio-left-drawer');
    await drawer.waitFor(BOUND);
    const replace = page.getByLabel('Thay media của cảnh');

    // the first scene takes the 2 s clip; its still goes to the cloud as the cover
    await replace.setInputFiles(file('tone.mp4'));
    await expect.poll(() => drawer.getByRole('button', { name: /^Một \(/ }).textContent(), BOUND).toMatch(/^Một \(2(\.\d+)?s\)$/);
    const covers = () => rig.cloud.seen.filter((r) => r.method === 'PATCH').map((r) => (r.json as { cover_image_url?: string }).cover_image_url ?? '');
    await expect.poll(() => covers().length, BOUND).toBe(1);
    expect(covers()[0]).toMatch(/^data:image\/jpeg;base64,/);

    // the data scene refuses a video, takes a picture
    await drawer.getByRole('button', { name: 'Hai (3s)' }).click();
    await replace.setInputFiles(file('tone.mp4'));
    await expect.poll(() => alerts, BOUND).toEqual(['Hãy chọn ảnh cho scene motion; thêm video bằng một scene mới.']);
    await replace.setInputFiles(file('green.png'));

    await page.getByRole('combobox', { name: 'Vị trí chèn' }).selectOption('before');
    await page.getByLabel('Thêm ảnh / video').setInputFiles(file('green.png'));
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Một', 'green.png', 'Hai']);

    await page.evaluate(() => localStorage.removeItem('fennick_project_sm1'));
    await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem('fennick_project_sm1') !== null), BOUND).toBe(true);
    const doc = await page.evaluate(() => JSON.parse(localStorage.getItem('fennick_project_sm1')!));
    const [one, added, two] = doc.scenes;
    expect([one.scene_id, added.scene_id, two.scene_id]).toEqual([1, 3, 2]);
    // blob addresses are not written: the stored names are
    expect(one.local_video_path).toMatch(/^scene_video_\d+_tone\.mp4$/);
    expect(one.local_audio_path).toMatch(/scene_1_audio\.wav$/);
    expect(one.cover_image_url).toMatch(/^data:image\/jpeg;base64,/);
    expect(two.local_image_path).toMatch(/^scene_image_\d+_green\.png$/);
    expect(two.local_video_path).toBeUndefined();

    // a picture then takes the place of the first scene's video and its sound
    await drawer.getByRole('button', { name: /^Một \(/ }).click();
    await replace.setInputFiles(file('green.png'));
    await expect.poll(async () => {
      await page.evaluate(() => localStorage.removeItem('fennick_project_sm1'));
      await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
      await expect.poll(() => page.evaluate(() => localStorage.getItem('fennick_project_sm1') !== null), BOUND).toBe(true);
      const first = (await page.evaluate(() => JSON.parse(localStorage.getItem('fennick_project_sm1')!))).scenes[0];
      return [first.local_image_path?.startsWith('scene_image_'), first.local_video_path, first.local_audio_path];
    }, BOUND).toEqual([true, undefined, undefined]);
    expect([alerts.length, m.errors]).toEqual([1, []]);
  });
});

describe('adding scenes', () => {
  it('two files picked at once become two scenes, in the order picked, after the active one', async () => {
    const project = { project_id: 'sm2', title: 'Hai tệp', visual_style: 'custom_empty', scenes: [{ scene_id: 1, title: 'Một', duration_sec: 5 }, { scene_id: 2, title: 'Hai', duration_sec: 3 }] };
    const m = await rig.mount('AIVideoEditorStudio', { projectId: 'sm2', projectData: project }, { services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const { page } = m;
    await page.getByTestId('studio-left-drawer').waitFor(BOUND);
    await page.getByLabel('Thêm ảnh / video').setInputFiles([file('green.png'), file('tone.mp4')]);
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Một', 'green.png', 'tone.mp4', 'Hai']);
    expect(m.errors).toEqual([]);
  });
});
