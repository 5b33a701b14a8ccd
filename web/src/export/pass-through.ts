// Whether FFmpeg can lay the source video under the page's overlays itself.
import { adjustsColour, coversCanvas, masksClip, sceneLookOf, speedCurveOf, videoFramingOf, videoMaskOf } from '@/project/scene-model';
import { assetUrlToPath } from '@/desktop';
import { sceneVideoInPoint, sceneVideoSpeed } from './frames/media-draw';
import type { PlacedScene } from './timing';
import { num, rec, str, type ExportOptions, type ExportScene } from './types';

// Includes the style of projects made from the plain-editing template.
const PLAIN_STYLES = new Set(['', 'custom_empty', 'empty_project', 'empty', 'clean', 'none', 'raw_video', 'video_only', 'capcut_style_edit']);

export function localPathOf(url: unknown): string {
  if (typeof url !== 'string' || !url) return '';
  return assetUrlToPath(url) ?? url;
}

export function sceneStyle(scene: ExportScene | undefined, projectStyle: unknown): string {
  return (str(scene?.visual_style) || str(scene?.template_type) || str(projectStyle)).toLowerCase().trim();
}

/** A scene's look is on: enabled, named, not faded to nothing. */
export function hasActiveLook(scene: ExportScene): boolean {
  if (scene.lut_enabled === false) return false;
  if (!scene.lut_id && !scene.lut_custom_data) return false;
  const intensity = num(scene.lut_intensity);
  return intensity === undefined || intensity > 0;
}

function usesSeeThrough(el: Record<string, unknown>): boolean {
  const style = rec(el.style);
  return !!(el.is_mirror_glass || el.is_see_through || style.isMirrorGlass || style.isSeeThrough);
}

export function passThroughSource(o: ExportOptions, placed: PlacedScene[]): string {
  return localPathOf(o.sourceVideoPath || str(placed[0]?.scene.video_url)).trim();
}

export function isPassThroughCandidate(o: ExportOptions, placed: PlacedScene[]): boolean {
  if (!passThroughSource(o, placed) || placed.length > 1) return false;
  const first = placed[0]?.scene;
  if (!PLAIN_STYLES.has(sceneStyle(first, o.visualStyle))) return false;
  return !(first && (first.is_movie_blur_fx || first.code || first.render_spec));
}

/** The look-up table FFmpeg applies itself, when the first scene's look has one. */
export function passThroughLutPath(placed: PlacedScene[], lutLoaded: boolean): string {
  const first = placed[0]?.scene;
  if (!first || !hasActiveLook(first) || !lutLoaded || !str(first.lut_path)) return '';
  return localPathOf(first.lut_path);
}

/** Reasons to draw the video on the canvas instead. */
export function passThroughWithdrawn(o: ExportOptions, placed: PlacedScene[], lutPath: string, decoderUsed: boolean): boolean {
  const scenes = placed.map((p) => p.scene);
  const elements = scenes.flatMap((s) => (Array.isArray(s.elements) ? s.elements.map(rec) : []));
  const subtitleStyle = rec(rec(o.projectData).subtitle_style ?? o.subtitleStyle);
  const effects = (Array.isArray(o.timelineEffects) ? o.timelineEffects : []).map(rec);
  const withdrawn =
    elements.some(usesSeeThrough) ||
    usesSeeThrough(subtitleStyle) ||
    effects.some((e) => !str(e.id).startsWith('fx_trans_') && !!(e.effect_id || e.shader_name || e.effectId || e.shaderName)) ||
    scenes.some((s) => !!(s.color_grading || s.curves)) ||
    // FFmpeg lays the source at its own rate
    scenes.some((s) => sceneVideoSpeed(s) !== 1) ||
    // framing, adjustments, speed curves and masks are drawn by the page
    scenes.some((s) => !coversCanvas(videoFramingOf(s)) || adjustsColour(sceneLookOf(s)) || speedCurveOf(s) !== 'none' || masksClip(videoMaskOf(s))) ||
    (!decoderUsed && !lutPath && scenes.some(hasActiveLook));
  if (withdrawn) {
    console.info('[Export] 🔍 Mirror glass, timeline effects, color grading, or active LUT detected: routing through canvas video drawing.');
  }
  return withdrawn;
}

export interface SourceTrim {
  videoTrimStart?: number;
  videoTrimDuration?: number;
}

export function sourceTrim(scene: ExportScene | undefined): SourceTrim {
  if (!scene) return {};
  const start = sceneVideoInPoint(scene);
  const duration = num(scene.duration_sec) || (num(scene.duration_frames) ?? 0) / (num(scene.fps) || 30);
  return { ...(start > 0 ? { videoTrimStart: start } : {}), ...(duration ? { videoTrimDuration: duration } : {}) };
}
