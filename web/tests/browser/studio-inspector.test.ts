// The element inspector and its style panels in Chromium, inside a stand-in
// editor that applies their patches: tabs by selection, tone curves by
// pointer, the typewriter entrance, colour presets and colour text.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

interface HostState {
  scenes: Record<string, unknown>[];
  selectedId: string | null;
}
const host = (page: Page) => page.evaluate(() => (window as unknown as { __studioHost: HostState }).__studioHost);

const ELEMENTS = [
  { id: 'txt_1', type: 'text', content: 'Hello', style: { fontSize: 28 } },
  { id: 'badge_1', type: 'badge', content: 'HOT' },
  { id: 'img_1', type: 'brand_icon', content: 'data:image/png;base64,iVBORw0KGgo=' },
  { id: 'stk_1', type: 'sticker', content: '/assets/x.png' },
  { id: 'grad_1', type: 'gradient_box', content: 'Card', y: 85, style: { gradientHeightPercent: 35 } },
];
const scenes = () => [
  { scene_id: 's1', duration_sec: 5, elements: ELEMENTS },
  { scene_id: 's2', duration_sec: 4 },
];

describe('ElementInspector', () => {
  it('opens the tab of the selected id, and offers the typewriter entrance only to texts and badges', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'inspector', scenes: scenes(), selectedId: null, hasImage: true });
    const { page } = m;
    const title = page.getByTestId('element-inspector').locator('h3');
    await expect.poll(() => title.textContent()).toBe('Chỉnh Sửa Đối Tượng');
    await page.getByText('Chưa chọn chữ nào').waitFor();
    for (const [id, heading] of [
      ['scene_video', 'Chỉnh Sửa Video Scene'],
      ['scene_image', 'Vị Trí Ảnh Nền'],
      ['sub_trans', 'Kiểu Chữ Phụ Đề'],
      ['txt_1', 'Chỉnh Sửa Đối Tượng'],
    ]) {
      await m.update({ selectedId: id });
      await expect.poll(() => title.textContent()).toBe(heading);
      // the translated track is the one shown
      if (id === 'sub_trans') expect(await page.getByRole('button', { name: /^Sub 2/ }).getAttribute('aria-pressed')).toBe('true');
    }

    const offers: Record<string, boolean> = {};
    for (const el of ELEMENTS) {
      await m.update({ selectedId: el.id });
      await expect.poll(() => page.getByTestId('element-panel').getAttribute('data-element')).toBe(el.id);
      offers[el.id] = (await page.getByRole('button', { name: 'Gõ chữ' }).count()) === 1;
      if (el.type === 'gradient_box') expect(await page.getByTestId('animation-panel').count()).toBe(0);
    }
    expect(offers).toEqual({ txt_1: true, badge_1: true, img_1: false, stk_1: false, grad_1: false });
  });

  it('writes text edits through the editor: multiply at full opacity, animation with its nonce, display time, a new text', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'inspector', scenes: scenes(), selectedId: 'txt_1' });
    const { page } = m;
    const el = async () => ((await host(page)).scenes[0]!.elements as Record<string, unknown>[])[0]!;
    await page.getByRole('button', { name: 'multiply' }).click();
    await expect.poll(async () => (await el()).opacity).toBe(0.88);
    expect((await el()).style).toMatchObject({ mixBlendMode: 'multiply', blendMode: 'multiply', opacity: 0.88 });

    await page.getByRole('button', { name: 'Bật nảy' }).click();
    await expect.poll(async () => ((await el()).animation as Record<string, unknown>)?.in).toEqual({ name: 'pop', type: 'pop', duration: 0.5, easing: 'ease_out' });
    const e = await el();
    expect(e._previewAnimType).toBe('in');
    expect((e.style as Record<string, unknown>)._previewAnimNonce).toBe(e._previewAnimNonce);
    await page.getByText('Vào: Bật nảy').waitFor();

    await page.getByRole('button', { name: /^Nửa sau/ }).click();
    await expect.poll(async () => [(await el()).start_sec, (await el()).end_sec]).toEqual([2.5, 5]);
    expect(await page.getByTestId('display-span').textContent()).toBe('2.5s ➜ 5s');

    await m.update({ selectedId: null });
    await page.getByRole('button', { name: '+ Thêm Chữ Mới (Add Text)' }).click();
    await expect.poll(async () => (await host(page)).selectedId).toMatch(/^text_\d+$/);
    const added = ((await host(page)).scenes[0]!.elements as Record<string, unknown>[]).at(-1);
    expect(added).toMatchObject({ type: 'text', content: 'Nhập nội dung chữ...', x: 50, y: 50, width: 60, start_sec: 0, end_sec: 5 });
    await page.getByTestId('element-panel').waitFor();
  });
});

describe('CurvesEditor', () => {
  it('takes at most six points, moves the ends only vertically and keeps them on a double-click', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'curves', scenes: scenes() });
    const { page } = m;
    const svg = page.getByRole('img', { name: 'curve' });
    await svg.waitFor();
    const box = (await svg.boundingBox())!;
    const at = (x: number, y: number) => ({ x: box.x + (x / 255) * box.width, y: box.y + box.height - (y / 255) * box.height });
    const rgb = async () => ((await host(page)).scenes[0]!.curves as Record<string, { x: number; y: number }[]> | undefined)?.rgb ?? [];
    for (const [x, y] of [[50, 120], [100, 40], [150, 200], [200, 90], [230, 30]] as const) {
      const p = at(x, y);
      await page.mouse.click(p.x, p.y);
    }
    await expect.poll(async () => (await rgb()).length).toBe(6);
    expect((await rgb()).map((p) => p.x)).toEqual([0, 50, 100, 150, 200, 255]);

    // the end point dragged sideways keeps x 0
    // (pressed a little inside: the grid's rounded corner takes no pointer)
    const start = at(10, 10);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    const to = at(120, 60);
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(async () => { const p = (await rgb())[0]!; return [p.x, Math.abs(p.y - 60) <= 2]; }).toEqual([0, true]);
    expect(await rgb()).toHaveLength(6);

    const end = at(245, 245);
    await page.mouse.dblclick(end.x, end.y);
    const inner = at(100, 40);
    await page.mouse.dblclick(inner.x, inner.y);
    await expect.poll(async () => (await rgb()).map((p) => p.x)).toEqual([0, 50, 150, 200, 255]);

    await page.getByRole('button', { name: 'Reset All' }).or(page.getByRole('button', { name: 'Đặt lại tất cả' })).click();
    await expect.poll(async () => (await rgb()).length).toBe(2);
  });
});

describe('ColorAdjustPanel', () => {
  it('applies a preset, resets, and copies to every scene', async () => {
    const m = await h.mount('StudioPanelsHost', { panel: 'adjust', scenes: [{ scene_id: 's1', color_grading: { lift: 3 } }, { scene_id: 's2' }] }, { stored: { fennick_lang: 'en' } });
    const { page } = m;
    await page.getByRole('button', { name: 'Cinema Warmth' }).click();
    await expect.poll(async () => (await host(page)).scenes[0]!.color_adjust).toMatchObject({ temperature: 25, tint: -5, contrast: 15, saturation: 10, vignette: 20, exposure: 0 });
    expect((await host(page)).scenes[0]!.color_grading).toMatchObject({ lift: 3, temperature: 25 });
    expect(await page.getByText('+25').count()).toBeGreaterThan(0);

    await page.getByRole('button', { name: 'Apply to All Scenes' }).click();
    await expect.poll(async () => (await host(page)).scenes[1]!.color_grading).toMatchObject({ temperature: 25, vignette: 20 });

    await page.getByRole('button', { name: 'Reset', exact: true }).click();
    await expect.poll(async () => (await host(page)).scenes[0]!.color_grading).toEqual({
      exposure: 0, brightness: 0, contrast: 0, saturation: 0, temperature: 0, tint: 0, highlights: 0, shadows: 0, sharpen: 0, vignette: 0,
    });
    await expect.poll(() => page.getByRole('button', { name: 'Reset', exact: true }).count()).toBe(0);
  });
});

describe('ColorField', () => {
  it('applies only complete hex colours and marks the rest', async () => {
    const m = await h.mount('ColorField', { label: 'Màu', value: '#FFFFFF' }, { spies: ['onChange'] });
    const field = m.page.getByRole('textbox', { name: 'Màu', exact: true });
    for (const typed of ['FACC15', '#FAC', '#FACC']) {
      await field.fill(typed);
    }
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    expect((await m.calls()).map((c) => c.args[0])).toEqual(['#FACC15', '#FAC']);
    await m.page.getByRole('button', { name: 'Vàng' }).click();
    expect((await m.calls()).at(-1)!.args[0]).toBe('#FACC15');
  });
});
