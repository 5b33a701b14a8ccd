import { describe, expect, it } from 'vitest';
import { buildModernMotionSuiteProject, initialModernMotionParams, modernMotionPhases, phaseReady } from '@/modern-motion/suite';
import { brandIntroParams, brandPhaseAt, BRAND_PHASES } from '@/style-scenes/brand-intro-model';

const clips = { main_video_1: 'https://cdn.test/c1.mp4', main_video_2: 'https://cdn.test/c2.mp4', main_video_3: 'https://cdn.test/c3.mp4' };

describe('Modern Motion Suite project', () => {
  it('has 19 scenes of 50.1 s with running starts, and each scene replays its own phase of the intro with the typed texts', () => {
    const p = buildModernMotionSuiteProject(
      { ...initialModernMotionParams(), ...clips, brand_company: 'Acme Co', brand_name: 'Rocket', brand_logo_url: 'https://cdn.test/logo.png', title_primary: 'Launch Fast' },
      null,
      { uid: 'u1' },
    );
    const scenes = p.scenes as Record<string, unknown>[];
    expect(scenes.map((s) => s.duration_sec)).toEqual([7, 2, 1.2, 0.6, 0.6, 1, 0.7, 0.7, 0.7, 1.4, 9, 1.2, 1.4, 1.5, 9, 1.6, 5, 2, 3.5]);
    expect(scenes.map((s) => s.scene_id)).toEqual(Array.from({ length: 19 }, (_, i) => String(i + 1)));
    expect(scenes[18]!.start_time_sec).toBeCloseTo(46.6, 6);
    expect(p).toMatchObject({ duration_sec: 50.1, fps: 30, aspect_ratio: '9:16', visual_style: 'apple_modern_motion', title: 'Modern Motion Suite 50.1s (Rocket)', user_id: 'u1', status: 'ready' });
    expect(String(p.project_id)).toMatch(/^apple_mm_\d+$/);
    // what BrandIntroScene draws for each scene: its phase, with the wizard's texts and clips
    const phases = scenes.map((s) => brandPhaseAt(brandIntroParams(s).startFrame).id);
    expect(phases).toEqual(BRAND_PHASES.map((r) => r.id).filter((id) => id !== 'circle'));
    const by = brandIntroParams(scenes[1]!);
    expect([by.texts.brand_company, by.logo, by.mainVideos]).toEqual(['Acme Co', 'https://cdn.test/logo.png', [clips.main_video_1, clips.main_video_2, clips.main_video_3]]);
    expect(brandIntroParams(scenes[2]!).texts.title_primary).toBe('Launch Fast');
    expect(brandIntroParams(scenes[11]!).texts.title_primary).toBe('AI Audio Studio');
    expect(scenes[13]!.voice_transcript).toBe('🇻🇳 Tiếng Việt\n🇺🇸 English\n🇨🇳 中文\n🇯🇵 日本語\n🇰🇷 한국어\n🇪🇸 Español');
    // the languages scene draws the wizard's list, not the intro's own
    expect(brandIntroParams(scenes[13]!).languageFlags.map((f) => f.flag + f.name)).toEqual(['🇻🇳Tiếng Việt', '🇺🇸English', '🇨🇳中文', '🇯🇵日本語', '🇰🇷한국어', '🇪🇸Español']);
    expect([scenes[0]!.video_url, scenes[18]!.image_url, scenes[18]!.voice_transcript, scenes[17]!.price_text]).toEqual([clips.main_video_1, 'https://cdn.test/logo.png', 'Rocket', '$1']);
  });

  it('falls back to the defaults for empty texts and for a carousel of other than five clips', () => {
    const four = ['a', 'b', 'c', 'd'].map((x) => `https://cdn.test/${x}.mp4`);
    const p = buildModernMotionSuiteProject({ ...initialModernMotionParams(), train_videos: four }, 'Mine');
    const scenes = p.scenes as Record<string, unknown>[];
    expect(p.title).toBe('Mine');
    const params = brandIntroParams(scenes[10]!);
    expect(params.texts.brand_name).toBe('Fennick');
    expect(params.trainVideos).toHaveLength(5);
    expect(params.trainVideos).not.toContain(four[0]);
    expect(scenes[10]!.video_url).toBe(params.trainVideos[0]);
  });
});

describe('wizard phases', () => {
  const phase = (id: string) => modernMotionPhases.find((p) => p.id === id)!;
  it.each([
    ['phase_1', {}, false],
    ['phase_1', { main_video_1: 'u' }, true],
    ['phase_1_5', { brand_company: 'Acme' }, false],
    ['phase_1_5', { brand_company: 'Acme', brand_logo_url: 'l' }, true],
    ['phase_1_6b', { tagline_1: 'x' }, false],
    ['phase_3', { train_videos: ['1', '2', '3', '4', ''] }, false],
    ['phase_3', { train_videos: ['1', '2', '3', '4', '5'] }, true],
    ['phase_2', {}, true],
  ])('%s with %j is ready: %s', (id, params, ready) => {
    expect(phaseReady(phase(id), params)).toBe(ready);
  });
});
