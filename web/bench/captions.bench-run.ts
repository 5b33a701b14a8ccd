// Benchmark (not part of `make test`): caption frames per second at 1080×1920
// in Chromium, every preset through the export drawing (the clean presets run
// the same painter as the preview canvas), bilingual with a translated line.
// Each frame clears the canvas, draws at a new time and reads one pixel back
// so the GPU work is waited for.
//   npm run bench:captions
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';
import type { CaptionsPageWindow } from '../tests/harness/page-types';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

it('measures caption frames per second per preset', async () => {
  const { page } = await h.open();
  const result = await page.evaluate(async () => {
    const { captions } = (window as unknown as CaptionsPageWindow).fennickCaptions;
    const text = 'Ngưỡng cửa ấy mở ra một con đường mới cho những ai dám bước qua và không bao giờ quay lại phía sau';
    const words = text.split(' ');
    const seg = (id: number, start: number, t: string) => ({
      id,
      start,
      end: start + 8,
      text: t,
      words: t.split(' ').map((word, i, all) => ({ word, start: start + (i * 8) / all.length, end: start + ((i + 1) * 8) / all.length })),
    });
    const original = [seg(1, 0, text), seg(2, 8, words.slice(4).join(' '))];
    const translated = [seg(1, 0, 'The threshold opens a new road for those who dare to step through and never look back')];
    const family = '"Be Vietnam Pro", sans-serif';
    const settingsOf = (preset: string) => ({
      subtitleMode: 'bilingual',
      original: { presetStyle: preset, fontFamily: family, fontSize: 30 },
      translated: { presetStyle: 'block_white_on_black', fontFamily: family },
    });
    await captions.ensureExportCaptionFonts(settingsOf('karaoke_glow'), text + ' The threshold');
    const c = document.createElement('canvas');
    c.width = 1080;
    c.height = 1920;
    const ctx = c.getContext('2d')!;
    const out: Record<string, number> = {};
    for (const p of captions.CaptionPresetCatalog) {
      const settings = settingsOf(p.id);
      const frames = 120;
      const draw = (i: number) => {
        ctx.clearRect(0, 0, 1080, 1920);
        captions.drawExportCaptions(ctx, settings, (i / 30) % 8, { width: 1080, height: 1920, originalSegments: original, translatedSegments: translated });
        ctx.getImageData(540, 960, 1, 1);
      };
      for (let i = 0; i < 10; i++) draw(i);
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) draw(i);
      out[p.id] = Math.round((frames / (performance.now() - t0)) * 1000 * 10) / 10;
    }
    return out;
  });
  const sorted = Object.entries(result).sort((a, b) => a[1] - b[1]);
  console.log('caption frames per second at 1080x1920 (slowest first):');
  for (const [id, fps] of sorted) console.log(`  ${id}: ${fps}`);
  expect(sorted.length).toBe(20);
});
