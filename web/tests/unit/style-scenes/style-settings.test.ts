// The drawer's per-style settings as both sides read them, which road the export
// takes for a built-in scene, and which media addresses count as the page's own.
import { describe, expect, it } from 'vitest';
import { dialogueBubbleLayout, languageLessonCaption, newsMetaTag, newsShortGradient, speakersSwapped } from '@/project/scene-model/style-settings';
import { offscreenStyleScene } from '@/export/frames/styles';
import { packagedMediaAddress, playableMediaUrl } from '@/playback/packaged-media';
import { DialogueScene } from '@/style-scenes/DialogueScene';
import { BrandIntroScene } from '@/style-scenes/BrandIntroScene';
import { MusicVideoScene } from '@/music/MusicVideoScene';

describe('per-style canvas settings', () => {
  it('news short band and meta tag: drawer values, else the defaults', () => {
    expect(newsShortGradient({})).toEqual({ color: '#991B1B', opacity: 0.95, heightPercent: 46 });
    expect(newsShortGradient({ gradient_color: '#1E3A8A', gradient_opacity: '0.5', gradient_height_percent: 30 })).toEqual({ color: '#1E3A8A', opacity: 0.5, heightPercent: 30 });
    // out of range values are held to what can be drawn
    expect(newsShortGradient({ gradient_opacity: 4, gradient_height_percent: -5 })).toMatchObject({ opacity: 1, heightPercent: 0 });
    expect(newsMetaTag({ meta_tag_text: 'SỐ 12', date_text: 'hôm nay' })).toBe('SỐ 12');
    expect(newsMetaTag({ meta_tag_text: ' ', date_text: 'hôm nay' })).toBe('hôm nay');
  });

  it('dialogue bubbles: a side keeps its anchor when the speakers swap, a speaker keeps its colours', () => {
    const scene = { bubble_custom_layout: { customPosXA: 20, customPosYA: 40, customPosXB: 75, customWidthPct: 60, bgColorA: '#F59E0B', textColorA: '#111111' } };
    const aOnLeft = dialogueBubbleLayout(scene, 'A', 'A', 'portrait');
    const aOnRight = dialogueBubbleLayout(scene, 'A', 'B', 'portrait');
    expect(aOnLeft).toMatchObject({ anchorX: 20, anchorY: 40, widthPct: 60, background: '#F59E0B', color: '#111111' });
    expect(aOnRight).toMatchObject({ anchorX: 75, anchorY: 30, background: '#F59E0B' });
    expect(dialogueBubbleLayout({}, 'B', 'B', 'landscape')).toEqual({ anchorX: 72, anchorY: 34, widthPct: 48, maxWidthPct: 58, background: '#1E392A', color: '#FFFFFF' });
    expect([speakersSwapped({}), speakersSwapped({ swap_speakers: true }), speakersSwapped({}, true)]).toEqual([false, true, true]);
  });

  it('language lesson caption: the main subtitle, its translation, place and size', () => {
    expect(languageLessonCaption({ voice_transcript: 'Hello', translated_transcript: 'Xin chào', caption_pos_y: 70, caption_font_size: 28 })).toEqual({ main: 'Hello', translated: 'Xin chào', posYPercent: 70, fontSize: 28 });
    expect(languageLessonCaption({ main_quote: 'Quote', voice_transcript: 'Hello' })).toEqual({ main: 'Quote', translated: undefined, posYPercent: 50, fontSize: 23 });
  });
});

describe('the export road of a built-in scene', () => {
  it.each([
    ['a dialogue scene shown scene by scene', { visual_style: 'dialogue_scene' }, 'handdrawn_fast_doodle', 'dialogue_scene', false, DialogueScene],
    ['a suite scene', {}, 'apple_modern_motion', 'apple_modern_motion', false, BrandIntroScene],
    ['a project laid out as one composed video', { visual_style: 'dialogue_scene' }, 'clean', 'dialogue_scene', true, null],
    ['the music video its canvas renderer draws', { visual_style: 'music_video' }, 'x', 'music_video', false, null],
    ['a music-video key that renderer is not picked for', { visual_style: 'kinetic_music_video' }, 'x', 'kinetic_music_video', false, MusicVideoScene],
    ['a blurred-frame video scene', { visual_style: 'dialogue_scene', is_movie_blur_fx: true, video_url: '/a.mp4' }, 'x', 'dialogue_scene', false, null],
    ['a style without a built-in scene', { visual_style: 'doodle' }, 'x', 'doodle', false, null],
  ])('%s', (_name, sc, projectStyle, exportStyle, composes, component) => {
    expect(offscreenStyleScene(sc, projectStyle, exportStyle, composes)).toBe(component);
  });
});

describe('packaged media', () => {
  it('the page-relative addresses count as packaged; object, data, asset and other sites do not', () => {
    expect(packagedMediaAddress('/assets/template-media/Fennick-Video-phase1-7s.mp4')).toBe('/assets/template-media/Fennick-Video-phase1-7s.mp4');
    for (const u of ['blob:vantrel://localhost/1', 'data:video/mp4;base64,AA', 'asset://localhost/home/a.mp4', '//cdn.example.com/a.mp4', '']) expect(packagedMediaAddress(u)).toBeNull();
  });

  it('plays as it is where the page may stream media, and falls back to the address when the bytes cannot be read', async () => {
    await expect(playableMediaUrl('/templates/strobe_teaser_demo.mp4', false)).resolves.toBe('/templates/strobe_teaser_demo.mp4');
    // no page to fetch from here: the element is handed the address and reports its error itself
    await expect(playableMediaUrl('/templates/missing.mp4', true)).resolves.toBe('/templates/missing.mp4');
  });
});
