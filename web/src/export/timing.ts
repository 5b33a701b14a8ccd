// Where scenes sit on the export timeline, and the output size.
import { designWidthOf } from '@/project/scene-model';
import { num, rec, type AspectRatio, type ExportScene } from './types';

export interface SceneSpan {
  start: number;
  duration: number;
  end: number;
  fps: number;
}

function sceneFps(scene: ExportScene): number {
  const own = num(scene.fps);
  if (own !== undefined && own > 0) return own;
  const clock = num(rec(rec(scene.render_spec).clock).fps);
  return clock !== undefined && clock > 0 ? clock : 30;
}

export function isCodeScene(scene: ExportScene): boolean {
  return !!(scene.code || scene.render_spec || scene.mv_scene);
}

/** A scene's span, placed after `previousEnd` unless it names its own start. */
export function sceneTiming(scene: ExportScene, previousEnd: number): SceneSpan {
  const fps = sceneFps(scene);
  const code = isCodeScene(scene);
  const startFrame = num(scene.start_frame);
  const durationFrames = num(scene.duration_frames);
  const hasStartFrame = startFrame !== undefined && Number.isInteger(startFrame) && startFrame >= 0;
  const hasDurationFrames = durationFrames !== undefined && Number.isInteger(durationFrames) && durationFrames > 0;
  let start: number;
  if (code && hasStartFrame) start = startFrame / fps;
  else if (num(scene.start_sec) !== undefined) start = scene.start_sec as number;
  else if (startFrame !== undefined) start = startFrame / fps;
  else start = previousEnd;
  let duration: number;
  if (code && hasDurationFrames) duration = durationFrames / fps;
  else if (scene.duration_sec) duration = Number(scene.duration_sec);
  else if (durationFrames !== undefined) duration = durationFrames / fps;
  else duration = 5;
  const end = code && hasStartFrame && hasDurationFrames ? (startFrame + durationFrames) / fps : start + duration;
  return { start, duration, end, fps };
}

export interface PlacedScene {
  scene: ExportScene;
  index: number;
  span: SceneSpan;
}

export function placeScenes(scenes: ExportScene[]): PlacedScene[] {
  let previousEnd = 0;
  return scenes.map((scene, index) => {
    const span = sceneTiming(scene, previousEnd);
    previousEnd = span.end;
    return { scene, index, span };
  });
}

export function exportFps(fps: unknown): number {
  const v = num(fps);
  return v !== undefined && v > 0 ? v : 30;
}

/** Seconds the export lasts: the latest scene end, the asked length, at least one second. */
export function exportTotalSec(placed: PlacedScene[], totalDurationSec: unknown): number {
  const latest = placed.reduce((m, p) => Math.max(m, p.span.end), 0);
  return Math.max(latest, num(totalDurationSec) ?? 10, 1);
}

export function frameCountFor(totalSec: number, fps: number): number {
  return Math.ceil(totalSec * fps);
}

export function normalizeAspect(aspect: unknown): AspectRatio {
  return aspect === '9:16' || aspect === '1:1' ? aspect : '16:9';
}

const SIZES: Record<string, Record<AspectRatio, [number, number]>> = {
  '1080p': { '9:16': [1080, 1920], '1:1': [1080, 1080], '16:9': [1920, 1080] },
  '4k': { '9:16': [2160, 3840], '1:1': [2160, 2160], '16:9': [3840, 2160] },
  original: { '9:16': [720, 1280], '1:1': [720, 720], '16:9': [1280, 720] },
};

const DESIGN_WIDTH: Record<AspectRatio, number> = { '9:16': designWidthOf(9, 16), '1:1': designWidthOf(1, 1), '16:9': designWidthOf(16, 9) };

export interface OutputSize {
  width: number;
  height: number;
  scale: number;
}

export function outputSize(resolution: unknown, aspect: unknown): OutputSize {
  const a = normalizeAspect(aspect);
  const table = SIZES[typeof resolution === 'string' && resolution in SIZES ? resolution : '1080p']!;
  const [width, height] = table[a];
  return { width, height, scale: width / DESIGN_WIDTH[a] };
}

const even = (v: number) => Math.floor(v / 2) * 2;

/** With "original": the size taken from the first scene video that reports one. */
export function sizeFromSource(aspect: unknown, sourceWidth: number, sourceHeight: number): OutputSize {
  const a = normalizeAspect(aspect);
  let width: number;
  let height: number;
  if (a === '9:16') {
    height = even(Math.max(sourceWidth, sourceHeight));
    width = even((height * 9) / 16);
  } else if (a === '1:1') {
    width = height = even(Math.min(sourceWidth, sourceHeight));
  } else {
    width = even(sourceWidth);
    height = even(sourceHeight);
  }
  return { width, height, scale: width / DESIGN_WIDTH[a] };
}

/** The active scene at time t: the first whose span holds it, else a code scene just ended. */
export function activeSceneAt(placed: PlacedScene[], t: number, fps: number): PlacedScene | null {
  const hit = placed.find((p) => p.span.start <= t && t < p.span.end);
  if (hit) return hit;
  const last = placed[placed.length - 1];
  if (last && (last.scene.code || last.scene.render_spec || last.scene.financial_spec)) {
    if (t >= last.span.end && t - last.span.end < 1 / fps) return last;
  }
  return null;
}

/** The saved file's name: the title's safe characters, then the time. */
export function exportFileName(title: unknown, now: Date = new Date()): string {
  const base =
    (typeof title === 'string' && title ? title : 'Fennick_Video')
      .replace(/[^\p{L}\p{N}_\-\s]/gu, '')
      .trim()
      .replace(/\s+/g, '_') || 'Fennick_Video';
  const stamp = now.toISOString().replace(/[:.]/g, '-').slice(0, 19);
  return base + '_' + stamp + '.mp4';
}
