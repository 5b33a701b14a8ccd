// The values the style panels, the drawer and the caption timing compute.
import { describe, expect, it } from 'vitest';
import {
  accentRows, displayDuration, dragCurve, gradientHeightPatch, presetWidth, pressCurve, removeCurvePoint, speedPatch,
  textBlendPatch, typedColour, uniqueElementId, withEnd, withStart, subtitleVertical, languageBadge,
} from '@/studio/inspector/rules';
import { dialogueFontFields, dialogueFontPct, paperThemeId, placeNew } from '@/studio/drawer/rules';
import { buildTimedSegmentsFromScript, parseSpeakerLine, splitIntoPhrases, splitLongSegments } from '@/studio/audio-panel/caption-timing';

const words = (n: number, from = 1) => Array.from({ length: n }, (_, i) => 'w' + (i + from)).join(' ');

describe('scene speed', () => {
  it('keeps the original length, so going back to 1 restores it', () => {
    const fast = speedPatch({ duration_sec: 5 }, 2);
    expect(fast).toEqual({ video_speed: 2, orig_duration_sec: 5, duration_sec: 2.5, duration_frames: 75 });
    expect(speedPatch({ duration_sec: 2.5, ...fast }, 1)).toMatchObject({ duration_sec: 5, duration_frames: 150 });
  });
  it.each([
    [{}, 2, 2.5],
    [{ duration_frames: 90 }, 1, 3],
    [{ video_orig_duration: 8, duration_sec: 3 }, 4, 2],
    [{ duration_sec: 5 }, 500, 0.05], // clamped to 100
    [{ duration_sec: 5 }, 0.01, 50], // clamped to 0.1
  ])('%j at %f → %f s', (scene, rate, sec) => expect(speedPatch(scene, rate).duration_sec).toBe(sec));
});

describe('colour text', () => {
  it.each([
    ['FACC15', '#FACC15'],
    ['#FAC', '#FAC'],
    ['#FACC', null],
    ['#FACC15AA', '#FACC15'], // cut to 7 characters as the field does
    ['zzzzzz', null],
    ['', null],
  ])('%s applies %s', (typed, applied) => expect(typedColour(typed)).toBe(applied));
});

describe('element values', () => {
  it.each([
    [{ opacity: 1 }, 'multiply', 0.88],
    [{ opacity: 0.7 }, 'multiply', 0.7],
    [{}, 'color-burn', 0.88],
    [{ style: { opacity: 1 } }, 'screen', 1],
  ])('%j with %s → opacity %f', (el, mode, opacity) => {
    const p = textBlendPatch(el, mode);
    expect(p.opacity).toBe(opacity);
    expect(p.style).toMatchObject({ mixBlendMode: mode, blendMode: mode, opacity });
  });

  it('a gradient card grown from 35 to 55 % at y 85 moves to y 75 (its bottom stays)', () => {
    expect(gradientHeightPatch({ y: 85, style: { gradientHeightPercent: 35 } }, 55)).toMatchObject({ y: 75, style: { gradientHeightPercent: 55 } });
    expect(gradientHeightPatch({}, 85).y).toBe(60);
  });

  it('display time never leaves less than 0.2 s, and a 0.5 s scene counts as 1 s', () => {
    const d = displayDuration(0.5);
    expect(d).toBe(1);
    expect(withStart({ start_sec: 0, end_sec: 0.6 }, d, 0.9)).toEqual({ start_sec: 0.8, end_sec: 1 });
    expect(withEnd({ start_sec: 0.7, end_sec: 1 }, d, 0.1)).toEqual({ start_sec: 0.6, end_sec: 0.8 });
    expect(withEnd({ start_sec: 0.2, end_sec: 1 }, 5, 0.3)).toEqual({ start_sec: 0.2, end_sec: 0.4 });
  });

  it('ids from the time get a suffix when the scene holds them', () => {
    expect(uniqueElementId('txt_', [], 7)).toBe('txt_7');
    expect(uniqueElementId('txt_', [{ id: 'txt_7' }, { id: 'txt_7_2' }], 7)).toBe('txt_7_3');
  });

  it('added elements take zIndex 10 + n, gradient cards 4 + n', () => {
    const scene = { elements: [{ id: 'a' }, { id: 'b' }] };
    expect(placeNew({ type: 'text' }, scene)).toMatchObject({ zIndex: 12, rotation: 0, scale: 1 });
    expect(placeNew({ type: 'gradient_box', scale: 2 }, scene)).toMatchObject({ zIndex: 6, scale: 2 });
  });
});

describe('subtitle values', () => {
  it.each([
    ['random_size_scatter', 90, 40],
    ['random_size_scatter', undefined, 40],
    ['random_size_scatter', 60, undefined],
    ['karaoke_glow', 90, undefined],
  ])('%s at width %s → %s', (preset, width, out) => expect(presetWidth(preset, width)).toBe(out));

  it.each([
    ['top', false, 12], ['top', true, 20], ['middle', false, 50], ['bottom', true, 88], ['3', false, 5], [99, false, 95], [40, true, 40],
  ])('vertical %j (translated %s) → %i', (v, tr, out) => expect(subtitleVertical(v, tr)).toBe(out));

  it.each([
    ['vi-VN', '🇻🇳 Tiếng Việt'], ['en', '🇺🇸 English'], ['cn', '🇨🇳 Tiếng Trung'], ['pt', '🌐 PT'], ['', '🌐 Gốc'],
  ])('language %s → %s', (code, label) => {
    const b = languageBadge(code, false);
    expect(b.flag + ' ' + b.name).toBe(label);
  });

  it("accents a 7-word segment's chunks of 4 and 3 words at words 2 and 7", () => {
    const rows = accentRows([{ id: 's1', start: 0, end: 7, text: words(7) }], [{ scene_id: 'a', duration_sec: 10 }], 'a');
    expect(rows.map((r) => [r.words.length, r.layout, r.accentIndex, r.accent])).toEqual([[4, 1, 2, 'w2'], [3, 4, 7, 'w7']]);
  });

  it('only segments near the active scene count; without segments the scenes make them', () => {
    const scenes = [
      { scene_id: 'a', duration_sec: 4, voice_transcript: 'one two' },
      { scene_id: 'b', duration_frames: 90, title: 'three four five' },
    ];
    const segs = [{ id: 'x', start: 0, end: 3.7, text: 'early' }, { segmentId: 'y', start: 3.9, end: 6, text: 'late' }, { start: 7.3, end: 9, text: 'after' }];
    expect(accentRows(segs, scenes, 'b').map((r) => r.segmentId)).toEqual(['y']);
    expect(accentRows(segs, scenes, 'zz').map((r) => r.segmentId)).toEqual(['x', 'y']);
    expect(accentRows([], scenes, 'b').map((r) => [r.segmentId, r.words])).toEqual([['scene_a', ['one', 'two']], ['scene_b', ['three', 'four', 'five']]]);
  });
});

describe('tone curve points', () => {
  const line = [{ x: 0, y: 0 }, { x: 255, y: 255 }];
  it('a channel of 6 points takes no more; a press near a point grabs it', () => {
    let pts = line;
    for (const x of [50, 100, 150, 200]) pts = pressCurve(pts, { x, y: 30 }).points;
    expect(pts).toHaveLength(6);
    expect(pressCurve(pts, { x: 120, y: 200 })).toEqual({ points: pts, grabbed: null });
    expect(pressCurve(pts, { x: 104, y: 36 }).grabbed).toBe(2);
  });
  it('the ends move only vertically and cannot be removed', () => {
    expect(dragCurve(line, 0, { x: 90, y: 40 }).points[0]).toEqual({ x: 0, y: 40 });
    expect(dragCurve(line, 1, { x: 10, y: 200 }).points[1]).toEqual({ x: 255, y: 200 });
    expect(removeCurvePoint(line, 0)).toBe(line);
    expect(removeCurvePoint([...line.slice(0, 1), { x: 9, y: 9 }, line[1]!], 1)).toEqual(line);
  });
  it('a point dragged past its neighbour stays the grabbed one', () => {
    const pts = [{ x: 0, y: 0 }, { x: 60, y: 60 }, { x: 120, y: 120 }, { x: 255, y: 255 }];
    const r = dragCurve(pts, 1, { x: 180, y: 70 });
    expect(r.points.map((p) => p.x)).toEqual([0, 120, 180, 255]);
    expect(r.points[r.grabbed]).toEqual({ x: 180, y: 70 });
  });
});

describe('drawer values', () => {
  it.each([
    [{ fontSizePct: 3.3 }, '9:16', 3.3, 36],
    [{ fontSize: 40 }, '9:16', 3.7037, 40],
    [{ fontSize: 20 }, '9:16', 4.7619, 51],
    [undefined, '16:9', 2, 38],
  ])('dialogue font %j in %s → %f %%', (layout, aspect, pct, px) => {
    const p = dialogueFontPct(layout, aspect);
    expect(p).toBeCloseTo(pct, 3);
    expect(dialogueFontFields(p, aspect).fontSize).toBe(px);
  });
  it.each([['sepia_amber', 'sepia_amber'], ['neon', 'auto'], [undefined, 'auto']])('paper theme %s → %s', (id, out) => expect(paperThemeId(id)).toBe(out));
});

describe('caption timing', () => {
  it.each([
    [12, [12]],
    [25, [10, 10, 5]],
    [22, [10, 12]],
  ])('a %i-word sentence splits into %j words', (n, counts) => {
    expect(splitIntoPhrases(words(n) + '.', 10).map((p) => p.split(' ').length)).toEqual(counts);
  });
  it('splits at sentence marks and, in long sentences, at commas', () => {
    expect(splitIntoPhrases('One two. Three four?\nFive', 10)).toEqual(['One two.', 'Three four?', 'Five']);
    expect(splitIntoPhrases(`${words(6)}, ${words(6, 7)}, ${words(2, 13)}`, 10)).toEqual([words(6) + ',', `${words(6, 7)}, ${words(2, 13)}`]);
  });

  it.each([
    ['Narrator: Hello there', { speaker: 'Narrator', text: 'Hello there' }],
    ['[Host]: Hi', { speaker: 'Host', text: 'Hi' }],
    ['[Host] :  Hi ', { speaker: 'Host', text: 'Hi' }],
    ['see http: x', { text: 'see http: x' }],
    ['A very long speaker name: x', { text: 'A very long speaker name: x' }],
    ['time 10:30', { text: 'time 10:30' }],
    ['', { text: '' }],
  ])('parseSpeakerLine(%j)', (line, out) => expect(parseSpeakerLine(line)).toEqual(out));

  it('untimed script: turns share the length by characters, nothing before 0 or under 0.4 s, the last ends at T', () => {
    const segs = buildTimedSegmentsFromScript('[A]: Hello there friend. [B]: ok', 6);
    expect(segs.map((s) => [s.id, s.speaker, s.text])).toEqual([['dt_0_0', 'A', 'Hello there friend.'], ['dt_1_0', 'B', 'ok']]);
    expect(segs[0]!.start).toBe(0);
    expect(segs[segs.length - 1]!.end).toBe(6);
    for (const s of segs) {
      expect(s.end - s.start).toBeGreaterThanOrEqual(0.4);
      expect(s.words.every((w) => w.start >= s.start && w.end <= s.end + 0.001 && w.probability === 0.99)).toBe(true);
    }
  });
  it('timed turns keep their own spans, with the offset added', () => {
    const segs = buildTimedSegmentsFromScript([{ text: 'first line', start_sec: 1, end_sec: 3 }, { content: 'second', speaker: 'B', start_sec: 8, end_sec: 12 }], 20, 'lx', 100);
    expect(segs.map((s) => [s.id, s.start, s.end, s.speaker])).toEqual([['lx_0_0', 101, 103, undefined], ['lx_1_0', 108, 112, 'B']]);
    expect(buildTimedSegmentsFromScript('a b c', 10, 5, 2).map((s) => [s.start, s.text])).toEqual([[5, 'a b c']]);
  });

  it('splitLongSegments cuts long segments by their own words and moves a late first word', () => {
    const w = Array.from({ length: 25 }, (_, i) => ({ word: 'w' + (i + 1), start: 1 + i * 0.2, end: 1.2 + i * 0.2 }));
    const out = splitLongSegments([{ id: 7, start: 0, end: 6, text: 'S: ' + words(25), words: w }], 9);
    expect(out.map((s) => [s.id, s.words.length, s.start, s.speaker])).toEqual([['7_s0', 9, 1, 'S'], ['7_s1', 9, 2.8, 'S'], ['7_s2', 7, 4.6, 'S']]);
    const short = splitLongSegments([{ start: 0, end: 2, text: 'hi there', words: [{ word: 'hi', start: 0.5, end: 1 }] }]);
    expect(short[0]).toMatchObject({ start: 0.45, text: 'hi there' });
    const untimed = splitLongSegments([{ start: 2, text: 'One. Two. Three.' }]);
    expect(untimed.map((s) => [s.id, s.start])).toEqual([['seg_0_s0', 2], ['seg_0_s1', 2.57], ['seg_0_s2', 3.14]]);
    expect(untimed[2]!.end).toBe(4);
  });
});
