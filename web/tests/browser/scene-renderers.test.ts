// Spec and finance renderers drawing real pixels in Chromium, with pictures decoded by the page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { ScenesPageWindow } from '../harness/page-types';
import {
  financeSample,
  kineticSample,
  priceStorySample,
  sceneSpecSample,
  stickerWorldSample,
  studySample,
} from '../harness/scene-samples';

let h: Harness;
let shared: Awaited<ReturnType<typeof openScenesPage>>;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['green.png'] });
  shared = await openScenesPage();
});
afterAll(() => h?.close());

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

// One page for the whole file (the tests leave nothing behind); helpers installed once:
// solid pictures as blob URLs and canvases.
async function openScenes() {
  shared.errors.length = 0;
  return shared;
}

async function openScenesPage() {
  const opened = await h.open();
  await opened.page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    w.solidPicture = async (color: string, width: number, height: number) => {
      const c = new OffscreenCanvas(width, height);
      const ctx = c.getContext('2d')!;
      ctx.fillStyle = color;
      ctx.fillRect(0, 0, width, height);
      return URL.createObjectURL(await c.convertToBlob({ type: 'image/png' }));
    };
    w.canvasOf = (width: number, height: number) => {
      const c = document.createElement('canvas');
      c.width = width;
      c.height = height;
      return c;
    };
  });
  return opened;
}

const spec = (over: Json = {}) =>
  sceneSpecSample({
    exit: { direction: 'none', start_sec: 0, travel_sec: 1 },
    motion: { systems: [{ id: 'st', primitive: 'stamp', start_frame: 45, end_frame: 60, anchor: 'explanation', params: { x: 500, y: 160, label: 'OK' } }] },
    ...over,
  });

describe('SceneSpecRenderer', () => {
  it('draws the paper, reveals the picture and lands the stamp in its box', async () => {
    const { page, errors } = await openScenes();
    const result = await page.evaluate(async (base) => {
      const w = window as unknown as ScenesPageWindow & { solidPicture(c: string, w: number, h: number): Promise<string>; canvasOf(w: number, h: number): HTMLCanvasElement };
      const { sceneSpec } = w.fennickScenes;
      const s = { ...base, assets: [{ id: 'p', url: await w.solidPicture('#0000FF', 200, 100), role: 'hero' }] };
      const prepared = await sceneSpec.prepareSceneSpec(s as never);
      const canvas = w.canvasOf(1080, 1920);
      const ctx = canvas.getContext('2d')!;
      const draw = (frame: number) => {
        sceneSpec.SceneSpecRenderer.renderFrame(ctx, prepared, sceneSpec.sceneSpecFrameState(s as never, frame, 30));
        return ctx.getImageData(0, 0, 1080, 1920).data;
      };
      const at = (d: Uint8ClampedArray, x: number, y: number) => Array.from(d.slice((y * 1080 + x) * 4, (y * 1080 + x) * 4 + 4));
      const first = draw(0);
      let notPaper = 0;
      for (let i = 0; i < first.length; i += 4) if (first[i] !== 0xfa || first[i + 1] !== 0xf8 || first[i + 2] !== 0xf5) notPaper++;
      const mid = at(draw(30), 324, 1037);
      const opacity = sceneSpec.sceneSpecFrameState(s as never, 30, 30).pictures[0]!.opacity;
      const end = draw(179);
      // the stamp's outline in accent (#C82925) around the explanation anchor (540, 1699.5)
      let minX = 1e9, maxX = -1, minY = 1e9, maxY = -1;
      for (let y = 1550; y < 1850; y++) {
        for (let x = 300; x < 800; x++) {
          const [r, g, b] = at(end, x, y);
          if (Math.abs(r! - 0xc8) < 40 && g! < 90 && b! < 90) {
            minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
          }
        }
      }
      return { notPaper, mid, opacity, hero: at(end, 324, 1037), box: [minX, maxX, minY, maxY] };
    }, spec());
    expect(result.notPaper).toBe(0);
    // shadow copy at 0.9 x opacity, then the picture at the opacity, over the paper
    const expected = (paper: number, blue: number) => blue + (paper - blue) * (1 - 0.9 * result.opacity) * (1 - result.opacity);
    expect(result.opacity).toBeGreaterThan(0.5);
    expect(result.opacity).toBeLessThan(0.95);
    expect(result.mid[0]).toBeCloseTo(expected(0xfa, 0), -0.5);
    expect(result.mid[2]).toBeCloseTo(expected(0xf5, 0xff), -0.5);
    expect(result.hero).toEqual([0, 0, 255, 255]);
    // box 220 x 86 turned by -6 degrees, with half the 5 px outline outside
    const halfW = 110 * Math.cos(Math.PI / 30) + 43 * Math.sin(Math.PI / 30) + 2.5;
    const halfH = 110 * Math.sin(Math.PI / 30) + 43 * Math.cos(Math.PI / 30) + 2.5;
    const [minX, maxX, minY, maxY] = result.box as number[];
    expect(Math.abs(minX! - (540 - halfW))).toBeLessThan(3);
    expect(Math.abs(maxX! - (540 + halfW))).toBeLessThan(3);
    expect(Math.abs(minY! - (1699.5 - halfH))).toBeLessThan(3);
    expect(Math.abs(maxY! - (1699.5 + halfH))).toBeLessThan(3);
    expect(errors).toEqual([]);
  });

  it('draws the same bytes for the same frame on two canvases, and text and motifs without a lost picture', async () => {
    const { page, errors } = await openScenes();
    const result = await page.evaluate(async ([full, missing]) => {
      const w = window as unknown as ScenesPageWindow & { solidPicture(c: string, w: number, h: number): Promise<string>; canvasOf(w: number, h: number): HTMLCanvasElement };
      const { sceneSpec } = w.fennickScenes;
      const withPictures = { ...full, assets: [{ id: 'a', url: await w.solidPicture('#00AA00', 300, 300) }, { id: 'b', url: await w.solidPicture('#AA00AA', 120, 240) }] };
      const frameBytes = async (s: unknown, frame: number) => {
        const prepared = await sceneSpec.prepareSceneSpec(s as never);
        const canvas = w.canvasOf(1080, 1920);
        const ctx = canvas.getContext('2d')!;
        sceneSpec.SceneSpecRenderer.renderFrame(ctx, prepared, sceneSpec.sceneSpecFrameState(s as never, frame, 30));
        return { data: ctx.getImageData(0, 0, 1080, 1920).data, prepared };
      };
      const one = await frameBytes(withPictures, 100);
      const two = await frameBytes(withPictures, 100);
      let same = one.data.length === two.data.length;
      for (let i = 0; same && i < one.data.length; i++) same = one.data[i] === two.data[i];
      const users = sceneSpec.imageAssetCache.users(withPictures.assets[0]!.url);
      sceneSpec.releasePreparedScene(one.prepared);
      sceneSpec.releasePreparedScene(two.prepared);
      const lost = await frameBytes(missing, 179);
      const count = (d: Uint8ClampedArray, [x0, y0, x1, y1]: number[], test: (r: number, g: number, b: number) => boolean) => {
        let n = 0;
        for (let y = y0!; y < y1!; y++) for (let x = x0!; x < x1!; x++) {
          const o = (y * 1080 + x) * 4;
          if (test(d[o]!, d[o + 1]!, d[o + 2]!)) n++;
        }
        return n;
      };
      return {
        same,
        users,
        after: sceneSpec.imageAssetCache.users(withPictures.assets[0]!.url),
        pictures: lost.prepared.pictures.length,
        inkInTitle: count(lost.data, [594, 230, 1015, 998], (r, g, b) => r < 80 && g < 80 && b < 80),
        accentInExplanation: count(lost.data, [108, 1613, 972, 1786], (r, g, b) => r > 150 && g < 90 && b < 90),
      };
    }, [sceneSpecSample(), spec({ assets: [{ id: 'gone', url: h.server.origin + '/fixtures/none.png' }] })] as const);
    expect(result.same).toBe(true);
    expect(result.users).toBe(2);
    expect(result.after).toBe(0);
    expect(result.pictures).toBe(0);
    expect(result.inkInTitle).toBeGreaterThan(500);
    expect(result.accentInExplanation).toBeGreaterThan(200);
    expect(errors).toEqual([]);
  });
});

describe('SceneSpecExportCache', () => {
  it('prepares a spec once per scene and fits the design into the output, centred', async () => {
    const { page, errors } = await openScenes();
    const result = await page.evaluate(async (s) => {
      const w = window as unknown as ScenesPageWindow & { canvasOf(w: number, h: number): HTMLCanvasElement };
      const { sceneSpec } = w.fennickScenes;
      const cache = new sceneSpec.SceneSpecExportCache();
      const canvas = w.canvasOf(1280, 720);
      const ctx = canvas.getContext('2d')!;
      await cache.drawFrame(ctx, 's1', s as never, 0, 60, 1280, 720);
      const same = (await cache.prepare('s1', s as never)) === (await cache.prepare('s1', s as never));
      const px = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      // 1080 x 1920 scaled by 0.375 is 405 x 720, from x = 437.5
      const fit = sceneSpec.fitDesign(1080, 1920, 1280, 720);
      await cache.release();
      return { same, fit, outside: [px(430, 360), px(850, 360)], inside: [px(440, 2), px(840, 717)] };
    }, spec());
    expect(result.same).toBe(true);
    expect(result.fit).toEqual({ scale: 0.375, x: 437.5, y: 0 });
    expect(result.outside).toEqual([[0, 0, 0, 0], [0, 0, 0, 0]]);
    expect(result.inside).toEqual([[0xfa, 0xf8, 0xf5, 255], [0xfa, 0xf8, 0xf5, 255]]);
    expect(errors).toEqual([]);
  });
});

describe('ImageAssetCache', () => {
  it('merges concurrent loads, counts users and closes the bitmap at zero', async () => {
    const { page } = await openScenes();
    const result = await page.evaluate(async () => {
      const w = window as unknown as ScenesPageWindow & { solidPicture(c: string, w: number, h: number): Promise<string> };
      const { ImageAssetCache } = w.fennickScenes.sceneSpec;
      let fetches = 0;
      let closed = 0;
      const realFetch = window.fetch.bind(window);
      window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
        fetches++;
        return realFetch(input, init);
      };
      const realClose = ImageBitmap.prototype.close;
      ImageBitmap.prototype.close = function (this: ImageBitmap) {
        closed++;
        realClose.call(this);
      };
      const cache = new ImageAssetCache();
      const url = await w.solidPicture('#123456', 64, 32);
      const loads = await Promise.all(Array.from({ length: 5 }, () => cache.loadSharedImage(url)));
      const sameEntry = loads.every((l) => l.image === loads[0]!.image);
      const afterLoads = { fetches, users: cache.users(url), size: [loads[0]!.width, loads[0]!.height] };
      for (let i = 0; i < 4; i++) cache.releaseAsset(url);
      const closedBeforeLast = closed;
      cache.releaseAsset(url);
      const closedAtZero = closed;
      const again = await cache.loadAsset(url);
      const againFetched = fetches;
      const svg = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="red"/></svg>');
      const vector = await cache.loadSharedImage(svg).then((a) => [a.width, a.height, a.image instanceof HTMLImageElement], (e: Error) => e.message);
      const missing = location.origin + '/fixtures/none.png';
      const failure = await cache.loadSharedImage(missing).then(() => 'loaded', (e: Error) => e.message);
      cache.clear();
      window.fetch = realFetch;
      ImageBitmap.prototype.close = realClose;
      return { sameEntry, afterLoads, closedBeforeLast, closedAtZero, againFetched, againWidth: again.width, vector, failure, missing, closedAfterClear: closed, size: cache.size };
    });
    expect(result.sameEntry).toBe(true);
    expect(result.afterLoads).toEqual({ fetches: 1, users: 5, size: [64, 32] });
    expect(result.closedBeforeLast).toBe(0);
    expect(result.closedAtZero).toBe(1);
    expect(result.againFetched).toBe(2);
    expect(result.vector).toEqual([40, 30, true]);
    expect(result.failure).toBe('Failed to load asset from ' + result.missing);
    expect(result.closedAfterClear).toBe(2);
    expect(result.size).toBe(0);
  });
});

const designs: [string, Json][] = [
  ['base line chart', financeSample()],
  ['base bars with element motion', financeSample({ chart_type: 'bar', element_motion: 'editorial-elements-v1', series: { label: 'B', points: [{ label: 'a', value: 4 }, { label: 'b', value: -2 }] } })],
  ['base donut', financeSample({ chart_type: 'donut', series: { structure: 'composition', points: [{ label: 'a', value: 30 }, { label: 'b', value: 70 }] } })],
  ['base figures only', financeSample({ chart_type: 'none', series: undefined })],
  ['base hook', financeSample({ kind: 'hook', chart_type: 'area' })],
  ['price story', priceStorySample()],
  ['sticker world', stickerWorldSample()],
  ['kinetic bridges', kineticSample()],
  ['study prototype', studySample('margin')],
  ['study compare', studySample('compare', { motion_design: { version: 'editorial-depth-v1', layout: 'compare', start_frame: 0, previous_layout: 'growth' } })],
  ['brand outro', financeSample({ brand_outro: true, brand: { name: 'Acme' } })],
];

describe('FinancialSceneRenderer', () => {
  it('renders every design at 9:16 and 16:9 at its first, thumbnail and last frames', async () => {
    const { page, errors } = await openScenes();
    // half-size pages keep the run short; the world's own pages stay 1080 x 1920
    const docs = designs.flatMap(([name, doc]) => [
      [name + ' 9:16', { ...doc, width: 540, height: 960 }],
      [name + ' 16:9', { ...doc, width: 960, height: 540 }],
    ]);
    const results = await page.evaluate(async (list) => {
      const w = window as unknown as ScenesPageWindow & { canvasOf(w: number, h: number): HTMLCanvasElement };
      const { finance } = w.fennickScenes;
      const out: Record<string, unknown> = {};
      for (const [name, doc] of list as [string, Json][]) {
        let valid = 'valid';
        try {
          finance.validateFinancialScene(doc);
        } catch (e) {
          valid = (e as Error).message;
        }
        const canvas = w.canvasOf(doc.width, doc.height);
        const ctx = canvas.getContext('2d')!;
        const small = w.canvasOf(doc.width / 10, doc.height / 10).getContext('2d', { willReadFrequently: true })!;
        const frames = [0, finance.financialThumbnailFrame(doc.duration_frames, doc.fps), doc.duration_frames - 1];
        const colours: number[] = [];
        try {
          for (const frame of frames) {
            finance.FinancialSceneRenderer(ctx, doc as never, frame, doc.fps, new Map());
            // a tenth-size copy is enough to tell a built-up page from a blank one
            small.clearRect(0, 0, doc.width / 10, doc.height / 10);
            small.drawImage(canvas, 0, 0, doc.width / 10, doc.height / 10);
            const d = small.getImageData(0, 0, doc.width / 10, doc.height / 10).data;
            const seen = new Set<number>();
            for (let i = 0; i < d.length; i += 4) seen.add((d[i]! << 16) | (d[i + 1]! << 8) | d[i + 2]!);
            colours.push(seen.size);
          }
          out[name] = { valid, colours };
        } catch (e) {
          out[name] = { valid, error: (e as Error).message };
        }
      }
      return out;
    }, docs);
    for (const [name] of docs) {
      const r = results[name as string] as { valid: string; colours?: number[]; error?: string };
      expect(r.error, name as string).toBeUndefined();
      // the thumbnail frame (2.5 s) shows the page built up
      expect(r.colours![1], name as string).toBeGreaterThan(3);
      const squareOnly = /kinetic|study/.test(name as string) && (name as string).endsWith('16:9');
      expect(r.valid, name as string).toBe(squareOnly ? (/kinetic/.test(name as string) ? 'Invalid kinetic finance profile' : 'Invalid finance prototype motion design') : 'valid');
    }
    expect(errors).toEqual([]);
  });

  it('loads pictures through the cache, draws them, and fails for a lost or undecoded one', async () => {
    const { page, errors } = await openScenes();
    const result = await page.evaluate(async ([doc, missingUrl, logo]) => {
      const w = window as unknown as ScenesPageWindow & { solidPicture(c: string, w: number, h: number): Promise<string>; canvasOf(w: number, h: number): HTMLCanvasElement };
      const { finance, sceneSpec } = w.fennickScenes;
      const red = await w.solidPicture('#FF0000', 400, 400);
      const d = { ...doc, chart_type: 'none', series: undefined, metrics: [], assets: [{ id: 'p1', url: red }], brand: { name: 'B', logo_url: logo } } as Json;
      const media = await finance.loadFinancialSceneMedia(d);
      const canvas = w.canvasOf(1080, 1920);
      const ctx = canvas.getContext('2d')!;
      finance.FinancialSceneRenderer(ctx, d as never, 90, 30, media);
      const px = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      const picture = px(540, Math.round(0.29 * 1920 + 0.24 * 1920));
      const logoPixel = px(108, 92);
      const users = [sceneSpec.imageAssetCache.users(red), sceneSpec.imageAssetCache.users(logo)];
      finance.releaseFinancialSceneMedia(d as never);
      const released = [sceneSpec.imageAssetCache.users(red), sceneSpec.imageAssetCache.users(logo)];
      const undecoded = (() => {
        try {
          finance.FinancialSceneRenderer(ctx, d as never, 90, 30, new Map());
          return 'drawn';
        } catch (e) {
          return (e as Error).message;
        }
      })();
      const lost = { ...d, assets: [{ id: 'p1', url: red }, { id: 'p2', url: missingUrl }] };
      const failure = await finance.loadFinancialSceneMedia(lost).then(() => 'loaded', (e: Error) => e.message);
      const afterFailure = sceneSpec.imageAssetCache.users(red);
      const invalid = await finance.loadFinancialSceneMedia({ ...d, theme: 'x' }).then(() => 'loaded', (e: Error) => e.message);
      let version = '';
      try {
        finance.FinancialSceneRenderer(ctx, { ...d, version: 'v0' } as never, 0);
      } catch (e) {
        version = (e as Error).message;
      }
      return { picture, logoPixel, users, released, undecoded, failure, afterFailure, invalid, version };
    }, [financeSample(), h.server.origin + '/fixtures/none.png', h.fixtureUrl('green.png')] as const);
    expect(result.picture).toEqual([255, 0, 0, 255]);
    // the fixture went through FFmpeg's colour conversion: green within a step
    expect(result.logoPixel[1]).toBeGreaterThan(250);
    expect(result.logoPixel[0]! + result.logoPixel[2]!).toBeLessThan(6);
    expect(result.users).toEqual([1, 1]);
    expect(result.released).toEqual([0, 0]);
    expect(result.undecoded).toBe('Finance image not decoded: p1');
    expect(result.failure).toMatch(/^Failed to load asset from /);
    expect(result.afterFailure).toBe(0);
    expect(result.invalid).toBe('Invalid financial scene version/theme');
    expect(result.version).toBe('Unsupported finance scene version');
    expect(errors).toEqual([]);
  });

  it('assembles a logo in the brand outro and draws donut shares to their angles', async () => {
    const { page } = await openScenes();
    const result = await page.evaluate(async (doc) => {
      const w = window as unknown as ScenesPageWindow & { canvasOf(w: number, h: number): HTMLCanvasElement };
      const { finance, sceneSpec } = w.fennickScenes;
      // a logo with a coloured mark (layer 0) and a grey word (layer 4)
      const c = new OffscreenCanvas(512, 512);
      const l = c.getContext('2d')!;
      l.fillStyle = '#E04020';
      l.fillRect(50, 50, 200, 200);
      l.fillStyle = '#606060';
      l.fillRect(50, 400, 400, 60);
      const url = URL.createObjectURL(await c.convertToBlob());
      const logo = await sceneSpec.imageAssetCache.loadAsset(url);
      const layers = finance.splitLogoLayers(logo).map((layer) => {
        const d = (layer as OffscreenCanvas).getContext('2d')!.getImageData(0, 0, 512, 512).data;
        let n = 0;
        for (let i = 3; i < d.length; i += 4) if (d[i]! > 0) n++;
        return n;
      });
      const outro = { ...doc, brand_outro: true, brand_outro_style: 'fennick-assemble-v1', brand: { logo_url: url } } as Json;
      const canvas = w.canvasOf(1080, 1920);
      const ctx = canvas.getContext('2d')!;
      const media = new Map([['brand/logo', logo]]);
      const at = (frame: number, x: number, y: number) => {
        finance.FinancialSceneRenderer(ctx, outro as never, frame, 30, media);
        return Array.from(ctx.getImageData(x, y, 1, 1).data);
      };
      // the logo box: d = min(680.4, 748.8), centred at (540, 825.6); the mark sits in its upper left
      const d = Math.min(0.63 * 1080, 0.39 * 1920);
      const mark = [Math.round(540 - d / 2 + (150 / 512) * d), Math.round(0.43 * 1920 - d / 2 + (150 / 512) * d)] as const;
      return { layers, early: at(0, mark[0], mark[1]), settled: at(90, mark[0], mark[1]) };
    }, financeSample());
    expect(result.layers[0]).toBe(200 * 200);
    expect(result.layers[4]).toBe(400 * 60);
    expect(result.layers[1]! + result.layers[2]! + result.layers[3]!).toBe(0);
    expect(result.early).not.toEqual([0xe0, 0x40, 0x20, 255]);
    expect(result.settled).toEqual([0xe0, 0x40, 0x20, 255]);
  });
});

describe('scene canvases', () => {
  const inkIn = ([selector, [x0, y0, x1, y1]]: readonly [string, readonly number[]]) => {
    const canvas = document.querySelector(selector) as HTMLCanvasElement | null;
    if (!canvas) return -1;
    const d = canvas.getContext('2d')!.getImageData(x0!, y0!, x1! - x0!, y1! - y0!).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3]! > 0 && d[i]! < 80 && d[i + 1]! < 80 && d[i + 2]! < 80) n++;
    return n;
  };

  it('MotionSceneCanvas follows the playback clock', async () => {
    const m = await h.mount('MotionSceneAtClock', { spec: spec(), frame: 0, fps: 30 });
    const title = [594, 230, 1015, 998];
    await m.page.waitForFunction(() => !!document.querySelector('canvas[data-scene-canvas="spec"]'));
    const ink = () => m.page.evaluate(inkIn, ['canvas[data-scene-canvas="spec"]', title] as const);
    // prepared and drawn at frame 0: paper only
    await expect.poll(async () => (await m.page.evaluate(() => {
      const c = document.querySelector('canvas[data-scene-canvas="spec"]') as HTMLCanvasElement;
      return Array.from(c.getContext('2d')!.getImageData(5, 5, 1, 1).data);
    }))).toEqual([0xfa, 0xf8, 0xf5, 255]);
    expect(await ink()).toBe(0);
    await m.update({ spec: spec(), frame: 150, fps: 30 });
    await expect.poll(ink).toBeGreaterThan(500);
    expect(m.errors).toEqual([]);
    await m.unmount();
  });

  it('FinancialSceneCanvas draws the page, and shows the load failure', async () => {
    const m = await h.mount('FinancialSceneCanvas', { spec: financeSample(), frame: 90, fps: 30 });
    await m.page.waitForFunction(() => (document.querySelector('canvas[data-scene-canvas="finance"]') as HTMLElement | null)?.style.visibility === 'visible');
    const missing = h.server.origin + '/fixtures/none.png';
    await m.update({ spec: financeSample({ chart_type: 'none', series: undefined, assets: [{ id: 'p', url: missing }] }), frame: 90, fps: 30 });
    await expect.poll(() => m.page.getByRole('alert').textContent()).toBe('Không tải được ảnh Finance: Failed to load asset from ' + missing);
    expect(m.errors).toEqual([]);
    await m.unmount();
  });
});
