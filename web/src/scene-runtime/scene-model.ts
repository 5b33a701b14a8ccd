// Scene fields the renderers read, the design size of an evaluated scene, and
// the duration report that lengthens a scene to its real media.

export type RuntimeScene = Record<string, unknown> & {
  scene_id?: string | number;
  code?: string;
  financial_spec?: unknown;
  render_spec?: unknown;
  aspect_ratio?: string;
  visual_style?: string;
  template_type?: string;
  style?: string;
  video_url?: string;
  mp4_url?: string;
  local_video_path?: string;
  image_url?: string;
  start_frame?: number;
  start_sec?: number;
  duration_frames?: number;
  duration_sec?: number;
  fps?: number;
  elements?: unknown[];
};

export interface DesignSize {
  width: number;
  height: number;
  portrait: boolean;
}

const PORTRAIT_MARKS = ['1080 1920', '1080, 1920', '1080x1920', 'width: 940', 'width: 1080'];
const LANDSCAPE_MARKS = ['1920 1080', '1920, 1080', '1920x1080'];

export function sceneDesignSize(
  scene: Pick<RuntimeScene, 'aspect_ratio'>,
  composition: { width: number; height: number },
  code: string | undefined,
): DesignSize {
  const text = code ?? '';
  let portrait = composition.height > composition.width || composition.height === 1920;
  if (scene.aspect_ratio === '9:16' || PORTRAIT_MARKS.some((m) => text.includes(m))) portrait = true;
  else if (scene.aspect_ratio === '16:9' || LANDSCAPE_MARKS.some((m) => text.includes(m))) portrait = false;
  const square = composition.width === composition.height;
  return { width: portrait || square ? 1080 : 1920, height: portrait ? 1920 : 1080, portrait };
}

export interface DurationUpdate {
  duration_sec: number;
  duration_frames: number;
  end_sec: number;
}

/** The update for a media of `seconds` on this scene, or null when it is not longer than the scene. */
export function durationUpdate(scene: RuntimeScene, seconds: number, fps: number): DurationUpdate | null {
  if (!Number.isFinite(seconds) || seconds <= 0) return null;
  const sec = Math.round(seconds * 100) / 100;
  const current =
    typeof scene.duration_sec === 'number' ? scene.duration_sec : typeof scene.duration_frames === 'number' ? scene.duration_frames / fps : 0;
  if (!(sec > current)) return null;
  // frames from the measured length (12.345 s at 30 fps: 370), seconds to 2 decimals
  return { duration_sec: sec, duration_frames: Math.round(seconds * fps), end_sec: Math.round(((scene.start_sec ?? 0) + sec) * 100) / 100 };
}

/** The scene's style: its template, else its own visual style, else its style, else the project's. */
export function sceneStyleOf(scene: RuntimeScene, projectStyle: string | undefined): string {
  return String(scene.template_type || scene.visual_style || scene.style || projectStyle || '');
}
