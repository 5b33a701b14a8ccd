// Frames per second of the SceneSpec and finance renderers at 1080 x 1920 in Chromium.
// Each frame is read back (one pixel), as an export reads every frame, so the drawing is really done.
import { afterAll, beforeAll, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';
import type { ScenesPageWindow } from '../tests/harness/page-types';
import {
  financeSample,
  kineticSample,
  priceStorySample,
  sceneSpecSample,
  stickerWorldSample,
  studySample,
} from '../tests/harness/scene-samples';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const FRAMES = Number(process.env.BENCH_FRAMES ?? 180);
const REPEAT = Number(process.env.BENCH_REPEAT ?? 3);

it('renders frames', async () => {
  const { page } = await h.open();
  const designs: [string, unknown][] = [
    ['finance base (line chart, figures)', financeSample()],
    ['finance bars (element motion)', financeSample({ chart_type: 'bar', element_motion: 'editorial-elements-v1', series: { label: 'B', points: [{ label: 'a', value: 4 }, { label: 'b', value: -2 }, { label: 'c', value: 7 }] } })],
    ['price story (compiled timeline)', priceStorySample()],
    ['sticker world (2 pages, 1 move)', stickerWorldSample()],
    ['kinetic bridges', kineticSample()],
    ['study prototype (growth)', studySample('growth')],
    ['brand outro (assembling logo)', financeSample({ brand_outro: true, brand_outro_style: 'fennick-assemble-v1' })],
  ];
  const results = await page.evaluate(async ([spec, list, frames, repeat]) => {
    const { sceneSpec, finance } = (window as unknown as ScenesPageWindow).fennickScenes;
    const picture = async (color: string, w: number, h: number) => {
      const c = new OffscreenCanvas(w, h);
      const x = c.getContext('2d')!;
      x.fillStyle = color;
      x.fillRect(0, 0, w, h);
      x.fillStyle = '#FFFFFF';
      x.fillRect(w / 4, h / 4, w / 2, h / 2);
      return URL.createObjectURL(await c.convertToBlob());
    };
    const canvas = document.createElement('canvas');
    canvas.width = 1080;
    canvas.height = 1920;
    const ctx = canvas.getContext('2d')!;
    const median = (v: number[]) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)]!;
    const time = (draw: (frame: number) => void, total: number) => {
      const runs: number[] = [];
      for (let r = 0; r < repeat; r++) {
        const start = performance.now();
        for (let i = 0; i < frames; i++) {
          draw(Math.floor((i * total) / frames));
          ctx.getImageData(0, 0, 1, 1);
        }
        runs.push(frames / ((performance.now() - start) / 1000));
      }
      return Math.round(median(runs) * 10) / 10;
    };
    const out: [string, number][] = [];
    const full = { ...(spec as Record<string, unknown>), assets: [{ id: 'a', url: await picture('#2255AA', 1200, 1600), role: 'hero' }, { id: 'b', url: await picture('#AA5522', 800, 900) }] };
    const prepared = await sceneSpec.prepareSceneSpec(full as never);
    out.push(['scene spec (2 pictures, 9 motifs)', time((f) => sceneSpec.SceneSpecRenderer.renderFrame(ctx, prepared, sceneSpec.sceneSpecFrameState(full as never, f, 30)), 180)]);
    const logo = await sceneSpec.imageAssetCache.loadAsset(await picture('#E04020', 512, 512));
    for (const [name, doc] of list as [string, { duration_frames: number; fps: number }][]) {
      const media = new Map([['brand/logo', logo]]);
      out.push([name, time((f) => finance.FinancialSceneRenderer(ctx, doc as never, f, doc.fps, media), doc.duration_frames)]);
    }
    return out;
  }, [sceneSpecSample(), designs, FRAMES, REPEAT] as const);
  console.log('\n| renderer | fps |\n|---|---|');
  for (const [name, fps] of results) console.log(`| ${name} | ${fps} |`);
});
