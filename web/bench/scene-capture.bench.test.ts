// Isolated code scene frames per second at 1080 x 1920 in Chromium, by what the scene draws.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['green.png'] });
  execFileSync('ffmpeg', ['-y', '-nostats', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=1080x1920:rate=30:duration=4',
    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', path.join(h.fixtures.dir, 'tall.mp4')]);
  execFileSync('ffmpeg', ['-y', '-nostats', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=1080x1920', '-frames:v', '1',
    path.join(h.fixtures.dir, 'tall.png')]);
});
afterAll(() => h?.close());

const FRAMES = Number(process.env.BENCH_FRAMES ?? 30);

it('captures code scenes', async () => {
  const opened = await h.open();
  const figures = await opened.page.evaluate(
    async ([video, picture, frames]) =>
      (window as unknown as { fennickExportBench: typeof import('../tests/harness/export-frames-bench') }).fennickExportBench.captureFigures(
        video, picture, frames),
    [`${h.server.origin}/fixtures/tall.mp4`, `${h.server.origin}/fixtures/tall.png`, FRAMES] as const,
  );
  console.log('| code scene | frames per second |\n|---|---|');
  for (const f of figures) console.log(`| ${f.kind} | ${f.fps.toFixed(1)} |`);
});
