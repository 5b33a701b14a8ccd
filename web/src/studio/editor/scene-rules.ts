// The studio editor's own rules over the scene list: lengths, laying scenes
// end to end, split, delete, duplicate and trim. Pure: the hooks apply them.
import type { OverlayElement, ProjectScene } from '@/project/types';
import { round2 } from '@/transcription/segments';

export const STUDIO_FPS = 30;
/** A scene without any length of its own plays this long. */
export const DEFAULT_SCENE_SEC = 5;
/** A split must leave at least this much on both sides. */
export const SPLIT_MARGIN_SEC = 0.25;
export const LAST_SCENE_REFUSAL = 'Video cần có tối thiểu 1 phân cảnh!';

export interface StudioScene extends ProjectScene {
  start_sec?: number;
  end_sec?: number;
  start_frame?: number;
  video_start_offset_sec?: number;
  video_start_sec?: number;
  video_speed?: number;
}

export function finite(v: unknown): number | undefined {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof n === 'number' && Number.isFinite(n) ? n : undefined;
}

function positive(v: unknown): number | undefined {
  const n = finite(v);
  return n !== undefined && n > 0 ? n : undefined;
}

/** The scene's own length: its seconds, else its frames, else 5 s. */
export function sceneSeconds(scene: StudioScene, fps = STUDIO_FPS): number {
  const sec = positive(scene.duration_sec);
  if (sec !== undefined) return sec;
  const frames = positive(scene.duration_frames);
  return frames !== undefined ? frames / fps : DEFAULT_SCENE_SEC;
}

export function totalSceneSeconds(scenes: StudioScene[], fps = STUDIO_FPS): number {
  return scenes.reduce((sum, s) => sum + sceneSeconds(s, fps), 0);
}

/** Every scene's id, length and frames filled in, as a newly opened project gets them. */
export function normalizeScenes(scenes: StudioScene[], fps = STUDIO_FPS): StudioScene[] {
  return scenes.map((s, i) => {
    const seconds = sceneSeconds(s, fps);
    const frames = positive(s.duration_frames) ?? Math.max(15, Math.round(fps * seconds));
    return { ...s, scene_id: s.scene_id ?? i + 1, duration_sec: seconds, duration_frames: frames };
  });
}

/** Scenes one after another from 0: seconds to two decimals, frames rounded. */
export function layoutScenes(scenes: StudioScene[], fps = STUDIO_FPS): StudioScene[] {
  let at = 0;
  return scenes.map((s) => {
    const seconds = sceneSeconds(s, fps);
    const start = round2(at);
    at += seconds;
    return {
      ...s,
      start_sec: start,
      end_sec: round2(at),
      duration_sec: round2(seconds),
      start_frame: Math.round(start * fps),
      duration_frames: Math.max(1, Math.round(seconds * fps)),
    };
  });
}

export interface TimedAudio {
  start?: number;
  duration?: number;
}

/** Playback length in frames: the scenes end to end, or the audio when it runs longer. */
export function playbackFrames(
  scenes: StudioScene[],
  audio: { voice?: TimedAudio; music?: TimedAudio; extra?: TimedAudio[] } = {},
  fps = STUDIO_FPS,
): number {
  const ends = [totalSceneSeconds(scenes, fps), 1];
  for (const a of [audio.voice, audio.music, ...(audio.extra ?? [])]) {
    const d = positive(a?.duration);
    if (d !== undefined) ends.push(Math.max(0, finite(a?.start) ?? 0) + d);
  }
  return Math.max(30, Math.round(Math.max(...ends) * fps));
}

export function nextSceneId(scenes: StudioScene[]): number {
  return scenes.reduce((m, s) => Math.max(m, Number(s.scene_id) || 0), 0) + 1;
}

export function sceneIndexAt(scenes: StudioScene[], timeSec: number, fps = STUDIO_FPS): number {
  let at = 0;
  for (let i = 0; i < scenes.length; i++) {
    const end = at + sceneSeconds(scenes[i]!, fps);
    if (timeSec < end || i === scenes.length - 1) return timeSec >= at ? i : -1;
    at = end;
  }
  return -1;
}

function hasVideo(s: StudioScene): boolean {
  return !!(s.video_url || s.mp4_url || s.local_video_path);
}

function shiftElements(elements: OverlayElement[] | undefined, cut: number, part: 1 | 2): OverlayElement[] | undefined {
  if (!Array.isArray(elements)) return elements;
  const kept = elements.filter((e) => {
    const start = finite(e.start_sec) ?? 0;
    const end = finite(e.end_sec) ?? 99_999;
    return part === 1 ? start < cut : end > cut;
  });
  if (part === 1) return kept;
  return kept.map((e) => {
    const start = Math.max(0, (finite(e.start_sec) ?? 0) - cut);
    const end = finite(e.end_sec);
    return { ...e, start_sec: round2(start), ...(end !== undefined && end < 99_999 ? { end_sec: round2(end - cut) } : {}) };
  });
}

/**
 * Cuts the scene under the playhead in two. The second part's video starts
 * where the cut is in the source (in-point + offset × speed), so it continues
 * the picture instead of replaying the clip from its in-point.
 */
export function splitSceneAt(scenes: StudioScene[], timeSec: number, fps = STUDIO_FPS): { scenes: StudioScene[]; newId: number } | null {
  const i = sceneIndexAt(scenes, timeSec, fps);
  if (i < 0) return null;
  const start = scenes.slice(0, i).reduce((sum, s) => sum + sceneSeconds(s, fps), 0);
  const scene = scenes[i]!;
  const length = sceneSeconds(scene, fps);
  const offset = timeSec - start;
  if (offset < SPLIT_MARGIN_SEC || length - offset < SPLIT_MARGIN_SEC) return null;
  const newId = nextSceneId(scenes);
  const first: StudioScene = { ...scene, duration_sec: round2(offset), duration_frames: Math.round(offset * fps), elements: shiftElements(scene.elements, offset, 1) };
  const second: StudioScene = {
    ...structuredClone(scene),
    scene_id: newId,
    title: `${scene.title ?? ''} (Phần 2)`,
    duration_sec: round2(length - offset),
    duration_frames: Math.round((length - offset) * fps),
    elements: shiftElements(structuredClone(scene.elements), offset, 2),
  };
  if (hasVideo(scene)) {
    const inPoint = finite(scene.video_start_offset_sec) ?? finite(scene.video_start_sec) ?? 0;
    const speed = positive(scene.video_speed) ?? positive(scene.playbackRate) ?? 1;
    const cut = round2(inPoint + offset * speed);
    second.video_start_offset_sec = cut;
    second.video_start_sec = cut;
  }
  const out = [...scenes];
  out.splice(i, 1, first, second);
  return { scenes: layoutScenes(out, fps), newId };
}

export function renumberScenes(scenes: StudioScene[]): StudioScene[] {
  return scenes.map((s, i) => ({ ...s, scene_id: i + 1 }));
}

export function deleteScene(
  scenes: StudioScene[],
  sceneId: unknown,
  fps = STUDIO_FPS,
): { ok: true; scenes: StudioScene[] } | { ok: false; message: string } {
  if (scenes.length <= 1) return { ok: false, message: LAST_SCENE_REFUSAL };
  const rest = scenes.filter((s) => String(s.scene_id) !== String(sceneId));
  if (rest.length === scenes.length) return { ok: true, scenes };
  return { ok: true, scenes: layoutScenes(renumberScenes(rest), fps) };
}

export function duplicateScene(scenes: StudioScene[], sceneId: unknown, fps = STUDIO_FPS): StudioScene[] {
  const i = scenes.findIndex((s) => String(s.scene_id) === String(sceneId));
  if (i < 0) return scenes;
  const copy: StudioScene = { ...structuredClone(scenes[i]!), title: `${scenes[i]!.title ?? ''} (Bản sao)` };
  const out = [...scenes];
  out.splice(i + 1, 0, copy);
  return layoutScenes(renumberScenes(out), fps);
}

/** Lengthens or shortens a scene by a time difference, never below one second. */
export function trimSceneBy(scene: StudioScene, differenceSec: number, fps = STUDIO_FPS): StudioScene {
  const frames = Math.max(30, Math.round(sceneSeconds(scene, fps) * fps) + Math.round(differenceSec * fps));
  return { ...scene, duration_frames: frames, duration_sec: round2(frames / fps) };
}
