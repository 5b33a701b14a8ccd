// The timeline's tracks and what item edits do to the editor's state.
import { describe, expect, it } from 'vitest';
import { buildTimelineTracks, deleteTimelineItem, moveTimelineItem, type EditableState } from '@/studio/editor/track-rules';
import { studioStateFromProject } from '@/studio/editor/studio-state';

function state(): EditableState {
  const s = studioStateFromProject('p', {
    project_id: 'p',
    scenes: [
      { scene_id: 1, title: 'A', duration_sec: 2, elements: [{ id: 'h', type: 'text', content: 'Hi', start_sec: 0.5, end_sec: 1.5 }] },
      { scene_id: 2, title: 'B', duration_sec: 3, video_url: '/b.mp4', lut_id: 'teal', lut_enabled: true },
      { scene_id: 3, title: 'C', duration_sec: 1 },
    ],
    bgm_url: '/m.mp3',
  });
  return { scenes: s.scenes, captions: [{ start: 1, end: 2, text: 'a b', words: [{ word: 'a', start: 1, end: 1.5 }, { word: 'b', start: 1.5, end: 2 }] }], audio: s.audio, timelineEffects: [] };
}

describe('timeline tracks', () => {
  it('lists the lanes in order with their item ids', () => {
    const st = state();
    const tracks = buildTimelineTracks({ ...st, totalSec: 6 });
    expect(tracks.map((t) => [t.name, t.items.map((i) => i.id)])).toEqual([
      ['Phân cảnh (Scenes)', ['media_1', 'media_2', 'media_3']],
      ['Text & Stickers', ['elem_h']],
      ['Phụ đề (Captions)', ['cap_0']],
      ['Hiệu ứng (FX Shaders 1)', []],
      ['Bộ Lọc Màu (LUT Filter)', ['fx_lut_2']],
      ['Âm Thanh Video Gốc', ['audio_video_2']],
      ['Nhạc Nền (BGM)', ['audio_bgm']],
    ]);
    expect(tracks[1]!.items[0]).toMatchObject({ startTime: 0.5, duration: 1 });
    expect(tracks[4]!.items[0]).toMatchObject({ startTime: 2, duration: 3, title: '🎨 teal' });
  });
});

describe('effect lanes', () => {
  it('draw transitions and the blurred band from the scenes, and delete them by their row ids', () => {
    const st = state();
    st.scenes = st.scenes.map((s, i) => (i === 0 ? { ...s, shader_name: 'cube', transition_out: { shader_name: 'cube', duration: 0.5 }, is_movie_blur_fx: true } : s));
    const tracks = buildTimelineTracks({ ...st, totalSec: 6 });
    const lane = (name: string) => tracks.find((t) => t.name === name)!.items.map((i) => [i.id, i.startTime, i.duration]);
    expect(lane('Hiệu ứng (FX Shaders 1)')).toEqual([['fx_trans_1', 1.5, 0.5]]);
    expect(lane('Hiệu ứng (FX Shaders 2)')).toEqual([['fx_movie_blur_1', 0, 2]]);
    const noBlur = deleteTimelineItem(st, 'fx_movie_blur_1');
    expect(noBlur.ok && noBlur.state.scenes[0]!.is_movie_blur_fx).toBe(false);
    const noTransition = deleteTimelineItem(st, 'fx_trans_1');
    expect(noTransition.ok && noTransition.state.scenes[0]!.shader_name).toBeUndefined();
  });
});

describe('item edits', () => {
  it('moves a scene dragged without a length change to the place under its middle', () => {
    const moved = moveTimelineItem(state(), 'media_1', 3.6, 2, 6);
    expect(moved.scenes.map((s) => [s.scene_id, s.start_sec])).toEqual([[2, 0], [1, 3], [3, 5]]);
    expect(moveTimelineItem(state(), 'media_1', 0.04, 2, 6).scenes.map((s) => s.scene_id)).toEqual([1, 2, 3]);
  });

  it('resizes a scene to at least 0.5 s and keeps an element inside its scene', () => {
    expect(moveTimelineItem(state(), 'media_3', 5, 0.1, 6).scenes[2]!.duration_sec).toBe(0.5);
    const el = moveTimelineItem(state(), 'elem_h', 1.5, 5, 6).scenes[0]!.elements![0]!;
    expect([el.start_sec, el.end_sec]).toEqual([1.5, 2]);
  });

  it("scales a caption's word times with it", () => {
    const c = moveTimelineItem(state(), 'cap_0', 2, 2, 6).captions[0]!;
    expect([c.start, c.end, c.words!.map((w) => [w.start, w.end])]).toEqual([2, 4, [[2, 3], [3, 4]]]);
  });

  it('deletes by id: look off, music gone, the last scene refused', () => {
    const st = state();
    const off = deleteTimelineItem(st, 'fx_lut_2');
    expect(off.ok && off.state.scenes[1]!.lut_enabled).toBe(false);
    const noMusic = deleteTimelineItem(st, 'audio_bgm');
    expect(noMusic.ok && noMusic.state.audio.bgmUrl).toBe('');
    const one = { ...st, scenes: st.scenes.slice(0, 1) };
    expect(deleteTimelineItem(one, 'media_1')).toEqual({ ok: false, message: 'Video cần có tối thiểu 1 phân cảnh.' });
  });
});
