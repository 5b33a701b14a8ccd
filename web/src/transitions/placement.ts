// Applied transitions and effects on scenes, and the timeline rows drawn from
// them, in the studio editor and in the compact project editor.
import { isLookOn, type LookScene } from '@/looks';
import { DEFAULT_TRANSITION_ID } from './catalog';

export interface TransitionOut {
  shader_name?: string;
  duration?: number;
  duration_sec?: number;
  start_time?: number;
}

export interface FxScene {
  scene_id?: string | number;
  start_sec?: number;
  start_frame?: number;
  duration_sec?: number;
  duration_frames?: number;
  shader_name?: string;
  transition_out?: unknown;
  underlayer_effect?: string;
  is_movie_blur_fx?: boolean;
  image_url?: string;
  original_image_url?: string;
  [key: string]: unknown;
}

/** An effect placed on the studio's timeline (saved with the project). */
export interface TimelineEffectItem {
  id: string;
  effectId: string;
  name: string;
  shaderName?: string;
  startTime: number;
  endTime: number;
  duration: number;
  trackIndex: 0 | 1;
}

export interface FxTimelineRow {
  id: string;
  trackId: string;
  trackType: 'transitions';
  startTime: number;
  endTime: number;
  duration: number;
  title: string;
  shaderName?: string;
  effectId?: string;
}

export interface Notice {
  text: string;
  durationMs: number;
}

export const STUDIO_TRANSITION_SECONDS = 0.8;
export const EDITOR_TRANSITION_SECONDS = 0.5;
export const MIN_FX_SECONDS = 0.2;
const DEFAULT_SCENE_FRAMES = 150;

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

export function transitionOutOf(scene: FxScene | null | undefined): TransitionOut | undefined {
  const t = scene?.transition_out;
  return t && typeof t === 'object' ? (t as TransitionOut) : undefined;
}

/** The transition a scene plays at its end: `shader_name`, else `transition_out.shader_name`. */
export function sceneShaderName(scene: FxScene | null | undefined): string | undefined {
  return text(scene?.shader_name) ?? text(transitionOutOf(scene)?.shader_name);
}

/** The key of a scene in row ids: its `scene_id`, else its number (index + 1). */
export function sceneKey(scene: FxScene, index: number): string {
  const id = scene.scene_id;
  return id !== undefined && id !== null && String(id) !== '' ? String(id) : String(index + 1);
}

export function transitionRowId(scene: FxScene, index: number): string {
  return 'fx_trans_' + sceneKey(scene, index);
}

export function sceneStart(scene: FxScene, fps = 30): number {
  return num(scene.start_sec) ?? (num(scene.start_frame) ?? 0) / fps;
}

export function sceneLength(scene: FxScene, fps = 30): number {
  return num(scene.duration_sec) ?? (num(scene.duration_frames) ?? DEFAULT_SCENE_FRAMES) / fps;
}

export interface Span {
  start: number;
  end: number;
}

/** Studio scenes sit where their own start says. */
export function studioSpans(scenes: readonly FxScene[], fps = 30): Span[] {
  return scenes.map((s) => {
    const start = sceneStart(s, fps);
    return { start, end: start + sceneLength(s, fps) };
  });
}

/** Project-editor scenes follow one another. */
export function sequentialSpans(scenes: readonly FxScene[], fps = 30): Span[] {
  let at = 0;
  return scenes.map((s) => {
    const start = at;
    at += sceneLength(s, fps);
    return { start, end: at };
  });
}

/** The studio's target: the selected scene, else the one under the playhead, else the first. */
export function studioTargetSceneIndex(
  scenes: readonly FxScene[],
  selectedIndex: number | null | undefined,
  playhead: number,
  fps = 30,
): number {
  if (scenes.length === 0) return -1;
  if (typeof selectedIndex === 'number' && selectedIndex >= 0 && selectedIndex < scenes.length) return selectedIndex;
  const spans = studioSpans(scenes, fps);
  const under = spans.findIndex((s) => playhead >= s.start && playhead < s.end);
  return under >= 0 ? under : 0;
}

// ---- studio editor ----

export function applyStudioTransition(
  scenes: readonly FxScene[],
  index: number,
  id: string,
): { scenes: FxScene[]; notice: Notice } {
  const next = scenes.map((s, i) =>
    i === index ? { ...s, shader_name: id, transition_out: { shader_name: id, duration_sec: STUDIO_TRANSITION_SECONDS } } : s,
  );
  return {
    scenes: next,
    notice: { text: 'Đã gán chuyển cảnh GLSL: ' + id + ' tại cuối phân cảnh ' + (index + 1) + '!', durationMs: 3000 },
  };
}

export function effectDisplayName(effectId: string): string {
  return effectId.replace(/_/g, ' ').toUpperCase();
}

export function applyStudioEffect(
  effects: readonly TimelineEffectItem[],
  scene: FxScene,
  effectId: string,
  nowMs: number,
  fps = 30,
): { effects: TimelineEffectItem[]; item: TimelineEffectItem; notice: Notice } {
  const start = sceneStart(scene, fps);
  const length = sceneLength(scene, fps);
  const end = start + length;
  const busy = effects.some((e) => e.trackIndex !== 1 && e.startTime < end && e.endTime > start);
  const item: TimelineEffectItem = {
    id: 'fx_' + nowMs,
    effectId,
    name: effectDisplayName(effectId),
    startTime: start,
    endTime: end,
    duration: length,
    trackIndex: busy ? 1 : 0,
  };
  return {
    effects: [...effects, item],
    item,
    notice: {
      text: 'Đã thêm hiệu ứng ' + item.name + ' tại ' + start.toFixed(1) + 's ' + (busy ? '(Track 2)' : '(Track 1)'),
      durationMs: 3000,
    },
  };
}

export function buildStudioFxRows(
  scenes: readonly FxScene[],
  effects: readonly TimelineEffectItem[],
  fps = 30,
): FxTimelineRow[] {
  const rows: FxTimelineRow[] = [];
  const listed = new Set(effects.map((e) => e.id));
  const spans = studioSpans(scenes, fps);
  scenes.forEach((scene, i) => {
    const { start: s, end: e } = spans[i]!;
    const key = sceneKey(scene, i);
    const shader = sceneShaderName(scene);
    const id = 'fx_trans_' + key;
    if (shader && !listed.has(id)) {
      const d = num(transitionOutOf(scene)?.duration) ?? STUDIO_TRANSITION_SECONDS;
      const start = Math.max(0, e - d);
      rows.push({ id, trackId: 'track_fx_0', trackType: 'transitions', startTime: start, endTime: e, duration: d, title: '⚡ ' + shader, shaderName: shader });
    }
    if (scene.is_movie_blur_fx === true) {
      rows.push({ id: 'fx_movie_blur_' + key, trackId: 'track_fx_1', trackType: 'transitions', startTime: s, endTime: e, duration: e - s, title: '🌫️ Blur Background' });
    }
    if (isLookOn(scene as LookScene)) {
      const look = text((scene as { lut_name?: unknown }).lut_name) ?? text(scene.lut_id) ?? '';
      rows.push({ id: 'fx_lut_' + key, trackId: 'track_fx_lut', trackType: 'transitions', startTime: s, endTime: e, duration: e - s, title: '🎨 ' + look });
    }
  });
  for (const item of effects) {
    // A transition item's name already carries its "⚡" mark.
    const title = item.id.startsWith('fx_trans_') ? item.name : '✨ ' + item.name;
    rows.push({
      id: item.id,
      trackId: item.trackIndex === 1 ? 'track_fx_1' : 'track_fx_0',
      trackType: 'transitions',
      startTime: item.startTime,
      endTime: item.endTime,
      duration: item.duration,
      title,
      ...(item.shaderName ? { shaderName: item.shaderName } : {}),
      effectId: item.effectId,
    });
  }
  return rows;
}

function sceneIndexForRow(scenes: readonly FxScene[], rowId: string): number {
  const key = rowId.replace(/^(fx_trans_|fx_movie_blur_|fx_blur_|fx_lut_)/, '');
  return scenes.findIndex((s, i) => sceneKey(s, i) === key);
}

export interface StudioFxState {
  scenes: FxScene[];
  effects: TimelineEffectItem[];
}

/** Moving or resizing an "fx_" row; other rows span their scene and do not move. */
export function moveStudioFxRow(
  state: StudioFxState,
  rowId: string,
  newStart: number,
  newLength: number,
  total: number,
): StudioFxState {
  if (!rowId.startsWith('fx_')) return state;
  const start = Math.min(Math.max(0, newStart), Math.max(0, total - MIN_FX_SECONDS));
  const length = Math.min(Math.max(MIN_FX_SECONDS, newLength), Math.max(MIN_FX_SECONDS, total - start));
  let effects = state.effects;
  let scenes = state.scenes;
  const isTransition = rowId.startsWith('fx_trans_');
  const index = isTransition ? sceneIndexForRow(scenes, rowId) : -1;
  if (effects.some((e) => e.id === rowId)) {
    effects = effects.map((e) => (e.id === rowId ? { ...e, startTime: start, duration: length, endTime: start + length } : e));
  } else if (isTransition) {
    const shader = (index >= 0 ? sceneShaderName(scenes[index]) : undefined) ?? 'Crossfade';
    effects = [
      ...effects,
      { id: rowId, name: '⚡ ' + shader, effectId: rowId, shaderName: shader, startTime: start, duration: length, endTime: start + length, trackIndex: 0 },
    ];
  } else return state;
  if (isTransition && index >= 0) {
    scenes = scenes.map((s, i) =>
      i === index ? { ...s, transition_out: { ...(transitionOutOf(s) ?? {}), duration: length, start_time: start } } : s,
    );
  }
  return { scenes, effects };
}

export function deleteStudioFxRow(state: StudioFxState, rowId: string): StudioFxState {
  const effects = state.effects.filter((e) => e.id !== rowId);
  let scenes = state.scenes;
  const index = sceneIndexForRow(scenes, rowId);
  if (rowId.startsWith('fx_trans_') && index >= 0) {
    scenes = scenes.map((s, i) => (i === index ? withoutTransition(s) : s));
  } else if ((rowId.startsWith('fx_movie_blur_') || rowId.startsWith('fx_blur_')) && index >= 0) {
    scenes = scenes.map((s, i) => (i === index ? { ...s, is_movie_blur_fx: false } : s));
  } else if (rowId.startsWith('fx_lut_') && index >= 0) {
    scenes = scenes.map((s, i) => (i === index ? { ...s, lut_enabled: false } : s));
  }
  return { scenes, effects };
}

// ---- project editor ----

export function editorTransitionPatch(id: string): { patch: Partial<FxScene>; notice: Notice } {
  return {
    patch: { transition_out: { shader_name: id, duration: EDITOR_TRANSITION_SECONDS }, shader_name: id },
    notice: { text: 'Đã áp dụng chuyển cảnh: ' + id + '!', durationMs: 2500 },
  };
}

export function editorEffectPatch(id: string): { patch: Partial<FxScene>; notice: Notice } {
  return { patch: { underlayer_effect: id }, notice: { text: 'Đã áp dụng hiệu ứng: ' + id + '!', durationMs: 2500 } };
}

export function buildEditorTransitionRows(scenes: readonly FxScene[], spans: readonly Span[] = sequentialSpans(scenes)): FxTimelineRow[] {
  const rows: FxTimelineRow[] = [];
  scenes.forEach((scene, i) => {
    const shader = sceneShaderName(scene);
    const span = spans[i];
    if (!shader || !span) return;
    const d = num(transitionOutOf(scene)?.duration) ?? EDITOR_TRANSITION_SECONDS;
    const start = Math.max(0, span.end - d);
    rows.push({
      id: transitionRowId(scene, i),
      trackId: 'track_fx',
      trackType: 'transitions',
      startTime: start,
      endTime: span.end,
      duration: d,
      title: 'Chuyển cảnh: ' + shader,
      shaderName: shader,
    });
  });
  return rows;
}

export function editorResizeTransitionPatch(scene: FxScene, newLength: number): Partial<FxScene> {
  return {
    transition_out: { shader_name: text(scene.shader_name) ?? DEFAULT_TRANSITION_ID, duration: Math.max(MIN_FX_SECONDS, newLength) },
  };
}

/** The scene without its transition (deleting its row). */
export function withoutTransition<T extends FxScene>(scene: T): T {
  const copy = { ...scene };
  delete copy.shader_name;
  delete copy.transition_out;
  return copy;
}
