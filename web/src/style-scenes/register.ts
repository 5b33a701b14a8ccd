// Fills the style table once: every built-in scene under each of its style ids.
import type { ComponentType } from 'react';
import { StyleSceneRegistry, type StyleSceneComponent } from '@/scene-runtime/style-scene-registry';
import { MusicVideoScene } from '@/music/MusicVideoScene';
import { BrandIntroScene } from './BrandIntroScene';
import { CharacterAnimationScene, ScienceExplainerScene, VectorMotionCardScene } from './CardScenes';
import { CinematicShowcaseScene } from './CinematicShowcaseScene';
import { DialogueScene } from './DialogueScene';
import { AnimatedImageAdScene, LanguageLessonScene, MovieSubtitleScene, NewsShortScene, NewsVisualScene } from './MediaScenes';
import { ProductAdsScene } from './ProductAdsScene';
import { StrobeTeaserScene } from './StrobeTeaserScene';

// every built-in takes the scene and the optional inputs it names
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const builtin = (c: ComponentType<any>) => c as StyleSceneComponent;

export const STYLE_SCENE_ROWS: [string[], StyleSceneComponent][] = [
  [['dialogue_scene', 'conversation', 'podcast_dual'], builtin(DialogueScene)],
  [['apple_modern_motion', 'modern_motion', 'modern_motion_suite', 'tech_ui'], builtin(BrandIntroScene)],
  [['vector_motion'], builtin(VectorMotionCardScene)],
  [['science_explainer', 'stem_explainer', 'universal_claude_motion'], builtin(ScienceExplainerScene)],
  [['character_animation', 'mascot_character', 'stickman'], builtin(CharacterAnimationScene)],
  [['product_ads_motion', 'brand_billboard_ads', 'fnb_ads', 'product_ads', 'brand_ads', 'commercial_ads'], builtin(ProductAdsScene)],
  [['ads_strobe_teaser', 'strobe_teaser'], builtin(StrobeTeaserScene)],
  [['ads_cinematic_showcase', 'cinematic_showcase'], builtin(CinematicShowcaseScene)],
  [['video_news_60s', 'news_video', 'video_news', 'breaking_news'], builtin(NewsVisualScene)],
  [['video_news_short', 'news_short_video'], builtin(NewsShortScene)],
  [['animation_ads_image_veo', 'animation_ads_image', 'product_ads_omni', 'veo_ads'], builtin(AnimatedImageAdScene)],
  [
    ['learn_language_video', 'learn_language_english', 'learn_language_chinese', 'learn_language_japanese', 'learn_language_korean', 'video_subtitle', 'language_learning', 'video_subtitle_learn'],
    builtin(LanguageLessonScene),
  ],
  [['movie_short_subtitle', 'movie_subtitles', 'movie_short_caption'], builtin(MovieSubtitleScene)],
  [['music_video', 'music_video_studio', 'kinetic_music_video', 'music_kinetic', 'mv_studio'], builtin(MusicVideoScene)],
];

/**
 * The scenes a canvas frame renderer of the export reproduces, with that renderer's
 * name; the export draws every other built-in scene off-screen from the preview's
 * own component (and these too under a style the renderer is not picked for).
 */
export const CANVAS_DRAWN_STYLE_SCENES: ReadonlyMap<StyleSceneComponent, 'musicVideo'> = new Map([[builtin(MusicVideoScene), 'musicVideo']]);

for (const [keys, component] of STYLE_SCENE_ROWS) for (const key of keys) StyleSceneRegistry.register(key, component);
