// The studio editor with its real playback provider: split at the playhead,
// one Delete press, a caption from the hosted panel, and leaving through "Quay lại" after a save.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

const projectData = {
  project_id: 'ed1',
  local_only: true,
  title: 'Road',
  aspect_ratio: '9:16',
  scenes: [
    { scene_id: 1, title: 'Picture', duration_sec: 2, bg_color: '#223344', elements: [{ id: 'h1', type: 'text', content: 'Heading', x: 50, y: 30, style: { fontSize: 28, color: '#FF0000' } }] },
    { scene_id: 2, title: 'Clip', duration_sec: 4 },
  ],
};

describe('AIVideoEditorStudio', () => {
  it('splits, deletes one thing per press, adds a caption and saves before going back', async () => {
    const m = await h.mount('AIVideoEditorStudio', { projectId: 'ed1', projectData }, { spies: ['onBack'] });
    const { page } = m;
    const items = () => page.locator('[data-track-id="track_video"] [data-item-id]').evaluateAll((els) => els.map((e) => `${e.getAttribute('data-item-id')}:${e.textContent}`));
    await expect.poll(items).toEqual(['media_1:Picture (2s)⋯✕', 'media_2:Clip (4s)⋯✕']);

    // the playhead at 3 s cuts the clip 1 s in
    await page.getByRole('slider', { name: 'Scrub' }).fill('3');
    await page.getByRole('button', { name: 'Split (Cắt)' }).click();
    await expect.poll(items).toEqual(['media_1:Picture (2s)⋯✕', 'media_2:Clip (1s)⋯✕', 'media_3:Clip (Phần 2) (3s)⋯✕']);

    // the heading dragged far to the right stops at 98 %, then one press removes it and leaves the scene
    const heading = page.locator('[data-element-id="h1"]');
    const box = (await heading.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let k = 1; k <= 5; k++) await page.mouse.move(box.x + box.width / 2 + 200 * k, box.y + box.height / 2);
    await page.mouse.up();
    await expect.poll(() => heading.evaluate((e) => (e as HTMLElement).style.left)).toBe('98%');
    await page.keyboard.press('Delete');
    await expect.poll(() => page.locator('[data-element-id="h1"]').count()).toBe(0);
    await expect.poll(items).toHaveLength(3);
    expect(await page.locator('[data-track-id="track_text"] [data-item-id]').count()).toBe(0);

    // a caption added in the hosted subtitles panel lands on the captions lane
    await page.getByRole('button', { name: 'Auto-Captions AI (Phụ Đề Tự Động)' }).click();
    await page.getByRole('tab', { name: /^Create New/ }).click();
    await page.getByRole('button', { name: 'Add Manual Subtitle Segment' }).click();
    await expect.poll(() => page.locator('[data-track-id="track_captions"] [data-item-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-item-id')))).toEqual(['cap_0']);

    await page.getByRole('button', { name: 'Quay lại' }).click();
    await expect.poll(async () => (await m.calls()).map((c) => c.name)).toEqual(['onBack']);
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('fennick_project_ed1') ?? 'null'));
    expect(saved.scenes.map((s: { scene_id: number; duration_sec: number }) => [s.scene_id, s.duration_sec])).toEqual([[1, 2], [2, 1], [3, 3]]);
    expect(saved.scenes[0].elements).toEqual([]);
    expect(saved.whisper_original_segments.map((c: { text: string; start: number }) => [c.text, c.start])).toEqual([['Văn bản mới', 3]]);
    expect(m.errors).toEqual([]);
  });
});
