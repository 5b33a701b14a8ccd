// The vocal filter in Chromium on FFmpeg-made files: the cut and the 16 kHz
// mono WAV, the gate after a loud start, and an address it cannot read.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { FilterResult } from '../harness/vocal-filter-checks';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['stereo-48k.wav', 'burst-noise.wav', 'noise.wav'] });
});
afterAll(() => h?.close());

type Run = (url: string, o?: { offsetSec?: number; durationSec?: number }, from?: number, to?: number) => Promise<FilterResult>;

describe('audioVocalFilter', () => {
  it('cuts, filters and writes a 16 kHz mono WAV; a loud first 35 ms does not hold the gate open', async () => {
    const { page } = await h.open({});
    const run = (url: string, o: Record<string, number>, from = 0, to = 1e9) =>
      page.evaluate(([u, opts, a, b]) => (window as unknown as { fennickVocalFilter: { runVocalFilter: Run } }).fennickVocalFilter.runVocalFilter(u, opts, a, b), [url, o, from, to] as const);

    const cut = await run(h.fixtureUrl('stereo-48k.wav'), { offsetSec: 0.5, durationSec: 1 });
    expect(cut).toMatchObject({ same: false, channels: 1, rate: 16000, byteRate: 32000, samples: 16000 });
    expect(cut.rms).toBeGreaterThan(0.02); // the tone is a voice-band signal and passes

    // the last second of the noise after the burst comes out as low as the noise alone (gated), not at full level
    const burst = await run(h.fixtureUrl('burst-noise.wav'), {}, 1.05, 2.05);
    const alone = await run(h.fixtureUrl('noise.wav'), {}, 1.05, 2.05);
    expect(burst.samples).toBe(alone.samples);
    expect(alone.rms).toBeGreaterThan(0);
    expect(burst.rms / alone.rms).toBeGreaterThan(0.7);
    expect(burst.rms / alone.rms).toBeLessThan(1.4);
    // and the gate's floor: the input noise's level is far above what comes out
    expect(alone.rms).toBeLessThan(0.004 * 0.3);
  });

  it('answers an address it cannot read with the address itself', async () => {
    const { page } = await h.open({});
    for (const url of ['http://127.0.0.1:9/missing.mp3', h.fixtureUrl('stereo-48k.wav').replace('stereo-48k', 'absent')]) {
      const r = await page.evaluate((u) => (window as unknown as { fennickVocalFilter: { runVocalFilter: Run } }).fennickVocalFilter.runVocalFilter(u), url);
      expect(r.same).toBe(true);
    }
  });
});
