// LocalProjectStorage: keeps a project document on disk (project.json and the
// media folder), in IndexedDB and as a trimmed copy in localStorage.

import { extractAudioFromVideo, invokeNative, isDesktopApp, isLocalDiskPath, replaceUrlsDeep, toAssetUrl } from './bridge';
import { dispatchPageEvent } from '@/events/page-events';
import { cloneDoc, isPlainObject, omitFields } from './clone';
import { MEDIA_BLOBS_STORE, PROJECTS_STORE, dbDelete, dbDeletePrefix, dbGet, dbPut } from './db';
import { diskPathOf, hydrateProjectMedia, sceneKey } from './hydrate';
import { findPersistedMedia, persistMedia, urlFileName, type MediaSource } from './media';
import { SHARED_DATA_FIELD, packSharedSceneData, unpackSharedSceneData } from './shared';
import {
  ITEM_RUNTIME_FIELDS,
  PROJECT_RUNTIME_FIELDS,
  SCENE_RUNTIME_FIELDS,
  type AudioConfig,
  type AudioTrack,
  type MotionProject,
  type OfflineProjectSummary,
  type OverlayElement,
  type PersistedMedia,
  type ProjectScene,
} from './types';

export { hydrateProjectMedia } from './hydrate';
export { findPersistedMedia, persistMedia, rememberPersistedMedia } from './media';

const TAG = '[LocalProjectStorage]';
const DESKTOP_TAG = '[LocalProjectStorage:Vantrel]';

export const PROJECT_KEY_PREFIX = 'fennick_project_';
export const DRAFT_KEY_PREFIX = 'fennick_draft_';
export const OFFLINE_LIST_KEY = 'fennick_offline_projects';
export const CACHED_LISTS_PREFIX = 'fennick_cached_projects';
export const REFRESH_PROJECTS_EVENT = 'fennick:refresh-projects' as const;
const OFFLINE_LIST_LIMIT = 50;
const LUT_DATA_LIMIT = 10_000;
const DATA_URL_LIMIT = 50_000;
const SHARED_DATA_LIMIT = 500_000;

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function isBlobUrl(v: unknown): v is string {
  return typeof v === 'string' && v.startsWith('blob:');
}

function isBlob(v: unknown): v is Blob {
  return typeof Blob !== 'undefined' && v instanceof Blob;
}

// Only a copy in the media folder replaces an address in the document; a copy
// the page could keep only in memory (a blob: address) would be dead after a
// reload and would hide the original address for good.
function onDisk(r: PersistedMedia): boolean {
  return isLocalDiskPath(r.localPath) && !isBlobUrl(r.assetUrl);
}

const BLOB_IN_TEXT = /blob:[^\s'"`<>\\)]+/g;

/** Every blob: address becomes the asset URL of its disk copy, or goes; cache entries without a disk copy go. */
function withoutBlobUrls<T>(value: T): T {
  const replace = (text: string) =>
    text.replace(BLOB_IN_TEXT, (url) => {
      const known = findPersistedMedia(url);
      return known && isLocalDiskPath(known.localPath) ? toAssetUrl(known.localPath) : '';
    });
  const walk = (v: unknown, key?: string): unknown => {
    if (typeof v === 'string') return v.includes('blob:') ? replace(v) : v;
    if (Array.isArray(v)) return v.map((x) => walk(x));
    if (!isPlainObject(v)) return v;
    const out: Record<string, unknown> = {};
    for (const [k, x] of Object.entries(v)) {
      if (key === 'image_asset_cache') {
        const entry = isPlainObject(x) ? x : undefined;
        if (!entry || isBlobUrl(entry.asset_url) || !isLocalDiskPath(entry.local_path)) continue;
      }
      out[k] = walk(x, k);
    }
    return out;
  };
  return walk(value) as T;
}

function isQuotaError(e: unknown): boolean {
  if (!(e instanceof Error) && !(typeof DOMException !== 'undefined' && e instanceof DOMException)) return false;
  const { name } = e as { name: string };
  const code = (e as { code?: number }).code;
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22 || code === 1014;
}

function nameOf(source: MediaSource): string {
  if (isBlob(source)) return typeof (source as File).name === 'string' ? (source as File).name : '';
  return urlFileName(source);
}

// ---- removing runtime fields ----------------------------------------------

function stripRuntime(doc: MotionProject): MotionProject {
  omitFields(doc, PROJECT_RUNTIME_FIELDS);
  for (const scene of Array.isArray(doc.scenes) ? doc.scenes : []) {
    if (!isPlainObject(scene)) continue;
    omitFields(scene, SCENE_RUNTIME_FIELDS);
    for (const el of Array.isArray(scene.elements) ? scene.elements : []) {
      if (isPlainObject(el)) omitFields(el, ITEM_RUNTIME_FIELDS);
    }
  }
  for (const list of [doc.audio_tracks, doc.custom_audio_tracks]) {
    for (const t of Array.isArray(list) ? list : []) if (isPlainObject(t)) omitFields(t, ITEM_RUNTIME_FIELDS);
  }
  return doc;
}

// ---- save -----------------------------------------------------------------

async function saveSceneMedia(pid: string, scene: ProjectScene, index: number): Promise<void> {
  const key = sceneKey(scene, index);
  const raw = isBlob(scene._rawFile) ? scene._rawFile : undefined;
  const source: MediaSource | undefined = raw ?? (text(scene.video_url) || text(scene.image_url) || undefined);
  const isVideo =
    scene.media_type === 'video' || Boolean(raw?.type.startsWith('video/')) || Boolean(text(scene.video_url));

  if (source !== undefined && (!isLocalDiskPath(scene.local_media_path) || raw || isBlobUrl(source))) {
    try {
      const kind = isVideo ? 'video' : 'image';
      const fallback = `scene_${key}_${kind}.${isVideo ? 'mp4' : 'png'}`;
      const r = await persistMedia(pid, source, nameOf(source) || fallback, `scene_${key}_${kind}`);
      if (onDisk(r)) {
        scene.local_media_path = r.localPath;
        if (isVideo) {
          scene.local_video_path = r.localPath;
          scene.video_url = r.assetUrl;
          scene.mp4_url = r.assetUrl;
        } else {
          scene.local_image_path = r.localPath;
          scene.image_url = r.assetUrl;
          scene.bg_url = r.assetUrl;
        }
      }
    } catch (e) {
      console.warn(`${TAG} Scene ${key} media was not stored:`, e);
    }
  }
  if (!scene.local_media_path) {
    const path = diskPathOf(scene.video_url, scene.image_url);
    if (path) scene.local_media_path = path;
  }

  if (isVideo && !scene.local_audio_path && !scene.audio_url) {
    try {
      const videoSource: Blob | string =
        diskPathOf(scene.local_video_path, scene.local_media_path) || raw || text(scene.video_url);
      if (videoSource) {
        const audio = await extractAudioFromVideo(videoSource, 44_100);
        const r = await persistMedia(pid, audio.blob, `scene_${key}_audio.wav`, `scene_${key}_audio`);
        if (onDisk(r)) {
          scene.local_audio_path = r.localPath;
          scene.audio_url = r.assetUrl;
        }
      }
    } catch (e) {
      console.warn(`${TAG} Scene ${key} sound was not extracted:`, e);
    }
  }

  for (const el of Array.isArray(scene.elements) ? (scene.elements as OverlayElement[]) : []) {
    if (!isPlainObject(el)) continue;
    const elRaw = isBlob(el._rawFile) ? el._rawFile : undefined;
    const elSource: MediaSource | undefined = elRaw ?? (text(el.media_url) || undefined);
    if (elSource === undefined) continue;
    if (!(elRaw || isBlobUrl(el.media_url) || !isLocalDiskPath(el.local_media_path))) continue;
    try {
      const id = text(el.id) || (typeof el.id === 'number' ? String(el.id) : '');
      const r = await persistMedia(
        pid,
        elSource,
        nameOf(elSource) || `element_${id || Date.now()}.png`,
        `el_${id || 'overlay'}`,
      );
      if (onDisk(r)) {
        el.local_media_path = r.localPath;
        el.media_url = r.assetUrl;
      }
    } catch (e) {
      console.warn(`${TAG} Element media was not stored:`, el.id, e);
    }
  }
}

async function saveVoice(pid: string, doc: MotionProject): Promise<void> {
  const raw = isBlob(doc._rawAudioFile) ? doc._rawAudioFile : undefined;
  const source: MediaSource | undefined = raw ?? (text(doc.audio_url) || undefined);
  if (source === undefined) return;
  if (isLocalDiskPath(doc.local_audio_path) && !raw && !isBlobUrl(source)) return;
  try {
    const r = await persistMedia(pid, source, (raw && nameOf(raw)) || 'voice_narration.mp3', 'voice_audio');
    if (!onDisk(r)) return;
    doc.local_audio_path = r.localPath;
    if (!isBlobUrl(doc.audio_url)) {
      doc.audio_url = r.assetUrl;
      doc.voice_url = r.assetUrl;
    }
  } catch (e) {
    console.warn(`${TAG} Voice-over was not stored:`, e);
  }
}

function studioAudioConfigs(doc: MotionProject): AudioConfig[] {
  const studio = isPlainObject(doc.studio_config) ? doc.studio_config : undefined;
  return [studio?.audio_config, studio?.audio, doc.audio_config].filter(isPlainObject) as AudioConfig[];
}

async function saveBgm(pid: string, doc: MotionProject): Promise<void> {
  const studio = isPlainObject(doc.studio_config) ? doc.studio_config : undefined;
  const studioAudio = isPlainObject(studio?.audio_config) ? studio?.audio_config : undefined;
  const oldAudio = isPlainObject(doc.audio_config) ? doc.audio_config : undefined;
  const raw = isBlob(doc._rawBgmFile) ? doc._rawBgmFile : undefined;
  const url = text(doc.bgm_url) || text(studioAudio?.bgm_url) || text(oldAudio?.bgm_url);
  const localPath = text(doc.local_bgm_path) || text(studioAudio?.local_bgm_path) || text(oldAudio?.local_bgm_path);
  const source: MediaSource | undefined = raw ?? (url || undefined);
  if (source === undefined) return;
  if (isLocalDiskPath(localPath) && !raw && !isBlobUrl(source)) return;
  try {
    const r = await persistMedia(pid, source, nameOf(source) || 'bgm_track.mp3', 'bgm_audio');
    if (!onDisk(r)) return;
    doc.bgm_url = r.assetUrl;
    doc.local_bgm_path = r.localPath;
    for (const c of studioAudioConfigs(doc)) {
      c.bgm_url = r.assetUrl;
      c.local_bgm_path = r.localPath;
    }
  } catch (e) {
    console.warn(`${TAG} Background music was not stored:`, e);
  }
}

async function saveTracks(pid: string, doc: MotionProject): Promise<void> {
  const list = Array.isArray(doc.audio_tracks)
    ? doc.audio_tracks
    : Array.isArray(doc.custom_audio_tracks)
      ? doc.custom_audio_tracks
      : undefined;
  if (!list) return;
  const tracks = list as AudioTrack[];
  await Promise.all(
    tracks.map(async (t, i) => {
      if (!isPlainObject(t)) return;
      const raw = isBlob(t._rawFile) ? t._rawFile : undefined;
      const source: MediaSource | undefined = raw ?? (text(t.src) || text(t.url) || undefined);
      if (source === undefined) return;
      if (!(raw || isBlobUrl(source) || !isLocalDiskPath(t.local_path))) return;
      const id = t.id === undefined || t.id === null || t.id === '' ? String(i + 1) : String(t.id);
      try {
        const r = await persistMedia(pid, source, nameOf(source) || text(t.name) || `custom_track_${id}.mp3`, `custom_audio_${id}`);
        if (onDisk(r)) {
          t.local_path = r.localPath;
          t.src = r.assetUrl;
          t.url = r.assetUrl;
        }
      } catch (e) {
        console.warn(`${TAG} Audio track was not stored:`, t.id, e);
      }
    }),
  );
  for (const t of tracks) if (isPlainObject(t)) omitFields(t, ITEM_RUNTIME_FIELDS);
  doc.audio_tracks = tracks;
  doc.custom_audio_tracks = tracks;
}

/** On the desktop a blob URL with a disk file beside it becomes that file's asset URL. */
function replaceBlobUrls(doc: MotionProject): void {
  const swap = (obj: Record<string, unknown>, fields: string[], path: string) => {
    if (!isLocalDiskPath(path)) return;
    for (const f of fields) if (isBlobUrl(obj[f])) obj[f] = toAssetUrl(path);
  };
  for (const scene of Array.isArray(doc.scenes) ? doc.scenes : []) {
    if (!isPlainObject(scene)) continue;
    swap(scene, ['video_url', 'mp4_url'], text(scene.local_video_path) || text(scene.local_media_path));
    swap(scene, ['image_url', 'bg_url'], text(scene.local_image_path) || text(scene.local_media_path));
  }
  swap(doc, ['audio_url', 'voice_url', 'audio_master_url'], text(doc.local_audio_path));
  swap(doc, ['bgm_url'], text(doc.local_bgm_path));
  for (const c of studioAudioConfigs(doc)) swap(c, ['bgm_url'], text(c.local_bgm_path) || text(doc.local_bgm_path));
}

async function saveCover(doc: MotionProject): Promise<void> {
  const first = Array.isArray(doc.scenes) ? doc.scenes[0] : undefined;
  if (!isPlainObject(first)) return;
  const path = [first.local_video_path, first.local_image_path, first.local_media_path].find(isLocalDiskPath);
  if (!path) return;
  const trimRaw = first.videoTrimStart ?? first.trim_start_sec;
  const trim = typeof trimRaw === 'number' && Number.isFinite(trimRaw) ? trimRaw : Number(trimRaw) || 0;
  const key = `${path}_${trim}`;
  if (doc.cover_url && doc.cover_source_hash === key) return;
  const folder = path.slice(0, Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
  const outputPath = `${folder}/cover_${Date.now()}.jpg`;
  try {
    const written = await invokeNative<string>('ffmpeg_extract_cover_frame', {
      inputPath: path,
      outputPath,
      seekSec: trim + 0.1,
    });
    doc.cover_url = toAssetUrl(typeof written === 'string' && written ? written : outputPath);
    doc.cover_source_hash = key;
  } catch (e) {
    console.warn(`${DESKTOP_TAG} Cover frame was not made:`, e);
  }
}

function trimmedCopy(stored: MotionProject): MotionProject {
  const copy = stripRuntime(cloneDoc(stored));
  const trimLut = (obj: Record<string, unknown>) => {
    if ('lut_custom_data' in obj) {
      const v = obj.lut_custom_data;
      if (!(typeof v === 'string' && v.length < LUT_DATA_LIMIT)) delete obj.lut_custom_data;
    }
  };
  const bigDataUrl = (v: unknown) => typeof v === 'string' && v.startsWith('data:') && v.length > DATA_URL_LIMIT;
  trimLut(copy);
  for (const scene of Array.isArray(copy.scenes) ? copy.scenes : []) {
    if (!isPlainObject(scene)) continue;
    trimLut(scene);
    if (bigDataUrl(scene.image_url)) scene.image_url = '';
  }
  for (const f of ['cover_image_url', 'thumbnail_url', 'cover_url'] as const) if (bigDataUrl(copy[f])) copy[f] = '';
  // a long song's analysis would fill the storage quota; disk and IndexedDB keep it
  if (SHARED_DATA_FIELD in copy && JSON.stringify(copy[SHARED_DATA_FIELD]).length > SHARED_DATA_LIMIT) delete copy[SHARED_DATA_FIELD];
  return copy;
}

export function offlineSummary(doc: MotionProject): OfflineProjectSummary {
  const first = Array.isArray(doc.scenes) && isPlainObject(doc.scenes[0]) ? doc.scenes[0] : undefined;
  return {
    project_id: doc.project_id,
    title: text(doc.title) || text(doc.name) || 'Untitled',
    updated_at: doc.updated_at,
    visual_style: text(doc.visual_style) || text(doc.template_type) || undefined,
    aspect_ratio: doc.aspect_ratio,
    scenes_count: Array.isArray(doc.scenes) ? doc.scenes.length : 0,
    thumbnail_url:
      text(doc.thumbnail_url) || text(doc.cover_url) || text(first?.image_url) || text(first?.video_url) || '',
  };
}

function readJsonArray(key: string): Record<string, unknown>[] {
  try {
    const v = JSON.parse(localStorage.getItem(key) ?? '[]');
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

function storageKeys(): string[] {
  const keys: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (k !== null) keys.push(k);
  }
  return keys;
}

/** Writes the trimmed copy; true when the copy itself was written. */
function writeLocalCopy(id: string, stored: MotionProject): boolean {
  const copy = trimmedCopy(stored);
  try {
    localStorage.setItem(PROJECT_KEY_PREFIX + id, JSON.stringify(copy));
  } catch (e) {
    if (!isQuotaError(e)) {
      console.warn(`${TAG} localStorage copy failed:`, e);
      return false;
    }
    // Full: make room for the next save by dropping other projects' trimmed
    // copies (their full documents stay on disk and in IndexedDB). Drafts are
    // never dropped: a draft can be the only copy of unsaved work.
    console.warn(`${TAG} localStorage is full, removing other projects' copies:`, e);
    try {
      for (const k of storageKeys()) {
        if (k.startsWith(PROJECT_KEY_PREFIX) && !k.slice(PROJECT_KEY_PREFIX.length).includes(id)) localStorage.removeItem(k);
      }
    } catch (e2) {
      console.warn(`${TAG} Could not clean localStorage:`, e2);
    }
    return false;
  }
  try {
    const list = readJsonArray(OFFLINE_LIST_KEY);
    const summary = offlineSummary(copy);
    const at = list.findIndex((p) => p && p.project_id === id);
    if (at >= 0) list[at] = { ...list[at], ...summary };
    else list.unshift(summary);
    localStorage.setItem(OFFLINE_LIST_KEY, JSON.stringify(list.slice(0, OFFLINE_LIST_LIMIT)));
  } catch (e) {
    console.warn(`${TAG} Offline project list was not updated:`, e);
  }
  return true;
}

/**
 * Saves a project everywhere it is kept. True when at least one copy of the
 * new document was written (a load then takes the newest copy).
 */
export async function saveProjectLocal(projectId: string, document: MotionProject): Promise<boolean> {
  if (!projectId || !document) return false;
  try {
    const sceneCount = Array.isArray(document.scenes) ? document.scenes.length : 0;
    console.log(`💾 ${TAG} Saving project "${text(document.title) || projectId}" (${sceneCount} scenes)`);
    // one stored copy of the records scenes share, before anything walks the scenes
    const doc = packSharedSceneData(cloneDoc(document));
    doc.scenes = Array.isArray(doc.scenes) ? doc.scenes : [];
    const desktop = isDesktopApp();

    await Promise.all((doc.scenes as ProjectScene[]).map((s, i) => (isPlainObject(s) ? saveSceneMedia(projectId, s, i) : undefined)));
    await saveVoice(projectId, doc);
    await saveBgm(projectId, doc);
    await saveTracks(projectId, doc);

    stripRuntime(doc);
    if (desktop) replaceBlobUrls(doc);
    if (desktop && doc.scenes.length > 0) await saveCover(doc);

    const stored: MotionProject = withoutBlobUrls({ ...doc, project_id: projectId, updated_at: new Date().toISOString() });
    let written = 0;

    if (desktop) {
      try {
        await invokeNative('save_project_json_file', { projectId, jsonData: JSON.stringify(stored) });
        written++;
      } catch (e) {
        // The browser copies below still get the new state, and a load takes
        // whichever copy is newest, so the stale disk copy does not win.
        console.warn(`${DESKTOP_TAG} project.json was not written:`, e);
      }
    }

    if (writeLocalCopy(projectId, stored)) written++;

    try {
      await dbPut(PROJECTS_STORE, stored);
      written++;
    } catch (e) {
      console.warn(`${TAG} IndexedDB copy failed:`, e);
    }
    if (written === 0) console.error(`${TAG} saveProjectLocal failed: no copy of the project could be written`);
    return written > 0;
  } catch (e) {
    console.error(`${TAG} saveProjectLocal failed:`, e);
    return false;
  }
}

// ---- load -----------------------------------------------------------------

function parseDoc(value: unknown): MotionProject | null {
  try {
    const v = typeof value === 'string' ? JSON.parse(value) : value;
    return isPlainObject(v) ? (v as MotionProject) : null;
  } catch {
    return null;
  }
}

function savedAt(doc: MotionProject): number {
  const t = typeof doc.updated_at === 'string' ? Date.parse(doc.updated_at) : NaN;
  return Number.isFinite(t) ? t : -Infinity;
}

async function readDiskCopy(id: string): Promise<MotionProject | null> {
  if (!isDesktopApp()) return null;
  try {
    return parseDoc(await invokeNative<string>('load_project_json_file', { projectId: id }));
  } catch {
    return null;
  }
}

async function readDbCopy(id: string): Promise<MotionProject | null> {
  try {
    return parseDoc(await dbGet(PROJECTS_STORE, id));
  } catch {
    return null;
  }
}

function readStorageCopy(key: string): MotionProject | null {
  try {
    return parseDoc(localStorage.getItem(key));
  } catch {
    return null;
  }
}

function imageCacheSize(doc: MotionProject): number {
  let n = 0;
  for (const s of Array.isArray(doc.scenes) ? doc.scenes : []) {
    if (isPlainObject(s) && isPlainObject(s.image_asset_cache)) n += Object.keys(s.image_asset_cache).length;
  }
  return n;
}

/**
 * Loads a project: project.json, then IndexedDB, then the localStorage copy,
 * then the editor's draft. Of the first three, the copy with the newest
 * `updated_at` wins (earlier source on a tie): a save whose disk write failed
 * leaves the newer state only in the browser copies.
 */
export async function loadProjectLocal(projectId: string): Promise<MotionProject | null> {
  if (!projectId) return null;
  const candidates = [
    await readDiskCopy(projectId),
    await readDbCopy(projectId),
    readStorageCopy(PROJECT_KEY_PREFIX + projectId),
  ].filter((d): d is MotionProject => d !== null);
  let doc: MotionProject | null = null;
  for (const c of candidates) if (!doc || savedAt(c) > savedAt(doc)) doc = c;
  if (!doc) doc = readStorageCopy(DRAFT_KEY_PREFIX + projectId);
  if (!doc) return null;
  if (!doc.project_id) doc = { ...doc, project_id: projectId };

  const before = imageCacheSize(doc);
  const hydrated = unpackSharedSceneData(await hydrateProjectMedia(doc));
  if (imageCacheSize(hydrated) > before) await saveProjectLocal(projectId, hydrated);
  const scenes = Array.isArray(hydrated.scenes) ? hydrated.scenes.length : 0;
  const voice = Boolean(text(hydrated.audio_url) || text(hydrated.local_audio_path));
  console.log(
    `📂 ${TAG} Loaded project "${text(hydrated.title) || projectId}" (${scenes} scenes, voice-over: ${voice ? 'yes' : 'no'})`,
  );
  return hydrated;
}

// ---- delete ---------------------------------------------------------------

function matchesId(entry: unknown, id: string): boolean {
  return isPlainObject(entry) && (entry.project_id === id || entry.id === id);
}

export async function deleteProjectLocal(projectId: string): Promise<boolean> {
  if (!projectId) return false;
  console.log(`🗑️ ${TAG} Deleting project ${projectId}`);
  if (isDesktopApp()) {
    try {
      await invokeNative('delete_project_dir', { projectId });
    } catch (e) {
      console.warn(`${DESKTOP_TAG} Project folder was not deleted:`, e);
    }
  }
  try {
    await dbDelete(PROJECTS_STORE, projectId);
    await dbDeletePrefix(MEDIA_BLOBS_STORE, `${projectId}__`);
  } catch (e) {
    console.warn(`${TAG} IndexedDB cleanup failed:`, e);
  }
  try {
    localStorage.removeItem(PROJECT_KEY_PREFIX + projectId);
    localStorage.removeItem(DRAFT_KEY_PREFIX + projectId);
    const lists = [OFFLINE_LIST_KEY, ...storageKeys().filter((k) => k.startsWith(CACHED_LISTS_PREFIX))];
    for (const key of lists) {
      const raw = localStorage.getItem(key);
      if (raw === null) continue;
      let list: unknown;
      try {
        list = JSON.parse(raw);
      } catch {
        continue;
      }
      if (!Array.isArray(list)) continue;
      const kept = list.filter((p) => !matchesId(p, projectId));
      if (kept.length !== list.length) localStorage.setItem(key, JSON.stringify(kept));
    }
  } catch (e) {
    console.warn(`${TAG} localStorage cleanup failed:`, e);
  }
  dispatchPageEvent(REFRESH_PROJECTS_EVENT, { deletedProjectId: projectId });
  return true;
}

// ---- cloud copy -----------------------------------------------------------

/** A copy for the cloud service: no runtime fields, no blob URLs, remote picture URLs restored. */
export function toCloudSafeProject(document: MotionProject): MotionProject {
  const doc = stripRuntime(cloneDoc(document));
  const local = (url: string, ...paths: unknown[]) =>
    (paths.find((p) => typeof p === 'string' && p) as string | undefined) ?? findPersistedMedia(url)?.localPath ?? '';
  const fix = (obj: Record<string, unknown>, fields: string[], ...paths: unknown[]) => {
    for (const f of fields) {
      const v = obj[f];
      if (isBlobUrl(v)) obj[f] = local(v, ...paths);
    }
  };
  doc.scenes = (Array.isArray(doc.scenes) ? doc.scenes : []).map((scene) => {
    if (!isPlainObject(scene)) return scene;
    fix(scene, ['video_url', 'mp4_url', 'hook_video_url'], scene.local_video_path, scene.local_media_path);
    fix(scene, ['image_url', 'bg_url'], scene.local_image_path, scene.local_media_path);
    fix(scene, ['audio_url'], scene.local_audio_path);
    for (const el of Array.isArray(scene.elements) ? scene.elements : []) {
      if (isPlainObject(el)) fix(el, ['media_url', 'url', 'pngUrl'], el.local_media_path);
    }
    const cache = isPlainObject(scene.image_asset_cache) ? scene.image_asset_cache : undefined;
    if (!cache) return scene;
    const back: Record<string, string> = {};
    for (const [remote, entry] of Object.entries(cache)) {
      if (isPlainObject(entry) && typeof entry.asset_url === 'string' && entry.asset_url) back[entry.asset_url] = remote;
    }
    return replaceUrlsDeep(scene, back);
  });
  fix(doc, ['audio_url', 'voice_url'], doc.local_audio_path);
  fix(doc, ['bgm_url'], doc.local_bgm_path);
  for (const c of studioAudioConfigs(doc)) {
    fix(c, ['bgm_url'], c.local_bgm_path, doc.local_bgm_path);
    fix(c, ['voice_url'], doc.local_audio_path);
  }
  for (const list of [doc.audio_tracks, doc.custom_audio_tracks]) {
    for (const t of Array.isArray(list) ? list : []) if (isPlainObject(t)) fix(t, ['src', 'url'], t.local_path);
  }
  return doc;
}
