// Composed export frames per second at 1080 x 1920 in Chromium, five scene kinds.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['green.png'] });
  execFileSync('ffmpeg', ['-y', '-nostats', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=1080x1920:rate=30:duration=4',
    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', path.join(h.fixtures.dir, 'tall.mp4')]);
});
afterAll(() => h?.close());

const FRAMES = Number(process.env.BENCH_FRAMES ?? 60);

it('composes frames', async () => {
  const { page } = await h.open();
  const figures = await page.evaluate(
    async ([video, picture, frames]) =>
      (window as unknown as { fennickExportBench: typeof import('../tests/harness/export-frames-bench') }).fennickExportBench.composeFigures(
        video, picture, frames),
    [`${h.server.origin}/fixtures/tall.mp4`, h.fixtureUrl('green.png'), FRAMES] as const,
  );
  console.log('| scene kind | prepared video frame | video element sought per frame (reader row: decoded in time order) |\n|---|---|---|');
  for (const f of figures) console.log(`| ${f.kind} | ${f.preparedFps === undefined ? '–' : f.preparedFps.toFixed(1)} | ${f.fps.toFixed(1)} |`);
});
