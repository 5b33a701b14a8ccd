// Every built-in style scene exported as it previews: for each registered style
// key and each Modern Motion Suite scene, the preview stage and the export frame
// at three moments, compared on a coarse grid, and the preview's text boxes
// carrying text (contrast) in the export too.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type MountedComponent } from '../harness/harness';
import type { ExportFramesWindow } from '../harness/page-types';

type StyleScenesWindow = ExportFramesWindow & {
  fennickStyleScenes: { keys: string[]; suiteProject: () => { scenes: Record<string, unknown>[]; visual_style: string } };
};

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['pattern.png'] });
});
afterAll(() => h?.close());

const W = 270;
const H = 480;
const FPS = 30;
const DW = 360;
const DH = 640;
// mean difference of 9 x 16 cell averages (0..255 a channel): scenes that agree stay under 6;
// a dropped picture, text or layout lands at 30 and more
const GRID_BOUND = 12;

const palette = { id: 'bauhaus-classic', name: 'x', background: '#121212', surface: '#1E1E1E', primaryText: '#F4EFE6', accent: '#E63946', highlight: '#F4A261' };
const line = {
  lineIndex: 0, section: 'intro', text: 'hello bright world', s: 0, e: 4, sf: 0, ef: 240,
  tokens: ['hello', 'bright', 'world'].map((w, i) => ({ w, s: i * 1.2, e: (i + 1) * 1.2, sf: i * 72, ef: (i + 1) * 72, confidence: 0 })),
  phraseGroups: [{ text: 'hello bright world', tokenStart: 0, tokenEnd: 3 }],
};
const mvScene = {
  sceneId: 'mv_scene_1', motionSkills: ['geometric-bauhaus', 'kinetic-typography'], sceneIndex: 0, sectionType: 'intro', layout: 'center-hero',
  startSec: 0, endSec: 4, startFrame: 0, endFrame: 240, durationFrames: 240, lines: [line], heroLine: line, stylePreset: 'geometric-bauhaus',
  palette, energyScore: 0.5, motionParams: { beatShakeIntensity: 0.4, pulseScale: 1.02, strobeOnDownbeat: false },
};

/** One scene a style key shows: texts, a picture, dialogue turns, a price; no video (the two sides' clocks are not one). */
function styleScene(key: string, image: string): Record<string, unknown> {
  return {
    scene_id: key, visual_style: key, duration_sec: 4, duration_frames: 120,
    title: 'Khám phá vũ trụ', summary_text: 'Ánh sáng đi nhanh nhất', voice_transcript: 'Ánh sáng đi nhanh nhất', hook_text: 'SALE',
    headline: 'Tin nóng hôm nay', highlight_keywords: ['Physics'], image_url: image, price_text: '199K', cta_text: 'Mua ngay',
    dialogue_turns: [{ speaker: 'A', text: 'Chào bạn' }, { speaker: 'B', text: 'Chào' }],
    bubble_custom_layout: { customPosXA: 40, customPosYA: 40, bgColorA: '#F59E0B', textColorA: '#111111' },
    ...(key.includes('music') || key.includes('mv_') ? { mv_scene: mvScene, audio_analysis: { env: { kick: [0.5] } }, duration_frames: 240, duration_sec: 4 } : {}),
  };
}

interface Moment {
  grid: number;
  /** The export frame (PNG data URL), for a look when a row fails. */
  exported: string;
  /** Text boxes of the preview with contrast there, and whether the export has contrast in each. */
  texts: { text: string; export: boolean }[];
}

/** The preview at `frame` against the export at the same time, compared in the page. */
async function compare(m: MountedComponent, project: { scenes: Record<string, unknown>[]; visualStyle: string }, index: number, localFrame: number): Promise<Moment> {
  const scene = project.scenes[index]!;
  const durationInFrames = Math.round(Number(scene.duration_sec) * FPS);
  // laid out at the studio stage's design size (360 x 640) and looked at scaled down, as the stage shows it
  await m.update({ scenes: [scene], frame: localFrame, visualStyle: project.visualStyle, width: DW, height: DH, compWidth: 1080, compHeight: 1920, durationInFrames });
  // the stage's pictures and fonts settle before it is read
  await m.page.evaluate(async () => {
    await document.fonts.ready;
    const imgs = Array.from(document.querySelectorAll<HTMLImageElement>('[data-testid="stage"] img'));
    await Promise.all(imgs.map((i) => (i.complete ? null : i.decode().catch(() => null))));
    const until = performance.now() + 20_000;
    const videos = () => Array.from(document.querySelectorAll<HTMLVideoElement>('[data-testid="stage"] video'));
    while (videos().some((v) => !v.error && v.readyState < 2) && performance.now() < until) await new Promise((r) => setTimeout(r, 50));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
  const png = (await m.page.getByTestId('stage').screenshot()).toString('base64');
  const r = await m.page.evaluate(
    async ({ png, scene, style, localFrame, W, H, FPS }) => {
      const f = (window as unknown as ExportFramesWindow).fennickExportFrames;
      const stage = document.querySelector('[data-testid="stage"]')!.getBoundingClientRect();
      // the preview's text boxes: elements holding their own text
      const boxes: { text: string; x: number; y: number; w: number; h: number }[] = [];
      for (const el of Array.from(document.querySelectorAll<HTMLElement>('[data-testid="stage"] *'))) {
        const own = Array.from(el.childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent ?? '').join('').trim();
        if (!own) continue;
        const r = el.getBoundingClientRect();
        const k = W / stage.width;
        const x = Math.max(0, (r.left - stage.left) * k);
        const y = Math.max(0, (r.top - stage.top) * k);
        const w = Math.min(W, (r.right - stage.left) * k) - x;
        const h = Math.min(H, (r.bottom - stage.top) * k) - y;
        if (w >= 4 && h >= 4 && getComputedStyle(el).visibility !== 'hidden') boxes.push({ text: own, x, y, w, h });
      }
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const a = document.createElement('canvas');
      a.width = W;
      a.height = H;
      const actx = a.getContext('2d', { willReadFrequently: true })!;
      actx.drawImage(img, 0, 0, W, H);
      const b = document.createElement('canvas');
      b.width = W;
      b.height = H;
      const bctx = b.getContext('2d', { willReadFrequently: true })!;
      const comp = await f.ExportFrameCompositor.prepare({ scenes: [scene], visualStyle: style }, { width: W, height: H, fps: FPS, scale: W / 360 });
      const duration = Number(scene.duration_sec);
      await comp.drawSceneFrame(bctx, { t: localFrame / FPS, item: { sc: scene, start: 0, duration, index: 0 } });
      await comp.dispose();
      const pa = actx.getImageData(0, 0, W, H).data;
      const pb = bctx.getImageData(0, 0, W, H).data;
      const cells = (d: Uint8ClampedArray) => {
        const out: number[] = [];
        for (let gy = 0; gy < 16; gy++)
          for (let gx = 0; gx < 9; gx++) {
            let r = 0;
            let g = 0;
            let bl = 0;
            for (let y = gy * 30; y < gy * 30 + 30; y++)
              for (let x = gx * 30; x < gx * 30 + 30; x++) {
                const i = (y * W + x) * 4;
                r += d[i]!;
                g += d[i + 1]!;
                bl += d[i + 2]!;
              }
            out.push(r / 900, g / 900, bl / 900);
          }
        return out;
      };
      const ca = cells(pa);
      const cb = cells(pb);
      const grid = ca.reduce((s, v, i) => s + Math.abs(v - cb[i]!), 0) / ca.length;
      const contrast = (d: Uint8ClampedArray, r: { x: number; y: number; w: number; h: number }) => {
        let n = 0;
        let sum = 0;
        let sq = 0;
        for (let y = Math.floor(r.y); y < Math.floor(r.y + r.h); y++)
          for (let x = Math.floor(r.x); x < Math.floor(r.x + r.w); x++) {
            const i = (y * W + x) * 4;
            const l = 0.3 * d[i]! + 0.59 * d[i + 1]! + 0.11 * d[i + 2]!;
            n++;
            sum += l;
            sq += l * l;
          }
        return n ? Math.sqrt(Math.max(0, sq / n - (sum / n) ** 2)) : 0;
      };
      const texts = boxes.filter((r) => contrast(pa, r) > 12).map((r) => ({ text: r.text, export: contrast(pb, r) > 6 }));
      return { grid, texts, exported: b.toDataURL('image/png') };
    },
    { png, scene, style: project.visualStyle, localFrame, W, H, FPS },
  );
  const dump = process.env.FENNICK_PARITY_DUMP;
  if (dump) {
    const name = `${dump}/${String(scene.scene_id ?? scene.title).replace(/[^\w]+/g, '_')}_${localFrame}`;
    fs.writeFileSync(name + '_preview.png', Buffer.from(png, 'base64'));
    fs.writeFileSync(name + '_export.png', Buffer.from(r.exported.split(',')[1]!, 'base64'));
  }
  return r;
}

/** The scenes the table runs: one per registered key, and every scene of the suite project. */
async function rows(m: MountedComponent): Promise<{ name: string; project: { scenes: Record<string, unknown>[]; visualStyle: string }; index: number }[]> {
  const image = h.fixtureUrl('pattern.png');
  const { keys, suite } = await m.page.evaluate(() => {
    const s = (window as unknown as StyleScenesWindow).fennickStyleScenes;
    const p = s.suiteProject();
    return { keys: s.keys, suite: p };
  });
  // each key as a scene's own style in a project the stage shows scene by scene (a composing
  // project style lays the project out as one video, with the canvas renderers on the export's side)
  const out = keys.map((key) => ({ name: key, project: { scenes: [styleScene(key, image)], visualStyle: 'handdrawn_fast_doodle' }, index: 0 }));
  // the suite's texts as the wizard fills them; its clip scenes are left to the window test (video clocks)
  const texts = new Map([['Title', 'Make Videos Fast']]);
  suite.scenes.forEach((sc) => {
    if (sc.video_url) return;
    const own = texts.get(String(sc.title));
    const scene = own ? { ...sc, voice_transcript: own, hook_text: own, default_params: { ...(sc.default_params as object), title_primary: own } } : sc;
    out.push({ name: 'suite ' + String(sc.title), project: { scenes: [scene], visualStyle: suite.visual_style }, index: 0 });
  });
  return out;
}

describe('built-in style scenes export as they preview', () => {
  it('every registered style and suite scene: the same picture on a coarse grid and the preview texts in the export', { timeout: 900_000 }, async () => {
    const m = await h.mount('ScenePreviewAtClock', { scenes: [], frame: 0, visualStyle: 'clean', width: DW, height: DH });
    const table = await rows(m);
    const far: string[] = [];
    const dropped: string[] = [];
    const measured: string[] = [];
    const only = process.env.FENNICK_PARITY_ONLY ? new RegExp(process.env.FENNICK_PARITY_ONLY) : null;
    for (const row of table.filter((r) => !only || only.test(r.name))) {
      const scene = row.project.scenes[row.index]!;
      const frames = Math.round(Number(scene.duration_sec) * FPS);
      for (const at of [0.2, 0.5, 0.85]) {
        const frame = Math.floor(at * frames);
        const r = await compare(m, row.project, row.index, frame);
        measured.push(`${row.name} @${frame}: ${r.grid.toFixed(1)}`);
        if (r.grid > GRID_BOUND) far.push(`${row.name} at frame ${frame}: ${r.grid.toFixed(1)}`);
        for (const t of r.texts) if (!t.export) dropped.push(`${row.name} at frame ${frame}: "${t.text}"`);
      }
    }
    console.log(measured.join('\n'));
    expect(m.errors).toEqual([]);
    await m.unmount();
    expect(far).toEqual([]);
    expect(dropped).toEqual([]);
  });
});
