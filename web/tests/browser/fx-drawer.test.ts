// The FX & Filters drawer mounted in the page's providers: tabs, searches, cards,
// applying, and the blurred-background panel.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

const SPIES = ['onClose', 'onApplyTransition', 'onApplyEffect', 'onUpdateActiveScene', 'onApplyAllScenes'];
const base = { activeScene: { scene_id: 's1' }, selectedSceneIndex: 0, currentShaderName: 'cube' };

describe('FxDrawer', () => {
  it('browses, searches, previews and applies transitions', async () => {
    const m = await h.mount('FxDrawer', base, { spies: SPIES, stored: { fennick_lang: 'en' } });
    const { page } = m;
    await expect.poll(() => page.getByText('FX & Filters (60+ LUTs • 125 Transitions • 55+ Effects)').count()).toBe(1);
    const tabs = await page.getByTestId('fx-drawer').getByRole('tab').allTextContents();
    expect(tabs.slice(0, 3)).toEqual([expect.stringMatching(/^Filters \(\d+\+\)$/), 'Transitions (125)', 'Effects (56)']);
    expect(await page.getByTestId('lut-picker').count()).toBe(1);

    await page.getByRole('tab', { name: 'Transitions (125)' }).click();
    const cards = page.locator('[data-testid^="fx-card-"]');
    await expect.poll(() => cards.count()).toBe(125);
    expect(await page.locator('[data-active]').getAttribute('data-testid')).toBe('fx-card-GlitchMemories');
    // the preview pictures are there
    await expect
      .poll(() => page.getByTestId('fx-card-AdvancedMosaic').locator('img').evaluate((i: HTMLImageElement) => i.complete && i.naturalWidth))
      .toBe(160);

    const search = page.getByPlaceholder('Search 125 shaders (Glitch, Zoom, Burn, Wipe, Swirl...)');
    const shown = async () => (await cards.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!.slice(8)))).sort();
    await search.fill('BURN');
    expect(await shown()).toEqual(['FilmBurn', 'burn', 'burn0', 'undulatingBurnOut']);
    await search.fill('3d_');
    expect(await shown()).toHaveLength(10);
    await search.fill('');
    await page.getByRole('tab', { name: 'Wipe & Slices' }).click();
    expect(await shown()).toHaveLength(18);

    const card = page.getByTestId('fx-card-wipeLeft');
    expect(await card.innerText()).toContain('WIPE_SLICE');
    expect(await card.innerText()).toContain('0.5s');
    await card.getByRole('button', { name: 'Preview' }).click();
    expect(await card.getAttribute('data-active')).not.toBeNull();
    expect(await card.innerText()).toContain('Active');
    await card.getByRole('button', { name: 'Apply' }).click();
    await expect.poll(() => card.innerText()).toContain('Applied!');
    await expect.poll(() => card.innerText(), { timeout: 5000 }).not.toContain('Applied!');
    expect(await m.calls()).toEqual([{ name: 'onApplyTransition', args: ['wipeLeft'] }]);
    await page.getByRole('button', { name: 'Close' }).click();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onApplyTransition', 'onClose']);
    expect(m.errors).toEqual([]);
  });

  it('lists effects, shows icons where there is no picture, and applies', async () => {
    const m = await h.mount('FxDrawer', base, { spies: SPIES, stored: { fennick_lang: 'vi' } });
    const { page } = m;
    // one preview picture that fails to load: its card shows the icon
    await page.route('**/previews/effects/vhs_retro_tape_noise.gif', (r) => r.abort());
    await page.getByRole('tab', { name: 'Hiệu ứng (56)' }).click();
    const cards = page.locator('[data-testid^="fx-card-"]');
    await expect.poll(() => cards.count()).toBe(56);
    expect(await page.locator('[data-active]').getAttribute('data-testid')).toBe('fx-card-horizontal_scanline_rgb_glitch');
    const scan = page.getByTestId('fx-card-horizontal_scanline_rgb_glitch');
    expect(await scan.innerText()).toContain('1.5s');
    expect(await scan.innerText()).not.toMatch(/Pixi/);
    await expect.poll(() => page.getByTestId('fx-card-vhs_retro_tape_noise').getByTestId('fx-icon').innerText()).toBe('📼');
    expect(await page.getByTestId('fx-card-concat_robot').getByTestId('fx-icon').innerText()).toBe('🤖');

    const categories = await page.getByTestId('fx-drawer').locator('[role="tablist"]').nth(1).getByRole('tab').allTextContents();
    expect(categories).toEqual(['Tất cả', 'Sóng âm & Âm thanh', 'Glitch & Retro', 'Ánh sáng & Rực rỡ', 'Biến dạng & Mờ', 'Màu sắc & Nghệ thuật', 'Máy quay & Phim nhựa']);
    const search = page.getByPlaceholder('Search 40+ effects (Glitch, CRT, Godrays, Shockwave, Bloom...)');
    await search.fill('crt');
    const ids = () => cards.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!.slice(8)));
    expect(await ids()).toEqual(['crt_monitor_curvature']);
    await search.fill('concat audio'); // the tag
    expect(await ids()).toHaveLength(7);
    await page.getByTestId('fx-card-concat_robot').getByRole('button', { name: 'Áp dụng' }).click();
    expect(await m.calls()).toEqual([{ name: 'onApplyEffect', args: ['concat_robot'] }]);
    expect(m.errors).toEqual([]);
  });

  it('switches the blurred background and writes its settings', async () => {
    const m = await h.mount('FxDrawer', base, { spies: SPIES, stored: { fennick_lang: 'en' } });
    const { page } = m;
    await page.getByRole('tab', { name: 'Effects (56)' }).click();
    const toggle = page.getByTestId('blur-panel').getByRole('switch');
    expect(await toggle.getAttribute('aria-checked')).toBe('false');
    expect(await page.getByTestId('blur-panel').locator('input[type="range"]').count()).toBe(0);
    await toggle.click();
    expect((await m.calls()).at(-1)).toEqual({
      name: 'onUpdateActiveScene',
      args: [{ is_movie_blur_fx: true, bg_blur_scale: 1.5, bg_blur_intensity: 20, bg_blur_top_percent: 25, bg_blur_bottom_percent: 25 }],
    });

    // the visual style alone shows it on; a stored position outside 10..90 shows as 50
    await m.update({ activeScene: { visual_style: 'movie_short_subtitle', bg_blur_scale: 2, video_pos_y: 95 } });
    expect(await toggle.getAttribute('aria-checked')).toBe('true');
    expect(await page.getByTestId('blur-value-bg_blur_scale').innerText()).toBe('200%');
    expect(await page.getByTestId('blur-value-video_pos_y').innerText()).toBe('50%');
    expect(await page.getByTestId('blur-value-bg_blur_intensity').innerText()).toBe('20px');
    const range = page.getByRole('slider', { name: 'bg_blur_intensity' });
    expect(await range.evaluate((i: HTMLInputElement) => [i.min, i.max, i.step])).toEqual(['5', '50', '1']);
    await range.fill('33');
    expect((await m.calls()).at(-1)).toEqual({ name: 'onUpdateActiveScene', args: [{ bg_blur_intensity: 33 }] });
    await page.getByRole('button', { name: 'Reset to 16:9 Defaults' }).click();
    expect((await m.calls()).at(-1)).toEqual({
      name: 'onUpdateActiveScene',
      args: [{ bg_blur_scale: 1.5, bg_blur_intensity: 20, bg_blur_top_percent: 25, bg_blur_bottom_percent: 25, video_scale: 1, video_pos_y: 50, video_radius: 0 }],
    });
    await toggle.click();
    expect((await m.calls()).at(-1)!.args[0]).toMatchObject({ is_movie_blur_fx: false, bg_blur_scale: 2 });
    expect(m.errors).toEqual([]);
  });
});
