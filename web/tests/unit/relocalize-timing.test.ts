// The timing math of a language version: languages, the idempotency key,
// alignment ends, boundaries, the `sec` warp, motion rescaling and text refit.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import {
  alignNarrations,
  audioIdempotencyKey,
  BOUNDARY_MESSAGE,
  defaultTargetLanguage,
  outgoingLanguage,
  proportionalEnds,
  refitTitle,
  REFIT_MESSAGE,
  rescaleSystems,
  sceneBoundaries,
  warpedSec,
} from '@/relocalize/timing';

describe('languages and the audio key', () => {
  it.each([
    ['en', 'vi'],
    ['en-GB', 'vi'],
    ['vi', 'en-US'],
    ['kr', 'en-US'],
  ])('source %s defaults to %s', (source, target) => expect(defaultTargetLanguage(source)).toBe(target));

  it('sends "kr" as "ko" and keys the audio request by project and settings', async () => {
    expect([outgoingLanguage('kr'), outgoingLanguage('ja')]).toEqual(['ko', 'ja']);
    const id = { script: 'Xin chào', lang: 'vi', engine: 'orlune', voice: 'Trung Kiên', rate: 1, style: 'tu_nhien' };
    const text = 'p1:' + JSON.stringify(id);
    expect(await audioIdempotencyKey('p1', id)).toBe('vl_' + createHash('sha256').update(text).digest('hex'));
  });
});

describe('alignment ends', () => {
  const words = (text: string, start: number, step: number) => text.split(' ').map((word, i) => ({ word, start: start + i * step, end: start + (i + 1) * step }));
  it('ends a scene midway between its last heard word and the next scene\'s first', () => {
    const segs = [{ start: 0, end: 10, text: '', words: [...words('one two three', 0, 1), ...words('four five', 5, 1)] }];
    const a = alignNarrations(['One two three.', 'Four five.'], segs, 10);
    expect(a).toEqual({ ends: [4, 10], confidence: 1, estimated: false });
  });

  it('falls back to the narration share when a scene has no heard word, and marks segments without words as estimated', () => {
    const a = alignNarrations(['xx yy', 'one two'], [{ start: 0, end: 8, text: 'one two' }], 8);
    expect(a.estimated).toBe(true);
    expect(a.ends).toEqual([4, 8]);
    expect(a.confidence).toBe(0.5);
    expect(proportionalEnds(['aaa', 'a'], 8)).toEqual({ ends: [6, 8], confidence: 0, estimated: true });
  });

  it.each([
    [[2.9, 6], false],
    [[3.0, 6], true],
  ])('ends %j accepted: %s', (ends, ok) => {
    const run = () => sceneBoundaries(ends, 6);
    if (ok) expect(run()).toEqual([0, 90, 180]);
    else expect(run).toThrow(BOUNDARY_MESSAGE);
  });
});

describe('scene timing', () => {
  it.each([
    [10, 5, 5],
    [10, 8, 7.55],
    [10, 9, 9],
    [6, 1, 2.1268],
    [6, 4, 7.55],
    [6, 5, 9],
  ])('a 10 s config scene at %d s: sec(%d) = %d', (u, t, sec) => {
    expect(warpedSec(t, 10, u)).toBeCloseTo(sec, 4);
  });

  it('compresses motion systems into the new length', () => {
    expect(rescaleSystems([{ start_frame: 100, end_frame: 250, exit_frame: 280 }], 180, 300, 30)).toEqual([{ start_frame: 47, end_frame: 107, exit_frame: 180 }]);
    // never stretched: a longer scene keeps the source frames
    expect(rescaleSystems([{ start_frame: 10, end_frame: 20 }], 600, 300, 30)).toEqual([{ start_frame: 10, end_frame: 20 }]);
  });

  it('refits the headline to the title box, and says so when nothing fits', () => {
    const headline = Array(8).fill('word').join(' ');
    expect(refitTitle({ width: 600, height: 250 }, { kicker: '', headline, support: '' }, {})).toEqual({ headline: 54, support: 31 });
    expect(() => refitTitle({ width: 600, height: 250 }, { kicker: 'k', headline: Array(40).fill('word').join(' '), support: 'long support text' }, {})).toThrow(REFIT_MESSAGE);
  });
});
