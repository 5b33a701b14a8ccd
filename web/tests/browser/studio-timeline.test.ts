// The studio timeline in Chromium: pointer drags and trims told once on
// release, the playhead moved without re-rendering, and one Delete press.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureExport, startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

const tracks = [
  {
    id: 'track_video',
    name: 'Phân cảnh (Scenes)',
    type: 'video',
    items: [
      { id: 'media_1', title: 'A', startTime: 0, duration: 3, endTime: 3 },
      { id: 'media_2', title: 'B', startTime: 3, duration: 2, endTime: 5 },
    ],
  },
  { id: 'track_text', name: 'Text & Stickers', type: 'text', items: [{ id: 'elem_e1', title: 'Hi', startTime: 1, duration: 3, endTime: 4 }] },
];

async function drag(page: Page, selector: string, dx: number) {
  const box = (await page.locator(selector).boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let k = 1; k <= 5; k++) await page.mouse.move(x + (dx * k) / 5, y);
  await page.mouse.up();
}

describe('TimelineEditor', () => {
  it('tells a body drag past the end and a left trim once, on release, within their limits', async () => {
    const m = await h.mount('TimelineEditor', { tracks, totalSec: 10, isPlaying: false, selectedItemId: null }, { spies: ['onUpdateItemDuration', 'onItemEnd', 'onSelectItem', 'onSeek', 'togglePlay', 'onDeleteItem'] });
    const { page } = m;
    await page.locator('[data-item-id="elem_e1"]').waitFor();
    await drag(page, '[data-item-id="elem_e1"]', 3000);
    await drag(page, '[data-item-id="media_1"] [data-edge="left"]', 3000);
    const calls = (await m.calls()).filter((c) => c.name === 'onUpdateItemDuration' || c.name === 'onItemEnd');
    expect(calls.map((c) => [c.name, ...c.args])).toEqual([
      ['onUpdateItemDuration', 'elem_e1', 7, 3],
      ['onItemEnd'],
      ['onUpdateItemDuration', 'media_1', 2.8, 0.2],
      ['onItemEnd'],
    ]);
    // the click that ends a drag does not seek
    expect((await m.calls()).some((c) => c.name === 'onSeek')).toBe(false);
  });

  it('moves the playhead and the time label during playback without rendering the lanes', async () => {
    const m = await h.mount('TimelineRenderProbe', { tracks, totalSec: 10, isPlaying: false, selectedItemId: null, zoom: 1 });
    const { page } = m;
    await page.getByTestId('playhead').waitFor();
    const commits = () => page.evaluate(() => (window as unknown as { __timelineCommits: number }).__timelineCommits);
    const before = await commits();
    await page.getByRole('button', { name: 'advance' }).click();
    await expect.poll(() => page.getByTestId('timeline-time').textContent()).toBe('00:02.00');
    expect(await page.getByTestId('playhead').evaluate((e) => (e as HTMLElement).style.transform)).toBe('translateX(170px)');
    expect(await commits()).toBe(before);
  });

  it('deletes with one press only the canvas element, then the picked item, never the highlighted scene', async () => {
    const m = await h.mount('DeleteKeyProbe', { tracks }, { spies: ['onDeleteElement', 'onDeleteItem'] });
    const { page } = m;
    await page.locator('[data-item-id="media_2"]').click();
    await page.keyboard.press('Delete');
    await expect.poll(() => page.getByTestId('element').textContent()).toBe('');
    expect((await m.calls()).map((c) => [c.name, ...c.args])).toEqual([['onDeleteElement', 'e1']]);
    await page.getByLabel('field').focus();
    await page.keyboard.press('Backspace');
    await page.getByLabel('field').blur();
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Delete');
    expect((await m.calls()).map((c) => [c.name, ...c.args])).toEqual([['onDeleteElement', 'e1'], ['onDeleteItem', 'media_2']]);
  });
});
