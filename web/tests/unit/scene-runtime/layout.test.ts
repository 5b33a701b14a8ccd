// Scene layout rules of the preview: design size, duration reports, sequence
// placement, the composer's active scene and effect, subtitle placement.
import { describe, expect, it } from 'vitest';
import { durationUpdate, sceneDesignSize } from '@/scene-runtime/scene-model';
import { stageSequences } from '@/scene-runtime/ScenePreviewStage';
import { activeTimelineEffect, composerSpans } from '@/scene-runtime/SceneComposer';
import { newsHeadline, subsTop } from '@/scene-runtime/ModularRenderer';
import { activeElements } from '@/scene-runtime/OverlayElements';
import { lookupStyleScene, StyleSceneRegistry } from '@/scene-runtime/style-scene-registry';

const LAND = { width: 1920, height: 1080 };
const PORT = { width: 1080, height: 1920 };
const SQUARE = { width: 1080, height: 1080 };

describe('sceneDesignSize', () => {
  it.each([
    ['landscape composition', {}, LAND, '', [1920, 1080]],
    ['portrait composition', {}, PORT, '', [1080, 1920]],
    ['square composition', {}, SQUARE, '', [1080, 1080]],
    ['code mentioning 1080x1920 on a landscape composition', {}, LAND, 'const size = "1080x1920";', [1080, 1920]],
    ['code with width: 940', {}, LAND, 'style={{ width: 940 }}', [1080, 1920]],
    ['aspect 9:16 wins over landscape marks', { aspect_ratio: '9:16' }, LAND, '1920x1080', [1080, 1920]],
    ['aspect 16:9 on a portrait composition', { aspect_ratio: '16:9' }, PORT, '', [1920, 1080]],
    ['landscape marks on a portrait composition', {}, PORT, '1920, 1080', [1920, 1080]],
  ])('%s', (_n, scene, comp, code, size) => {
    const d = sceneDesignSize(scene, comp, code);
    expect([d.width, d.height]).toEqual(size);
  });
});

describe('durationUpdate', () => {
  it.each([
    ['longer video, 2 decimals', { duration_sec: 10, start_sec: 4 }, 12.345, { duration_sec: 12.35, duration_frames: 370, end_sec: 16.35 }],
    ['shorter video', { duration_sec: 10 }, 8, null],
    ['equal after rounding', { duration_sec: 10 }, 10.001, null],
    ['duration from frames', { duration_frames: 300 }, 10.5, { duration_sec: 10.5, duration_frames: 315, end_sec: 10.5 }],
    ['unknown length', {}, 3, { duration_sec: 3, duration_frames: 90, end_sec: 3 }],
  ])('%s', (_n, scene, sec, update) => {
    expect(durationUpdate(scene, sec, 30)).toEqual(update);
  });
});

describe('stageSequences', () => {
  it.each([
    ['consecutive, last stretched', [{ duration_frames: 60 }, { duration_frames: 30 }], 200, [[0, 60], [60, 140]]],
    ['missing lengths count 150', [{}, { duration_sec: 2 }], 0, [[0, 150], [150, 60]]],
    ['own start frames', [{ start_frame: 10, duration_frames: 20 }, { start_frame: 40, duration_frames: 20 }], 0, [[10, 20], [40, 20]]],
    ['a lone scene lasts the composition', [{ duration_frames: 30 }], 90, [[0, 90]]],
  ])('%s', (_n, scenes, comp, want) => {
    expect(stageSequences(scenes, 30, comp).map((s) => [s.from, s.duration])).toEqual(want);
  });
});

describe('composer', () => {
  it('lays scenes end to end from their own starts, 5 s when unknown', () => {
    expect(composerSpans([{ duration_sec: 2 }, {}, { start_sec: 10, duration_frames: 60 }], 30, 0)).toEqual([
      { start: 0, end: 2 },
      { start: 2, end: 7 },
      { start: 10, end: 12 },
    ]);
    expect(composerSpans([{ duration_sec: 2 }], 30, 8)).toEqual([{ start: 0, end: 8 }]);
  });

  it('takes the first non-transition effect over the time, progress clamped', () => {
    const effects = [
      { id: 'fx_trans_1', effectId: 'fade', startTime: 0, endTime: 10 },
      { id: 'e1', effectId: 'glitch', startTime: 2, endTime: 4, duration: 2 },
      { id: 'e2', effectId: 'blur', startTime: 3, endTime: 3.05, duration: 0.05 },
    ];
    expect(activeTimelineEffect(effects, 1)).toBeNull();
    expect(activeTimelineEffect(effects, 3)).toEqual({ effect: effects[1], progress: 0.5 });
    expect(activeTimelineEffect(effects.slice(2), 3.05)?.progress).toBeCloseTo(0.5);
  });
});

describe('placement helpers', () => {
  it.each([
    [40, '40%'],
    ['30%', '30%'],
    ['120px', '120px'],
    ['55', '55%'],
    ['top', '6%'],
    ['middle', '65%'],
    ['bottom', undefined],
    [undefined, undefined],
  ])('subtitles at %j', (pos, top) => {
    expect(subsTop(pos)).toBe(top);
  });

  it.each([
    [{ headline: 'H', title: 'T' }, 'H'],
    [{ title: 'Giá vàng tăng', hook_text: 'K' }, 'Giá vàng tăng'],
    [{ title: 'Scene 3', hook_text: 'K' }, 'K'],
    [{ title: 'Bản Tin Thời Sự #2' }, ''],
  ])('news headline of %j', (scene, text) => {
    expect(newsHeadline(scene)).toBe(text);
  });

  it('shows overlay elements during their own span', () => {
    const els = [{ id: 'a', start_sec: 0, end_sec: 1 }, { id: 'b', start_sec: 2 }, { id: 'c' }];
    expect(activeElements(els, 0.5).map((e) => e.id)).toEqual(['a', 'c']);
    expect(activeElements(els, 3).map((e) => e.id)).toEqual(['b', 'c']);
    expect(activeElements(undefined, 1)).toEqual([]);
  });

  it('looks style scenes up by name, then by content', () => {
    const Music = () => null;
    StyleSceneRegistry.register('music_video', Music);
    expect(lookupStyleScene(' Kinetic_MV_Pop ')).toBe(Music);
    expect(lookupStyleScene('clean')).toBeUndefined();
  });
});
