// The scenes a project opens the studio with, by style: its own, an ad's
// single 15 s scene, the 20-scene brand intro, the sample explainer; a single
// scene stretched to the project's length; vocabulary rows and news labels.
import { describe, expect, it } from 'vitest';
import type { MotionProject } from '@/project/types';
import { initialScenes } from '@/studio/editor/studio-state';

const total = (scenes: { duration_sec?: number }[]) => Math.round(scenes.reduce((t, s) => t + (s.duration_sec ?? 0), 0) * 100) / 100;
const p = (v: Record<string, unknown>) => v as MotionProject;

describe('initial scenes', () => {
  it.each([
    ['own scenes', p({ scenes: [{ title: 'A', duration_frames: 45 }, { scene_id: 7, title: 'B' }] }), [], 'custom_empty', [[1, 'A', 1.5, 45], [7, 'B', 5, 150]]],
    ['the caller’s', p({}), [{ title: 'C', duration_sec: 2 }], 'custom_empty', [[1, 'C', 2, 60]]],
    ['an ad', p({ hook_text: 'GIẢM 50%' }), [], 'ads_strobe_teaser', [[1, 'GIẢM 50%', 15, 450]]],
  ])('%s', (_, project, given, style, rows) => {
    expect(initialScenes(project, given, style).map((s) => [s.scene_id, s.title, s.duration_sec, s.duration_frames])).toEqual(rows);
  });

  it.each([
    [p({}), 'product_ads_motion', ['/templates/cover-ads_cinematic_showcase.jpg', 'SIÊU PHẨM MỚI', 'ƯU ĐÃI', 'MUA NGAY']],
    [p({ product_images: ['/p1.jpg', '/p2.jpg'], hook_text: 'Mới', price_text: '99K', cta_text: 'Đặt' }), 'ads_cinematic_showcase', ['/p1.jpg', 'Mới', '99K', 'Đặt']],
  ])('an ad scene of %j (%s)', (project, style, [image, hook, price, cta]) => {
    const [s] = initialScenes(project, [], style);
    expect([s!.image_url, s!.hook_text, s!.price_text, s!.cta_text, s!.shader_name]).toEqual([image, hook, price, cta, 'GlitchMemories']);
  });

  it('the brand intro: 20 scenes of 50.1 s, its 1.2 s titles, the project’s parameters over the samples', () => {
    const scenes = initialScenes(p({ default_params: { brand_name: 'Acme', main_video_1: '/hero.mp4' } }), [], 'apple_modern_motion');
    expect([scenes.length, total(scenes), scenes.at(-1)!.end_sec]).toEqual([20, 50.1, 50.1]);
    expect(scenes.filter((s) => s.duration_sec === 1.2).map((s) => s.title)).toEqual(['Title', 'Tagline 1', 'Tagline 2', 'Audio title']);
    expect([scenes[0]!.video_url, scenes.at(-1)!.hook_text]).toEqual(['/hero.mp4', 'Acme']);
    expect(scenes.map((s) => (s.default_params as Record<string, number>).brand_intro_start_frame).slice(0, 3)).toEqual([0, 210, 270]);
  });

  it('the sample explainer has five scenes of 44.62 s', () => {
    const scenes = initialScenes(p({}), [], 'custom_empty');
    expect([scenes.length, total(scenes)]).toEqual([5, 44.62]);
  });

  it.each([
    ['its own length', { duration_sec: 42 }, 42],
    ['its captions', { whisper_original_segments: [{ start: 0, end: 12.5 }] }, 12.5],
    ['its first scene’s captions', { scenes: [{ duration_sec: 3, caption_segments: [{ start: 1, end: 9 }] }] }, 9],
    ['its frames', { total_frames: 600 }, 20],
    ['nothing longer', { duration_sec: 2 }, 3],
  ])('a single scene is stretched to %s', (_, extra, seconds) => {
    const [s] = initialScenes(p({ scenes: [{ duration_sec: 3 }], ...extra }), [], 'custom_empty');
    expect([s!.duration_sec, s!.duration_frames]).toEqual([seconds, seconds * 30]);
  });

  it('a language project’s first scene gets up to four vocabulary rows, once', () => {
    const vocab = [1, 2, 3, 4, 5].map((n) => ({ word: 'w' + n, pos: '(n.)', meaning: 'm' + n }));
    const [s] = initialScenes(p({ scenes: [{ title: 'L' }, { title: 'M' }], vocab_items: vocab }), [], 'learn_language_video');
    expect(s!.elements!.map((e) => [e.id, e.content, e.y, e.zIndex])).toEqual([
      ['vocab_0', 'w1 (n.): m1', 75.5, 25],
      ['vocab_1', 'w2 (n.): m2', 80.7, 26],
      ['vocab_2', 'w3 (n.): m3', 85.9, 27],
      ['vocab_3', 'w4 (n.): m4', 91.1, 28],
    ]);
    expect(s!.elements![0]).toMatchObject({ x: 50, width: 86, style: { fontSize: 14, fontWeight: 600, color: '#0F172A', textAlign: 'left' } });
    expect(initialScenes(p({}), [{ title: 'x' }], 'video_subtitle')[0]!.elements).toHaveLength(3);
    expect(initialScenes(p({ scenes: [{ elements: [{ id: 'vocab_a' }] }] }), [], 'language_learning')[0]!.elements).toEqual([{ id: 'vocab_a' }]);
  });

  it.each([
    ['a logo', { brand_logo_url: '/logo.png', source_domain: 'vnexpress.net' }, [['news_source', 25, 8, 'TIN MỚI TỪ VNEXPRESS.NET'], ['news_logo', 18, 72, undefined], ['news_meta', 52, 72, 'TIN NÓNG'], ['news_headline', 50, 83, 'GIÁ VÀNG TĂNG']]],
    ['a brand badge', { brand_name: 'Fennick' }, [['news_source', 25, 8, 'TIN MỚI'], ['news_brand', 22, 72, '⭐ Fennick'], ['news_meta', 52, 72, 'TIN NÓNG'], ['news_headline', 50, 83, 'GIÁ VÀNG TĂNG']]],
    ['neither', {}, [['news_source', 25, 8, 'TIN MỚI'], ['news_meta', 25, 72, 'TIN NÓNG'], ['news_headline', 50, 83, 'GIÁ VÀNG TĂNG']]],
  ])('a news project’s first scene with %s', (_, params, rows) => {
    const [s] = initialScenes(p({ scenes: [{ headline: 'Giá vàng tăng' }], default_params: params }), [], 'video_news_60s');
    expect(s!.elements!.map((e) => [e.id, e.x, e.y, e.content])).toEqual(rows);
  });
});
