import { describe, expect, it } from 'vitest';
import { interpolate, spring } from '@/playback/timing';

describe('interpolate', () => {
  it.each([
    { value: 5, input: [0, 10], output: [0, 100], options: {}, expected: 50 },
    { value: 15, input: [0, 10], output: [0, 100], options: {}, expected: 100 },
    { value: -5, input: [0, 10], output: [0, 100], options: {}, expected: 0 },
    { value: 15, input: [0, 10], output: [0, 100], options: { extrapolateRight: 'extend' }, expected: 150 },
    { value: -5, input: [0, 10], output: [0, 100], options: { extrapolateLeft: 'extend' }, expected: -50 },
    { value: -5, input: [0, 10], output: [0, 100], options: { extrapolateRight: 'extend' }, expected: 0 },
    // several segments: each side extends along its own segment
    { value: 15, input: [0, 10, 20], output: [0, 100, 0], options: {}, expected: 50 },
    { value: 25, input: [0, 10, 20], output: [0, 100, 0], options: { extrapolateRight: 'extend' }, expected: -50 },
    { value: -10, input: [0, 10, 20], output: [0, 100, 0], options: { extrapolateLeft: 'extend' }, expected: -100 },
    // a zero-width segment divides by 1; the first containing segment wins
    { value: 10, input: [0, 10, 10, 20], output: [0, 1, 5, 6], options: {}, expected: 1 },
    // falling input range
    { value: 2, input: [10, 0], output: [0, 1], options: {}, expected: 0.8 },
    { value: 20, input: [10, 0], output: [0, 1], options: {}, expected: 0 },
    // too few points
    { value: 3, input: [0], output: [7, 8], options: {}, expected: 7 },
    { value: 3, input: [0, 1], output: [], options: {}, expected: 0 },
  ] as const)('$value over $input → $output $options: $expected', ({ value, input, output, options, expected }) => {
    expect(interpolate(value, input, output, options)).toBeCloseTo(expected, 9);
  });
});

describe('spring', () => {
  it.each([
    { frame: 0, fps: 30, config: {}, expected: 0 },
    { frame: -5, fps: 30, config: {}, expected: 0 },
    // under-damped (z = 0.5, w = 10) at t = 0.1 s
    { frame: 3, fps: 30, config: {}, expected: 1 - Math.exp(-0.5) * (Math.cos(Math.sqrt(0.75)) + (0.5 / Math.sqrt(0.75)) * Math.sin(Math.sqrt(0.75))) },
    // critically damped (damping 20, stiffness 100): 1 - (1 + wt) e^(-wt), wt = 10 × 0.5
    { frame: 15, fps: 30, config: { damping: 20 }, expected: 1 - 6 * Math.exp(-5) },
    // a missing frame rate counts as 30
    { frame: 15, fps: 0, config: { damping: 20 }, expected: 1 - 6 * Math.exp(-5) },
  ])('frame $frame at $fps fps, $config', ({ frame, fps, config, expected }) => {
    expect(spring({ frame, fps, config })).toBeCloseTo(expected, 9);
  });

  it('stays within [0, 1.5] for a very loose spring and settles at 1', () => {
    const loose = { damping: 0.5, stiffness: 400, mass: 0.2 };
    const values = Array.from({ length: 600 }, (_, frame) => spring({ frame, fps: 60, config: loose }));
    expect(Math.max(...values)).toBe(1.5);
    expect(Math.min(...values)).toBeGreaterThanOrEqual(0);
    expect(spring({ frame: 3000, fps: 30 })).toBeCloseTo(1, 6);
  });
});
