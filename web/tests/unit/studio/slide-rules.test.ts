// A slide module read into the editor: the picker, the audio menu per
// language, the animation's scenes, the speaker-text scene and the times a
// language track's synchronisation answers.
import { describe, expect, it } from 'vitest';
import { entryLanguage, slideAnimation, slidePickerEntries, slideVoiceEntries, speakerScene, syncedScenes } from '@/studio/editor/slide-rules';

describe('slide rules', () => {
  it.each([
    [null, ['Slide 1', 'Slide 2', 'Slide 3', 'Slide 4', 'Slide 5', 'Slide 6', 'Slide 7', 'Slide 8']],
    [{ slides: [] }, ['Slide 1', 'Slide 2', 'Slide 3', 'Slide 4', 'Slide 5', 'Slide 6', 'Slide 7', 'Slide 8']],
    [{ slides: [{ title: 'Mở đầu' }, {}] }, ['Mở đầu', 'Slide 2']],
    [{ module: { slides: [{ name: 'Một' }] } }, ['Một']],
  ])('picker of %j', (module, labels) => {
    expect(slidePickerEntries(module).map((e) => e.label)).toEqual(labels);
  });

  it.each([
    [null, '', [['🇻🇳', 'Tiếng Việt (Mặc định)', '', 'en']]],
    [{ audio_url: '/vi.mp3', audio_by_language: { en: '/en.mp3', xx: '/xx.mp3' } }, '/vi.mp3', [['🎙️', 'Audio Hiện Tại (Active)', '/vi.mp3', 'en'], ['🇺🇸', 'English', '/en.mp3', 'en'], ['🌐', 'Ngôn ngữ XX', '/xx.mp3', 'xx']]],
    [{ audio_url: '/vi.mp3', audios: [{ language: 'ja', url: '/ja.mp3' }] }, '/en.mp3', [['🎙️', 'Audio Hiện Tại (Active)', '/en.mp3', 'en'], ['🎙️', 'Audio Gốc (Mặc định)', '/vi.mp3', 'en'], ['🇯🇵', 'Tiếng Nhật', '/ja.mp3', 'ja']]],
  ])('audio menu of %j playing %j', (slide, playing, rows) => {
    expect(slideVoiceEntries(slide, playing).map((e) => [e.flag, e.label, e.url, entryLanguage(e)])).toEqual(rows);
  });

  it('an animation answer lays its scenes out and carries its look; one without scenes is none', () => {
    const a = slideAnimation({ animation: { scenes: [{ scene_id: 'a', duration_sec: 2 }, { duration_frames: 45 }], visual_style: 'whiteboard', bg_color: '#000000' }, aspect_ratio: '16:9' });
    expect(a?.scenes.map((s) => [s.scene_id, s.start_sec, s.duration_sec, s.duration_frames])).toEqual([['a', 0, 2, 60], [2, 2, 1.5, 45]]);
    expect([a?.visualStyle, a?.aspectRatio, a?.bgColor]).toEqual(['whiteboard', '16:9', '#000000']);
    expect(slideAnimation({ scenes: [] })).toBeNull();
  });

  it('a slide without animation is one 10 s scene of its speaker text', () => {
    const s = speakerScene({ speaker_text: 'Xin chào các bạn' }, 2);
    expect([s.scene_id, s.title, s.text, s.duration_sec, s.duration_frames, s.start_sec]).toEqual([1, 'Slide 3', 'Xin chào các bạn', 10, 300, 0]);
  });

  it.each([
    ['by id', { scenes: [{ scene_id: 2, start_sec: 4, end_sec: 9 }, { scene_id: 1, start_sec: 0, duration_sec: 4 }] }, [[0, 4, 0, 120], [4, 5, 120, 150]]],
    ['by position', { scene_timings: [{ start: 0, end: 1.5 }, { start: 1.5, end: 2 }] }, [[0, 1.5, 0, 45], [1.5, 0.5, 45, 15]]],
  ])('synchronised times %s', (_, answer, rows) => {
    const scenes = [{ scene_id: 1, duration_sec: 3 }, { scene_id: 2, duration_sec: 3 }];
    expect(syncedScenes(scenes, answer)!.map((s) => [s.start_sec, s.duration_sec, s.start_frame, s.duration_frames])).toEqual(rows);
  });

  it('an answer without times leaves the scaling to the caller', () => {
    expect(syncedScenes([{ scene_id: 1 }], { success: true })).toBeNull();
    expect(syncedScenes([{ scene_id: 1 }], { scenes: [{ scene_id: 9, start_sec: 0, end_sec: 2 }] })).toBeNull();
  });
});
