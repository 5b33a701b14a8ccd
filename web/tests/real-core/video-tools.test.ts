// The video tools' desktop calls on the real core: the arguments the tools
// build for a crop, a letterbox, a 720p pad, a trim, a merge, a GIF and an
// audio track run through the page's wrappers into real FFmpeg, and each
// output is probed; a picked file's copy goes over in raw slices and lands
// byte for byte; the screen empties its copies on close, all but the one it
// handed to the studio.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { toolCall, type ToolOptions } from '@/video-tools/rules';
import { startHarness, type Harness } from '../harness/harness';
import type { PageWindow } from '../harness/page-types';
import { RealCoreShell } from '../harness/shell';

const TOOL_COMMANDS = ['ffmpeg_crop_video', 'ffmpeg_compress_resize_video', 'ffmpeg_trim_video', 'ffmpeg_merge_videos', 'ffmpeg_convert_to_gif', 'ffmpeg_extract_audio'];

let h: Harness;
let core: RealCoreShell;
let missing: string[];

beforeAll(async () => {
  if (!fs.existsSync(RealCoreShell.driverPath())) throw new Error(`${RealCoreShell.driverPath()} is missing: build first`);
  h = await startHarness({ fixtures: ['quads.mp4', 'long.mp4', 'blue-1s.mp4', 'colours-4s.mp4'] });
  core = new RealCoreShell();
  missing = await core.missing(TOOL_COMMANDS);
});
afterAll(async () => {
  await core?.close();
  await h?.close();
});

function needsTools(ctx: { skip(note?: string): void }) {
  if (missing.length) ctx.skip(`not in this build yet: ${missing.join(', ')}`);
}

const DEFAULTS: ToolOptions = {
  tool: 'crop', fitMode: 'letterbox', ratio: '9:16', box: { x: 0, y: 0, width: 320, height: 240 }, frame: { width: 320, height: 240 },
  trimStart: 0, trimEnd: 0, resolution: 'original', compression: 'balanced', mute: false, gifFps: 15, audioFormat: 'mp3', bitrate: '320k',
};

function probe(file: string) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file]);
  return JSON.parse(out.toString()) as { streams: Record<string, string | number>[]; format: { duration: string } };
}

/** The RGB pixels of the frame at `atSec` (width from the probe), read with one FFmpeg run. */
function frameAt(file: string, atSec: number, width: number): (x: number, y: number) => number[] {
  const out = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(atSec), '-i', file, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], {
    maxBuffer: 64 * 1024 * 1024,
  });
  return (x, y) => [...out.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
}

// 64 MiB through the test shell's own relay (page, Node, driver) on a shared machine
const SLOW = 600_000;

const near = (rgb: number[], want: number[]) => rgb.every((v, i) => Math.abs(v - want[i]!) <= 40);
const RED = [255, 0, 0];
const YELLOW = [255, 255, 0];
const BLACK = [0, 0, 0];

/** Runs one tool call on `source` (a merge: on every path of `sources`). */
async function run(call: ReturnType<typeof toolCall>, source: string, output: string, sources: string[] = [source]) {
  const { page } = await h.open({ shell: core });
  return page.evaluate(
    async ({ call, source, output, sources }) => {
      const f = (window as unknown as PageWindow).fennick;
      switch (call.fn) {
        case 'mergeVideos':
          return f.mergeVideos(sources, output);
        case 'convertToGif':
          return f.convertToGif(source, output, call.fps, call.width);
        case 'cropVideo':
          return f.cropVideo(source, output, call.x, call.y, call.width, call.height);
        case 'compressResizeVideo':
          return f.compressResizeVideo(source, output, call.filter, call.quality, call.mute);
        case 'trimVideo':
          return f.trimVideo(source, output, call.start, call.end);
        case 'extractAudioTrack':
          return f.extractAudioTrack(source, output, call.format, call.bitrate);
      }
    },
    { call, source, output, sources },
  );
}

describe('video tools on the real core', () => {
  it('crops the box the tools send: an odd box at an offset keeps only the lower right quadrant', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, fitMode: 'crop', ratio: 'free', box: { x: 161, y: 121, width: 159, height: 119 } });
    expect(call).toEqual({ fn: 'cropVideo', x: 161, y: 121, width: 158, height: 118 });
    const out = path.join(core.home, 'Movies', 'Fennick_Cropped_1.mp4');
    expect(await run(call, h.fixtures.path('quads.mp4'), out)).toBe(out);
    const video = probe(out).streams.find((s) => s.codec_type === 'video')!;
    expect([video.width, video.height]).toEqual([158, 118]);
    const pixel = frameAt(out, 1, 158);
    for (const [x, y] of [[0, 0], [157, 0], [0, 117], [157, 117], [79, 59]]) expect(pixel(x!, y!), `${x},${y}`).toSatisfy((p: number[]) => near(p, YELLOW));
  });

  it('letterboxes "1:1" into 1080 x 1080 with black bars and the whole picture', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, ratio: '1:1' });
    expect(call).toMatchObject({ fn: 'compressResizeVideo', quality: 18, mute: false });
    const out = path.join(core.home, 'Movies', 'Fennick_Cropped_2.mp4');
    await run(call, h.fixtures.path('quads.mp4'), out);
    const video = probe(out).streams.find((s) => s.codec_type === 'video')!;
    expect([video.width, video.height]).toEqual([1080, 1080]);
    // 320 x 240 scaled to 1080 x 810, 135 rows of black above and below
    const pixel = frameAt(out, 1, 1080);
    for (const [x, y, want] of [[540, 60, BLACK], [540, 1020, BLACK], [200, 250, RED], [880, 840, YELLOW]] as const)
      expect(pixel(x, y), `${x},${y}`).toSatisfy((p: number[]) => near(p, [...want]));
  });

  it('pads "720p" into 1280 x 720: the 4:3 picture whole between black side bars', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, tool: 'resize', resolution: '720p' });
    expect(call).toMatchObject({ fn: 'compressResizeVideo', mute: false });
    const out = path.join(core.home, 'Movies', 'Fennick_Resized_6.mp4');
    await run(call, h.fixtures.path('quads.mp4'), out);
    const video = probe(out).streams.find((s) => s.codec_type === 'video')!;
    expect([video.width, video.height]).toEqual([1280, 720]);
    // 320 x 240 scaled to 960 x 720, 160 columns of black on each side
    const pixel = frameAt(out, 1, 1280);
    for (const [x, y, want] of [[60, 360, BLACK], [1220, 360, BLACK], [300, 100, RED], [1000, 600, YELLOW]] as const)
      expect(pixel(x, y), `${x},${y}`).toSatisfy((p: number[]) => near(p, [...want]));
  });

  it('merges the clips in the order given: the summed length, the first clip first', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, tool: 'merge' });
    expect(call).toEqual({ fn: 'mergeVideos' });
    const out = path.join(core.home, 'Movies', 'Fennick_Merged_7.mp4');
    const clips = [h.fixtures.path('blue-1s.mp4'), h.fixtures.path('colours-4s.mp4')];
    expect(await run(call, clips[0]!, out, clips)).toBe(out);
    expect(Math.abs(Number(probe(out).format.duration) - 5)).toBeLessThanOrEqual(0.3);
    // blue (the first clip), then the second's red … yellow
    for (const [at, want] of [[0.5, [0, 0, 255]], [1.5, RED], [4.5, YELLOW]] as const)
      expect(frameAt(out, at, 64)(32, 32), `${at} s`).toSatisfy((p: number[]) => near(p, [...want]));
  });

  it('makes a GIF at 15 frames per second, 720 wide', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, tool: 'gif', gifFps: 15 });
    expect(call).toEqual({ fn: 'convertToGif', fps: 15, width: 720 });
    const out = path.join(core.home, 'Movies', 'Fennick_GIF_8.gif');
    await run(call, h.fixtures.path('quads.mp4'), out);
    const video = probe(out).streams.find((s) => s.codec_type === 'video')!;
    expect(video).toMatchObject({ codec_name: 'gif', width: 720, height: 540, r_frame_rate: '15/1' });
    expect(Math.abs(Number(probe(out).format.duration) - 2)).toBeLessThanOrEqual(0.2);
  });

  it('trims to the range the tools send', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, tool: 'trim', trimStart: 2.5, trimEnd: 7.5 });
    const out = path.join(core.home, 'Movies', 'Fennick_Trimmed_3.mp4');
    await run(call, h.fixtures.path('long.mp4'), out);
    expect(Math.abs(Number(probe(out).format.duration) - 5)).toBeLessThanOrEqual(0.3);
  });

  it('extracts the audio track as 44.1 kHz PCM WAV', async (ctx) => {
    needsTools(ctx);
    const call = toolCall({ ...DEFAULTS, tool: 'audio', audioFormat: 'wav' });
    const out = path.join(core.home, 'Movies', 'Fennick_Audio_4.wav');
    await run(call, h.fixtures.path('quads.mp4'), out);
    const { streams, format } = probe(out);
    expect(streams).toHaveLength(1);
    expect(streams[0]).toMatchObject({ codec_type: 'audio', codec_name: 'pcm_s16le', sample_rate: '44100' });
    expect(Number(format.duration)).toBeCloseTo(2, 0);
  });

  it('copies a 64 MiB pick in raw slices, byte for byte, and empties it again', async () => {
    const { page } = await h.open({ shell: core });
    const target = path.join(core.home, 'Movies', 'fennick_tools_src_5_big clip.mp4');
    const before = core.calls.length;
    const pageHash = await page.evaluate(async (target) => {
      const f = (window as unknown as PageWindow).fennick;
      const bytes = new Uint8Array(64 * 1024 * 1024);
      for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
      const blob = new Blob([bytes]);
      const answer = await f.saveFileInSlices(target, blob);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return { answer, hash: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
    }, target);
    expect(pageHash.answer).toBe(target);
    const file = fs.readFileSync(target);
    expect(file.length).toBe(64 * 1024 * 1024);
    expect(createHash('sha256').update(file).digest('hex')).toBe(pageHash.hash);
    const slices = core.calls.slice(before).filter((c) => c.cmd === 'save_video_file_bytes');
    expect(slices).toHaveLength(8);
    expect(fs.readdirSync(path.dirname(target)).filter((n) => n.endsWith('.partial'))).toEqual([]);

    await page.evaluate((target) => (window as unknown as PageWindow).fennick.invokeCommand('save_video_file_bytes', { filePath: target, data: [] }), target);
    expect(fs.statSync(target).size).toBe(0);
  }, SLOW);

  it('empties the picked copies when the tools close, all but the one handed to the studio', async () => {
    const { page } = await h.mount('VideoTools', { isOpen: true }, { shell: core, spies: ['onClose', 'onOpenInStudio'], stored: { fennick_lang: 'en' } });
    const movies = path.join(core.home, 'Movies');
    const copies = () => fs.readdirSync(movies).filter((n) => n.startsWith('fennick_tools_src_')).sort();
    const before = new Set(copies());
    await page.getByRole('button', { name: /Merge Videos/ }).first().click();
    // the real core has no file dialog: the screen falls back to its file input
    await page.getByTestId('video-tools-zone').click();
    await page.getByTestId('video-tools-input').setInputFiles([h.fixtures.path('blue-1s.mp4'), h.fixtures.path('colours-4s.mp4')]);
    await page.getByRole('button', { name: 'Open in Fennick Studio' }).waitFor({ timeout: 120_000 });
    const made = copies().filter((n) => !before.has(n));
    expect(made).toHaveLength(2);
    await page.getByRole('button', { name: 'Open in Fennick Studio' }).click();
    const spyCalls = () => page.evaluate(() => (window as unknown as { fennickMount: { calls: { name: string; args: unknown[] }[] } }).fennickMount.calls);
    await expect.poll(async () => (await spyCalls()).map((c) => c.name).sort(), { timeout: 60_000 }).toEqual(['onClose', 'onOpenInStudio']);
    const project = (await spyCalls()).find((c) => c.name === 'onOpenInStudio')!.args[0] as { scenes: { local_video_path: string }[] };
    const kept = project.scenes[0]!.local_video_path;
    expect(path.dirname(kept)).toBe(movies);
    expect(made).toContain(path.basename(kept));
    const other = path.join(movies, made.find((n) => n !== path.basename(kept))!);
    await expect.poll(() => fs.statSync(other).size, { timeout: 60_000 }).toBe(0);
    expect(fs.readFileSync(kept).equals(fs.readFileSync(h.fixtures.path('blue-1s.mp4')))).toBe(true);
  }, SLOW);
});
