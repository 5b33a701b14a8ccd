// Preview frames per second of the corpus scenes in Chromium: in the isolated
// scene frame against the same component rendered directly in the page.
import { afterAll, beforeAll, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const FRAMES = Number(process.env.BENCH_FRAMES ?? 180);
const REPEAT = Number(process.env.BENCH_REPEAT ?? 3);

it('preview frame rate, isolated against direct', { timeout: 600_000 }, async () => {
  const { page } = await h.open();
  await page.setViewportSize({ width: 1080, height: 1920 });
  const rows = await page.evaluate(
    ([f, r]) => (window as unknown as { fennickSceneBench: (f: number, r: number) => Promise<{ scene: string; isolated: number; direct: number }[]> }).fennickSceneBench(f, r),
    [FRAMES, REPEAT] as const,
  );
  console.log('| scene (1080x1920) | isolated fps | direct fps | isolated / direct |');
  console.log('|---|---|---|---|');
  for (const row of rows) {
    console.log(`| ${row.scene} | ${row.isolated.toFixed(1)} | ${row.direct.toFixed(1)} | ${(row.isolated / row.direct).toFixed(2)} |`);
  }
});
