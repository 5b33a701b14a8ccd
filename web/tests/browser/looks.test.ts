// The look pipeline in Chromium: GPU pixels on WebGL2 and the WebGL1 strip,
// the parser's worker, and the graded video element.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { LooksChecksWindow, LooksPageWindow } from '../harness/page-types';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['pattern30.mp4'] });
});
afterAll(() => h?.close());

describe('LutWebGLRenderer', () => {
  it('grades pixels as the tables say, on both paths, and survives a lost context', async () => {
    const { page, errors } = await h.open();
    const r = await page.evaluate(() => (window as unknown as LooksChecksWindow).fennickLooksChecks.runGpuChecks());
    expect(r.webgl2).toBe(true);
    expect(r.webgl1Fallback).toBe(true);
    expect(r.noTable).toBeLessThanOrEqual(1);
    expect(r.identityAtZero).toBeLessThanOrEqual(1);
    expect(r.skinNoEffectAtZero).toBeLessThanOrEqual(1);
    expect(r.invertAtOne).toBeLessThanOrEqual(2);
    expect(r.stripVsCube).toBeLessThanOrEqual(2);
    expect(r.cubeLookChangesPicture).toBeGreaterThan(20);
    expect(r.greyEffectSpread).toBeLessThanOrEqual(1);
    expect(r.mirrorEffectChanges).toBeGreaterThan(100);
    expect(r.plainAfterEffects).toBeLessThanOrEqual(1);
    expect(r.tooLarge3D).toMatch(/^LUT_3D_SIZE \d+ exceeds this GPU's 3D texture limit of \d+$/);
    expect(r.tooLargeStrip).toMatch(/^LUT strip of 65536 pixels exceeds this GPU's texture limit of \d+$/);
    expect(r.lost).toEqual({
      readyWhileLost: false,
      renderError: '[LutWebGLRenderer] Cannot render: WebGL pipeline is not initialized or context lost',
      readyAfter: true,
      invertAfter: expect.any(Number),
    });
    expect(r.lost!.invertAfter).toBeLessThanOrEqual(2);
    expect(errors).toEqual([]);
  });
});

describe('parseCubeLutAsync', () => {
  it('parses on one blob worker with the same result as the page thread', async () => {
    const { page, console: lines } = await h.open();
    const r = await page.evaluate(async () => {
      const { fennickLooks: L } = window as unknown as LooksPageWindow;
      const { cubeText } = (window as unknown as LooksChecksWindow).fennickLooksChecks;
      const RealWorker = window.Worker;
      const urls: string[] = [];
      let answers = 0;
      window.Worker = class extends RealWorker {
        constructor(url: string | URL, o?: WorkerOptions) {
          urls.push(String(url));
          super(url, o);
          this.addEventListener('message', () => answers++);
        }
      } as typeof Worker;
      const text = cubeText(33, (r, g, b) => [r * 0.9, g, Math.sqrt(b)]);
      const sync = L.parseCubeLut(text, 'one');
      // Under load a request may outlive its 400 ms and be parsed here instead; ask until the worker answers.
      let a = sync;
      for (let i = 0; i < 5 && answers === 0; i++) a = await L.parseCubeLutAsync(text, 'one');
      const b = await L.parseCubeLutAsync(text, 'two');
      let same = a.data.length === sync.data.length;
      for (let i = 0; i < sync.data.length && same; i++) same = a.data[i] === sync.data[i];
      for (let i = 0; i < sync.uint8Data.length && same; i++) same = a.uint8Data[i] === sync.uint8Data[i] && a.lut3DData[i] === sync.lut3DData[i];
      window.Worker = RealWorker;
      return { urls, answers, same, titles: [a.title, b.title], size: a.size, strip: [a.stripWidth, a.stripHeight] };
    });
    expect(r.urls).toHaveLength(1);
    expect(r.urls[0]).toMatch(/^blob:/);
    expect(r.answers).toBeGreaterThanOrEqual(1);
    expect(r.same).toBe(true);
    expect(r.titles).toEqual(['one', 'two']);
    expect(r.size).toBe(33);
    expect(r.strip).toEqual([1089, 33]);
    expect(lines.filter((l) => l.includes('[cubeWorker] Worker'))).toEqual([]);
  });
});

describe('LutVideoRenderer', () => {
  it('draws graded frames of a playing video and tells the page after each', async () => {
    const { page, errors } = await h.open();
    const url = h.fixtureUrl('pattern30.mp4');
    const r = await page.evaluate(async (src) => {
      const w = window as unknown as LooksPageWindow;
      const box = document.createElement('div');
      box.style.cssText = 'width:320px;height:240px';
      document.body.appendChild(box);
      const spreads: number[] = [];
      let events = 0;
      window.addEventListener('fen:video-frame-rendered', () => {
        events++;
        // read in the same task as the draw: the drawing buffer is still there
        const canvas = box.querySelector('canvas')!;
        const gl = canvas.getContext('webgl2')!;
        const px = new Uint8Array(4 * 16);
        gl.readPixels(Math.floor(canvas.width / 2) - 8, Math.floor(canvas.height / 2), 16, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
        let m = 0;
        for (let i = 0; i < px.length; i += 4) m = Math.max(m, Math.max(px[i]!, px[i + 1]!, px[i + 2]!) - Math.min(px[i]!, px[i + 1]!, px[i + 2]!));
        spreads.push(m);
      });
      w.fennickReact!.mount(box, { src, lutId: 'OPEN___Neopan_LUT_Pro', lutIntensity: 1, isPlaying: true, crossOrigin: 'anonymous' });
      const deadline = Date.now() + 15000;
      // the look's table arrives a moment after the first frames; then every frame is graded
      const graded = () => spreads.findIndex((v) => v <= 3);
      while ((graded() < 0 || spreads.length - graded() < 5) && Date.now() < deadline) await new Promise((res) => setTimeout(res, 50));
      const canvas = box.querySelector('canvas')!;
      const video = box.querySelector('video')!;
      const out = { events, spreads, canvas: [canvas.width, canvas.height], shown: canvas.style.display, playing: !video.paused };
      w.fennickReact!.unmount();
      return out;
    }, url);
    expect(r.events).toBeGreaterThanOrEqual(5);
    expect(r.canvas).toEqual([320, 240]);
    expect(r.shown).toBe('block');
    // Neopan is a mono look: graded frames are grey, the colour test pattern is not
    const first = r.spreads.findIndex((v) => v <= 3);
    expect(first).toBeGreaterThanOrEqual(0);
    expect(Math.max(...r.spreads.slice(first))).toBeLessThanOrEqual(3);
    expect(errors).toEqual([]);
  });
});
