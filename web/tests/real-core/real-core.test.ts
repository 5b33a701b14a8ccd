// The page's desktop code in Chromium against the real native core: every
// invoke goes to build/fennick-invoke (the real dispatcher), so FFmpeg, the
// files and the frame ingest server are the real ones. A command this build
// does not offer yet skips its test with a message naming it.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { PageWindow } from '../harness/page-types';
import { RealCoreShell } from '../harness/shell';

const NEEDS = {
  probe: ['run_ffmpeg_command'],
  extract: ['get_default_video_dir', 'run_ffmpeg_command', 'read_file_bytes', 'save_video_file_bytes'],
  stream: ['ffmpeg_start_stream_session', 'ffmpeg_finish_stream_session', 'run_ffmpeg_command'],
};

let h: Harness;
let core: RealCoreShell;
let missing: Set<string>;

beforeAll(async () => {
  if (!fs.existsSync(RealCoreShell.driverPath())) throw new Error(`${RealCoreShell.driverPath()} is missing: build first`);
  h = await startHarness({ fixtures: ['tone.mp4'] });
  core = new RealCoreShell();
  missing = new Set(await core.missing([...new Set(Object.values(NEEDS).flat())]));
});
afterAll(async () => {
  await core?.close();
  await h?.close();
});

/** Skips the running test when the build lacks a command it needs. */
function needs(ctx: { skip(note?: string): void }, what: keyof typeof NEEDS) {
  const lacking = NEEDS[what].filter((c) => missing.has(c));
  if (lacking.length) {
    console.warn(`[real core] skipped: this build does not offer ${lacking.join(', ')} yet`);
    ctx.skip(`not in this build yet: ${lacking.join(', ')}`);
  }
}

describe('page code on the real core', () => {
  it('reaches the real dispatcher', async () => {
    const { page } = await h.open({ shell: core });
    const failure = await page.evaluate(() =>
      (window as unknown as PageWindow).fennick.invokeCommand('no_such_command').catch((e) => e),
    );
    expect(failure).toBe('Command no_such_command not found');
  });

  it('probes a real clip', async (ctx) => {
    needs(ctx, 'probe');
    const { page } = await h.open({ shell: core });
    const meta = await page.evaluate(
      (p) => (window as unknown as PageWindow).fennick.probeVideoMetadata('file://' + p),
      h.fixtures.path('tone.mp4'),
    );
    expect(meta).toEqual({
      path: h.fixtures.path('tone.mp4'),
      durationSec: expect.closeTo(2, 1),
      fps: 25,
      totalFrames: 50,
      width: 320,
      height: 240,
      codec: 'h264',
    });
  });

  it('extracts audio natively, from a path and from a Blob', async (ctx) => {
    needs(ctx, 'extract');
    const { page } = await h.open({ shell: core });
    const before = core.calls.length;
    const fromPath = await page.evaluate(async (p) => {
      const r = await (window as unknown as PageWindow).fennick.extractAudioFromVideo(p);
      return { durationSec: r.durationSec, sampleRate: r.sampleRate, channels: r.channels, size: r.blob.size };
    }, h.fixtures.path('tone.mp4'));
    const movies = path.join(core.home, 'Movies');
    const work = () => fs.readdirSync(movies).filter((f) => f.startsWith('.fen_extracted_audio_') || f.startsWith('.fen_temp_extract_'));
    const ffmpegRuns = (from: number) => core.calls.slice(from).filter((c) => c.cmd === 'run_ffmpeg_command');
    // the native road, not the WebAudio fallback: FFmpeg ran, its 16 kHz mono WAV was read, and no work file stays
    const pathRuns = ffmpegRuns(before);
    expect(pathRuns[0]?.reply).toMatchObject({ ok: true, value: { success: true } });
    expect(JSON.stringify(pathRuns[0]?.args)).toMatch(/\.fen_extracted_audio_\d+\.wav/);
    expect(fromPath).toEqual({ durationSec: expect.closeTo(2, 1), sampleRate: 16000, channels: 1, size: expect.any(Number) });
    // 2 s of 16-bit samples at 16 kHz, and the header
    expect(fromPath.size).toBeGreaterThan(44 + 1.5 * 16000 * 2);
    expect(work()).toEqual([]);

    const beforeBlob = core.calls.length;
    await page.evaluate(async (url) => {
      const { fennick } = window as unknown as PageWindow;
      await fennick.extractAudioFromVideo(await (await fetch(url)).blob());
    }, h.fixtureUrl('tone.mp4'));
    // a Blob is copied to a work file for FFmpeg; the copy goes once its sound is read
    const blobRuns = ffmpegRuns(beforeBlob);
    expect(blobRuns[0]?.reply).toMatchObject({ ok: true, value: { success: true } });
    expect(JSON.stringify(blobRuns[0]?.args)).toMatch(/\.fen_temp_extract_\d+_input\.mp4/);
    expect(work()).toEqual([]);
  });

  it('streams frames to a real render session', async (ctx) => {
    needs(ctx, 'stream');
    const { page } = await h.open({ shell: core });
    const output = path.join(core.home, 'Movies', 'stream.mp4');
    const result = await page.evaluate(async (outputFile) => {
      const { fennick } = window as unknown as PageWindow;
      const [width, height, fps] = [64, 48, 10];
      const session = await fennick.startStreamSession({ sessionId: 'fen_stream_test', outputFile, width, height, fps });
      for (let i = 0; i < 10; i++) {
        await fennick.pushStreamFrame(session.port, new Uint8Array(width * height * 4).fill(i * 20));
      }
      const out = await fennick.finishStreamSession('fen_stream_test');
      return { out, meta: await fennick.probeVideoMetadata(out) };
    }, output);
    expect(result.out).toBe(output);
    expect(fs.statSync(output).size).toBeGreaterThan(0);
    expect(result.meta).toMatchObject({ width: 64, height: 48, totalFrames: 10 });
  });
});
