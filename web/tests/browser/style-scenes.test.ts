// The built-in style scenes in Chromium: every style draws something at 9:16
// and at 16:9, and a swapped dialogue puts speaker A's bubble on the right.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { PlaybackPageWindow } from '../harness/page-types';

type EngineWindow = Window & { engine: ReturnType<PlaybackPageWindow['fennickPlayback']['useRemotion']> };

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['pattern.png', 'pattern30.mp4', 'long.mp4'] });
});
afterAll(() => h?.close());

const palette = { id: 'bauhaus-classic', name: 'x', background: '#121212', surface: '#1E1E1E', primaryText: '#F4EFE6', accent: '#E63946', highlight: '#F4A261' };
const line = {
  lineIndex: 0, section: 'intro', text: 'hello bright world', s: 0, e: 2, sf: 0, ef: 120,
  tokens: ['hello', 'bright', 'world'].map((w, i) => ({ w, s: i * 0.6, e: (i + 1) * 0.6, sf: i * 40, ef: (i + 1) * 40, confidence: 0 })),
  phraseGroups: [{ text: 'hello bright world', tokenStart: 0, tokenEnd: 3 }],
};
const mvScene = {
  sceneId: 'mv_scene_1', motionSkills: ['geometric-bauhaus', 'kinetic-typography'], sceneIndex: 0, sectionType: 'intro', layout: 'center-hero',
  startSec: 0, endSec: 4, startFrame: 0, endFrame: 240, durationFrames: 240, lines: [line], heroLine: line, stylePreset: 'geometric-bauhaus',
  palette, energyScore: 0.5, motionParams: { beatShakeIntensity: 0.4, pulseScale: 1.02, strobeOnDownbeat: false },
};

/** How many distinct colours (32 levels a channel) a grid over the stage shows. */
async function colourCount(m: Awaited<ReturnType<Harness['mount']>>): Promise<number> {
  const png = await m.page.getByTestId('stage').screenshot();
  return m.page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d')!;
    ctx.drawImage(img, 0, 0);
    const seen = new Set<string>();
    for (let y = 0; y < 24; y++)
      for (let x = 0; x < 24; x++) {
        const d = ctx.getImageData(Math.floor(((x + 0.5) * img.width) / 24), Math.floor(((y + 0.5) * img.height) / 24), 1, 1).data;
        seen.add([d[0]! >> 3, d[1]! >> 3, d[2]! >> 3].join());
      }
    return seen.size;
  }, png.toString('base64'));
}

describe('built-in style scenes', () => {
  it('each style draws a picture at 9:16 and at 16:9', { timeout: 300_000 }, async () => {
    const image = h.fixtureUrl('pattern.png');
    const video = h.fixtureUrl('pattern30.mp4');
    const text = { title: 'Khám phá vũ trụ', summary_text: 'Ánh sáng đi nhanh nhất. Không gì vượt qua được nó!', highlight_keywords: ['Physics', 'Light', 'Speed'] };
    const rows: [string, Record<string, unknown>, number][] = [
      ['dialogue_scene', { ...text, image_url: image, duration_sec: 4 }, 45],
      ['apple_modern_motion', { brand_company: 'Acme' }, 240],
      ['vector_motion', text, 45],
      ['science_explainer', text, 45],
      ['character_animation', text, 45],
      ['product_ads_motion', { image_url: image, hook_text: 'SALE' }, 30],
      ['product_ads', { image_url: image, dynamic_timeline: { timeline_blocks: [{ start_time: 0, end_time: 4, block_type: 'product_hero_showcase', headline: 'Trà', image_index: 0 }] } }, 45],
      ['ads_strobe_teaser', {}, 45],
      ['ads_cinematic_showcase', { image_url: image }, 45],
      ['video_news_60s', { image_url: image, headline: 'Tin nóng hôm nay' }, 45],
      ['video_news_short', { image_url: image, headline_text: 'Tin ngắn', source_text: 'VnExpress' }, 45],
      ['animation_ads_image_veo', { image_url: image, voice_transcript: 'Giảm giá lớn' }, 45],
      ['learn_language_video', { video_url: video }, 45],
      ['movie_short_subtitle', { video_url: video, whisper_segments: [{ start: 0, end: 4, text: 'Xin chào', translated_text: 'Hello' }] }, 45],
      ['music_video', { mv_scene: mvScene, audio_analysis: { env: { kick: [0.5] } }, duration_frames: 240 }, 30],
    ];
    const blank: string[] = [];
    // one page per shape, the scene swapped in place: a fresh page per style would load the harness thirty times
    for (const [w, hgt, cw, ch] of [
      [180, 320, 1080, 1920],
      [320, 180, 1920, 1080],
    ] as const) {
      const props = (style: string, fields: Record<string, unknown>, frame: number) => ({
        scenes: [{ scene_id: style, visual_style: style, duration_frames: 600, ...fields }],
        frame, visualStyle: style, width: w, height: hgt, compWidth: cw, compHeight: ch, durationInFrames: 600,
      });
      const m = await h.mount('ScenePreviewAtClock', props('clean', {}, 0));
      for (const [style, fields, frame] of rows) {
        await m.update(props(style, fields, frame));
        try {
          await expect.poll(() => colourCount(m), { timeout: 30_000 }).toBeGreaterThanOrEqual(3);
        } catch {
          blank.push(`${style} ${w}x${hgt}: ${await colourCount(m)} colours`);
        }
      }
      expect(m.errors).toEqual([]);
      await m.unmount();
    }
    expect(blank).toEqual([]);
  });

  it('a swapped dialogue draws speaker A on the right', { timeout: 120_000 }, async () => {
    const scene = { scene_id: 'd', visual_style: 'dialogue_scene', duration_sec: 4, dialogue_turns: [{ speaker: 'A', text: 'Chào bạn' }, { speaker: 'B', text: 'Chào' }] };
    const m = await h.mount('ScenePreviewAtClock', { scenes: [scene], frame: 15, visualStyle: 'dialogue_scene', durationInFrames: 120 });
    const bubble = m.page.locator('[data-bubble-speaker="A"]');
    const stage = await m.page.getByTestId('stage').boundingBox();
    for (const [swap, side] of [
      [false, 'left'],
      [true, 'right'],
    ] as const) {
      await m.update({ scenes: [{ ...scene, swap_speakers: swap }], frame: 15, visualStyle: 'dialogue_scene', durationInFrames: 120 });
      await expect.poll(() => bubble.getAttribute('data-bubble-side'), { timeout: 30_000 }).toBe(side);
      // the tail points at the speaker's anchor: 36 % of the stage, or 64 % when swapped
      const tail = await bubble.locator('[data-bubble-tail]').boundingBox();
      const at = (tail!.x + tail!.width / 2 - stage!.x) / stage!.width;
      expect(at).toBeCloseTo(swap ? 0.64 : 0.36, 1);
    }
    await m.unmount();
  });
});

describe('the brand intro on the playback clock', () => {
  type Mounted = Awaited<ReturnType<Harness['mount']>>;
  const seek = async (m: Mounted, frame: number) => {
    await m.page.waitForFunction(() => 'engine' in window);
    await m.page.evaluate((f) => (window as unknown as EngineWindow).engine.seekTo(f), frame);
    await m.page.waitForFunction((f) => (window as unknown as EngineWindow).engine.frame === f, frame);
  };
  /** Waits until every scene video stands within a frame of `sec` (paused or not as asked). */
  const videosAt = (m: Mounted, sec: number, count: number) =>
    m.page.waitForFunction(
      ([s, n]) => {
        const v = [...document.querySelectorAll('video')];
        return v.length === n && v.every((x) => x.readyState >= 1 && x.paused && Math.abs(x.currentTime - s) < 1 / 30 + 0.01);
      },
      [sec, count] as const,
      { timeout: 30_000 },
    );

  it('holds the hero clip at the frame shown, plays and pauses with the clock, and starts the tiles at the carousel', { timeout: 120_000 }, async () => {
    const clip = h.fixtureUrl('long.mp4');
    const hero = await h.mount('BrandIntroOnPlayer', { scene: { visual_style: 'apple_modern_motion', default_params: { main_video_1: clip } } });
    await seek(hero, 150);
    await videosAt(hero, 5, 1);
    await seek(hero, 60);
    await videosAt(hero, 2, 1);
    await hero.page.evaluate(() => (window as unknown as EngineWindow).engine.play());
    await hero.page.waitForFunction(() => {
      const v = document.querySelector('video')!;
      return !v.paused && v.currentTime > 2.1 && (window as unknown as EngineWindow).engine.frame > 63;
    }, undefined, { timeout: 30_000 });
    await hero.page.evaluate(() => (window as unknown as EngineWindow).engine.pause());
    // paused where the clock stopped
    await hero.page.waitForFunction(() => {
      const e = (window as unknown as EngineWindow).engine;
      const v = document.querySelector('video')!;
      return !e.isPlaying && v.paused && Math.abs(v.currentTime - e.frame / 30) < 0.1;
    }, undefined, { timeout: 30_000 });

    // the whole intro as one scene: the tiles start with the carousel (frame 528), not with the scene
    const tiles = await h.mount('BrandIntroOnPlayer', { scene: { visual_style: 'apple_modern_motion', train_videos: [clip, clip, clip, clip, clip] } });
    await seek(tiles, 528 + 60);
    await videosAt(tiles, 2, 5);
    // a wizard scene that stands for the carousel starts there too
    const wizard = await h.mount('BrandIntroOnPlayer', { scene: { visual_style: 'apple_modern_motion', default_params: { train_videos: [clip, clip, clip, clip, clip], brand_intro_start_frame: 528 } } });
    await seek(wizard, 90);
    await videosAt(wizard, 3, 5);
    expect([...hero.errors, ...tiles.errors, ...wizard.errors]).toEqual([]);
  });

  it.each([
    ['no list: the intro\'s six, 7 frames each', {}, [[876, '🇺🇸 English'], [883, '🇻🇳 Tiếng Việt'], [911, '🇩🇪 Deutsch'], [920, '🇩🇪 Deutsch']]],
    ['the scene\'s list', { language_flags: [{ flag: '🇪🇸', name: 'Español' }, { flag: '🌐', name: 'Global' }] }, [[876, '🇪🇸 Español'], [883, '🌐 Global'], [920, '🌐 Global']]],
    [
      'a wizard scene\'s list, seven sharing the 45 frames',
      { default_params: { brand_intro_start_frame: 876, language_flags: ['🇻🇳', '🇺🇸', '🇨🇳', '🇯🇵', '🇰🇷', '🇪🇸', '🌐'].map((flag, i) => ({ flag, name: `L${i}` })) } },
      [[0, '🇻🇳 L0'], [6, '🇻🇳 L0'], [7, '🇺🇸 L1'], [32, '🇰🇷 L4'], [33, '🇪🇸 L5'], [39, '🌐 L6'], [44, '🌐 L6']],
    ],
  ] as const)('the languages phase shows %s', async (_name, fields, expected) => {
    const m = await h.mount('BrandIntroOnPlayer', { scene: { visual_style: 'apple_modern_motion', ...fields } });
    const seen: [number, string][] = [];
    for (const [frame] of expected) {
      await seek(m, frame);
      await m.page.waitForSelector('[data-language-pill]');
      seen.push([frame, (await m.page.textContent('[data-language-pill]')) ?? '']);
    }
    expect(seen).toEqual(expected);
    expect(m.errors).toEqual([]);
  });
});
