// The studio's canvas editor in Chromium, driven with the pointer: the scene
// video's frame and its bar, the picture's focal point by right-drag and its
// quick menu, the gradient card's edges, the subtitle box's width, the layers
// menu, and how cards, stickers, glass and animated texts are drawn.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness, type MountedComponent } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const SPIES = ['onReorderElement', 'onDuplicateElement', 'onDeleteElement', 'onDuplicateScene'];

async function drag(page: Page, selector: string, dx: number, dy: number, button: 'left' | 'right' = 'left', hold?: () => Promise<void>) {
  const box = (await page.locator(selector).first().boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down({ button });
  for (let k = 1; k <= 4; k++) await page.mouse.move(x + (dx * k) / 4, y + (dy * k) / 4);
  await hold?.();
  await page.mouse.up({ button });
}

const json = async (page: Page, id: string) => JSON.parse((await page.getByTestId(id).textContent()) ?? '{}');

async function mount(props: Record<string, unknown>): Promise<MountedComponent> {
  const m = await h.mount('CanvasEditorProbe', props, { spies: SPIES });
  await m.page.getByTestId('stage').waitFor();
  return m;
}

describe('scene video frame', () => {
  it('moves, zooms and heightens the frame and sets its fit from the bar', async () => {
    const m = await mount({ elements: [], scene: { scene_id: 3, video_url: 'http://127.0.0.1:9/v.mp4' } });
    const { page } = m;
    const frame = '[data-testid="scene-video-frame"]';
    // down only: the full-width frame's side corners stay on the canvas
    await drag(page, frame, 0, 20);
    expect(await page.getByTestId('selected').textContent()).toBe('scene_video');
    await expect.poll(async () => (await json(page, 'scene')).video_pos_y).toBe(20);
    expect(await page.getByText('🎬 Video Scene').isVisible()).toBe(true);
    expect(await page.getByTestId('video-frame-label').textContent()).toBe('• Cao: 35% • X: 0px, Y: +20px • Zoom: 100%');
    await drag(page, '[data-handle="video-br"]', 60, 60);
    await expect.poll(async () => (await json(page, 'scene')).video_scale).toBe(1.5);
    await drag(page, '[data-handle="video-top"]', 0, -64);
    await expect.poll(async () => (await json(page, 'scene')).video_height_percent).toBe(55);
    await page.getByRole('button', { name: 'Letterbox' }).click();
    await expect.poll(async () => (await json(page, 'scene')).video_fit_mode).toBe('contain');
    await page.getByRole('button', { name: 'Tràn Viền' }).click();
    await expect.poll(async () => (await json(page, 'scene')).video_fit_mode).toBe('cover');
    await page.getByRole('button', { name: 'Căn Giữa' }).click();
    await expect.poll(async () => json(page, 'scene')).toMatchObject({ video_pos_x: 0, video_pos_y: 0, video_scale: 1, video_height_percent: 55 });
  });

  it('shows a language style\'s 16:10 frame at the top even without a video', async () => {
    const m = await mount({ elements: [], scene: { scene_id: 1 }, visualStyle: 'learn_language_video' });
    const box = (await m.page.getByTestId('scene-video-frame').boundingBox())!;
    const stage = (await m.page.getByTestId('stage').boundingBox())!;
    expect([box.x - stage.x, box.y - stage.y, box.width, box.height]).toEqual([20, 48, 320, 200]);
  });
});

describe('background picture', () => {
  it('moves the focal point by right-drag with its guide label, and a right click opens the quick menu', async () => {
    const m = await mount({ elements: [], scene: { scene_id: 2, image_url: 'http://127.0.0.1:9/p.jpg' } });
    const { page } = m;
    let seen = '';
    await drag(page, '[data-testid="stage"]', 36, -64, 'right', async () => {
      seen = (await page.getByText('VỊ TRÍ ẢNH HIỂN THỊ (FOCAL POINT)').textContent()) ?? '';
    });
    expect(seen).toContain('60% / 40%');
    await expect.poll(async () => json(page, 'scene')).toMatchObject({ image_pos_x: 60, image_pos_y: 40 });
    expect(await page.getByText('Căn Vị Trí Ảnh Nhanh').count()).toBe(0);

    await page.getByTestId('stage').click({ button: 'right', position: { x: 300, y: 600 } });
    const menu = page.getByRole('menu');
    await menu.getByText('Căn Vị Trí Ảnh Nhanh').waitFor();
    // kept inside the canvas corner's limits
    const mb = (await menu.boundingBox())!;
    const sb = (await page.getByTestId('stage').boundingBox())!;
    expect([mb.x - sb.x, mb.y - sb.y]).toEqual([180, 380]);
    await menu.getByRole('menuitem', { name: '100% / 0%' }).click();
    await expect.poll(async () => json(page, 'scene')).toMatchObject({ image_pos_x: 100, image_pos_y: 0 });
    expect(await page.getByRole('menu').count()).toBe(0);
    await page.getByTestId('stage').click({ button: 'right', position: { x: 100, y: 100 } });
    await page.getByRole('menuitem', { name: 'Đặt lại mặc định (50% / 50%)' }).click();
    await expect.poll(async () => json(page, 'scene')).toMatchObject({ image_pos_x: 50, image_pos_y: 50 });
    await page.getByTestId('stage').click({ button: 'right', position: { x: 100, y: 100 } });
    await page.getByRole('menuitem', { name: 'Nhân đôi phân cảnh này (Duplicate)' }).click();
    expect((await m.calls()).map((c) => [c.name, ...c.args])).toEqual([['onDuplicateScene', 2]]);
  });
});

describe('elements', () => {
  const gradient = { id: 'g1', type: 'gradient_box', x: 50, y: 40, style: { gradientHeightPercent: 35, gradientStopPercent: 30, gradientColor: '#0F172A' } };

  it('resizes a gradient card from its bottom edge keeping the top, and labels it', async () => {
    const m = await mount({ elements: [gradient], scene: { scene_id: 1 } });
    const { page } = m;
    await page.locator('[data-element-id="g1"]').click();
    await page.getByText('Khung Gradient (35% Chiều cao • Đậm 30%)').waitFor();
    expect(await page.getByTestId('gradient-fill').evaluate((e) => getComputedStyle(e).backgroundImage)).toContain('linear-gradient');
    await drag(page, '[data-handle="gradient-bottom"]', 0, 64);
    await expect.poll(async () => (await json(page, 'elements'))[0]).toMatchObject({ y: 45, style: { gradientHeightPercent: 45 } });
    await page.getByText('Khung Gradient (45% Chiều cao • Đậm 30%)').waitFor();
  });

  it('widens a subtitle box from its side handle within 40 … 98 %', async () => {
    const m = await mount({ elements: [], scene: { scene_id: 1 } });
    const { page } = m;
    await drag(page, '[data-testid="sub-box-orig"] [data-handle="sub-right"]', -36, 0);
    await expect.poll(async () => (await json(page, 'subs')).width).toBe(70);
    await drag(page, '[data-testid="sub-box-trans"] [data-handle="sub-left"]', -200, 0);
    await expect.poll(async () => (await json(page, 'subs')).twidth).toBe(98);
    expect(await page.getByTestId('sub-box-orig').textContent()).toBe('🇺🇸 English (Sub 1) • Y: 82% • Rộng: 70%');
  });

  it('opens the layers menu on a right click and runs its entries', async () => {
    const m = await mount({ elements: [{ id: 't1', type: 'text', content: 'Hello', x: 30, y: 30 }], scene: { scene_id: 1 } });
    const { page } = m;
    await page.locator('[data-element-id="t1"]').click({ button: 'right' });
    await page.getByText('Thứ Tự Lớp (Layers)').waitFor();
    expect(await page.getByTestId('selected').textContent()).toBe('t1');
    const items = await page.getByRole('menuitem').allTextContents();
    expect(items).toEqual(['Đưa lên trên cùng', 'Đưa lên 1 lớp', 'Đưa xuống 1 lớp', 'Đưa xuống dưới cùng', 'Nhân bản (Duplicate)', 'Xóa phần tử']);
    await page.getByRole('menuitem', { name: 'Đưa lên 1 lớp' }).click();
    expect(await page.getByRole('menu').count()).toBe(0);
    await page.locator('[data-element-id="t1"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Nhân bản (Duplicate)' }).click();
    await page.locator('[data-element-id="t1"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Xóa phần tử' }).click();
    expect((await m.calls()).map((c) => [c.name, ...c.args])).toEqual([
      ['onReorderElement', 't1', 'up'],
      ['onDuplicateElement', 't1'],
      ['onDeleteElement', 't1'],
    ]);
  });

  it('draws the vocabulary card, an emoji sticker at 36 px and glass texts through the canvas renderer', async () => {
    const m = await mount({
      elements: [
        { id: 'v', type: 'vocab_card', items: [{ term: 'apple', type: 'n', meaning: 'quả táo' }], x: 50, y: 20 },
        { id: 's', type: 'sticker', content: '🔥', x: 20, y: 50 },
        { id: 'm', type: 'text', content: 'Glass', is_mirror_glass: true, x: 50, y: 60 },
        { id: 'b', type: 'text', content: 'Blend', style: { mixBlendMode: 'screen', fontSize: 30 }, x: 50, y: 75 },
      ],
      scene: { scene_id: 1 },
    });
    const { page } = m;
    expect(await page.getByTestId('vocab-card').innerText()).toBe('Từ vựng cốt lõi\n• apple (n): quả táo');
    expect(await page.locator('[data-element-id="s"] span').first().evaluate((e) => getComputedStyle(e).fontSize)).toBe('36px');
    await page.getByRole('img', { name: 'Glass' }).waitFor();
    expect(await page.locator('[data-element-id="m"] [data-text-renderer="mirror"] canvas').count()).toBe(1);
    const blend = page.locator('[data-element-id="b"]');
    expect(await blend.evaluate((e) => getComputedStyle(e).mixBlendMode)).toBe('screen');
    const area = (await blend.locator('[data-text-renderer="blend"]').boundingBox())!;
    expect(area.width).toBeGreaterThanOrEqual(320);
    expect(area.height).toBeGreaterThanOrEqual(120);
  });

  it('replays an element\'s in-animation by the wall clock after its replay mark, typing the text out', async () => {
    const el = { id: 'a', type: 'text', content: 'Typewriter text', x: 50, y: 50, start_sec: 0, end_sec: 10, animation: { in: { type: 'typewriter', duration: 1.5 } } };
    const m = await mount({ elements: [el], scene: { scene_id: 1 }, sceneTimeSec: 5 });
    const { page } = m;
    const text = () => page.locator('[data-element-id="a"]').innerText();
    expect(await text()).toBe('Typewriter text');
    // the browser clock, paused: the replay runs by it
    await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
    await page.clock.pauseAt(new Date('2026-01-01T00:00:10Z'));
    await page.getByRole('button', { name: 'replay' }).click();
    await expect.poll(text).toBe('');
    await page.clock.runFor(750);
    await expect.poll(text).toBe('Typewrit');
    await page.clock.runFor(2_000);
    await expect.poll(text).toBe('Typewriter text');
  });

  it('blurs and fades an element during its in part by scene time', async () => {
    const el = { id: 'a', type: 'text', content: 'Blur', x: 50, y: 50, start_sec: 0, end_sec: 10, opacity: 0.5, animation: { in: { type: 'blur-in', duration: 1 } } };
    const m = await mount({ elements: [el], scene: { scene_id: 1 }, sceneTimeSec: 0 });
    const box = m.page.locator('[data-element-id="a"]');
    expect(await box.evaluate((e) => [e.style.filter, e.style.opacity])).toEqual(['blur(12px)', '0']);
    await m.update({ sceneTimeSec: 3 });
    expect(await box.evaluate((e) => [e.style.filter, e.style.opacity])).toEqual(['', '0.5']);
  });
});
