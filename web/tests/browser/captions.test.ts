// Caption painters drawing real pixels in Chromium with the bundled fonts:
// clean and layered presets, the export's modes, preview against export.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { CaptionsPageWindow } from '../harness/page-types';
import { BUILD_DIR } from '../harness/paths';

let h: Harness;
let opened: OpenedPage;
beforeAll(async () => {
  h = await startHarness();
  opened = await h.open();
});
afterAll(() => h?.close());

type W = CaptionsPageWindow;

/** Mounts a caption layer on a 360×640 green stage and waits until fonts are in and it has drawn. */
async function mountLayer(props: Record<string, unknown>) {
  await opened.page.evaluate(async (p) => {
    const { captions, createElement, createRoot } = (window as unknown as W).fennickCaptions;
    document.getElementById('stage')?.remove();
    const stage = document.createElement('div');
    stage.id = 'stage';
    stage.style.cssText = 'position:relative;width:360px;height:640px;background:#00FF00;overflow:hidden';
    document.body.style.margin = '0';
    document.body.prepend(stage);
    await captions.ensureCaptionFonts([`800 20px ${p.fontFamily}`, `700 20px ${p.fontFamily}`], 'AB');
    createRoot(stage).render(createElement(captions.CaptionLayer, p as never));
    for (let i = 0; i < 6; i++) await new Promise((r) => requestAnimationFrame(r));
    await document.fonts.ready;
    for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
  }, props);
}

const segments = [{ id: 's1', start: 0, end: 2, text: 'AAAA BBBB', words: [{ word: 'AAAA', start: 0, end: 1 }, { word: 'BBBB', start: 1, end: 2 }] }];
const family = '"Be Vietnam Pro", sans-serif';

describe('clean presets on the canvas', () => {
  it('karaoke_glow: the spoken word in the highlight, the one before in the text colour', async () => {
    const r = await opened.page.evaluate(() => (window as unknown as W).fennickCaptions.checks.cleanPresetPixels());
    expect(r.white.n).toBeGreaterThan(100);
    expect(r.highlight.n).toBeGreaterThan(100);
    expect(r.white.maxX).toBeLessThan(r.highlight.minX);
    // one line centred on 50 % of the frame height
    expect(Math.abs((r.white.minY + r.white.maxY) / 2 - 320)).toBeLessThan(16);
    expect(Math.abs((r.white.minX + r.highlight.maxX) / 2 - 180)).toBeLessThan(6);
  });

  it('pill_badge puts the spoken word on a capsule; minimal_bar draws its panel and bar', async () => {
    const r = (await opened.page.evaluate(() => (window as unknown as W).fennickCaptions.checks.panelPixels())) as Record<string, { highlight: { n: number; minX: number; maxX: number }; panel: { n: number; minX: number; maxX: number } }>;
    const pill = r.pill_badge!;
    expect(pill.highlight.n).toBeGreaterThan(1000); // the capsule
    expect(pill.highlight.minX).toBeGreaterThan(170); // around the second word only
    expect(pill.panel.n).toBeGreaterThan(50); // the word on it in #101827
    const bar = r.minimal_bar!;
    expect(bar.panel.n).toBeGreaterThan(5000);
    expect(bar.highlight.minX).toBeLessThan(bar.panel.minX); // the 3 px bar on the panel's left edge
  });

  it('the focus layout finds a translation by time when no id matches', async () => {
    const r = await opened.page.evaluate(() => (window as unknown as W).fennickCaptions.checks.focusByOverlap());
    expect(r.overlapping).toBeGreaterThan(50);
    expect(r.elsewhere).toBe(0);
  });
});

describe('export caption drawing', () => {
  it('draws only the lines the subtitle mode asks for, at their own positions', async () => {
    const r = await opened.page.evaluate(() => (window as unknown as W).fennickCaptions.checks.exportModeBands());
    expect(r.original!.top).toBeGreaterThan(100);
    expect(r.original!.bottom).toBe(0);
    expect(r.translated!.top).toBe(0);
    expect(r.translated!.bottom).toBeGreaterThan(1000);
    expect(r.bilingual!.top).toBeGreaterThan(100);
    expect(r.bilingual!.bottom).toBeGreaterThan(1000);
    expect(r.none).toEqual({ top: 0, bottom: 0 });
    expect(r.switchedOff!.top).toBe(0);
  });

  it('the preview canvas and the export draw the same frame of a clean preset', async () => {
    await mountLayer({ segments, presetStyle: 'karaoke_glow', fontFamily: family, position: 50, time: 1.5 });
    const diff = await opened.page.evaluate(() => {
      const { captions } = (window as unknown as W).fennickCaptions;
      const preview = document.querySelector<HTMLCanvasElement>('canvas[data-clean-caption="v1"]')!;
      const a = preview.getContext('2d')!.getImageData(0, 0, preview.width, preview.height).data;
      const c = document.createElement('canvas');
      c.width = 360;
      c.height = 640;
      const ctx = c.getContext('2d')!;
      const segs = [{ id: 's1', start: 0, end: 2, text: 'AAAA BBBB', words: [{ word: 'AAAA', start: 0, end: 1 }, { word: 'BBBB', start: 1, end: 2 }] }];
      captions.drawExportCaptions(ctx, { subtitleMode: 'original', original: { presetStyle: 'karaoke_glow', fontFamily: '"Be Vietnam Pro", sans-serif', fontSize: 28, highlightColor: '#FACC15', position: 50 } }, 1.5, {
        width: 360, height: 640, originalSegments: segs, translatedSegments: [],
      });
      const b = ctx.getImageData(0, 0, 360, 640).data;
      let differing = 0;
      let ink = 0;
      for (let i = 0; i < b.length; i += 4) {
        if (b[i + 3]! > 0) ink++;
        if (Math.abs(a[i + 3]! - b[i + 3]!) > 8 || Math.abs(a[i]! - b[i]!) > 8) differing++;
      }
      return { size: [preview.width, preview.height, preview.getAttribute('aria-hidden')], ink, differing };
    });
    expect(diff.size).toEqual([360, 640, 'true']);
    expect(diff.ink).toBeGreaterThan(500);
    expect(diff.differing).toBe(0);
  });
});

describe('layered presets', () => {
  it('block_white_on_black: a dark box with white words in the bottom band of the stage', async () => {
    await mountLayer({ segments, presetStyle: 'block_white_on_black', fontFamily: family, fontSize: 28, time: 1.5 });
    const shot = await opened.page.locator('#stage').screenshot();
    const r = await opened.page.evaluate(async (b64) => {
      const { checks } = (window as unknown as W).fennickCaptions;
      const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      const all = ctx.getImageData(0, 0, c.width, c.height);
      return {
        size: [c.width, c.height],
        box: checks.inkOf(all, [0, 20, 0], 30),
        white: checks.inkOf(all, [255, 255, 255], 60),
        topHalfGreen: checks.inkOf(ctx.getImageData(0, 0, c.width, c.height / 2), [0, 255, 0], 10).n,
      };
    }, shot.toString('base64'));
    expect(r.size).toEqual([360, 640]);
    expect(r.topHalfGreen).toBe(360 * 320);
    expect(r.box.n).toBeGreaterThan(3000);
    // its bottom at 14 % above the stage's bottom edge (550 px), centred
    expect(Math.abs(r.box.maxY - 550)).toBeLessThan(6);
    expect(Math.abs((r.box.minX + r.box.maxX) / 2 - 180)).toBeLessThan(4);
    expect(r.white.n).toBeGreaterThan(100);
    expect(r.white.minY).toBeGreaterThan(r.box.minY);
    expect(r.white.maxY).toBeLessThan(r.box.maxY);
  });
});

describe('bundled fonts', () => {
  it('draws Vietnamese with stacked diacritics in Be Vietnam Pro from the page itself', async () => {
    const r = await opened.page.evaluate(() => (window as unknown as W).fennickCaptions.checks.vietnameseText());
    // the Vietnamese subset file was fetched and used
    expect(r.faces).toContain('800 vietnamese');
    expect(Math.abs(r.bundled - r.fallback)).toBeGreaterThan(1);
    expect(r.inkTop).toBeLessThan(46); // the stacked marks above the cap height (about 50)
    const dir = path.join(BUILD_DIR, 'test-artefacts');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'captions-vietnamese-chromium.png'), Buffer.from(r.png.split(',')[1]!, 'base64'));
    expect(opened.errors).toEqual([]);
  });
});
