// Built-in style scenes no canvas renderer reproduces: the preview's own
// component, drawn off-screen at the frame's time and captured onto the canvas.
import type { ComponentType } from 'react';
import { COMPOSER_STYLES } from '@/scene-runtime/ScenePreviewStage';
import type { Ctx2D } from '@/scene-spec';
import { StyleSceneFrame } from '@/style-scenes/export-frame';
import type { ActiveSceneItem, Json } from './elements';
import type { HeadlessExport } from './headless';
import type { ExportAssetInput } from './preloader';

const str = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v : undefined);

/**
 * Whether the preview lays the project out as one composed video (its style
 * composes, or every scene carries its own video) rather than scene by scene.
 */
export function stageComposes(project: ExportAssetInput): boolean {
  const style = String(project.visualStyle ?? '').trim();
  return COMPOSER_STYLES.includes(style) || (project.scenes.length > 0 && project.scenes.every((s) => !!str(s.video_url)));
}

/** The preview stage's composition size for an output shape (1080 wide upright and square, 1920 wide across). */
export function stageSizeOf(width: number, height: number): { width: number; height: number } {
  const w = width > height ? 1920 : 1080;
  return { width: w, height: Math.round((w * height) / Math.max(1, width)) };
}

/** What the stage hands every built-in scene from the project (speaker sides, the AI note card). */
function projectFlags(project: ExportAssetInput): { swapSpeakers?: boolean; showSceneCards?: boolean } {
  const data = (project.projectData ?? {}) as Json;
  return {
    ...(typeof data.swap_speakers === 'boolean' ? { swapSpeakers: data.swap_speakers } : {}),
    ...(typeof data.show_scene_cards === 'boolean' ? { showSceneCards: data.show_scene_cards } : {}),
  };
}

/** Draws the scene's component at `localSec` over the whole canvas; captions follow (answers true). */
export async function drawStyleSceneOffscreen(
  ctx: Ctx2D,
  headless: HeadlessExport,
  component: ComponentType<Record<string, unknown>>,
  item: ActiveSceneItem,
  localSec: number,
  project: ExportAssetInput,
  size: { width: number; height: number; fps: number; scale: number },
): Promise<boolean> {
  const { width: W, height: H, fps, scale } = size;
  const s = scale > 0 ? scale : 1;
  const composition = stageSizeOf(W, H);
  const props = {
    component,
    scene: item.sc,
    frame: Math.floor((localSec + 0.0000001) * fps),
    fps,
    durationInFrames: Math.max(1, Math.round(item.duration * fps)),
    // laid out at the design size as the stage lays it out, timed against the composition's
    width: Math.round(W / s),
    height: Math.round(H / s),
    compositionWidth: composition.width,
    compositionHeight: composition.height,
    ...projectFlags(project),
  };
  await headless.renderFrameToCanvas(ctx, StyleSceneFrame as unknown as ComponentType<Record<string, unknown>>, props, W, H);
  return true;
}

