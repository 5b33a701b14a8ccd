// Bundled stand-ins for system fonts in Chromium: a text asking for Impact is
// drawn with the bundled Anton, so a machine with Impact installed (or without)
// draws the strobe teaser and the export's strobe words alike.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { CaptionsPageWindow } from '../harness/page-types';

let h: Harness;
let opened: OpenedPage;
beforeAll(async () => {
  h = await startHarness();
  opened = await h.open();
});
afterAll(() => h?.close());

describe('font stand-ins', () => {
  it('draws Impact with the bundled Anton face', async () => {
    const r = await opened.page.evaluate(async () => {
      const { captions } = (window as unknown as CaptionsPageWindow).fennickCaptions;
      const text = 'READY? SOMETHING BIG';
      await captions.ensureCaptionFonts(['64px Anton', '64px Impact', '900 64px Impact'], text);
      const ctx = document.createElement('canvas').getContext('2d')!;
      const width = (font: string) => {
        ctx.font = font;
        return ctx.measureText(text).width;
      };
      return {
        impact: width('64px Impact'),
        impactBold: width('900 64px Impact, sans-serif'),
        anton: width('64px Anton'),
        antonBold: width('900 64px Anton, sans-serif'),
        fallback: width('64px sans-serif'),
        loaded: [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Impact' && f.status === 'loaded').length,
      };
    });
    expect(r.loaded).toBeGreaterThan(0);
    expect(r.impact).toBe(r.anton);
    expect(r.impactBold).toBe(r.antonBold);
    // Anton's narrow letters, not the fallback's
    expect(Math.abs(r.anton - r.fallback)).toBeGreaterThan(20);
  });
});
