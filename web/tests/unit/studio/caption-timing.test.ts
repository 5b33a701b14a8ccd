// Untimed scripts laid over a total length T: every span and word within
// [0, T], turns in order, the last ending at T, and each phrase at least
// 0.4 s whenever T has room for 0.4 s a phrase.
import { describe, expect, it } from 'vitest';
import { buildTimedSegmentsFromScript, type TimedCaptionSegment } from '@/studio/audio-panel/caption-timing';

// 2-decimal rounding of both ends can take a hundredth off a span
const ROUNDING = 0.011;

function script(turns: number, words = 3, sentences = 1): string {
  const sentence = Array.from({ length: words }, (_, i) => 'word' + i).join(' ') + '.';
  return Array.from({ length: turns }, (_, i) => '[' + (i % 2 ? 'B' : 'A') + ']: ' + Array(sentences).fill(sentence).join(' ')).join(' ');
}

function checkWithin(segs: TimedCaptionSegment[], T: number, offset = 0) {
  let at = offset;
  for (const s of segs) {
    expect(s.start, s.id).toBeGreaterThanOrEqual(at - 1e-9);
    expect(s.end, s.id).toBeLessThanOrEqual(T + offset + 1e-9);
    expect(s.end, s.id).toBeGreaterThanOrEqual(s.start);
    for (const w of s.words) {
      expect(w.start, s.id + ' ' + w.word).toBeGreaterThanOrEqual(s.start - 1e-9);
      expect(w.end, s.id + ' ' + w.word).toBeLessThanOrEqual(s.end + 1e-9);
    }
    at = s.end;
  }
  expect(segs[segs.length - 1]!.end).toBeCloseTo(T + offset, 6);
}

describe('buildTimedSegmentsFromScript over a short total', () => {
  it.each([
    // turns, T, sentences a turn: the cursor reaches T before the last turns
    [4, 1.8, 1],
    [4, 2, 1],
    [2, 0.9, 1],
    [6, 3, 1],
    [10, 4.5, 1],
    [3, 4, 3],
    [12, 60, 1],
    [1, 0.6, 1],
  ])('%i turns in %f s (%i sentences each)', (turns, T, sentences) => {
    const segs = buildTimedSegmentsFromScript(script(turns, 3, sentences), T);
    expect(new Set(segs.map((s) => s.id.split('_')[1])).size).toBe(turns);
    expect(segs[0]!.start).toBe(0);
    checkWithin(segs, T);
    for (const s of segs) expect(s.end - s.start, s.id).toBeGreaterThanOrEqual(0.4 - ROUNDING);
  });

  it.each([
    // 0.4 s a phrase does not fit: the phrases share T evenly, none past it
    [4, 1.5],
    [4, 1.2],
    [8, 1],
    [3, 0.5],
  ])('%i turns in %f s: even shares', (turns, T) => {
    const segs = buildTimedSegmentsFromScript(script(turns), T);
    expect(segs).toHaveLength(turns);
    checkWithin(segs, T);
    for (const s of segs) expect(s.end - s.start).toBeCloseTo(T / turns, 1);
  });

  it('the offset moves every time, the bound moves with it', () => {
    const segs = buildTimedSegmentsFromScript(script(4), 1.5, 10);
    expect(segs[0]!.start).toBe(10);
    checkWithin(segs, 1.5, 10);
  });

  it('a long turn among short ones keeps its character share and leaves room for the rest', () => {
    const text = '[A]: ' + 'long '.repeat(40).trim() + '. [B]: ok. [A]: fine. [B]: yes.';
    const segs = buildTimedSegmentsFromScript(text, 6);
    checkWithin(segs, 6);
    const turnEnd = (ti: number) => Math.max(...segs.filter((s) => s.id.startsWith('dt_' + ti + '_')).map((s) => s.end));
    const turnStart = (ti: number) => Math.min(...segs.filter((s) => s.id.startsWith('dt_' + ti + '_')).map((s) => s.start));
    // the three short turns keep 0.5 s each at least, so the long one ends by 4.5 s
    expect(turnEnd(0)).toBeLessThanOrEqual(4.5);
    for (const ti of [1, 2, 3]) expect(turnEnd(ti) - turnStart(ti)).toBeGreaterThanOrEqual(0.5 - ROUNDING);
    for (const s of segs) expect(s.end - s.start).toBeGreaterThanOrEqual(0.4 - ROUNDING);
  });
});
