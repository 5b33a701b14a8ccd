// Where each scene lies on the timeline: its own start, else the previous end;
// its length its seconds, else its frames, else 5 s; a lone scene fills the composition.
import type { SceneRecord } from './scene';

export interface SceneSpan {
  start: number;
  end: number;
}

export function sceneLengthSec(scene: Pick<SceneRecord, 'durationSec' | 'durationFrames'>, fps: number): number {
  if (scene.durationSec !== undefined && scene.durationSec > 0) return scene.durationSec;
  if (scene.durationFrames !== undefined && scene.durationFrames > 0) return scene.durationFrames / fps;
  return 5;
}

export function sceneSpans(scenes: readonly SceneRecord[], fps: number, compositionSec = 0): SceneSpan[] {
  let at = 0;
  return scenes.map((s) => {
    const start = s.startSec ?? at;
    let len = sceneLengthSec(s, fps);
    if (scenes.length === 1) len = Math.max(len, compositionSec);
    at = start + len;
    return { start, end: start + len };
  });
}

/** The scene whose span holds `t`, else the first. */
export function activeSceneIndex(spans: readonly SceneSpan[], t: number): number {
  return Math.max(0, spans.findIndex((sp) => t >= sp.start && t < sp.end));
}
