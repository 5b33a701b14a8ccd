import { describe, expect, it } from 'vitest';
import {
  activeSceneEffect,
  activeWaveformItems,
  applyStudioEffect,
  applyStudioTransition,
  buildEditorTransitionRows,
  buildStudioFxRows,
  deleteStudioFxRow,
  editorEffectPatch,
  editorResizeTransitionPatch,
  editorTransitionPatch,
  moveStudioFxRow,
  selectStageTransitions,
  sequentialSpans,
  studioSpans,
  studioTargetSceneIndex,
  waveformBars,
  withoutTransition,
  type FxScene,
  type TimelineEffectItem,
} from '@/transitions';

const studioScenes = (): FxScene[] => [
  { scene_id: 'a', start_sec: 0, duration_sec: 5 },
  { scene_id: 'b', start_sec: 5, duration_sec: 5 },
  { scene_id: 'c', start_sec: 10, duration_sec: 5 },
];

describe('studio placement', () => {
  it('targets the selected scene, else the one under the playhead, else the first', () => {
    const s: FxScene[] = [{ start_frame: 0, duration_frames: 90 }, { start_frame: 90 }, { start_sec: 20, duration_sec: 2 }];
    const cases: [number | null, number, number][] = [
      [2, 0, 2],
      [null, 1, 0],
      [null, 3.5, 1], // 90/30 = 3 s; no length means 150 frames = 5 s
      [null, 7.9, 1],
      [null, 8.5, 0],
      [null, 21, 2],
    ];
    for (const [sel, t, want] of cases) expect(studioTargetSceneIndex(s, sel, t), `${sel} @${t}`).toBe(want);
  });

  it('applies a transition: 0.8 s row at the end of a 10..15 s scene, with its notice', () => {
    const { scenes, notice } = applyStudioTransition(studioScenes(), 2, 'burn');
    expect(scenes[2]).toMatchObject({ shader_name: 'burn', transition_out: { shader_name: 'burn', duration_sec: 0.8 } });
    expect(notice).toEqual({ text: 'Đã gán chuyển cảnh GLSL: burn tại cuối phân cảnh 3!', durationMs: 3000 });
    const rows = buildStudioFxRows(scenes, []);
    expect(rows).toEqual([
      { id: 'fx_trans_c', trackId: 'track_fx_0', trackType: 'transitions', startTime: 14.2, endTime: 15, duration: 0.8, title: '⚡ burn', shaderName: 'burn' },
    ]);
  });

  it('puts an effect on track 1 when track 0 already overlaps its scene', () => {
    const scene = studioScenes()[1]!;
    const first = applyStudioEffect([], scene, 'film_grain_vintage', 1000);
    expect(first.item).toEqual({ id: 'fx_1000', effectId: 'film_grain_vintage', name: 'FILM GRAIN VINTAGE', startTime: 5, endTime: 10, duration: 5, trackIndex: 0 });
    expect(first.notice.text).toContain('FILM GRAIN VINTAGE');
    expect(first.notice.text).toContain('5.0');
    expect(first.notice.text).toContain('(Track 1)');
    const second = applyStudioEffect(first.effects, scene, 'audio_waveform', 2000);
    expect(second.item.trackIndex).toBe(1);
    expect(second.notice.text).toContain('(Track 2)');
    // a later scene does not overlap: back on track 0
    expect(applyStudioEffect(second.effects, studioScenes()[2]!, 'x', 3000).item.trackIndex).toBe(0);
  });

  it('builds rows for blurred background, looks and items; a listed transition is not drawn twice', () => {
    const scenes: FxScene[] = [
      { scene_id: 'a', start_sec: 0, duration_sec: 4, is_movie_blur_fx: true, lut_id: 'Warm' },
      { start_sec: 4, duration_sec: 4, transition_out: { shader_name: 'fade', duration: 1.5 } },
    ];
    const effects: TimelineEffectItem[] = [
      { id: 'fx_1', effectId: 'vignette_dark_corner', name: 'VIGNETTE', startTime: 1, endTime: 2, duration: 1, trackIndex: 1 },
    ];
    const rows = buildStudioFxRows(scenes, effects);
    expect(rows.map((r) => [r.id, r.trackId, r.startTime, r.endTime, r.title])).toEqual([
      ['fx_movie_blur_a', 'track_fx_1', 0, 4, '🌫️ Blur Background'],
      ['fx_lut_a', 'track_fx_lut', 0, 4, '🎨 Warm'],
      ['fx_trans_2', 'track_fx_0', 6.5, 8, '⚡ fade'],
      ['fx_1', 'track_fx_1', 1, 2, '✨ VIGNETTE'],
    ]);
    const moved = moveStudioFxRow({ scenes, effects }, 'fx_trans_2', 6, 1, 8);
    expect(moved.effects[1]).toEqual({ id: 'fx_trans_2', name: '⚡ fade', effectId: 'fx_trans_2', shaderName: 'fade', startTime: 6, duration: 1, endTime: 7, trackIndex: 0 });
    expect(moved.scenes[1]!.transition_out).toEqual({ shader_name: 'fade', duration: 1, start_time: 6 });
    expect(buildStudioFxRows(moved.scenes, moved.effects).filter((r) => r.id === 'fx_trans_2')).toHaveLength(1);
  });

  it('clamps moves to the video and deletes rows with their scene fields', () => {
    const effects: TimelineEffectItem[] = [{ id: 'fx_1', effectId: 'e', name: 'E', startTime: 1, endTime: 2, duration: 1, trackIndex: 0 }];
    const state = { scenes: studioScenes(), effects };
    const cases: [number, number, [number, number]][] = [
      [-3, 1, [0, 1]],
      [14.95, 1, [14.8, 0.2]],
      [2, 0.05, [2, 0.2]],
      [10, 9, [10, 5]],
    ];
    for (const [start, len, [s, l]] of cases) {
      const it = moveStudioFxRow(state, 'fx_1', start, len, 15).effects[0]!;
      expect([it.startTime, it.duration, it.endTime].map((v) => +v.toFixed(6)), `${start}+${len}`).toEqual([s, l, +(s + l).toFixed(6)]);
    }
    expect(moveStudioFxRow(state, 'fx_movie_blur_a', 3, 3, 15)).toBe(state);
    expect(moveStudioFxRow(state, 'fx_lut_a', 3, 3, 15)).toBe(state);
    const withT = applyStudioTransition(state.scenes, 0, 'cube').scenes;
    withT[1] = { ...withT[1]!, is_movie_blur_fx: true };
    const a = deleteStudioFxRow({ scenes: withT, effects }, 'fx_trans_a');
    expect('shader_name' in a.scenes[0]! || 'transition_out' in a.scenes[0]!).toBe(false);
    expect(deleteStudioFxRow({ scenes: withT, effects }, 'fx_movie_blur_b').scenes[1]!.is_movie_blur_fx).toBe(false);
    expect(deleteStudioFxRow({ scenes: withT, effects }, 'fx_blur_b').scenes[1]!.is_movie_blur_fx).toBe(false);
    expect(deleteStudioFxRow({ scenes: withT, effects }, 'fx_lut_a').scenes[0]!.lut_enabled).toBe(false);
    expect(deleteStudioFxRow({ scenes: withT, effects }, 'fx_1').effects).toEqual([]);
  });
});

describe('project editor placement', () => {
  it('applies, draws 0.5 s rows, resizes and deletes', () => {
    const scenes: FxScene[] = [{ duration_sec: 10 }, { duration_sec: 5 }];
    const { patch, notice } = editorTransitionPatch('wind');
    expect(patch).toEqual({ transition_out: { shader_name: 'wind', duration: 0.5 }, shader_name: 'wind' });
    expect(notice).toEqual({ text: 'Đã áp dụng chuyển cảnh: wind!', durationMs: 2500 });
    expect(editorEffectPatch('crt_monitor_curvature')).toEqual({
      patch: { underlayer_effect: 'crt_monitor_curvature' },
      notice: { text: 'Đã áp dụng hiệu ứng: crt_monitor_curvature!', durationMs: 2500 },
    });
    scenes[1] = { ...scenes[1]!, ...patch };
    expect(buildEditorTransitionRows(scenes)).toEqual([
      { id: 'fx_trans_2', trackId: 'track_fx', trackType: 'transitions', startTime: 14.5, endTime: 15, duration: 0.5, title: 'Chuyển cảnh: wind', shaderName: 'wind' },
    ]);
    expect(editorResizeTransitionPatch(scenes[1]!, 0.1)).toEqual({ transition_out: { shader_name: 'wind', duration: 0.2 } });
    expect(editorResizeTransitionPatch({ transition_out: { shader_name: 'x' } }, 2)).toEqual({ transition_out: { shader_name: 'GlitchMemories', duration: 2 } });
    expect(withoutTransition(scenes[1]!)).toEqual({ duration_sec: 5 });
  });
});

describe('the preview stage', () => {
  const bodies = { fade: 'FADE', GlitchMemories: 'GM' };
  const scenes: FxScene[] = [
    { start_sec: 0, duration_sec: 5, image_url: '/a.png' },
    { start_sec: 5, duration_sec: 5, original_image_url: '/b.png' },
    { start_sec: 10, duration_sec: 5 },
  ];
  const spans = studioSpans(scenes);

  it('picks rows, progress, scenes, pictures and bodies', () => {
    const cases: [string, Partial<TimelineEffectItem> & { id: string; startTime: number; endTime: number }, number, object | null][] = [
      ['end of scene 1', { id: 'fx_trans_1', startTime: 4.2, endTime: 5, shaderName: 'fade' }, 4.6, { fromIndex: 0, toIndex: 1, fromImage: '/a.png', toImage: '/b.png', body: 'FADE' }],
      ['midpoint within the slack', { id: 'fx_trans_2', startTime: 9.9, endTime: 10.1, shaderName: 'nope' }, 10, { fromIndex: 1, toIndex: 2, fromImage: '/b.png', toImage: '/b.png', body: 'GM' }],
      ['last scene is both', { id: 'fx_trans_3', startTime: 14.5, endTime: 15 }, 15, { fromIndex: 2, toIndex: 2, fromImage: '/png-fox.png', toImage: '/png-fox.png', body: 'GM', progress: 1 }],
      ['effect id names the body', { id: 'x', startTime: 0, endTime: 1, shaderName: 'y', effectId: 'fade' }, 0, { body: 'FADE', progress: 0 }],
      ['not active yet', { id: 'fx_trans_1', startTime: 4.2, endTime: 5 }, 4, null],
      ['an effect item is no transition', { id: 'fx_9', effectId: 'vignette', startTime: 0, endTime: 5 }, 1, null],
    ];
    for (const [name, row, t, want] of cases) {
      const got = selectStageTransitions({ items: [row], scenes, spans, time: t, bodies });
      if (want === null) expect(got, name).toEqual([]);
      else expect(got[0], name).toMatchObject(want);
    }
    const row = { id: 'fx_trans_1', startTime: 4, endTime: 5, duration: 1 };
    expect(selectStageTransitions({ items: [row], scenes, spans, time: 4.25, bodies })[0]!.progress).toBeCloseTo(0.25);
    expect(selectStageTransitions({ items: [row], scenes, spans, time: 4.5, bodies: {} })[0]!.body).toBeUndefined();
    for (const style of ['vox_paper_cutout', 'vox_collage']) {
      expect(selectStageTransitions({ items: [row], scenes, spans, time: 4.5, bodies, visualStyle: style })).toEqual([]);
    }
  });

  it('hands the first active effect to the scene renderers and waveform items to the overlay', () => {
    const items = [
      { id: 'fx_1', effectId: 'audio_waveform', startTime: 0, endTime: 10, duration: 10 },
      { id: 'fx_2', effectId: 'my_waveform_bars', startTime: 0, endTime: 10, duration: 10 },
      { id: 'fx_3', effectId: 'vignette_dark_corner', startTime: 2, endTime: 4, duration: 2 },
      { id: 'fx_trans_1', shaderName: 'fade', startTime: 2, endTime: 4 },
    ];
    expect(activeWaveformItems(items, 3).map((i) => i.id)).toEqual(['fx_1', 'fx_2']);
    expect(activeSceneEffect(items, 3)).toEqual({ effectId: 'vignette_dark_corner', progress: 0.5 });
    expect(activeSceneEffect(items, 5)).toBeNull();
    expect(sequentialSpans([{ duration_sec: 2 }, { duration_frames: 30 }, {}])).toEqual([
      { start: 0, end: 2 }, { start: 2, end: 3 }, { start: 3, end: 8 },
    ]);
  });

  it('draws 34 waveform bars from the frame number', () => {
    const bars = waveformBars(0);
    expect(bars).toHaveLength(34);
    // frame 0: v = |sin(13i mod π) · cos(0.28i)|
    const v = (i: number, f: number) => Math.abs(Math.sin((13 * i + 0.45 * f) % Math.PI) * Math.cos(0.22 * f + 0.28 * i));
    for (const f of [0, 17, 451]) {
      waveformBars(f).forEach((b, i) => {
        const w = i === 5 || i === 27 ? 1 : i === 12 || i === 20 ? 0.65 : 0.35;
        expect(b.height).toBe(Math.min(34, Math.max(3, Math.round(4 + 30 * v(i, f) * w))));
        expect(b.opacity).toBeCloseTo(0.85 + 0.15 * v(i, f));
      });
    }
    expect(bars[0]).toEqual({ height: 4, opacity: 0.85 });
    expect(Math.max(...waveformBars(3).map((b) => b.height))).toBeLessThanOrEqual(34);
  });
});
