// Export frames drawn in Chromium: every style renderer over real preloaded media, overlay
// fades, page components through the off-screen renderer, and a video that never gets ready.
import net from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { ExportFramesWindow } from '../harness/page-types';
import { EDITORIAL_SCENE } from '../harness/editorial-sample';

let h: Harness;
let shared: OpenedPage;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['pattern30.mp4', 'green.png'] });
  shared = await h.open();
});
afterAll(() => h?.close());

const STYLES = [
  'clean', 'learn_language_video', 'movie_short', 'video_news', 'ads_strobe_teaser', 'cinematic_showcase', 'veo_ads',
  'business_ads', 'doodle', 'whiteboard', 'apple_modern_motion', 'dialogue',
];

describe('style frame renderers', () => {
  it.each([
    ['9:16', 270, 480, 360],
    ['16:9', 480, 270, 640],
  ])('each style draws a non-blank frame at %s', async (_ratio, width, height, design) => {
    const video = h.fixtureUrl('pattern30.mp4');
    const picture = h.fixtureUrl('green.png');
    const out = await shared.page.evaluate(
      async ({ styles, video, picture, width, height, design }) => {
        const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
        const scenes = styles.map((style, i) => ({
          scene_id: 's' + i, visual_style: style, video_url: video, image_url: picture, bg_image_url: picture,
          duration_sec: 10, headline: 'Giá vàng hôm nay tăng mạnh', show_news_ticker: true, ticker_text: 'Tin nóng',
          price_text: '199K', strobe_words: ['A', 'B'],
        }));
        const comp = await f.ExportFrameCompositor.prepare(
          { scenes, visualStyle: 'clean', brandName: 'Fennick', brandPrefix: 'HSK', origSegments: [{ start: 0, end: 10, text: 'Xin chào' }] },
          { width, height, fps: 30, scale: width / design },
        );
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
        const result: Record<string, number> = {};
        for (let i = 0; i < scenes.length; i++) {
          // 8.5 s into the scene: the strobe teaser shows its video and texts; the doodle's light band at 4.5 s
          const t = styles[i] === 'doodle' ? 4.5 : 8.5;
          await comp.drawSceneFrame(ctx, { t, item: { sc: scenes[i]!, start: 0, duration: 10, index: i } });
          const d = ctx.getImageData(0, 0, width, height).data;
          const colours = new Set<number>();
          for (let p = 0; p < d.length; p += 4 * 7) colours.add((d[p]! << 16) | (d[p + 1]! << 8) | d[p + 2]!);
          result[styles[i]!] = colours.size;
        }
        const videos = comp.assets.loadedVideosMap.size / 4;
        await comp.dispose();
        return { result, videos, left: document.querySelectorAll('video').length };
      },
      { styles: STYLES, video, picture, width, height, design },
    );
    expect(out.videos).toBe(STYLES.length);
    for (const style of STYLES) expect(out.result[style], style).toBeGreaterThan(20);
    expect(out.left).toBe(0);
    expect(shared.errors).toEqual([]);
  });

  it('a music-video scene without its data stops with its text', async () => {
    const text = await shared.page.evaluate(async () => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const sc = { visual_style: 'music_video' };
      const comp = new f.ExportFrameCompositor({ scenes: [sc] }, { loadedVideosMap: new Map(), loadedBgImagesMap: new Map(), loadedElementsMap: new Map(), loadedLutsMap: new Map(), createdBlobUrls: [], droppedVideos: [] }, { width: 90, height: 160, fps: 30, scale: 0.25 });
      const ctx = document.createElement('canvas').getContext('2d')!;
      return comp.drawSceneFrame(ctx, { t: 0, item: { sc, start: 0, duration: 5, index: 0 } }).then(() => 'drawn', (e: Error) => e.message);
    });
    expect(text).toBe('Music Video thiếu motion score/audio analysis. Hãy tạo lại project.');
  });
});

describe('overlay elements', () => {
  it('a text element fades in and out by its animation times', async () => {
    const alphas = await shared.page.evaluate(() => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const canvas = document.createElement('canvas');
      canvas.width = 360;
      canvas.height = 640;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const el = {
        type: 'text', content: 'XIN CHÀO', start_sec: 1, end_sec: 5,
        style: { backgroundColor: '#FF0000', fontSize: 40 },
        animation: { in: { type: 'fade', duration: 1 }, out: { type: 'fade', duration: 1 } },
      };
      return [0.5, 1, 1.5, 3, 4.5, 5, 5.5].map((t) => {
        ctx.fillStyle = '#000000';
        ctx.fillRect(0, 0, 360, 640);
        f.drawSceneElements(ctx, [el], { width: 360, height: 640, scaleFactor: 1, loadedElements: new Map(), sceneId: 's', localTime: t });
        // inside the box's top padding, above the text
        return ctx.getImageData(180, 320 - 20 - 4, 1, 1).data[0]! / 255;
      });
    });
    const want = [0, 0, 0.75, 1, 0.25, 0, 0];
    alphas.forEach((a, i) => expect(a, `t #${i}`).toBeCloseTo(want[i]!, 1));
  });

  it('a white mirror-glass text is tinted by its preset, a plain white one stays white', async () => {
    const px = await shared.page.evaluate(() => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const canvas = document.createElement('canvas');
      canvas.width = 360;
      canvas.height = 640;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const draw = (el: Record<string, unknown>) => {
        ctx.fillStyle = '#808080';
        ctx.fillRect(0, 0, 360, 640);
        f.drawSceneElements(ctx, [{ type: 'text', content: '█████', color: '#FFFFFF', style: { fontSize: 120 }, ...el }], {
          width: 360, height: 640, scaleFactor: 1, loadedElements: new Map(), sceneId: 's', localTime: 0,
        });
        return Array.from(ctx.getImageData(180, 320, 1, 1).data);
      };
      return { glass: draw({ is_mirror_glass: true, mirror_glass_style: 'sunset' }), plain: draw({}) };
    });
    expect(px.plain).toEqual([255, 255, 255, 255]);
    // sunset (#FF512F to #F09819): red well above blue
    expect(px.glass[0]! - px.glass[2]!).toBeGreaterThan(40);
  });

  it('a picture element is drawn at its place, size and blend', async () => {
    const picture = h.fixtureUrl('green.png');
    const px = await shared.page.evaluate(async (url) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const created: string[] = [];
      const img = (await f.loadExportImage(url, created))!;
      const canvas = document.createElement('canvas');
      canvas.width = 400;
      canvas.height = 400;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      ctx.fillStyle = '#FF0000';
      ctx.fillRect(0, 0, 400, 400);
      f.drawSceneElements(ctx, [{ type: 'image', x: 25, y: 25, width: 50, blend_mode: 'multiply' }], {
        width: 400, height: 400, scaleFactor: 1, loadedElements: new Map([['s_0', img]]), sceneId: 's', localTime: 0,
      });
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      return { inside: at(100, 100), edge: at(5, 5), outside: at(250, 250) };
    }, picture);
    // multiply of green over red is black inside the 200 x 200 square centred at (100, 100)
    expect(px.inside).toEqual([0, 0, 0, 255]);
    expect(px.edge).toEqual([0, 0, 0, 255]);
    expect(px.outside).toEqual([255, 0, 0, 255]);
  });
});

describe('track timeline', () => {
  it('draws a pooled clip video under a sunset mirror-glass text, seeking only when off', async () => {
    const out = await shared.page.evaluate(async (url) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const pool = new f.ExportVideoPool();
      const canvas = document.createElement('canvas');
      canvas.width = 320;
      canvas.height = 240;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const tracks = [
        { kind: 'video', clips: [{ start: 0, duration: 2, mediaUrl: url, sourceStart: 0.5 }] },
        { kind: 'text', clips: [{ start: 0, duration: 2, textContent: '████', textStyle: { isMirrorGlass: true, mirrorGlassStyle: 'sunset', fontSize: 40 } }] },
        { kind: 'text', muted: true, clips: [{ start: 0, duration: 2, textContent: 'hidden' }] },
      ];
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      f.drawTrackTimeline(ctx, tracks, 0, 0.5, pool);
      const before = at(10, 10);
      const v = pool.getVideo(url);
      if (v.readyState < 2) await new Promise((r) => v.addEventListener('loadeddata', r, { once: true }));
      f.drawTrackTimeline(ctx, tracks, 0.25, 0.5, pool);
      if (v.seeking) await new Promise((r) => v.addEventListener('seeked', r, { once: true }));
      const sought = v.currentTime;
      f.drawTrackTimeline(ctx, tracks, 0.27, 0.5, pool);
      const kept = v.currentTime;
      f.drawTrackTimeline(ctx, tracks, 0.25, 0.5, pool);
      const corner = at(10, 10);
      // the mirror text: white in difference mode, tinted, so neither the plain video nor white
      const centre = at(160, 120);
      f.drawTrackTimeline(ctx, [], 0, 0.5, pool);
      const empty = at(160, 120);
      pool.dispose();
      return { before, sought, kept, corner, centre, empty, left: document.querySelectorAll('video').length };
    }, h.fixtureUrl('pattern30.mp4'));
    expect(out.before).toEqual([0x10, 0x14, 0x26, 255]);
    expect(out.sought).toBeCloseTo(0.75, 2);
    expect(out.kept).toBeCloseTo(0.75, 2);
    expect(out.corner).not.toEqual([0x10, 0x14, 0x26, 255]);
    expect(out.centre).not.toEqual([255, 255, 255, 255]);
    expect(out.empty).toEqual([5, 7, 14, 255]);
    expect(out.left).toBe(0);
  });
});

describe('HeadlessExport', () => {
  it('turns a page component with a red box and a picture into pixels', async () => {
    const picture = h.fixtureUrl('green.png');
    const px = await shared.page.evaluate(async (url) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const ce = f.createElement;
      const Scene = () =>
        ce('div', { style: { width: 200, height: 200, background: '#FFFFFF', position: 'relative' } },
          ce('div', { style: { position: 'absolute', left: 0, top: 0, width: 100, height: 100, background: '#FF0000' } }),
          ce('img', { src: url, style: { position: 'absolute', left: 100, top: 100, width: 100, height: 100 } }));
      const headless = new f.HeadlessExport();
      const canvas = document.createElement('canvas');
      canvas.width = 400;
      canvas.height = 400;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      await headless.renderFrameToCanvas(ctx, Scene, { frame: 0 }, 400, 400);
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      const result = { red: at(100, 100), green: at(300, 300), white: at(300, 100) };
      headless.cleanup();
      return { ...result, left: !!document.getElementById('fennick-headless-capture') };
    }, picture);
    // the 200 x 200 root scaled by 2 to fill the 400 x 400 frame
    const near = (got: number[], want: number[]) => got.forEach((v, i) => expect(Math.abs(v - want[i]!)).toBeLessThanOrEqual(2));
    near(px.red, [255, 0, 0, 255]);
    near(px.green, [0, 255, 0, 255]);
    near(px.white, [255, 255, 255, 255]);
    expect(px.left).toBe(false);
  });

  it('fails with its text for a picture it cannot fetch', async () => {
    const text = await shared.page.evaluate(async (url) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      return new f.HeadlessExport().imageDataUrl(url).then(() => 'loaded', (e: Error) => e.message);
    }, h.fixtureUrl('green.png').replace('green.png', 'missing.png'));
    expect(text).toMatch(/^Không tải được ảnh xuất video: http/);
  });
});

const CODE_SCENE = `
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Boxes() {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ background: '#FFFFFF' }}>
      <div style={{ position: 'absolute', left: 0, top: 0, width: 45, height: 80, background: frame >= 15 ? '#0000FF' : '#FF0000' }} />
    </AbsoluteFill>
  );
}`;

describe('code scenes', () => {
  it('a red box in a code scene becomes red pixels, frame by frame, under its elements', async () => {
    const out = await shared.page.evaluate(async (code) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const sc = { scene_id: 'c1', code, elements: [{ type: 'text', content: 'Hi', x: 75, y: 75, style: { backgroundColor: '#00FF00', fontSize: 80 } }] };
      const bad = { scene_id: 'c2', code: 'export const nothing = 1;' };
      const comp = await f.ExportFrameCompositor.prepare({ scenes: [sc, bad] }, { width: 90, height: 160, fps: 30, scale: 0.25 });
      const canvas = document.createElement('canvas');
      canvas.width = 90;
      canvas.height = 160;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      await comp.drawSceneFrame(ctx, { t: 0.2, item: { sc, start: 0, duration: 2, index: 0 } });
      const first = { box: at(20, 40), paper: at(70, 40), element: at(67, 109) }; // the box's top padding: 20 px text, 2 px padding
      await comp.drawSceneFrame(ctx, { t: 0.6, item: { sc, start: 0, duration: 2, index: 0 } });
      const later = at(20, 40);
      const failure = await comp
        .drawSceneFrame(ctx, { t: 2.1, item: { sc: bad, start: 2, duration: 2, index: 1 } })
        .then(() => 'drawn', (e: Error) => e.message);
      await comp.dispose();
      return { first, later, failure };
    }, CODE_SCENE);
    expect(out.first).toEqual({ box: [255, 0, 0, 255], paper: [255, 255, 255, 255], element: [0, 255, 0, 255] });
    expect(out.later).toEqual([0, 0, 255, 255]);
    expect(out.failure).toBe('Không thể biên dịch code phân cảnh c2; đã dừng xuất để tránh tạo video trống.');
  });
});

describe('editorial scenes', () => {
  it('are drawn layer by layer in their frame: paper, camera, z-order, pictures', async () => {
    const out = await shared.page.evaluate(async (template) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const green = document.createElement('canvas');
      green.width = green.height = 10;
      const g = green.getContext('2d')!;
      g.fillStyle = '#00FF00';
      g.fillRect(0, 0, 10, 10);
      const code = template.replace('PHOTO', green.toDataURL('image/png'));
      const sc = { scene_id: 'e1', code };
      // the markers in comments only: no camera group to draw
      const bare = { scene_id: 'e2', code: template.replace('data-camera={CONFIG.direction}', 'data-x="1"') + '\n// data-camera={CONFIG.direction}' };
      const comp = await f.ExportFrameCompositor.prepare({ scenes: [sc, bare] }, { width: 90, height: 160, fps: 30, scale: 0.25 });
      const canvas = document.createElement('canvas');
      canvas.width = 90;
      canvas.height = 160;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      const probe = (points: Record<string, [number, number]>) => Object.fromEntries(Object.entries(points).map(([k, [x, y]]) => [k, at(x, y)]));
      await comp.drawSceneFrame(ctx, { t: 0.2, item: { sc, start: 0, duration: 2, index: 0 } });
      const still = probe({ paper: [70, 150], dot: [12, 12], overlap: [20, 45], under: [40, 45], photo: [15, 105] });
      await comp.drawSceneFrame(ctx, { t: 0.7, item: { sc, start: 0, duration: 2, index: 0 } });
      const panned = probe({ paper: [20, 45], overlap: [50, 45], under: [70, 45], photo: [45, 105] });
      const failure = await comp
        .drawSceneFrame(ctx, { t: 2.1, item: { sc: bare, start: 2, duration: 2, index: 1 } })
        .then(() => 'drawn', (e: Error) => e.message);
      await comp.dispose();
      return { editorial: [f.isEditorialLayerScene(sc.code), f.isEditorialLayerScene(bare.code)], still, panned, failure };
    }, EDITORIAL_SCENE);
    const PAPER = [244, 239, 230, 255];
    expect(out.editorial).toEqual([true, true]);
    const { dot = [], ...still } = out.still;
    expect(still).toEqual({ paper: PAPER, overlap: [255, 0, 0, 255], under: [0, 0, 255, 255], photo: [0, 255, 0, 255] });
    // the dot is smoothed over its pixel: close to its colour, far from the paper's
    for (const [c, want] of [[dot[0], 213], [dot[1], 207], [dot[2], 194]] as const) expect(Math.abs(c! - want)).toBeLessThan(12);
    expect(out.panned).toEqual({ paper: PAPER, overlap: [255, 0, 0, 255], under: [0, 0, 255, 255], photo: [0, 255, 0, 255] });
    expect(out.failure).toBe('Editorial camera group is missing');
  });
});

describe('asset preloading', () => {
  it('drops a video that never gets ready after the time limit, and the frame still draws', async () => {
    // a real socket that accepts and never answers
    const held: net.Socket[] = [];
    const server = net.createServer((s) => held.push(s));
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as net.AddressInfo).port;
    try {
      const out = await shared.page.evaluate(async (url) => {
        const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
        const sc = { scene_id: 'v', visual_style: 'clean', video_url: url, bg_color: '#0000FF' };
        const assets = await f.AssetPreloader({ scenes: [sc] }, undefined, { videoTimeoutMs: 300 });
        const comp = new f.ExportFrameCompositor({ scenes: [sc] }, assets, { width: 90, height: 160, fps: 30, scale: 0.25 });
        const canvas = document.createElement('canvas');
        canvas.width = 90;
        canvas.height = 160;
        const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
        await comp.drawSceneFrame(ctx, { t: 0.5, item: { sc, start: 0, duration: 5, index: 0 } });
        const pixel = Array.from(ctx.getImageData(45, 80, 1, 1).data);
        const kept = assets.loadedVideosMap.size;
        await comp.dispose();
        return { pixel, kept, videos: document.querySelectorAll('video').length };
      }, `http://127.0.0.1:${port}/never.mp4`);
      expect(out).toEqual({ pixel: [0, 0, 255, 255], kept: 0, videos: 0 });
    } finally {
      for (const s of held) s.destroy();
      server.close();
    }
  });

  it('revokes the object URL made for a raw video file', async () => {
    const out = await shared.page.evaluate(async (url) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const file = new File([await (await fetch(url)).blob()], 'clip.mp4', { type: 'video/mp4' });
      const assets = await f.AssetPreloader({ scenes: [{ _rawFile: file, visual_style: 'clean' }] });
      const blobUrl = assets.createdBlobUrls[0]!;
      const loaded = assets.loadedVideosMap.get('scene_0')?.videoWidth ?? 0;
      f.disposeAssets(assets);
      const afterwards = await fetch(blobUrl).then(() => 'readable', () => 'revoked');
      return { loaded, afterwards, urls: assets.createdBlobUrls.length };
    }, h.fixtureUrl('pattern30.mp4'));
    expect(out).toEqual({ loaded: 320, afterwards: 'revoked', urls: 0 });
  });
});
