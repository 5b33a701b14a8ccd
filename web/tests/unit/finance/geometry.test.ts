import { describe, expect, it } from 'vitest';
import {
  bridgePhase,
  currentBeat,
  donutShares,
  financialThumbnailFrame,
  fnv1a,
  formatNumber,
  guideIconOf,
  valueRange,
  worldCamera,
  xPositions,
  type FinancialScene,
  type KineticBridge,
  type PriceStory,
  type StickerWorld,
} from '@/finance';
import { bridgeSample, priceStorySample, stickerWorldSample } from '../../harness/scene-samples';

describe('chart geometry', () => {
  it.each<[string, number[], boolean, { min: number; max: number }]>([
    ['pads a line by 12 % of the range', [10, 20], false, { min: 8.8, max: 21.2 }],
    ['pads a flat line by 12 % of a tenth of its value', [50, 50], false, { min: 49.4, max: 50.6 }],
    ['pads a flat zero line by 0.12', [0, 0], false, { min: -0.12, max: 0.12 }],
    ['keeps zero inside bars', [3, 8], true, { min: 0, max: 8 }],
    ['gives flat zero bars a unit range', [0, 0], true, { min: 0, max: 1 }],
  ])('%s', (_n, values, bars, range) => {
    const r = valueRange(values, bars);
    expect(r.min).toBeCloseTo(range.min, 10);
    expect(r.max).toBeCloseTo(range.max, 10);
  });

  it('spaces dated points by time, and evenly once a label is not a date', () => {
    expect(xPositions(['2026-01-01', '2026-01-02', '2026-01-11'])).toEqual({ xs: [0, 0.1, 1], byTime: true });
    expect(xPositions(['2026-01-01 09:00', '2026-01-01T21:00', '2026-01-02 09:00']).xs).toEqual([0, 0.5, 1]);
    expect(xPositions(['2026-01-01', 'Q2', '2026-01-11'])).toEqual({ xs: [0, 0.5, 1], byTime: false });
    expect(xPositions(['2026-01-05', '2026-01-01', '2026-01-11']).byTime).toBe(false);
  });

  it('shares a composition in percent and formats numbers the Vietnamese way', () => {
    expect(donutShares([30, 70])).toEqual([30, 70]);
    expect(donutShares([1, 1, 2])).toEqual([25, 25, 50]);
    expect(formatNumber(1234567.891)).toBe('1.234.567,89');
  });

  it('takes the thumbnail at 2.5 s, or the last frame of a shorter scene', () => {
    expect(financialThumbnailFrame(180, 30)).toBe(75);
    expect(financialThumbnailFrame(60, 30)).toBe(59);
    expect(financialThumbnailFrame(300, 24)).toBe(60);
  });
});

describe('design clocks', () => {
  it('finds the beat whose end is past the story frame, else the last', () => {
    const story = priceStorySample().motion_design.story as PriceStory;
    expect([0, 89, 90, 179, 180].map((r) => currentBeat(story, r))).toEqual([0, 0, 1, 1, 1]);
  });

  it('holds the world camera, blends it during a move, then rests on the target page', () => {
    const world = stickerWorldSample().motion_design.world as StickerWorld;
    expect(worldCamera(world, 0)).toEqual([0, 0]);
    expect(worldCamera(world, 120)).toEqual([0, 0]);
    expect(worldCamera(world, 165)[0]).toBeCloseTo(600, 6); // halfway, quintic ease is 0.5
    expect(worldCamera(world, 140)[0]).toBeLessThan(1200 * (20 / 90));
    expect(worldCamera(world, 210)).toEqual([1200, 0]);
  });

  it('runs a bridge from half its length before the boundary to half after', () => {
    const bridge = bridgeSample(300) as KineticBridge;
    expect([287, 288, 300, 312, 313].map((f) => bridgePhase(bridge, f))).toEqual([null, 0, 0.5, 1, null]);
  });

  it('picks the guide icon by name, else by the FNV-1a hash of the seed', () => {
    const doc = { seed: 'finance' } as FinancialScene;
    expect(fnv1a('')).toBe(0x811c9dc5);
    expect(fnv1a('a')).toBe(0xe40c292c);
    expect(guideIconOf({ guide_icon: 'folded' }, doc)).toBe('folded');
    expect(guideIconOf({}, { guide_icon: 'dart' } as FinancialScene)).toBe('dart');
    expect(guideIconOf(undefined, doc)).toBe(['dart', 'glider', 'folded'][fnv1a('finance') % 3]);
    expect(guideIconOf(undefined, {} as FinancialScene)).toBe(guideIconOf(undefined, doc));
  });
});
