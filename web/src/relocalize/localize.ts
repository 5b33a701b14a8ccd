// Writing a reviewed translation into a copy of each scene (code edits by
// syntax tree, DATA and scene-spec texts, timings rescaled to the new
// scene lengths, texts refitted) and building the new, independent project
// with its own copies of the media.
import type * as TS from 'typescript';
import { cloneDoc } from '@/project/clone';
import type { MotionProject, ProjectScene } from '@/project/types';
import { extractEditorialSpecFromCode } from '@/scene-spec';
import { listSceneAssetSlots } from '@/scene-spec';
import { replaceUrlsDeep } from '@/desktop/scene-image-cache';
import { localPathOf } from '@/export/frames/loaders';
import { findDeclaration, isPlainRecord, parseScene, sceneLabel, walkConfigCode, type SceneBundle, type Ts } from './collect';
import { charWidthMeasure, refitTitle, rescaleSystems, warpedSecSource, type Measure, type MotionSystem, type TimedSegment } from './timing';

export const LOCALIZATION_VERSION = 'vox-localization-v1';
type Obj = Record<string, unknown>;

const num = (v: unknown, fallback: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

function setPath(root: unknown, path: string[], value: string): void {
  let at = root as Obj;
  for (let i = 0; i < path.length - 1; i++) {
    const next = (at as Obj)[path[i]!];
    if (typeof next !== 'object' || next === null) return;
    at = next as Obj;
  }
  at[path[path.length - 1]!] = value;
}

/** Writes the translations of items "<prefix><dotted path>" into `root`. */
function writeTexts(root: unknown, prefix: string, bundle: SceneBundle, map: Record<string, string>): void {
  for (const item of bundle.items) if (item.id.startsWith(prefix)) setPath(root, item.id.slice(prefix.length).split('.'), map[item.id]!);
}

/** The font-size edit of a text call whose first argument is a slot. */
function fontSizeEdit(
  ts: Ts,
  file: TS.SourceFile,
  call: TS.CallExpression,
  name: string,
  translated: (node: TS.Node) => string | undefined,
  measure: Measure,
): { start: number; end: number; text: string } | null {
  const args = call.arguments;
  const first = args[0];
  if (!first || translated(first) === undefined || name === 'stamp') return null;
  const sizeArg = args[name === 'label' ? 4 : 5];
  if (!sizeArg || !ts.isNumericLiteral(sizeArg)) return null;
  const old = Number(sizeArg.text);
  let refNode: TS.Node = first;
  let refText = (first as TS.StringLiteral).text;
  const list = args[1];
  if (name === 'heading' && list && ts.isArrayLiteralExpression(list)) {
    for (const el of list.elements)
      if ((ts.isStringLiteral(el) || ts.isNoSubstitutionTemplateLiteral(el)) && el.text.length > (refNode === first ? -1 : refText.length)) {
        refNode = el;
        refText = el.text;
      }
  }
  const target = translated(refNode) ?? refText;
  const numberArg = (i: number) => {
    const a = args[i];
    return a && ts.isNumericLiteral(a) ? Number(a.text) : NaN;
  };
  const limit = name === 'label' ? 1080 - numberArg(1) - 50 : numberArg(name === 'heading' ? 4 : 3);
  if (!Number.isFinite(limit) || limit <= 0) return null;
  const sw = measure(refText, old);
  const tw = measure(target, old);
  const ratio = name === 'note' ? Math.max(1, Math.ceil(tw / limit) / Math.max(1, Math.ceil(sw / limit))) : tw / Math.max(limit, sw);
  const size = Math.max(22, Math.floor(old / Math.max(1, ratio)));
  return { start: sizeArg.getStart(file), end: sizeArg.end, text: String(size) };
}

function localizeConfigCode(ts: Ts, bundle: SceneBundle, map: Record<string, string>, u: number, measure: Measure): string {
  const code = String(bundle.scene.code ?? '');
  const file = parseScene(ts, code);
  const config = JSON.parse(findDeclaration(ts, file, 'CONFIG')!.initializer!.getText(file)) as Obj;
  const bySlot = new Map(bundle.slots.map((s) => [s.start, s]));
  const edits: { start: number; end: number; text: string }[] = [];
  for (const slot of bundle.slots) {
    const text = JSON.stringify(map[slot.id]);
    edits.push({ start: slot.start, end: slot.end, text: slot.jsx ? '{' + text + '}' : text });
  }
  const translated = (node: TS.Node) => {
    const slot = bySlot.get(node.getStart(file));
    return slot ? map[slot.id] : undefined;
  };
  walkConfigCode(ts, file, config.index, () => {}, () => {}, (call, name) => {
    const edit = fontSizeEdit(ts, file, call, name, translated, measure);
    if (edit) edits.push(edit);
  });
  const sec = findDeclaration(ts, file, 'sec')!;
  edits.push({ start: sec.initializer!.getStart(file), end: sec.initializer!.end, text: warpedSecSource(num(config.frames, 180) / 30, u) });
  edits.sort((a, b) => b.start - a.start);
  let out = code;
  for (const e of edits) out = out.slice(0, e.start) + e.text + out.slice(e.end);
  return out;
}

/** Refits kicker, headline and support of `holder` to the title box of `layout`. */
function refitInto(holder: Obj, layout: unknown, measure: Measure): void {
  const title = isPlainRecord(layout) && Array.isArray(layout.title) ? layout.title : null;
  if (!title) return;
  const sizes = refitTitle(
    { width: num(title[2], 0), height: num(title[3], 0) },
    { kicker: String(holder.kicker ?? ''), headline: String(holder.headline ?? ''), support: String(holder.support ?? '') },
    { headline: num(holder.headline_font_size, 0), support: num(holder.support_font_size, 0) },
    measure,
  );
  holder.headline_font_size = sizes.headline;
  holder.support_font_size = sizes.support;
}

const exitTravel = (u: number) => Math.min(1.65, 0.27 * u);

function clockFor(n: number, index: number, contextEnter: number): Obj {
  const u = n / 30;
  const short = Math.min(1, u / 5);
  return {
    fps: 30,
    duration_frames: n,
    duration_sec: u,
    timing_ratios: { short_factor: short, delay_sec: index > 1 ? 0.12 * short : 0, context_enter_sec: contextEnter },
  };
}

function systemsOf(owner: unknown): MotionSystem[] | null {
  return isPlainRecord(owner) && Array.isArray(owner.systems) ? (owner.systems as MotionSystem[]) : null;
}

function stampIdentity(spec: Obj, language: string, n: number): void {
  const identity = isPlainRecord(spec.identity) ? spec.identity : (spec.identity = {});
  (identity as Obj).spec_revision = num((identity as Obj).spec_revision, 0) + 1;
  (identity as Obj).content_hash = 'localized_' + language + '_' + n;
}

const CAPTION_FIELD = /caption|subtitle|whisper/i;

/** One scene of the new project, `n` frames long at 30 fps. */
export function localizeScene(
  ts: Ts,
  bundle: SceneBundle,
  map: Record<string, string>,
  language: string,
  n: number,
  measure: Measure = charWidthMeasure,
): ProjectScene {
  const source = bundle.scene;
  const id = sceneLabel(source);
  if (n < 90) throw new Error('Scene ' + id + ' ngắn hơn 3 giây; hãy sửa điểm chia hoặc audio.');
  for (const item of bundle.items) if (!(map[item.id] ?? '').trim()) throw new Error('Thiếu bản dịch: ' + item.id);
  const u = n / 30;
  const scene = cloneDoc(source) as ProjectScene;
  const narration = map[bundle.narrationId]!;
  Object.assign(scene, { voice_transcript: narration, summary_text: narration, language_code: language, duration_frames: n, duration_sec: u, fps: 30 });
  const prefix = 'scene_' + id;

  if (bundle.kind === 'config') {
    scene.code = localizeConfigCode(ts, bundle, map, u, measure);
    delete scene.render_spec;
  } else if (bundle.kind === 'data') {
    const data = cloneDoc(bundle.data!) as Obj;
    writeTexts(data, prefix + '.data.', bundle, map);
    const holder = isPlainRecord(data.text) ? data.text : data;
    refitInto(holder, data.layout, measure);
    const plan = (isPlainRecord(data.plan) ? data.plan : (data.plan = {})) as Obj;
    const systems = systemsOf(plan);
    if (systems) plan.systems = rescaleSystems(systems, n, num(data.frames, num(source.duration_frames, 180)), num(data.fps, 30));
    data.frames = n;
    data.fps = 30;
    plan.narrative = narration;
    data.context_enter_sec = Math.min(num(data.context_enter_sec, 2.4), 0.3 * u);
    const exit = (isPlainRecord(data.exit) ? data.exit : (data.exit = {})) as Obj;
    exit.start_sec = u - exitTravel(u);
    exit.travel_sec = exitTravel(u) - Math.min(0.2, 0.03 * u);
    const code = String(source.code ?? '');
    const decl = findDeclaration(ts, parseScene(ts, code), 'DATA')!;
    const file = decl.getSourceFile();
    let next = code.slice(0, decl.initializer!.getStart(file)) + JSON.stringify(data) + code.slice(decl.initializer!.end);
    next = next.replace(/(fontSize\s*:\s*)31\s*\*\s*U\b/g, '$1(DATA.support_font_size || 31) * U');
    scene.code = next;
    scene.motion_ir = plan;
    const spec = (isPlainRecord(source.render_spec) ? cloneDoc(source.render_spec) : extractEditorialSpecFromCode(next, source.scene_id)) as Obj | null;
    if (!spec) throw new Error('Không tạo được SceneSpec từ DATA đã dịch.');
    spec.clock = { ...(isPlainRecord(spec.clock) ? spec.clock : {}), ...clockFor(n, num(data.index, 1), data.context_enter_sec as number) };
    const text = (isPlainRecord(spec.text) ? spec.text : (spec.text = {})) as Obj;
    for (const k of ['kicker', 'headline', 'support', 'headline_font_size', 'support_font_size']) if (holder[k] !== undefined) text[k] = holder[k];
    const motion = (isPlainRecord(spec.motion) ? spec.motion : (spec.motion = {})) as Obj;
    if (systems) motion.systems = plan.systems;
    spec.exit = { ...(isPlainRecord(spec.exit) ? spec.exit : {}), ...exit };
    stampIdentity(spec, language, n);
    scene.render_spec = spec;
  } else {
    const spec = cloneDoc(source.render_spec) as Obj;
    writeTexts(spec, prefix + '.spec.', bundle, map);
    const text = (isPlainRecord(spec.text) ? spec.text : (spec.text = {})) as Obj;
    refitInto(text, spec.layout, measure);
    const oldClock = isPlainRecord(spec.clock) ? spec.clock : {};
    const motion = isPlainRecord(spec.motion) ? spec.motion : null;
    const systems = systemsOf(motion);
    if (motion && systems) motion.systems = rescaleSystems(systems, n, num(oldClock.duration_frames, num(source.duration_frames, 180)), num(oldClock.fps, 30));
    const ratios = isPlainRecord(oldClock.timing_ratios) ? oldClock.timing_ratios : {};
    const identity = isPlainRecord(spec.identity) ? spec.identity : {};
    spec.clock = { ...oldClock, ...clockFor(n, num(identity.scene_index, 1), Math.min(num(ratios.context_enter_sec, 0) || 2.4, 0.3 * u)) };
    spec.exit = { ...(isPlainRecord(spec.exit) ? spec.exit : {}), start_sec: u - exitTravel(u), travel_sec: Math.min(1.45, 0.24 * u) };
    stampIdentity(spec, language, n);
    scene.render_spec = spec;
  }

  for (const field of Object.keys(scene)) {
    const item = `${prefix}.meta.${field}`;
    if (map[item] !== undefined && bundle.items.some((i) => i.id === item)) scene[field] = map[item];
  }
  for (const key of Object.keys(scene)) if (CAPTION_FIELD.test(key)) delete scene[key];
  const scale = u / (num(source.duration_frames, 180) / num(source.fps, 30));
  if (Array.isArray(scene.elements))
    scene.elements = scene.elements.map((el, i) => {
      if (!isPlainRecord(el)) return el;
      const out = { ...el };
      const item = `${prefix}.overlay.${i}`;
      if (map[item] !== undefined && bundle.items.some((x) => x.id === item)) out.content = map[item];
      if (out.type === 'text') {
        if (typeof out.start_sec === 'number') out.start_sec *= scale;
        if (typeof out.end_sec === 'number') out.end_sec *= scale;
      }
      return out;
    });
  scene.localization_version = LOCALIZATION_VERSION;
  delete scene.mp4_url;
  delete scene.video_url;
  delete scene.export_job_id;
  return scene;
}

/** A source time moved into the new scene spans (frames at 30 fps). */
export function moveTime(t: number, sourceScenes: ProjectScene[], sourceFps: number, boundaries: number[]): number {
  const fps = sourceFps || 30;
  let start = 0;
  for (let i = 0; i < sourceScenes.length; i++) {
    const s = sourceScenes[i]!;
    const from = num(s.start_frame, start) / fps;
    const len = num(s.duration_frames, 180) / fps;
    start = num(s.start_frame, start) + num(s.duration_frames, 180);
    if ((t >= from && t < from + len) || i === sourceScenes.length - 1) {
      const a = boundaries[i]! / 30;
      const b = boundaries[i + 1]! / 30;
      return a + ((t - from) / (len || 1)) * (b - a);
    }
  }
  return t;
}

function moveEffects(list: unknown, sourceScenes: ProjectScene[], fps: number, boundaries: number[]): unknown[] | undefined {
  if (!Array.isArray(list)) return undefined;
  return list.map((fx) => {
    if (!isPlainRecord(fx)) return fx;
    const out = { ...fx };
    const startKey = ['start_time', 'start_sec', 'start'].find((k) => typeof out[k] === 'number');
    if (!startKey) return out;
    const t = out[startKey] as number;
    const moved = moveTime(t, sourceScenes, fps, boundaries);
    out[startKey] = moved;
    const durKey = ['duration', 'duration_sec'].find((k) => typeof out[k] === 'number');
    if (durKey) out[durKey] = Math.max(0, moveTime(t + (out[durKey] as number), sourceScenes, fps, boundaries) - moved);
    const endKey = ['end_time', 'end_sec', 'end'].find((k) => typeof out[k] === 'number');
    if (endKey) out[endKey] = moveTime(out[endKey] as number, sourceScenes, fps, boundaries);
    return out;
  });
}

const REMOVED_FIELDS = [
  '_id', 'mp4_url', 'video_url', 'export_job_id', 'render_spec', 'local_audio_path', 'local_media_path', 'local_video_path',
  'optimized_audio_url', 'dubbed_audio_url', 'preview_url', 'localization_draft', 'optimized_audio_local_path',
  'local_custom_voice_path', 'local_bgm_path',
];

export interface NewAudio {
  url: string;
  duration: number;
  extension?: string;
}

/** The new project's document before its media are copied. */
export function localizedDocument(
  ts: Ts,
  source: MotionProject,
  bundles: SceneBundle[],
  map: Record<string, string>,
  language: string,
  audio: NewAudio,
  boundaries: number[],
  segments: TimedSegment[] | null,
  newId: string,
  measure: Measure = charWidthMeasure,
): MotionProject {
  const narrations = bundles.map((b) => map[b.narrationId]!);
  const captions = segments && segments.length
    ? segments
    : bundles.map((_, i) => ({ id: i, start: boundaries[i]! / 30, end: boundaries[i + 1]! / 30, text: narrations[i]! }));
  const total = boundaries[boundaries.length - 1]!;
  const duration = total / 30;
  const now = new Date().toISOString();
  const doc = cloneDoc(source) as MotionProject & Obj;
  for (const f of REMOVED_FIELDS) delete doc[f];
  const scenes = bundles.map((b, i) => {
    const n = boundaries[i + 1]! - boundaries[i]!;
    const scene = localizeScene(ts, b, map, language, n, measure);
    const s = boundaries[i]!;
    const e = boundaries[i + 1]!;
    return Object.assign(scene, { start_frame: s, end_frame: e, start_sec: s / 30, end_sec: e / 30, start_time: s / 30, end_time: e / 30 });
  });
  const sourceScenes = Array.isArray(source.scenes) ? (source.scenes as ProjectScene[]) : [];
  const sourceFps = num(source.fps, 30);
  const bgmStart = num(doc.bgm_start_sec, 0);
  Object.assign(doc, {
    project_id: newId,
    id: newId,
    local_only: true,
    status: 'ready',
    title: (source.title || 'VOX') + ' · ' + language,
    language_code: language,
    fps: 30,
    script: narrations.join('\n\n'),
    audio_url: audio.url,
    voice_url: audio.url,
    original_audio_url: audio.url,
    custom_voice_audio_url: audio.url,
    duration_sec: duration,
    total_frames: total,
    source_project_id: source.project_id,
    source_project_revision: source.updated_at || source.created_at,
    localization_version: LOCALIZATION_VERSION,
    created_at: now,
    updated_at: now,
    audio_tracks: [],
    custom_audio_tracks: [],
    whisper_segments: captions,
    caption_segments: captions,
    whisper_original_segments: captions,
    original_caption_segments: captions,
    subtitles_original: captions,
    subtitles: captions,
    translated_caption_segments: [],
    whisper_translated_segments: [],
    subtitles_translated: [],
    whisper_active_mode: 'original',
    whisper_original_language: language,
    subtitle_mode: source.subtitle_mode === 'off' ? 'off' : 'original',
    voice_start_sec: 0,
    voice_duration_sec: duration,
    active_audio_mode: 'voice_ai',
    voice_volume: num(source.voice_volume, 1),
    voice_speed: 1,
    scenes,
    bgm_duration_sec: Math.max(0, Math.min(num(source.bgm_duration_sec, 0) || duration, duration - bgmStart)),
    cover_image_url: scenes[0]?.image_url,
  });
  if (Array.isArray(doc.timeline_effects)) doc.timeline_effects = moveEffects(doc.timeline_effects, sourceScenes, sourceFps, boundaries);
  const studio = isPlainRecord(doc.studio_config) ? (doc.studio_config as Obj) : null;
  if (studio) {
    studio.project_id = newId;
    studio.scenes = scenes;
    for (const key of ['audio_config', 'audio']) {
      if (!isPlainRecord(studio[key])) continue;
      const a = studio[key] as Obj;
      Object.assign(a, { voice_url: audio.url, voice_start_sec: 0, voice_duration_sec: duration, active_audio_mode: 'voice_ai', voice_volume: doc.voice_volume, bgm_duration_sec: doc.bgm_duration_sec, audio_tracks: [] });
      for (const f of ['optimized_audio_url', 'local_bgm_path']) delete a[f];
    }
    for (const key of ['captions_config', 'captions']) {
      if (!isPlainRecord(studio[key])) continue;
      Object.assign(studio[key] as Obj, { whisper_segments: captions, caption_segments: captions, subtitles: captions, translated_caption_segments: [], whisper_active_mode: 'original', subtitle_mode: doc.subtitle_mode });
    }
    if (isPlainRecord(studio.assets_config)) (studio.assets_config as Obj).scenes = scenes;
    for (const key of ['fx_config', 'fx'])
      if (isPlainRecord(studio[key]) && Array.isArray((studio[key] as Obj).timeline_effects)) (studio[key] as Obj).timeline_effects = moveEffects((studio[key] as Obj).timeline_effects, sourceScenes, sourceFps, boundaries);
  }
  return doc;
}

const MEDIA_START = /^(https?:|asset:|blob:|data:|\/)/i;
const SKIP_UNDER = new Set(['code', 'mp4_url', 'image_asset_cache', 'localization']);

/** The media addresses a document points at, each once, in the order met. */
export function mediaAddresses(doc: MotionProject, audioUrl: string): string[] {
  const found = new Set<string>();
  for (const s of Array.isArray(doc.scenes) ? doc.scenes : []) for (const slot of listSceneAssetSlots(s)) if (slot.url) found.add(slot.url);
  if (audioUrl) found.add(audioUrl);
  const walk = (value: unknown, key: string) => {
    if (SKIP_UNDER.has(key)) return;
    if (typeof value === 'string') {
      if (/(url|src|content)$/i.test(key) && MEDIA_START.test(value)) found.add(value);
    } else if (Array.isArray(value)) value.forEach((v) => walk(v, key));
    else if (isPlainRecord(value)) for (const [k, v] of Object.entries(value)) walk(v, k);
  };
  walk(doc, '');
  return [...found];
}

function extensionFrom(url: string, allowed: string[]): string | null {
  const path = url.startsWith('data:') ? '' : url.split(/[?#]/)[0]!;
  const m = /\.([a-z0-9]+)$/i.exec(path);
  const ext = m ? m[1]!.toLowerCase() : '';
  if (allowed.includes(ext)) return ext;
  const mime = /^data:[a-z]+\/([a-z0-9.+-]+)/i.exec(url);
  if (mime) {
    const sub = mime[1]!.toLowerCase().replace('mpeg', 'mp3').replace('x-wav', 'wav').replace('svg+xml', 'svg');
    if (allowed.includes(sub)) return sub;
  }
  return null;
}

export function mediaExtension(url: string, audio: NewAudio, musicUrl: string | undefined): string {
  if (url === audio.url) return audio.extension || extensionFrom(url, ['mp3', 'wav', 'm4a', 'aac', 'ogg', 'webm']) || 'wav';
  if (musicUrl && url === musicUrl) return 'mp3';
  return extensionFrom(url, ['png', 'webp', 'jpg', 'jpeg', 'svg', 'mp3', 'wav', 'm4a', 'mp4']) || 'png';
}

const RAW_FIELDS = new Set(['image_asset_cache', '_rawFile', '_videoEl', '_audioEl', '_isLiveInMemory']);
function stripRaw(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(stripRaw);
  if (isPlainRecord(value)) {
    const out: Obj = {};
    for (const [k, v] of Object.entries(value)) if (!RAW_FIELDS.has(k)) out[k] = stripRaw(v);
    return out;
  }
  return value;
}

export const CANCELLED = 'Đã hủy tạo project ngôn ngữ mới.';

export interface CreationDeps {
  persistMedia: (projectId: string, source: string, name: string, prefix: string) => Promise<{ assetUrl: string; localPath: string }>;
  saveProjectLocal: (projectId: string, doc: MotionProject) => Promise<boolean>;
  deleteProjectDir: (projectId: string) => Promise<unknown>;
  isDesktop: () => boolean;
  newId: () => string;
  cancelled: () => boolean;
  status: (text: string) => void;
}

/** Builds, copies and saves the new project; on failure its folder goes (on the desktop). */
export async function createLocalizedProject(
  ts: Ts,
  source: MotionProject,
  bundles: SceneBundle[],
  map: Record<string, string>,
  language: string,
  audio: NewAudio,
  boundaries: number[],
  segments: TimedSegment[] | null,
  deps: CreationDeps,
  measure: Measure = charWidthMeasure,
): Promise<MotionProject> {
  const newId = deps.newId();
  try {
    let doc = localizedDocument(ts, source, bundles, map, language, audio, boundaries, segments, newId, measure);
    const addresses = mediaAddresses(doc, audio.url);
    const urls = new Map<string, string>();
    for (let i = 1; i <= addresses.length; i++) {
      if (deps.cancelled()) throw new Error(CANCELLED);
      const address = addresses[i - 1]!;
      deps.status('Đang copy media độc lập ' + i + '/' + addresses.length + '…');
      const ext = mediaExtension(address, audio, typeof source.bgm_url === 'string' ? source.bgm_url : undefined);
      const stored = await deps.persistMedia(newId, address, 'localized_' + i + '.' + ext, 'language_version');
      if (!stored.assetUrl || !stored.localPath) throw new Error('Không lưu được bản media độc lập trên SSD.');
      if (!stored.localPath.includes(newId)) throw new Error('Media chưa được copy vào project mới.');
      if (address !== stored.assetUrl) urls.set(address, stored.assetUrl);
      const oldPath = localPathOf(address);
      if (oldPath && oldPath !== stored.localPath && !address.startsWith('/')) urls.set(oldPath, stored.localPath);
      if (address === audio.url) doc.local_audio_path = stored.localPath;
    }
    doc = stripRaw(replaceUrlsDeep(doc, urls)) as MotionProject;
    if (deps.cancelled()) throw new Error(CANCELLED);
    deps.status('Đang lưu project ngôn ngữ mới…');
    if (!(await deps.saveProjectLocal(newId, doc))) throw new Error('Không lưu được project mới.');
    return doc;
  } catch (e) {
    if (deps.isDesktop()) await Promise.resolve(deps.deleteProjectDir(newId)).catch(() => undefined);
    throw e;
  }
}

export type { TS };
