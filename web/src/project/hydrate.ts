// Repairs a loaded document so that it plays from local files: disk paths get
// asset URLs, remote media is stored into the media folder, and the caption
// lists and style are made consistent.

import {
  assetUrlToPath,
  cacheSceneImages,
  invokeNative,
  isDesktopApp,
  isLocalDiskPath,
  resolveMediaSrc,
  toAssetUrl,
} from './bridge';
import { applyCaptionConsistency } from './captions';
import { cloneDoc, isPlainObject } from './clone';
import { persistMedia, urlFileName } from './media';
import type { AudioConfig, AudioTrack, MotionProject, OverlayElement, PersistedMedia, ProjectScene } from './types';

const TAG = '[hydrateProjectMedia]';
const HTTP = /^https?:\/\//i;

export function sceneKey(scene: ProjectScene, index: number): string {
  const id = scene.scene_id;
  return id === undefined || id === null || id === '' ? String(index + 1) : String(id);
}

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/** The disk path among the given values: a path itself, or the path behind an asset/file URL. */
export function diskPathOf(...values: unknown[]): string {
  for (const v of values) {
    if (typeof v === 'string' && isLocalDiskPath(v)) return v.trim();
    const p = assetUrlToPath(v);
    if (p && isLocalDiskPath(p)) return p;
  }
  return '';
}

function normaliseField(obj: Record<string, unknown>, field: string): void {
  const v = obj[field];
  if (typeof v !== 'string' || !v) return;
  if (v.startsWith('data:') || v.startsWith('blob:')) return;
  obj[field] = resolveMediaSrc(v);
}

/** Remote downloads at once for a whole project. */
export const DOWNLOAD_LIMIT = 3;

type Limit = <T>(job: () => Promise<T>) => Promise<T>;

function limiter(size: number): Limit {
  let running = 0;
  const waiting: (() => void)[] = [];
  return async (job) => {
    if (running >= size) await new Promise<void>((resolve) => waiting.push(resolve));
    running++;
    try {
      return await job();
    } finally {
      running--;
      waiting.shift()?.();
    }
  };
}

function isSceneSound(path: string): boolean {
  return path.includes('scene_') && path.includes('_audio.wav');
}

async function hydrateSceneMedia(pid: string, scene: ProjectScene, index: number, limit: Limit): Promise<void> {
  const key = sceneKey(scene, index);
  const videoUrl = text(scene.video_url) || text(scene.mp4_url) || text(scene.hook_video_url);
  const isVideo = Boolean(scene.local_video_path) || (!scene.local_image_path && Boolean(videoUrl) && scene.media_type !== 'image');
  if (isVideo) {
    let path = diskPathOf(scene.local_video_path, scene.local_media_path, scene.video_url, scene.mp4_url);
    if (!path) {
      const remote = [scene.hook_video_url, scene.video_url, scene.mp4_url].find((u) => typeof u === 'string' && HTTP.test(u)) as
        | string
        | undefined;
      if (remote) {
        try {
          const r = await limit(() => persistMedia(pid, remote, urlFileName(remote) || `scene_${key}_video.mp4`, `scene_${key}_video`));
          if (isLocalDiskPath(r.localPath)) path = r.localPath;
        } catch (e) {
          console.warn(`${TAG} Could not store scene video:`, remote, e);
        }
      }
    }
    if (path) {
      const asset = toAssetUrl(path);
      scene.local_video_path = path;
      scene.local_media_path = path;
      scene.video_url = asset;
      scene.mp4_url = asset;
      if (scene.hook_video_url) scene.hook_video_url = asset;
    } else {
      for (const f of ['video_url', 'mp4_url', 'hook_video_url']) normaliseField(scene, f);
    }
    return;
  }
  const imageUrl = text(scene.image_url) || text(scene.bg_url);
  if (!scene.local_image_path && !imageUrl && !scene.local_media_path) return;
  let path = diskPathOf(scene.local_image_path, scene.local_media_path, scene.image_url, scene.bg_url);
  if (!path) {
    const remote = [scene.image_url, scene.bg_url].find((u) => typeof u === 'string' && HTTP.test(u)) as string | undefined;
    if (remote) {
      try {
        const r = await limit(() => persistMedia(pid, remote, urlFileName(remote) || `scene_${key}_image.png`, `scene_${key}_image`));
        if (isLocalDiskPath(r.localPath)) path = r.localPath;
      } catch (e) {
        console.warn(`${TAG} Could not store scene picture:`, remote, e);
      }
    }
  }
  if (path) {
    const asset = toAssetUrl(path);
    scene.local_image_path = path;
    scene.local_media_path = path;
    scene.image_url = asset;
    scene.bg_url = asset;
  } else {
    for (const f of ['image_url', 'bg_url']) normaliseField(scene, f);
  }
}

function hydrateElements(scene: ProjectScene, desktop: boolean): void {
  if (!Array.isArray(scene.elements)) return;
  for (const el of scene.elements as OverlayElement[]) {
    if (!isPlainObject(el)) continue;
    const path = desktop ? diskPathOf(el.local_media_path, el.media_url) : '';
    if (path) {
      el.local_media_path = path;
      el.media_url = toAssetUrl(path);
    } else {
      normaliseField(el, 'media_url');
    }
  }
}

type Cache = Map<string, Promise<PersistedMedia>>;

async function cacheRemotePictures(
  pid: string,
  scene: ProjectScene,
  index: number,
  cache: Cache,
  limit: Limit,
): Promise<ProjectScene> {
  const key = sceneKey(scene, index);
  return cacheSceneImages(scene, async (url, i) => {
    let job = cache.get(url);
    if (!job) {
      job = limit(() => persistMedia(pid, url, urlFileName(url) || `image_${i + 1}.png`, `scene_${key}_asset_${i + 1}`));
      cache.set(url, job);
    }
    const r = await job;
    // Only a file in the media folder counts: the remote address stays and a later load retries.
    if (!isLocalDiskPath(r.localPath) || r.assetUrl.startsWith('blob:')) return null;
    return { asset_url: r.assetUrl, local_path: r.localPath };
  });
}

async function hydrateVoice(pid: string, doc: MotionProject, desktop: boolean, limit: Limit): Promise<void> {
  if (!desktop) {
    normaliseField(doc, 'audio_url');
    normaliseField(doc, 'voice_url');
    return;
  }
  let path = diskPathOf(doc.local_audio_path, doc.audio_url, doc.voice_url);
  if (path && isSceneSound(path)) path = '';
  if (!path) {
    try {
      const found = await invokeNative<string | null>('find_project_voice_file', { projectId: pid });
      if (typeof found === 'string' && found && !isSceneSound(found)) path = found;
    } catch (e) {
      console.warn(`${TAG} Voice file lookup failed:`, e);
    }
  }
  if (!path && typeof doc.audio_url === 'string' && HTTP.test(doc.audio_url)) {
    try {
      const url = doc.audio_url;
      const r = await limit(() => persistMedia(pid, url, 'voice_narration.mp3', 'voice_audio'));
      if (isLocalDiskPath(r.localPath)) path = r.localPath;
    } catch (e) {
      console.warn(`${TAG} Could not store voice-over:`, e);
    }
  }
  if (path) {
    const asset = toAssetUrl(path);
    doc.local_audio_path = path;
    doc.audio_url = asset;
    doc.voice_url = asset;
  } else {
    normaliseField(doc, 'audio_url');
    normaliseField(doc, 'voice_url');
  }
}

function audioConfigs(doc: MotionProject): AudioConfig[] {
  const studio = isPlainObject(doc.studio_config) ? doc.studio_config : undefined;
  return [studio?.audio_config, doc.audio_config, studio?.audio, doc.audio].filter(isPlainObject) as AudioConfig[];
}

function meaningful(v: unknown): v is string {
  return typeof v === 'string' && v !== '' && v !== '/' && v !== 'null';
}

function hydrateBgm(doc: MotionProject, desktop: boolean): void {
  const configs = audioConfigs(doc);
  const holders: Record<string, unknown>[] = [doc, ...configs];
  if (!desktop) {
    for (const h of holders) normaliseField(h, 'bgm_url');
    return;
  }
  const urls = holders.map((h) => h.bgm_url).filter(meaningful);
  const paths = holders.map((h) => h.local_bgm_path).filter(meaningful);
  const path = diskPathOf(...paths, ...urls);
  if (path) {
    const asset = toAssetUrl(path);
    doc.bgm_url = asset;
    doc.local_bgm_path = path;
    for (const c of configs) {
      c.bgm_url = asset;
      c.local_bgm_path = path;
    }
    return;
  }
  for (const h of holders) {
    if ('local_bgm_path' in h && !isLocalDiskPath(h.local_bgm_path)) delete h.local_bgm_path;
    normaliseField(h, 'bgm_url');
  }
}

function hydrateTracks(doc: MotionProject, desktop: boolean): void {
  for (const list of [doc.audio_tracks, doc.custom_audio_tracks]) {
    if (!Array.isArray(list)) continue;
    for (const t of list as AudioTrack[]) {
      if (!isPlainObject(t)) continue;
      const path = desktop ? diskPathOf(t.local_path, t.src, t.url) : '';
      if (path) {
        const asset = toAssetUrl(path);
        t.local_path = path;
        t.src = asset;
        t.url = asset;
      } else {
        normaliseField(t, 'src');
        normaliseField(t, 'url');
      }
    }
  }
}

/** Answers a new document with local paths, asset URLs and caption defaults filled in. */
export async function hydrateProjectMedia(document: MotionProject): Promise<MotionProject> {
  const doc = cloneDoc(document);
  const desktop = isDesktopApp();
  const pid = text(doc.project_id) || 'default_project';
  const scenes = Array.isArray(doc.scenes) ? (doc.scenes as ProjectScene[]) : [];
  const pictureJobs: Cache = new Map();
  const limit = limiter(DOWNLOAD_LIMIT);

  if (desktop) {
    doc.scenes = await Promise.all(
      scenes.map(async (scene, i) => {
        if (!isPlainObject(scene)) return scene;
        try {
          await hydrateSceneMedia(pid, scene, i, limit);
          hydrateElements(scene, true);
          return await cacheRemotePictures(pid, scene, i, pictureJobs, limit);
        } catch (e) {
          console.warn(`${TAG} Scene ${sceneKey(scene, i)} could not be repaired:`, e);
          return scene;
        }
      }),
    );
  } else {
    for (const scene of scenes) {
      if (!isPlainObject(scene)) continue;
      for (const f of ['video_url', 'mp4_url', 'hook_video_url', 'image_url', 'bg_url']) normaliseField(scene, f);
      hydrateElements(scene, false);
    }
  }
  await hydrateVoice(pid, doc, desktop, limit);
  hydrateBgm(doc, desktop);
  hydrateTracks(doc, desktop);
  applyCaptionConsistency(doc);
  return doc;
}
