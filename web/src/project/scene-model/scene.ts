// A project's scene parsed once into the record the stage and the export draw from.
import { blurBackgroundOf, type BlurBackground } from './blur';
import { elementDrawOrder, type OrderedElement } from './elements';
import { sceneLookOf, type SceneLook } from './look';
import { canvasColourOf, sceneMediaOf, videoFramingOf, type SceneMedia, type VideoFraming } from './media';
import { videoMaskOf, type VideoMask } from './mask';
import { newsHeadlineOf } from './news';
import { speedCurveOf, type SpeedCurve } from './speed-curve';
import { pictureFramingOf, type PictureFraming } from './picture';
import { number, rec, text, type Json } from './values';

export interface SceneRecord {
  /** The loose scene as stored, for the renderers that draw their own style. */
  raw: Json;
  id: string;
  index: number;
  style?: string;
  startSec?: number;
  durationSec?: number;
  durationFrames?: number;
  media: SceneMedia;
  canvasColour: string;
  framing: VideoFraming;
  picture: PictureFraming;
  look: SceneLook;
  blur: BlurBackground;
  elements: OrderedElement[];
  headline: string;
  /** Where the scene's video starts in its source, seconds. */
  videoInSec: number;
  /** The rate the scene's video plays at, 0.1..100. */
  videoSpeed: number;
  speedCurve: SpeedCurve;
  mask: VideoMask;
}

/** Where a scene's own video starts in its source: `video_start_sec`, else `start_trim_sec`, else `video_start_offset_sec`. */
export function videoInPointOf(raw: Json): number {
  for (const v of [raw.video_start_sec, raw.start_trim_sec, raw.video_start_offset_sec]) {
    const n = number(v);
    if (n !== undefined) return Math.max(0, n);
  }
  return 0;
}

export function videoSpeedOf(raw: Json): number {
  const r = number(raw.video_speed) ?? number(raw.playbackRate);
  return r !== undefined && r > 0 ? Math.min(100, Math.max(0.1, r)) : 1;
}

export function parseScene(input: unknown, index: number, project?: unknown): SceneRecord {
  const raw = rec(input);
  const id = text(raw.scene_id) ?? (typeof raw.scene_id === 'number' ? String(raw.scene_id) : 'idx_' + index);
  const style = text(raw.template_type) ?? text(raw.visual_style) ?? text(raw.style);
  const startSec = number(raw.start_sec);
  const durationSec = number(raw.duration_sec);
  const durationFrames = number(raw.duration_frames);
  return {
    raw,
    id,
    index,
    ...(style ? { style } : {}),
    ...(startSec !== undefined ? { startSec } : {}),
    ...(durationSec !== undefined ? { durationSec } : {}),
    ...(durationFrames !== undefined ? { durationFrames } : {}),
    media: sceneMediaOf(raw),
    canvasColour: canvasColourOf(raw, project),
    framing: videoFramingOf(raw),
    picture: pictureFramingOf(raw),
    look: sceneLookOf(raw),
    blur: blurBackgroundOf(raw),
    elements: elementDrawOrder(raw.elements),
    headline: newsHeadlineOf(raw),
    videoInSec: videoInPointOf(raw),
    videoSpeed: videoSpeedOf(raw),
    speedCurve: speedCurveOf(raw),
    mask: videoMaskOf(raw),
  };
}

export function parseScenes(scenes: unknown, project?: unknown): SceneRecord[] {
  return (Array.isArray(scenes) ? scenes : []).map((s, i) => parseScene(s, i, project));
}

const records = new WeakMap<object, SceneRecord>();

/** The record of a stored scene, parsed once per scene object (a changed scene is a new object). */
export function sceneRecordOf(input: object, index: number, project?: unknown): SceneRecord {
  const known = records.get(input);
  if (known && known.index === index && (project === undefined || known.canvasColour === canvasColourOf(rec(input), project))) return known;
  const made = parseScene(input, index, project);
  records.set(input, made);
  return made;
}
