// The studio editor's pure rules: project length, split, delete, timeline
// drags and zoom, canvas gestures, dropped audio, SRT times and pairing.
import { describe, expect, it } from 'vitest';
import {
  deleteScene,
  layoutScenes,
  playbackFrames,
  splitSceneAt,
  trimSceneBy,
  type StudioScene,
} from '@/studio/editor/scene-rules';
import { collectMixSources } from '@/export/audio-mix';
import { customTracksFromFiles } from '@/studio/editor/audio-rules';
import { deleteTarget } from '@/studio/editor/delete-target';
import { dragItemStart, fitZoom, itemMaxDuration, packLanes, parseFiniteInput, trimLeft, trimRightDuration, waveformBars } from '@/studio/timeline/timeline-math';
import { cornerScale, dragElement, DEFAULT_STAGE, gradientEdge, rotationAfter, sideWidth, videoHeight } from '@/studio/timeline/element-gestures';
import { formatTimelineTime } from '@/studio/timeline/formatTimelineTime';
import { languageFlag, languageLabel } from '@/studio/timeline/languageFlag';
import { buildSrt, buildTranscript, formatSrtTime, matchAnswer, pairTranslation, replaceInSpan, segmentsInSpan } from '@/studio/subtitles/srt';

const scene = (id: number, sec: number, extra: Partial<StudioScene> = {}): StudioScene => ({ scene_id: id, title: `S${id}`, duration_sec: sec, ...extra });

describe('project length', () => {
  it.each([
    ['a 10 s scene under a 42 s voice plays the voice', [scene(1, 10)], { voice: { start: 0, duration: 42 } }, 1260],
    ['scenes without audio play their own lengths, not 5 s each', [scene(1, 2), scene(2, 1.5)], {}, 105],
    ['a scene without any length counts 5 s', [{ scene_id: 1 }], {}, 150],
    ['frames stand in for missing seconds', [{ scene_id: 1, duration_frames: 45 }], {}, 45],
    ['music starting late extends the end', [scene(1, 3)], { music: { start: 2, duration: 4 } }, 180],
    ['an extra track past the scenes counts', [scene(1, 3)], { extra: [{ start: 1, duration: 5 }] }, 180],
    ['never below one second', [scene(1, 0.3)], {}, 30],
  ])('%s', (_name, scenes, audio, frames) => {
    expect(playbackFrames(scenes, audio)).toBe(frames);
  });
});

describe('split at the playhead', () => {
  it('does nothing 0.2 s after a start or before an end', () => {
    const scenes = layoutScenes([scene(1, 4), scene(2, 6)]);
    expect(splitSceneAt(scenes, 4.2)).toBeNull();
    expect(splitSceneAt(scenes, 9.8)).toBeNull();
  });

  it('cuts the middle of a 6 s scene into two 3 s scenes laid end to end', () => {
    const scenes = layoutScenes([scene(1, 4), scene(2, 6), scene(3, 2)]);
    const r = splitSceneAt(scenes, 7)!;
    expect(r.scenes.map((s) => [s.scene_id, s.title, s.start_sec, s.duration_sec, s.duration_frames])).toEqual([
      [1, 'S1', 0, 4, 120],
      [2, 'S2', 4, 3, 90],
      [4, 'S2 (Phần 2)', 7, 3, 90],
      [3, 'S3', 10, 2, 60],
    ]);
  });

  it("starts the second part's video at the cut in the source, for preview and export", () => {
    const clip = scene(1, 6, { video_url: 'a.mp4', video_start_offset_sec: 2, video_speed: 1.5 });
    const [first, second] = splitSceneAt(layoutScenes([clip]), 2)!.scenes;
    expect(first!.video_start_offset_sec).toBe(2);
    expect(second!.video_start_offset_sec).toBe(5);
    expect(second!.video_start_sec).toBe(5);
  });

  it("mixes each part's own sound into the export from its in-point", () => {
    const parts = splitSceneAt(layoutScenes([scene(1, 4, { video_url: '/clip.mp4' })]), 1)!.scenes;
    expect(collectMixSources({ scenes: parts }).map((s) => [s.url, s.start, s.offset, s.duration])).toEqual([
      ['/clip.mp4', 0, 0, 1],
      ['/clip.mp4', 1, 1, 3],
    ]);
  });

  it('gives each part the elements of its own time, the second shifted to its start', () => {
    const s = scene(1, 6, { elements: [{ id: 'a', start_sec: 0, end_sec: 2 }, { id: 'b', start_sec: 4, end_sec: 5 }, { id: 'c' }] });
    const [first, second] = splitSceneAt(layoutScenes([s]), 3)!.scenes;
    expect(first!.elements!.map((e) => e.id)).toEqual(['a', 'c']);
    expect(second!.elements!.map((e) => [e.id, e.start_sec, e.end_sec])).toEqual([['b', 1, 2], ['c', 0, undefined]]);
  });
});

describe('deleting and trimming scenes', () => {
  it('refuses to delete the only scene', () => {
    expect(deleteScene([scene(1, 3)], 1)).toEqual({ ok: false, message: 'Video cần có tối thiểu 1 phân cảnh!' });
  });

  it('renumbers the scenes after a deleted one and lays them end to end', () => {
    const r = deleteScene(layoutScenes([scene(1, 2), scene(2, 3), scene(3, 4)]), 2);
    expect(r.ok && r.scenes.map((s) => [s.scene_id, s.title, s.start_sec])).toEqual([[1, 'S1', 0], [2, 'S3', 2]]);
  });

  it.each([
    [5, 1.5, 195],
    [2, -1.5, 30],
  ])('a %s s scene trimmed by %s s has %s frames', (sec, diff, frames) => {
    expect(trimSceneBy(scene(1, sec), diff).duration_frames).toBe(frames);
  });
});

describe('timeline gestures', () => {
  const scale = 85;
  it('stops a 3 s clip dragged past a 10 s end at 7 s, and at 0 on the left', () => {
    expect(dragItemStart(5, 500 * scale, scale, 10, 3)).toBe(7);
    expect(dragItemStart(5, -500 * scale, scale, 10, 3)).toBe(0);
    expect(dragItemStart(1, 0.52 * scale, scale, 10, 3)).toBe(1.5);
  });

  it('leaves 0.2 s when the left edge is trimmed past the end, and keeps the end', () => {
    expect(trimLeft(2, 5, 10 * scale, scale)).toEqual({ start: 4.8, duration: 0.2 });
    expect(trimLeft(2, 5, -1 * scale, scale)).toEqual({ start: 1, duration: 4 });
  });

  it('keeps a right-edge trim within 0.2 s and the lane limit', () => {
    expect(trimRightDuration(3, -10 * scale, scale, 600)).toBe(0.2);
    expect(trimRightDuration(3, 1000 * scale, scale, itemMaxDuration({ videoLane: true, total: 10, start: 0 }))).toBe(600);
    expect(itemMaxDuration({ videoLane: false, total: 900, start: 100 })).toBe(800);
    expect(itemMaxDuration({ maxDuration: 4, videoLane: true, total: 10, start: 0 })).toBe(4);
  });

  it.each([
    [1000, 600, 0.15],
    [1000, 2, 3.5],
    [1000, 20, 0.57],
    [100, 10, 0.35],
    [0, 10, 0.5],
  ])('fit zoom of a %s px timeline over %s s is %s', (width, total, zoom) => {
    expect(fitZoom(width, total)).toBe(zoom);
  });

  it('puts three overlapping dropped files on separate lanes, starting at 0, 1 and 2 s', () => {
    const tracks = customTracksFromFiles([{ name: 'a.mp3', url: 'u1', durationSec: 4 }, { name: 'b.wav', url: 'u2' }, { name: 'c', url: 'u3', durationSec: 3 }], 1000);
    expect(tracks.map((t) => [t.name, t.start_sec, t.duration_sec])).toEqual([['a', 0, 4], ['b', 1, 5], ['c', 2, 3]]);
    expect(tracks.every((t) => /^custom_aud_1000_\d_[0-9a-z]{3}$/.test(t.id))).toBe(true);
    expect(packLanes(tracks.map((t) => ({ start: t.start_sec, end: t.start_sec + t.duration_sec })))).toEqual([0, 1, 2]);
    expect(packLanes([{ start: 0, end: 1 }, { start: 0.96, end: 2 }, { start: 0.5, end: 3 }])).toEqual([0, 0, 1]);
  });

  it('draws the same waveform for the same id every time', () => {
    const a = waveformBars(100, 44, 'custom_aud_1');
    expect(waveformBars(100, 44, 'custom_aud_1')).toEqual(a);
    expect(waveformBars(100, 44, 'custom_aud_2')).not.toEqual(a);
    expect(a).toHaveLength(25);
    expect(a.every((b) => b.height >= 30 * 0.18 - 1e-9 && b.height <= 30 * 0.95 + 1e-9)).toBe(true);
  });

  it('takes finite numbers only from the item dialog', () => {
    expect(['1.5', '2,25', '', 'abc', 'Infinity', 'NaN', '1e400'].map(parseFiniteInput)).toEqual([1.5, 2.25, undefined, undefined, undefined, undefined, undefined]);
  });
});

describe('canvas gestures', () => {
  it('stops an element dragged to the edge at 2 % and 98 %', () => {
    expect(dragElement({ x: 50, y: 50 }, -1000, 2000, DEFAULT_STAGE)).toEqual({ x: 2, y: 98 });
    expect(dragElement({ x: 50, y: 50 }, 36, -64, DEFAULT_STAGE)).toEqual({ x: 60, y: 40 });
  });

  it.each([
    ['br', 100, 100, 2],
    ['tl', 100, 100, 0.2],
    ['tr', 50, -50, 1.5],
    ['bl', -1000, 1000, 4],
  ] as const)('a %s corner drag of (%s, %s) scales 1 to %s', (corner, dx, dy, s) => {
    expect(cornerScale(1, corner, dx, dy)).toBe(s);
  });

  it('adds 80° for a 100 px rotation drag to the right', () => {
    expect(rotationAfter(10, 100)).toBe(90);
  });

  it('widens from both sides symmetrically within 15 … 98', () => {
    expect(sideWidth(50, 'right', 36, DEFAULT_STAGE)).toBe(70);
    expect(sideWidth(50, 'left', 36, DEFAULT_STAGE)).toBe(30);
    expect(sideWidth(50, 'left', 360, DEFAULT_STAGE)).toBe(15);
  });

  it('keeps the opposite edge of a gradient box in place', () => {
    expect(gradientEdge({ height: 35, y: 80 }, 'top', -64, DEFAULT_STAGE)).toEqual({ gradientHeightPercent: 45, y: 75 });
    expect(videoHeight(50, 'bottom', 64, DEFAULT_STAGE)).toBe(70);
  });
});

describe('texts', () => {
  it.each([
    [75.456, '01:15.45'],
    [0, '00:00.00'],
    [59.999, '00:59.99'],
    [600.5, '10:00.50'],
  ])('formatTimelineTime(%s) is %s', (sec, text) => {
    expect(formatTimelineTime(sec)).toBe(text);
  });

  it.each([
    ['vi-VN', '🇻🇳', 'Tiếng Việt'],
    ['EN', '🇺🇸', 'English'],
    ['zh-CN', '🇨🇳', 'Tiếng Trung'],
    ['jp', '🇯🇵', 'Tiếng Nhật'],
    ['kr', '🇰🇷', 'Tiếng Hàn'],
    ['it', '🌐', 'IT'],
    ['', '🌐', 'Gốc'],
  ])('language %j is %s %s', (code, flag, label) => {
    expect([languageFlag(code), languageLabel(code, 'Gốc')]).toEqual([flag, label]);
  });

  it.each([
    [59.9996, '00:01:00,000'],
    [3661.0405, '01:01:01,041'],
    [0, '00:00:00,000'],
  ])('SRT time of %s s is %s', (sec, text) => {
    expect(formatSrtTime(sec)).toBe(text);
  });
});

describe('translation pairing', () => {
  const original = [
    { id: 'a', start: 0, end: 1, text: 'one' },
    { id: 'b', start: 1, end: 2, text: 'two' },
  ];

  it('pairs a bilingual export by id, else by position', () => {
    expect(buildSrt(original, [{ id: 'b', text: 'hai' }, { id: 'a', text: 'một' }])).toBe('1\n00:00:00,000 --> 00:00:01,000\none\nmột\n\n2\n00:00:01,000 --> 00:00:02,000\ntwo\nhai\n');
    expect(pairTranslation({ text: 'x' }, 1, [{ text: 'p0' }, { text: 'p1' }])?.text).toBe('p1');
    expect(buildTranscript(original.slice(0, 1), [{ text: 'một' }])).toBe('1. [0:00.0 - 0:01.0] one\n   ↳ một');
  });

  it('matches an AI answer by the ids sent, by position only when it has none', () => {
    expect(matchAnswer(original, [{ id: 'b', text: 'hai' }, { id: 'a', text: 'một' }]).map((s) => s?.text)).toEqual(['một', 'hai']);
    expect(matchAnswer(original, [{ text: 'một' }, { text: 'hai' }]).map((s) => s?.text)).toEqual(['một', 'hai']);
    expect(matchAnswer(original, [{ id: 'b', text: 'hai' }]).map((s) => s?.text)).toEqual([undefined, 'hai']);
  });

  it("'By Scene' shows and replaces only the scene's segments", () => {
    const segs = [{ start: 0, end: 2, text: 'a' }, { start: 2.9, end: 4, text: 'b' }, { start: 4.5, end: 6, text: 'c' }];
    expect(segmentsInSpan(segs, { start: 3, end: 6 }).map((s) => s.text)).toEqual(['b', 'c']);
    expect(replaceInSpan(segs, [{ start: 3, end: 5, text: 'new' }], { start: 3, end: 6 }).map((s) => s.text)).toEqual(['a', 'new']);
  });
});

describe('one Delete press', () => {
  const field = { tagName: 'INPUT', closest: () => null } as unknown as Element;
  const body = { tagName: 'BODY', closest: () => null } as unknown as Element;
  it.each([
    ['the canvas element before the timeline item', body, 'e1', 'media_2', { kind: 'element', id: 'e1' }],
    ['the picked timeline item without an element', body, null, 'media_2', { kind: 'item', id: 'media_2' }],
    ['nothing for a subtitle box and no pick', body, 'sub_orig', null, null],
    ['nothing while a field has focus', field, 'e1', 'media_2', null],
  ])('%s', (_n, focus, elementId, pickedItemId, target) => {
    expect(deleteTarget({ focus, elementId, pickedItemId })).toEqual(target);
  });
});
