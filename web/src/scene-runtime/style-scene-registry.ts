// Built-in style scenes by visual style. None are registered yet: the lookup
// and its content rules stand ready for them.
import type { ComponentType } from 'react';

export type StyleSceneComponent = ComponentType<Record<string, unknown>>;

const REGISTRY = new Map<string, StyleSceneComponent>();

export const StyleSceneRegistry = {
  register(style: string, component: StyleSceneComponent) {
    REGISTRY.set(style.trim().toLowerCase(), component);
  },
  get(style: string): StyleSceneComponent | undefined {
    return REGISTRY.get(style.trim().toLowerCase());
  },
};

/** The registry entry for a style: by name, else by what the name says. */
export function lookupStyleScene(style: string): StyleSceneComponent | undefined {
  const key = style.trim().toLowerCase();
  if (!key) return undefined;
  const direct = StyleSceneRegistry.get(key);
  if (direct) return direct;
  if (key.includes('music') || key.includes('kinetic_mv') || key.includes('mv_')) return StyleSceneRegistry.get('music_video');
  if (key.includes('movie')) return StyleSceneRegistry.get('movie_short_subtitle');
  if (key.includes('news_short') || key.includes('news_1/3')) return StyleSceneRegistry.get('video_news_short');
  if (key.startsWith('learn_language') || key.includes('language') || key.includes('subtitle')) {
    return StyleSceneRegistry.get('learn_language_video');
  }
  return undefined;
}

export const CARDS_HIDDEN_STYLES = [
  'product_ads_motion',
  'ads_strobe_teaser',
  'apple_modern_motion',
  'learn_language_video',
  'movie_short_subtitle',
  'video_news_short',
];
export const SUBS_HIDDEN_STYLES = ['science_explainer', 'stem_explainer', 'character_animation', 'character_mascot'];
