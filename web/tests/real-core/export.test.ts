// The export's native road on the real core: frames streamed to the real
// FFmpeg session, the WAV written through the file commands, the finished
// file moved where it will live by the core. Also the in-page encoder with
// the FFmpeg remux, and the failures that must leave nothing running.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { ExportPageWindow } from '../harness/page-types';
import { RealCoreShell, type InvokeReply, type RawArgs } from '../harness/shell';

const NEEDS = ['ffmpeg_start_stream_session', 'ffmpeg_finish_stream_session', 'ffmpeg_abort_stream_session', 'run_ffmpeg_command', 'save_video_file_bytes', 'read_file_bytes'];

/** The real core, except that FFmpeg can be reported missing to the next status check. */
class Core extends RealCoreShell {
  hideFfmpegOnce = false;
  protected answer(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply> {
    if (cmd === 'check_ffmpeg_status' && this.hideFfmpegOnce) {
      this.hideFfmpegOnce = false;
      return Promise.resolve({ ok: true, value: { available: false, version: '', path: '', is_sidecar: false, supports_videotoolbox: false, supports_libx264: false } });
    }
    return super.answer(cmd, args);
  }
}

let h: Harness;
let core: Core;
let lacking: string[] = [];

beforeAll(async () => {
  if (!fs.existsSync(RealCoreShell.driverPath())) throw new Error(`${RealCoreShell.driverPath()} is missing: build first`);
  h = await startHarness({ fixtures: ['tone-10s.wav', 'beep-2s.wav'] });
  core = new Core();
  lacking = await core.missing(NEEDS);
});
afterAll(async () => {
  await core?.close();
  await h?.close();
});

function skipWithout(ctx: { skip(note?: string): void }) {
  if (lacking.length) ctx.skip(`not in this build yet: ${lacking.join(', ')}`);
}

const movies = () => path.join(core.home, 'Movies');
/**
 * The page's temporary files left with content (emptied ones are allowed: the
 * page cannot delete; an aborted session's own intermediate file and log stay by design).
 */
const leftovers = () =>
  fs.readdirSync(movies()).filter((f) => /^\.fen_temp_(audio|stream_opt|raw|opt)_\d+\.(wav|mp4)$/.test(f) && fs.statSync(path.join(movies(), f)).size > 0);

// Chromium's 2 MB frame POSTs are slow on a loaded machine: few frames, generous limits.
const SLOW = 150_000;

function streams(file: string) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-of', 'json', file]);
  return JSON.parse(out.toString()).streams as Record<string, string | number>[];
}

// Three scenes of plain frames, a voice and looped music.
const SCENES = [
  { scene_id: 's1', duration_sec: 1, bg_color: '#E11D48', title: 'One' },
  { scene_id: 's2', duration_sec: 1, bg_color: '#16A34A', title: 'Two' },
  { scene_id: 's3', duration_sec: 0.9, bg_color: '#2563EB' },
];

describe('native road', () => {
  it('streams every frame, muxes the pre-mix and moves the MP4 into place', async (ctx) => {
    skipWithout(ctx);
    const { page } = await h.open({ shell: core });
    const target = path.join(movies(), 'Lesson.mp4');
    const r = await page.evaluate(
      async ([scenes, voice, bgm, outputPath]) => {
        const { fennickExport: ex } = window as unknown as ExportPageWindow;
        const statuses: string[] = [];
        const blob = await ex.exportVideo({ scenes, audioUrl: voice, bgmUrl: bgm, bgmVolume: 0.5, aspectRatio: '1:1', resolution: 'original', fps: 10, totalDurationSec: 0, outputPath, onProgress: (_p, s) => statuses.push(s) });
        const saved = await ex.SaveDisk(blob, 'ignored.mp4');
        return { size: blob.size, native: blob instanceof ex.NativeVideoFile, saved, statuses };
      },
      [SCENES, h.fixtures.path('tone-10s.wav'), h.fixtures.path('beep-2s.wav'), target] as const,
    );
    expect(r).toMatchObject({ size: 0, native: true, saved: { success: true, filePath: target } });
    expect(r.statuses).toContain('Bắt đầu kết xuất MP4 [Studio Pro (Pure FFmpeg Direct Stream)] (720x720)...');
    const [video, audio] = [streams(target).find((s) => s.codec_type === 'video')!, streams(target).find((s) => s.codec_type === 'audio')!];
    expect(video).toMatchObject({ codec_name: 'h264', width: 720, height: 720, nb_read_frames: String(Math.ceil(2.9 * 10)) });
    expect(audio.codec_name).toBe('aac');
    expect(Number(audio.duration)).toBeCloseTo(2.9, 1);
    expect(leftovers()).toEqual([]);
    expect(core.calls.find((c) => c.cmd === 'show_in_folder')?.args).toEqual({ filePath: target });
    // the file never came back through the page
    expect(core.calls.filter((c) => c.cmd === 'read_file_bytes' && String((c.args as Record<string, unknown>).filePath).endsWith('.mp4'))).toEqual([]);

    // A frame of the file against the page's own drawing of it.
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', target, '-vf', 'select=eq(n\\,15)', '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-'], { maxBuffer: 16 << 20 });
    const diff = await page.evaluate(
      async ([scenes, b64]) => {
        const { fennickExport: ex } = window as unknown as ExportPageWindow;
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 720;
        const ctx = canvas.getContext('2d')!;
        const placed = ex.placeScenes(scenes);
        const src = ex.compositorFrameSource();
        await src.prepare({ canvas, ctx, width: 720, height: 720, scale: 1.5, fps: 10, totalSec: 2.9, placed, options: {}, onProgress: () => {} });
        await src.draw({ index: 15, t: 1.5, active: ex.activeSceneAt(placed, 1.5, 10), passThrough: false });
        const mine = ctx.getImageData(0, 0, 720, 720).data;
        src.release();
        const theirs = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        let sum = 0;
        for (let i = 0; i < mine.length; i += 4) for (let c = 0; c < 3; c++) sum += Math.abs(mine[i + c]! - theirs[i + c]!);
        return sum / ((mine.length / 4) * 3);
      },
      [SCENES, raw.toString('base64')] as const,
    );
    expect(diff).toBeLessThan(4);
  }, SLOW);

  it.for([
    ['a scene without a renderer', 'Không thể biên dịch code phân cảnh s2; đã dừng xuất để tránh tạo video trống.'],
    ['a refused frame', 'Khung hình bị từ chối (HTTP 400)'],
    ['scene code that does not compile', 'Không thể biên dịch code phân cảnh s2; đã dừng xuất để tránh tạo video trống.'],
  ] as const)('%s aborts the session and leaves nothing behind', { timeout: SLOW }, async ([kind, error], ctx) => {
    skipWithout(ctx);
    const { page } = await h.open({ shell: core });
    const before = core.calls.length;
    const failure = await page.evaluate(
      async ([scenes, kind]) => {
        const { fennickExport: ex } = window as unknown as ExportPageWindow;
        if (kind === 'scene code that does not compile') {
          const broken = scenes.map((sc, i) => (i === 1 ? { ...sc, code: 'export default function (((' } : sc));
          return ex.exportVideo({ scenes: broken, aspectRatio: '1:1', resolution: 'original', fps: 10, totalDurationSec: 0 }).then(
            () => 'resolved',
            (e) => (e as Error).message,
          );
        }
        const plain = ex.plainFrameSource();
        const source = {
          ...plain,
          canDraw: (p: { index: number }) => kind !== 'a scene without a renderer' || p.index !== 1,
          draw: (f: Parameters<typeof plain.draw>[0]) => {
            // a canvas that shrank mid-export sends a frame of the wrong size
            if (kind === 'a refused frame' && f.index === 5) (document.querySelector('canvas') as HTMLCanvasElement).width = 700;
            return plain.draw(f);
          },
        };
        return ex.exportVideo({ scenes, aspectRatio: '1:1', resolution: 'original', fps: 10, totalDurationSec: 0 }, source).then(
          () => 'resolved',
          (e) => (e as Error).message,
        );
      },
      [SCENES, kind] as const,
    );
    expect(failure).toBe(error);
    const mine = core.calls.slice(before);
    const started = mine.find((c) => c.cmd === 'ffmpeg_start_stream_session')!;
    const sessionId = (started.args as Record<string, unknown>).sessionId as string;
    expect(mine.find((c) => c.cmd === 'ffmpeg_abort_stream_session')?.args).toEqual({ sessionId });
    expect(await core.invoke('ffmpeg_finish_stream_session', { sessionId })).toEqual({ ok: false, error: `Session ${sessionId} không tìm thấy.` });
    expect(leftovers()).toEqual([]);
    expect(await page.evaluate(() => document.querySelectorAll('canvas').length)).toBe(0);
  });
});

describe('in-page encoder with the FFmpeg remux', () => {
  it('adds the pre-mixed WAV as AAC and keeps the frames', async (ctx) => {
    skipWithout(ctx);
    const { page } = await h.open({ shell: core });
    core.hideFfmpegOnce = true;
    const r = await page.evaluate(
      async ([scenes, voice]) => {
        const { fennickExport: ex } = window as unknown as ExportPageWindow;
        const statuses: string[] = [];
        const blob = await ex.exportVideo({ scenes, audioUrl: voice, aspectRatio: '1:1', resolution: 'original', fps: 10, totalDurationSec: 0, onProgress: (_p, s) => statuses.push(s) });
        return { saved: await ex.SaveDisk(blob, 'Remuxed.mp4'), statuses };
      },
      [SCENES, h.fixtures.path('tone-10s.wav')] as const,
    );
    const file = path.join(movies(), 'Remuxed.mp4');
    expect(r.saved).toEqual({ success: true, filePath: file });
    expect(r.statuses).toContain('⚡ Đang tối ưu container & audio cho QuickTime Player & Apple Media Engine...');
    const s = streams(file);
    expect(s.find((x) => x.codec_type === 'video')).toMatchObject({ codec_name: 'h264', width: 720, height: 720, nb_read_frames: '29' });
    expect(s.find((x) => x.codec_type === 'audio')?.codec_name).toBe('aac');
    expect(leftovers()).toEqual([]);
  }, SLOW);
});

describe('exports the automation bridge asks for', () => {
  it('write only a new file in an existing folder', { timeout: SLOW }, async (ctx) => {
    skipWithout(ctx);
    const { page } = await h.open({ shell: core });
    const taken = path.join(movies(), 'taken.mp4');
    fs.writeFileSync(taken, 'keep me');
    const wanted = path.join(movies(), 'agent.mp4');
    const outcomes = await page.evaluate(
      async ([scenes, paths, voice]) => {
        const { fennickExport: ex, fennick } = window as unknown as ExportPageWindow;
        // with a voice, so a refused start must also empty its WAV
        const project = { project_id: 'p1', title: 'Agent', aspect_ratio: '1:1', fps: 10, scenes, audio_url: voice };
        const out: string[] = [];
        for (const output_path of paths) {
          const request = ex.readBridgeRequest({ payload: { project_id: 'p1', output_path, quality: 'original' } })!;
          out.push(await ex.runBridgeExport(request, { loadProject: async () => project, frameSource: ex.plainFrameSource }).catch((e) => 'error: ' + fennick.errorText(e)));
        }
        return out;
      },
      [SCENES.map((s) => ({ ...s, duration_sec: 0.5 })), ['agent.mp4', path.join(movies(), 'none', 'a.mp4'), taken, wanted], h.fixtures.path('tone-10s.wav')] as const,
    );
    expect(outcomes).toEqual([
      'error: Đường dẫn xuất phải là đường dẫn tuyệt đối: agent.mp4',
      'error: Thư mục đích không tồn tại: ' + path.join(movies(), 'none'),
      'error: Tệp đích đã tồn tại: ' + taken,
      wanted,
    ]);
    expect(fs.readFileSync(taken, 'utf8')).toBe('keep me');
    expect(streams(wanted).map((s) => s.codec_type)).toEqual(['video', 'audio']);
    expect(streams(wanted)[0]).toMatchObject({ width: 720, height: 720, nb_read_frames: '15' });
    expect(leftovers()).toEqual([]);
  });
});
