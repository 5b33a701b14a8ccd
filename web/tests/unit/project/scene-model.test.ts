// The scene model's rules: what each scene shows, where, in which order and look,
// and the older field names projects were saved with.
import { describe, expect, it } from 'vitest';
import {
  blurBackgroundOf,
  canvasColourOf,
  captionLookFields,
  elementDrawOrder,
  framedRect,
  newsHeadlineOf,
  parseScenes,
  pictureFramingOf,
  pictureRect,
  sceneMediaOf,
  sceneSpans,
  tiltPoint,
  videoFramingOf,
  elementTiltOf,
  withCaptionLook,
} from '@/project/scene-model';
import { captionSettingsFromProject } from '@/captions';

describe('media of a scene', () => {
  it.each([
    [{ video_url: 'a.mp4', image_url: 'p.png' }, { kind: 'video', url: 'a.mp4' }],
    [{ video_url: '  ', mp4_url: 'b.mp4' }, { kind: 'video', url: 'b.mp4' }],
    [{ local_video_path: '/v/c.mp4' }, { kind: 'video', url: '/v/c.mp4' }],
    [{ video_url: '', image_url: 'p.png' }, { kind: 'picture', url: 'p.png' }],
    [{ bg_image_url: 'bg.png' }, { kind: 'picture', url: 'bg.png' }],
    [{ bg_color: '#052E16' }, { kind: 'colour' }],
  ])('%j shows %j', (scene, media) => {
    expect(sceneMediaOf(scene)).toEqual(media);
  });

  it('a scene without media never borrows another scene\'s video', () => {
    const [colour, clip] = parseScenes([{ bg_color: '#052E16' }, { video_url: 'clip.mp4' }]);
    expect(colour!.media).toEqual({ kind: 'colour' });
    expect(clip!.media).toEqual({ kind: 'video', url: 'clip.mp4' });
  });

  it.each([
    [{ bg_color: '#052E16' }, { bg_color: '#FFFFFF' }, '#052E16'],
    [{}, { bg_color: '#0F172A' }, '#0F172A'],
    [{ bg_color: 'linear-gradient(red, blue)' }, {}, '#000000'],
    [{ bg_color: '  ' }, undefined, '#000000'],
  ])('canvas colour of %j in %j is %s', (scene, project, want) => {
    expect(canvasColourOf(scene, project)).toBe(want);
  });

  it('scenes lie end to end, a lone scene filling the composition', () => {
    const spans = sceneSpans(parseScenes([{ duration_sec: 2 }, { duration_frames: 60 }, {}]), 30);
    expect(spans).toEqual([{ start: 0, end: 2 }, { start: 2, end: 4 }, { start: 4, end: 9 }]);
    expect(sceneSpans(parseScenes([{ duration_sec: 2 }]), 30, 7)).toEqual([{ start: 0, end: 7 }]);
  });
});

describe('framing', () => {
  const area = { x: 0, y: 0, w: 360, h: 640 };
  it('scale 0.5 in a 35 % frame puts a 16:9 clip in the middle band', () => {
    const f = videoFramingOf({ video_scale: 0.5, video_height_percent: 35 });
    const r = framedRect(1920, 1080, area, f);
    // cover of a 360 x 224 frame by a 16:9 source: 398.2 x 224, halved about the centre
    expect(r.w).toBeCloseTo(199.1, 1);
    expect(r.h).toBeCloseTo(112, 1);
    expect(r.x + r.w / 2).toBeCloseTo(180, 5);
    expect(r.y + r.h / 2).toBeCloseTo(320, 5);
  });

  it('offsets are design pixels times the output unit', () => {
    const f = videoFramingOf({ video_pos_x: 10, video_pos_y: -20, video_fit_mode: 'fill' });
    expect(framedRect(100, 100, { x: 0, y: 0, w: 720, h: 1280 }, f, 2)).toEqual({ x: 20, y: -40, w: 720, h: 1280 });
  });

  it('a picture at its top-left focal point, zoomed twice, keeps its top-left corner in place', () => {
    const f = pictureFramingOf({ image_pos_x: 0, image_pos_y: 0, image_scale: 2 });
    const r = pictureRect(320, 240, area, f);
    expect(r.x).toBe(0);
    expect(r.y).toBe(0);
    expect(r.h).toBeCloseTo(1280, 5);
  });

  it('the centred picture is the centre crop', () => {
    const r = pictureRect(320, 240, area, pictureFramingOf({}));
    expect(r.x + r.w / 2).toBeCloseTo(180, 5);
    expect(r.h).toBe(640);
  });
});

describe('elements and news fields', () => {
  it('a text-library card added after a heading stacks under it; equal layers keep list order', () => {
    const order = elementDrawOrder([
      { id: 'heading', type: 'text' },
      { id: 'card', type: 'gradient_box', zIndex: 5 },
      { id: 'sub', type: 'text' },
      null,
    ]);
    expect(order.map((o) => o.el.id)).toEqual(['card', 'heading', 'sub']);
    expect(order.map((o) => o.index)).toEqual([1, 0, 2]);
  });

  it('a tilt projects as CSS does: a quarter turn about y leaves a vertical line', () => {
    const p = tiltPoint(elementTiltOf({ rotationY: 90 }), 100, 40);
    expect(Math.abs(p.x)).toBeLessThan(1e-9);
    const q = tiltPoint(elementTiltOf({ rotationX: 30, rotationY: -25 }), 0, 0);
    expect(q).toEqual({ x: 0, y: 0 });
  });

  it.each([
    [{ headline: '', title: 'Giá vàng' }, ''],
    [{ headline: '   ', title: 'Giá vàng' }, ''],
    [{ headline: '  Tin nóng ' }, 'Tin nóng'],
    [{ title: 'Giá vàng' }, 'Giá vàng'],
    [{ title: 'Scene 1', hook_text: 'Mở đầu' }, 'Mở đầu'],
  ])('headline of %j is %j', (scene, want) => {
    expect(newsHeadlineOf(scene)).toBe(want);
  });
});

describe('older field names', () => {
  it('the older blurred-background switch turns the look on with its values', () => {
    expect(blurBackgroundOf({ blur_background: true, bg_blur_intensity: 35, bg_blur_scale: 2 })).toEqual({
      on: true, intensity: 35, scale: 2, topPercent: 25, bottomPercent: 25,
    });
    expect(blurBackgroundOf({ is_movie_blur_fx: true }).on).toBe(true);
    expect(blurBackgroundOf({}).on).toBe(false);
  });

  it("the subtitle tab's record and width reach the flat caption fields; a flat field stands", () => {
    const flat = captionLookFields({
      caption_preset: 'neon_pop',
      subs_width: 60,
      caption_text_color: '#FFFFFF',
      caption_style: { fontFamily: '"Anton", sans-serif', fontStyle: 'italic', textAlign: 'left', glass: true, blendMode: 'screen', opacity: 0.8, posX: 30, textColor: '#000000' },
      trans_caption_style: { fontWeight: '900', textTransform: 'uppercase' },
    });
    expect(flat).toMatchObject({
      caption_preset_style: 'neon_pop',
      caption_width_percent: 60,
      caption_font_family: '"Anton", sans-serif',
      caption_font_style: 'italic',
      caption_text_align: 'left',
      caption_is_glass: true,
      caption_blend_mode: 'screen',
      caption_opacity: 0.8,
      caption_text_color: '#FFFFFF',
      subs_pos_x: 30,
      trans_caption_font_weight: '900',
      trans_caption_text_transform: 'uppercase',
    });
  });

  it("a project saved with the subtitle tab's record exports the look a project of flat fields does", () => {
    const saved = {
      subtitle_mode: 'original', caption_preset: 'neon_pop', caption_font_size: 30, subs_width: 70, subs_pos_y: 80,
      caption_style: { fontFamily: '"Anton", sans-serif', fontWeight: '900', fontStyle: 'italic', textAlign: 'left', textTransform: 'uppercase', glass: true, glassBlur: 10, glassOpacity: 0.6, blendMode: 'screen', opacity: 0.9, posX: 40 },
    };
    const flat = {
      subtitle_mode: 'original', caption_preset_style: 'neon_pop', caption_font_size: 30, caption_width_percent: 70, subs_pos_y: 80,
      caption_font_family: '"Anton", sans-serif', caption_font_weight: '900', caption_font_style: 'italic', caption_text_align: 'left',
      caption_text_transform: 'uppercase', caption_is_glass: true, caption_glass_blur: 10, caption_glass_opacity: 0.6, caption_blend_mode: 'screen',
      caption_opacity: 0.9, subs_pos_x: 40,
    };
    expect(captionSettingsFromProject(withCaptionLook(saved))).toEqual(captionSettingsFromProject(flat));
    // before the record was read, most of the look never reached the export
    expect(captionSettingsFromProject(saved)).not.toEqual(captionSettingsFromProject(flat));
  });
});
