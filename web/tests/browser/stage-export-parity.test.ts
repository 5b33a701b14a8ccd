// The studio's stage and the export draw a project alike: the stage's pixels at a time
// against the export's own frame (and the MP4's) at the same time, one row per rule.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { ExportPageWindow } from '../harness/page-types';

type VideoChecks = typeof import('../harness/export-video-checks');
type VideoWindow = ExportPageWindow & { fennickExportVideo: VideoChecks };
type Rgb = [number, number, number];

// a 9:16 stage and export frame of 180 x 320 ("original" of a 1080 x 1920 composition downscaled)
const W = 180;
const H = 320;
const FPS = 10;

let h: Harness;
let work: string;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['red-2s.mp4', 'green.png', 'quads.png', 'colours-4s.mp4'] });
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'fen-parity-'));
});
afterAll(async () => {
  await h?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

/** Pixels at fractions of the frame from RGBA rows of width w. */
function pick(rgba: Buffer, w: number, hgt: number, points: readonly [number, number][]): Rgb[] {
  return points.map(([fx, fy]) => {
    const i = (Math.min(hgt - 1, Math.floor(fy * hgt)) * w + Math.min(w - 1, Math.floor(fx * w))) * 4;
    return [rgba[i]!, rgba[i + 1]!, rgba[i + 2]!];
  });
}

const near = (a: Rgb, b: Rgb, tol: number) => a.every((v, i) => Math.abs(v - b[i]!) <= tol);

async function stagePixels(scenes: Record<string, unknown>[], frame: number, points: readonly [number, number][], want: Rgb[], tol: number): Promise<Rgb[]> {
  const m = await h.mount('ScenePreviewAtClock', { scenes, frame, visualStyle: 'clean', width: W, height: H, durationInFrames: 60 });
  try {
    const read = async () => {
      const png = await m.page.getByTestId('stage').screenshot();
      const rgba = await m.page.evaluate(async ([b64, w, hgt]) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = w;
        c.height = hgt;
        const ctx = c.getContext('2d')!;
        ctx.drawImage(img, 0, 0, w, hgt);
        return Array.from(ctx.getImageData(0, 0, w, hgt).data);
      }, [png.toString('base64'), W, H] as const);
      return pick(Buffer.from(rgba), W, H, points);
    };
    // the stage's media arrive after mounting: read until it shows the expectation, or a minute has passed
    const deadline = Date.now() + 60_000;
    let last = await read();
    while (!last.every((p, i) => near(p, want[i]!, tol)) && Date.now() < deadline) {
      await m.page.waitForTimeout(300);
      last = await read();
    }
    expect(m.errors).toEqual([]);
    return last;
  } finally {
    await m.unmount();
  }
}

async function exportPixels(scenes: Record<string, unknown>[], frames: number[], points: readonly [number, number][]): Promise<Rgb[][]> {
  const { page, errors } = await h.open();
  const o = { scenes, aspectRatio: '9:16', resolution: 'original', fps: FPS, totalDurationSec: 0, exportSubtitles: false, projectData: {} };
  const drawn = await page.evaluate(
    async ([opts, w, hgt, f]) => (window as unknown as VideoWindow).fennickExportVideo.drawFrames(opts as never, w, hgt, f, false),
    [o, W, H, frames] as const,
  );
  expect(errors).toEqual([]);
  await page.context().close();
  return drawn.frames.map((b64) => pick(Buffer.from(b64, 'base64'), W, H, points));
}


function expectNear(got: Rgb[], want: Rgb[], tol: number, label: string) {
  got.forEach((p, i) => expect(near(p, want[i]!, tol), `${label}: point ${i} ${p} against ${want[i]}`).toBe(true));
}

/** The horizontal span of the caption's white letters in its band (70-90 % down; the editor's own buttons sit below it). */
function captionSpan(rgba: Buffer, w: number, hgt: number): { left: number; right: number; centre: number } | null {
  let left = w;
  let right = -1;
  for (let y = Math.floor(hgt * 0.7); y < Math.floor(hgt * 0.9); y++)
    // the outer columns left out: a scaled stage's screenshot blends its edge with the page behind
    for (let x = Math.ceil(w * 0.03); x < w - Math.ceil(w * 0.03); x++) {
      const i = (y * w + x) * 4;
      if (Math.min(rgba[i]!, rgba[i + 1]!, rgba[i + 2]!) > 170) {
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
    }
  return right < 0 ? null : { left: left / w, right: right / w, centre: (left + right) / 2 / w };
}

const CENTRE: [number, number][] = [[0.5, 0.5]];

describe('stage and export alike', () => {
  it('a colour, a picture and a clip: each scene shows its own content at its midpoint', { timeout: 180_000 }, async () => {
    const scenes = [
      { scene_id: 'colour', visual_style: 'clean', duration_sec: 1, bg_color: '#052E16' },
      { scene_id: 'picture', visual_style: 'clean', duration_sec: 1, image_url: h.fixtureUrl('green.png') },
      { scene_id: 'clip', visual_style: 'clean', duration_sec: 1, video_url: h.fixtureUrl('red-2s.mp4') },
    ];
    const expected: Rgb[] = [[5, 46, 22], [0, 255, 0], [254, 0, 0]];
    const exported = await exportPixels(scenes, [5, 15, 25], CENTRE);
    for (let i = 0; i < 3; i++) {
      expectNear(exported[i]!, [expected[i]!], 12, `export scene ${i}`);
      // the stage runs at 30 fps: the same midpoints
      expectNear(await stagePixels(scenes, 15 + 30 * i, CENTRE, [expected[i]!], 12), [expected[i]!], 12, `stage scene ${i}`);
    }
  });

  const red = () => h.fixtureUrl('red-2s.mp4');
  const ROWS: { name: string; scene: () => Record<string, unknown>; points: [number, number][]; want: Rgb[]; tol: number; at?: number }[] = [
    {
      name: 'saturation -100 greys the clip',
      scene: () => ({ video_url: red(), color_adjust: { saturation: -100 }, color_grading: { saturation: -100 } }),
      points: CENTRE,
      want: [[77, 77, 77]],
      tol: 40,
    },
    {
      name: 'a flattened red curve blacks out the red clip',
      scene: () => ({ video_url: red(), curves: { red: [{ x: 0, y: 0 }, { x: 255, y: 0 }] } }),
      points: CENTRE,
      want: [[0, 0, 0]],
      tol: 24,
    },
    {
      name: 'video scale 0.5 in a 35 % frame: the clip in the middle band, the canvas colour around it',
      scene: () => ({ video_url: red(), video_scale: 0.5, video_height_percent: 35, bg_color: '#0000FF' }),
      points: [[0.5, 0.5], [0.5, 0.2], [0.1, 0.5]],
      want: [[254, 0, 0], [0, 0, 255], [0, 0, 255]],
      tol: 16,
    },
    {
      name: 'the picture at its top-left focal point, zoomed twice',
      scene: () => ({ image_url: h.fixtureUrl('quads.png'), image_pos_x: 0, image_pos_y: 0, image_scale: 2 }),
      points: [[0.5, 0.5], [0.9, 0.95], [0.1, 0.1]],
      want: [[255, 0, 0], [255, 0, 0], [255, 0, 0]],
      tol: 16,
    },
    {
      name: 'a circle mask shows the clip inside it and the canvas colour outside',
      scene: () => ({ video_url: red(), bg_color: '#0000FF', video_mask: { shape: 'circle', scale: 1, x: 0, y: 0, rotation: 0, feather: 0, round_corners: 0, inverted: false } }),
      points: [[0.5, 0.5], [0.5, 0.03]],
      want: [[254, 0, 0], [0, 0, 255]],
      tol: 16,
    },
    {
      // one colour a second: the plain speed is in the lime second at 1.2 s, the curve still in the red one
      name: 'a flash-out speed curve holds the clip back before its burst',
      scene: () => ({ video_url: h.fixtureUrl('colours-4s.mp4'), duration_sec: 2, speed_curve: 'flash_out' }),
      points: CENTRE,
      want: [[254, 0, 0]],
      tol: 24,
      at: 1.2,
    },
  ];

  it.each(ROWS)('$name', { timeout: 180_000 }, async (row) => {
    const scene = { scene_id: 'only', visual_style: 'clean', duration_sec: 1, ...row.scene() };
    const at = row.at ?? 0.5;
    const [exported] = await exportPixels([scene], [Math.round(at * FPS)], row.points);
    expectNear(exported!, row.want, row.tol, 'export');
    expectNear(await stagePixels([scene], Math.round(at * 30), row.points, row.want, row.tol), row.want, row.tol, 'stage');
  });

  it('the exported MP4 of the three scenes holds what the stage showed', { timeout: 180_000 }, async () => {
    const scenes = [
      { scene_id: 'colour', visual_style: 'clean', duration_sec: 1, bg_color: '#052E16' },
      { scene_id: 'picture', visual_style: 'clean', duration_sec: 1, image_url: h.fixtureUrl('green.png') },
      { scene_id: 'clip', visual_style: 'clean', duration_sec: 1, video_url: h.fixtureUrl('red-2s.mp4') },
    ];
    const { page, errors } = await h.open();
    const o = { scenes, aspectRatio: '9:16', resolution: 'original', fps: FPS, totalDurationSec: 0, exportSubtitles: false, projectData: {} };
    const r = await page.evaluate(async (opts) => (window as unknown as VideoWindow).fennickExportVideo.exportWatched(opts as never), o);
    expect(errors).toEqual([]);
    expect(r.error).toBeUndefined();
    const file = path.join(work, 'three.mp4');
    fs.writeFileSync(file, Buffer.from(r.mp4!, 'base64'));
    const want: Rgb[] = [[5, 46, 22], [0, 255, 0], [254, 0, 0]];
    for (let i = 0; i < 3; i++) {
      const raw = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(i + 0.5), '-i', file, '-frames:v', '1', '-s', `${W}x${H}`, '-f', 'rawvideo', '-pix_fmt', 'rgba', '-']);
      // the encode's colour conversion moves pure colours by a little
      expectNear(pick(raw, W, H, CENTRE), [want[i]!], 30, `mp4 scene ${i}`);
    }
  });

  it("the real editor: saturation set in the video's colour panel greys the stage as it greys the export", { timeout: 240_000 }, async () => {
    const id = 'parity-editor';
    const clip = red();
    const projectData = {
      project_id: id, local_only: true, title: 'Parity', aspect_ratio: '9:16', visual_style: 'clean',
      scenes: [{ scene_id: 1, title: 'Clip', duration_sec: 2, video_url: clip, visual_style: 'clean' }],
    };
    const m = await h.mount('AIVideoEditorStudio', { projectId: id, projectData }, { stored: { fennick_lang: 'en' } });
    const { page } = m;
    await page.getByTestId('studio-editor').waitFor();
    const stage = page.locator('#corvane-video-stage');
    const centre = async (): Promise<Rgb> => {
      const png = await stage.screenshot();
      return page.evaluate(async (b64) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const ctx = c.getContext('2d')!;
        ctx.drawImage(img, 0, 0);
        return [...ctx.getImageData(img.width >> 1, img.height >> 1, 1, 1).data].slice(0, 3) as Rgb;
      }, png.toString('base64'));
    };
    await expect.poll(async () => near(await centre(), [254, 0, 0], 24), { timeout: 60_000 }).toBe(true);

    // as a user does: the clip's frame on the stage (which opens the inspector), then the colour sub-tab and its slider
    await page.getByTestId('scene-video-frame').click();
    const inspector = page.getByTestId('element-inspector');
    await inspector.getByRole('tab', { name: 'Chỉnh Màu' }).click();
    await inspector.getByRole('slider', { name: 'Saturation' }).fill('-100');
    await expect.poll(async () => { const [r, g, b] = await centre(); return Math.max(r, g, b) - Math.min(r, g, b) < 24 && r < 160; }, { timeout: 60_000 }).toBe(true);
    const onStage = await centre();

    // the export of the scene as the editor now holds it, at the same time
    await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
    await expect.poll(() => page.evaluate((k) => localStorage.getItem(k) !== null, 'fennick_project_' + id)).toBe(true);
    const saved = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)!), 'fennick_project_' + id);
    await m.unmount();
    const scene = saved.scenes[0] as Record<string, unknown>;
    expect(scene.color_adjust).toMatchObject({ saturation: -100 });
    const [exported] = await exportPixels([{ ...scene, video_url: clip }], [5], CENTRE);
    expectNear(exported!, [onStage], 24, 'export against the stage');
  });

  it("the real editor: the subtitle tab's horizontal position moves the caption on the stage as in the export", { timeout: 240_000 }, async () => {
    const id = 'parity-captions';
    const projectData = {
      project_id: id, local_only: true, title: 'Captions', aspect_ratio: '9:16', visual_style: 'clean',
      show_whisper_subs: true, subtitle_mode: 'original', caption_preset: 'block_white_on_black',
      whisper_original_segments: [{ id: 1, start: 0, end: 4, text: 'HELLO' }],
      scenes: [{ scene_id: 1, title: 'Blue', duration_sec: 4, bg_color: '#0000FF', visual_style: 'clean' }],
    };
    const m = await h.mount('AIVideoEditorStudio', { projectId: id, projectData }, { stored: { fennick_lang: 'en' } });
    const { page } = m;
    await page.getByTestId('studio-editor').waitFor();
    const stage = page.locator('#corvane-video-stage');
    const stageBox = async () => {
      // the stage as drawn, without the editor's dashed caption handle over it
      const png = await stage.screenshot({ style: '[data-testid^="sub-box"] { visibility: hidden !important; }' });
      return page.evaluate(async ([b64, w, hgt]) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = w;
        c.height = hgt;
        const ctx = c.getContext('2d')!;
        ctx.drawImage(img, 0, 0, w, hgt);
        return Array.from(ctx.getImageData(0, 0, w, hgt).data);
      }, [png.toString('base64'), W, H] as const).then((rgba) => captionSpan(Buffer.from(rgba), W, H));
    };
    await expect.poll(async () => (await stageBox())?.centre ?? -1, { timeout: 60_000 }).toBeGreaterThan(0.4);

    // as a user does: the caption style button opens the inspector, then its subtitle tab and the left placement chip
    await page.getByRole('button', { name: 'Kiểu Chữ Captions' }).click();
    await page.getByTestId('element-inspector').getByRole('tab', { name: 'Subtitle' }).click();
    await page.getByTestId('subtitle-panel').getByRole('button', { name: 'Trái (20%)' }).click();
    await expect.poll(async () => (await stageBox())?.centre ?? 1, { timeout: 60_000 }).toBeLessThan(0.35);
    const onStage = (await stageBox())!;

    await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
    await expect.poll(() => page.evaluate((k) => localStorage.getItem(k) !== null, 'fennick_project_' + id)).toBe(true);
    const saved = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)!), 'fennick_project_' + id);
    await m.unmount();

    const { page: ep, errors } = await h.open();
    const o = {
      scenes: saved.scenes, aspectRatio: '9:16', resolution: 'original', fps: FPS, totalDurationSec: 0,
      exportSubtitles: true, whisperOriginalSegments: saved.whisper_original_segments, projectData: saved,
    };
    const drawn = await ep.evaluate(
      async ([opts, w, hgt, f]) => (window as unknown as VideoWindow).fennickExportVideo.drawFrames(opts as never, w, hgt, f, false),
      [o, W, H, [10] as number[]] as const,
    );
    expect(errors).toEqual([]);
    await ep.context().close();
    const exported = captionSpan(Buffer.from(drawn.frames[0]!, 'base64'), W, H);
    expect(exported, 'the export draws the caption').not.toBeNull();
    expect(Math.abs(exported!.centre - onStage.centre), `export ${exported!.centre} against stage ${onStage.centre}`).toBeLessThan(0.06);
  });
});
