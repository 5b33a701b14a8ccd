// What the preview stage draws from the timeline at time t: the transition
// rows (with their progress, pictures and body) and the effect items.
import { resolveTransitionBody } from './body-loader';
import type { FxScene, Span } from './placement';
import { isWaveformEffect } from './waveform';

export interface StageItem {
  id: string;
  startTime: number;
  endTime: number;
  duration?: number;
  shaderName?: string;
  effectId?: string;
}

export interface StageTransition {
  row: StageItem;
  progress: number;
  fromIndex: number;
  toIndex: number;
  fromImage: string;
  toImage: string;
  /** The body to draw; undefined means the default crossfade. */
  body: string | undefined;
}

export const NO_TRANSITION_STYLES: readonly string[] = ['vox_paper_cutout', 'vox_collage'];
export const FALLBACK_STAGE_IMAGE = '/png-fox.png';
const END_SLACK = 0.1;

export function isActiveAt(item: StageItem, t: number): boolean {
  return t >= item.startTime && t <= item.endTime;
}

export function isTransitionItem(item: StageItem): boolean {
  return item.id.startsWith('fx_trans_') || !!item.shaderName;
}

export function itemProgress(item: StageItem, t: number): number {
  const length = Math.max(0.1, item.duration ?? item.endTime - item.startTime);
  return Math.min(1, Math.max(0, (t - item.startTime) / length));
}

function sceneImage(scene: FxScene | undefined): string | undefined {
  if (!scene) return undefined;
  const a = scene.image_url;
  const b = scene.original_image_url;
  return (typeof a === 'string' && a) || (typeof b === 'string' && b) || undefined;
}

/** The scene a transition row leaves: the one holding its midpoint, else one it overlaps, else the first. */
export function transitionFromIndex(spans: readonly Span[], row: StageItem): number {
  const mid = (row.startTime + row.endTime) / 2;
  const holding = spans.findIndex((s) => mid >= s.start && mid < s.end + END_SLACK);
  if (holding >= 0) return holding;
  const overlapping = spans.findIndex((s) => s.start < row.endTime && s.end > row.startTime);
  return overlapping >= 0 ? overlapping : 0;
}

export function selectStageTransitions(options: {
  items: readonly StageItem[];
  scenes: readonly FxScene[];
  spans: readonly Span[];
  time: number;
  visualStyle?: string | null;
  bodies: Readonly<Record<string, string>> | null | undefined;
}): StageTransition[] {
  const { items, scenes, spans, time, visualStyle, bodies } = options;
  if (visualStyle && NO_TRANSITION_STYLES.includes(visualStyle)) return [];
  if (scenes.length === 0) return [];
  return items
    .filter((row) => isTransitionItem(row) && isActiveAt(row, time))
    .map((row) => {
      const fromIndex = Math.min(transitionFromIndex(spans, row), scenes.length - 1);
      const toIndex = Math.min(fromIndex + 1, scenes.length - 1);
      const fromImage = sceneImage(scenes[fromIndex]) ?? FALLBACK_STAGE_IMAGE;
      const toImage = sceneImage(scenes[toIndex]) ?? fromImage;
      return {
        row,
        progress: itemProgress(row, time),
        fromIndex,
        toIndex,
        fromImage,
        toImage,
        body: resolveTransitionBody(bodies, row.shaderName, row.effectId),
      };
    });
}

/** Effect items (not transitions) active at t. */
export function activeEffectItems<T extends StageItem>(items: readonly T[], time: number): T[] {
  return items.filter((it) => !isTransitionItem(it) && isActiveAt(it, time));
}

/** The waveform items among the active effects. */
export function activeWaveformItems<T extends StageItem>(items: readonly T[], time: number): T[] {
  return activeEffectItems(items, time).filter(isWaveformEffect);
}

/** The effect handed to the scene renderers: the first active non-waveform effect item, with its progress. */
export function activeSceneEffect(
  items: readonly StageItem[],
  time: number,
): { effectId: string; progress: number } | null {
  const item = activeEffectItems(items, time).find((it) => !isWaveformEffect(it) && it.effectId);
  return item ? { effectId: item.effectId!, progress: itemProgress(item, time) } : null;
}
