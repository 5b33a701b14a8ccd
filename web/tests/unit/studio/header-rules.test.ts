// The header's choices by style, the voice menu's entries, the scene times
// following a voice and the template "Lưu Mẫu" saves.
import { describe, expect, it } from 'vitest';
import { canSyncAnimation, scaleScenesToLength, showsVoiceMenu, templateFromProject, voiceMenuEntries } from '@/studio/editor/header-rules';

describe('header rules', () => {
  it.each([
    ['handdrawn_fast_doodle', true, false, true, true],
    ['product_ads_motion', true, false, false, false],
    ['ads_strobe_teaser', true, false, false, false],
    ['music_video_lyrics', true, true, false, false],
    ['custom_empty', false, true, false, false],
    ['custom_empty', true, true, true, false],
    ['video_news_60s', true, false, true, true],
    ['dialogue_scene', false, false, true, true],
  ])('%s (voice %s, music %s): menu %s, sync %s', (style, voice, music, menu, sync) => {
    expect([showsVoiceMenu(style, voice, music), canSyncAnimation(style)]).toEqual([menu, sync]);
  });

  it.each([
    [{}, '', [['🇻🇳', 'Tiếng Việt (Mặc định)', '']]],
    [{}, '/v.mp3', [['🎙️', 'Audio Hiện Tại (Active)', '/v.mp3']]],
    [{ original_audio_url: '/o.mp3', dubbed_audio_url: '/en.mp3', dubbed_meta: { target_lang: 'en' } }, '/o.mp3', [['🎙️', 'Audio Hiện Tại (Active)', '/o.mp3'], ['🇺🇸', 'English', '/en.mp3']]],
    [{ original_audio_url: '/o.mp3', dubbed_audio_url: '/th.mp3', dubbed_meta: { target_lang: 'th' } }, '/th.mp3', [['🎙️', 'Audio Hiện Tại (Active)', '/th.mp3'], ['🎙️', 'Audio Gốc (Mặc định)', '/o.mp3']]],
    [{ dubbed_audio_url: '/th.mp3', dubbed_meta: { target_lang: 'th' } }, '', [['🌐', 'Ngôn ngữ TH', '/th.mp3']]],
  ])('menu of %j playing %j', (project, playing, rows) => {
    expect(voiceMenuEntries(project, playing).map((e) => [e.flag, e.label, e.url])).toEqual(rows);
  });

  it('scales every scene to the voice, the last taking the frames left over', () => {
    const scenes = [{ scene_id: 1, duration_sec: 2 }, { scene_id: 2, duration_sec: 3 }, { scene_id: 3 }];
    const out = scaleScenesToLength(scenes, 10.01);
    expect(out.map((s) => [s.start_sec, s.duration_sec, s.start_frame, s.duration_frames])).toEqual([
      [0, 2, 0, 60],
      [2, 3, 60, 90],
      [5, 5.01, 150, 150],
    ]);
    expect(out.reduce((n, s) => n + (s.duration_frames ?? 0), 0)).toBe(Math.round(10.01 * 30));
    expect(scaleScenesToLength(scenes, 0)).toBe(scenes);
  });

  it('saves the look and each scene layout, not the media', () => {
    const t = templateFromProject('Mine', { project_id: 'p', visual_style: 'vox', aspect_ratio: '9:16', bg_color: '#000000', caption_text_color: '#FFFFFF', studio_config: { captions_config: { font_size: 30 } } }, [
      { scene_id: 1, image_url: '/a.png', image_pos_x: 10, image_scale: 1.2, elements: [{ id: 'e', type: 'text' }] },
    ]);
    expect(t).toEqual({
      name: 'Mine', visual_style: 'vox', aspect_ratio: '9:16', bg_color: '#000000', captions_config: { font_size: 30 }, caption_text_color: '#FFFFFF',
      scenes: [{ image_pos_x: 10, image_scale: 1.2, elements: [{ id: 'e', type: 'text' }] }], source_project_id: 'p',
    });
  });
});
