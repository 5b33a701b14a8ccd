// Fetching every scene's video, background picture, overlay pictures and look before the first frame.
import { preloadExportLuts, type PreloadedLuts } from '@/looks';
import { sceneVideoSource, type SourceScene } from '@/video';
import { loadExportImage, resolvePlayableUrl } from './loaders';
import { DEFAULT_LANGUAGE_BACKGROUND_URL, PLACEHOLDER_NEWS_IMAGE_URL } from './settings';

type Json = Record<string, unknown>;

export interface ExportAssetInput {
  scenes: Json[];
  visualStyle?: string;
  templateParams?: Json | null;
  projectData?: Json | null;
  news_custom_images?: unknown[];
  productImages?: unknown[];
}

export interface PreloadedAssets {
  loadedVideosMap: Map<string, HTMLVideoElement>;
  loadedBgImagesMap: Map<string, HTMLImageElement>;
  loadedElementsMap: Map<string, HTMLImageElement>;
  loadedLutsMap: PreloadedLuts;
  createdBlobUrls: string[];
  /** Scenes whose video did not load: the file goes without it, and the export says so. */
  droppedVideos: DroppedVideo[];
}

export interface DroppedVideo {
  sceneId: string;
  index: number;
  url: string;
}

export type PreloadProgress = (percent: number, message: string) => void;

export interface PreloadOptions {
  /** How long a video may take to get ready. */
  videoTimeoutMs?: number;
  /** How long a local video (asset layer, media server) still loading is waited for beyond that. */
  localVideoTimeoutMs?: number;
}

export const VIDEO_PRELOAD_TIMEOUT_MS = 10_000;
// A busy machine can take far longer than the remote limit to open a local clip.
export const LOCAL_VIDEO_PRELOAD_TIMEOUT_MS = 120_000;

const str = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});

/** The id under which a scene's assets are stored: its scene id, else its index. */
export function sceneIdOf(scene: Json, index: number): string {
  const id = scene.scene_id;
  return id !== undefined && id !== null && id !== '' ? String(id) : String(index);
}

export function sceneKeys(scene: Json, index: number): string[] {
  const s = sceneIdOf(scene, index);
  return ['scene_' + s, s, 'idx_' + index, String(index)];
}

export function elementKeys(scene: Json, index: number, j: number): string[] {
  const s = sceneIdOf(scene, index);
  return [`el_${s}_${j}`, `${s}_${j}`, `el_idx_${index}_${j}`, `${index}_${j}`];
}

export function sceneStyleOf(scene: Json, exportStyle: string | undefined): string {
  return String(str(scene.visual_style) ?? str(scene.template_type) ?? exportStyle ?? 'learn_language_video')
    .toLowerCase()
    .trim();
}

export const isLanguageStyle = (s: string) => s.startsWith('learn_language') || s === 'listen_learn' || s === 'video_subtitle';
export const isNewsStyle = (s: string) =>
  s.includes('news_60s') || s.includes('breaking_news') || s === 'video_news' || s === 'video_news_short';

function isRawFile(v: unknown, kind: 'video/' | 'image/'): v is Blob {
  return typeof Blob !== 'undefined' && v instanceof Blob && v.type.startsWith(kind);
}

/** The address of a scene's background picture, by the style's order of fields and fall-backs. */
export function backgroundImageAddress(scene: Json, index: number, input: ExportAssetInput, createdBlobUrls: string[]): string | null {
  const style = sceneStyleOf(scene, input.visualStyle);
  const tp = rec(input.templateParams);
  const language = isLanguageStyle(style);
  const fields = language
    ? [scene.bg_image_url, scene.bg_url, scene.local_image_path, scene.local_media_path, tp.bg_image_url, scene.custom_bg_url]
    : [
        scene.image_url, scene.local_image_path, scene.local_media_path, scene.original_image_url, scene.custom_image_url,
        scene.crawled_image, scene.bg_image_url, scene.bg_url, scene.imageUrl, scene.thumbnailUrl, scene.image,
      ];
  let found = fields.map(str).find((v) => v !== undefined) ?? null;
  if (!found && language) found = DEFAULT_LANGUAGE_BACKGROUND_URL;
  if (found) return found;
  if (isRawFile(scene._rawFile, 'image/')) {
    const url = URL.createObjectURL(scene._rawFile);
    createdBlobUrls.push(url);
    return url;
  }
  const at = (list: unknown) => (Array.isArray(list) ? str(list[index]) : undefined);
  return (
    at(tp.news_custom_images) ??
    at(input.news_custom_images) ??
    at(input.productImages) ??
    at(scene.product_images) ??
    str(tp.bg_image_url) ??
    (language ? DEFAULT_LANGUAGE_BACKGROUND_URL : undefined) ??
    (isNewsStyle(style) ? PLACEHOLDER_NEWS_IMAGE_URL : undefined) ??
    null
  );
}

const IMAGE_ELEMENT_TYPES = new Set(['image', 'sticker', 'brand_icon', 'logo']);

/** The address of an overlay element's picture, or null when it shows none. */
export function elementImageAddress(el: Json): string | null {
  const v = [el.media_url, el.local_media_path, el.content, el.sticker_url, el.url, el.image_url].find((x) => x !== undefined && x !== null && x !== '');
  if (typeof v !== 'string') return null;
  const looksLikeMedia = /^(http|data:|blob:|asset:|\/)/.test(v) || v.includes(':\\');
  return IMAGE_ELEMENT_TYPES.has(String(el.type)) || looksLikeMedia ? v : null;
}

function pageOrigin(): string {
  return typeof location === 'undefined' ? '' : location.origin;
}

/** An http(s) address of another origin than the page's: a local service on 127.0.0.1 is one too (the desktop page is vantrel://localhost). */
function isOtherOrigin(url: string, origin: string): boolean {
  if (!/^https?:\/\//i.test(url)) return false;
  try {
    return new URL(url).origin !== origin;
  } catch {
    return true;
  }
}

/**
 * Where the shell really sends a media address: on Linux the shell hands asset
 * URLs of media elements to its loopback media server (a detached <source>
 * shows the rewritten address without loading anything).
 */
function servedMediaUrl(url: string): string {
  const probe = document.createElement('source');
  probe.src = url;
  return probe.src || url;
}

/** Cross-origin loads for videos of another origin, and for asset videos the shell serves from its loopback media server (else frames taint the canvas). */
export function needsCorsLoad(url: string, served: string, origin = pageOrigin()): boolean {
  if (isOtherOrigin(url, origin)) return true;
  return /^asset:/i.test(url) && /^https?:\/\/127\.0\.0\.1[:/]/i.test(served);
}

const STEP_LIMIT_MS = 2_000;

function settled(p: Promise<unknown> | undefined, ms: number): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((r) => (timer = setTimeout(r, ms)));
  return Promise.race([(p ?? Promise.resolve()).then(() => {}, () => {}), limit]).finally(() => clearTimeout(timer));
}

function nextEvent(v: HTMLVideoElement, names: string[]): Promise<void> {
  return new Promise((resolve) => {
    const on = () => {
      for (const n of names) v.removeEventListener(n, on);
      resolve();
    };
    for (const n of names) v.addEventListener(n, on);
  });
}

/**
 * Play, pause and rewind once so that a first frame is decoded. Each step waits
 * for the one before (each bounded): WebKitGTK's player locked up the page
 * for good when it was paused while its first picture was still being
 * prerolled, right after the metadata.
 */
async function decodeFirstFrame(v: HTMLVideoElement, dataLimitMs: number): Promise<void> {
  try {
    if (v.readyState < HTMLMediaElement.HAVE_CURRENT_DATA && !v.error) await settled(nextEvent(v, ['loadeddata', 'error']), dataLimitMs);
    if (v.error) return;
    await settled(v.play(), STEP_LIMIT_MS);
    v.pause();
    if (v.currentTime !== 0) {
      const seeked = nextEvent(v, ['seeked', 'error']);
      v.currentTime = 0;
      await settled(seeked, STEP_LIMIT_MS);
    }
  } catch {
    /* errors ignored: the frame reader and the seeks cope with an element as it is */
  }
}

async function loadVideo(source: string, timeoutMs: number, localTimeoutMs: number): Promise<HTMLVideoElement | null> {
  const url = resolvePlayableUrl(source);
  const v = document.createElement('video');
  if (needsCorsLoad(url, servedMediaUrl(url))) v.crossOrigin = 'anonymous';
  v.playsInline = true;
  v.muted = true;
  v.preload = 'auto';
  Object.assign(v.style, {
    position: 'fixed', top: '0', left: '0', width: '320px', height: '180px', opacity: '0.001', zIndex: '-99999', pointerEvents: 'none',
  });
  document.body.appendChild(v);
  // the studio's own files (asset layer, its media server behind it, object URLs); other servers get the plain limit
  const local = /^(asset:|blob:|data:|https?:\/\/asset\.localhost\/)/i.test(url);
  let ended = 'timeout';
  await new Promise<void>((resolve) => {
    const events = ['loadedmetadata', 'loadeddata', 'canplay', 'resize', 'error'];
    const started = performance.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const done = () => {
      clearTimeout(timer);
      clearTimeout(sizing);
      for (const e of events) v.removeEventListener(e, onEvent);
      resolve();
    };
    // WebKitGTK on a busy machine can report a clip's metadata, even data to
    // play, before its picture size: the size is waited for within the limit
    let sizing: ReturnType<typeof setTimeout> | undefined;
    const waitForSize = () => {
      clearTimeout(sizing);
      if (v.error || v.videoWidth > 0 || performance.now() - started >= (local ? localTimeoutMs : timeoutMs)) return done();
      sizing = setTimeout(waitForSize, 100);
    };
    const onEvent = (e: Event) => {
      ended = e.type;
      if (e.type === 'error') {
        clearTimeout(sizing);
        return done();
      }
      waitForSize();
    };
    // a local file still loading is given the longer bound; a remote one is not waited for beyond the limit
    const check = () => {
      const loading = !v.error && v.networkState !== HTMLMediaElement.NETWORK_NO_SOURCE;
      if (local && loading && performance.now() - started < localTimeoutMs) {
        timer = setTimeout(check, 250);
        return;
      }
      console.warn('[AssetPreloader] video preload timeout after 10s', url);
      done();
    };
    timer = setTimeout(check, timeoutMs);
    for (const e of events) v.addEventListener(e, onEvent);
    v.src = url;
  });
  // the size as the wait saw it: a rewind may hide it for a moment
  const width = v.videoWidth;
  const height = v.videoHeight;
  if (width > 0 && height > 0) {
    await decodeFirstFrame(v, local ? localTimeoutMs : timeoutMs);
    v.width = width;
    v.height = height;
    v.style.width = width + 'px';
    v.style.height = height + 'px';
    return v;
  }
  console.warn('[AssetPreloader] rejected invalid video source', url, ended, 'error ' + (v.error?.code ?? 0), 'ready ' + v.readyState, 'network ' + v.networkState);
  v.removeAttribute('src');
  v.load();
  v.remove();
  return null;
}

/** Loads every scene's assets; progress 15 once at the start. */
export async function AssetPreloader(input: ExportAssetInput, onProgress?: PreloadProgress, options: PreloadOptions = {}): Promise<PreloadedAssets> {
  onProgress?.(15, 'Đang nạp toàn diện tài nguyên (Video + Ảnh Nền + Lớp Phủ)...');
  const assets: PreloadedAssets = {
    loadedVideosMap: new Map(),
    loadedBgImagesMap: new Map(),
    loadedElementsMap: new Map(),
    loadedLutsMap: new Map(),
    createdBlobUrls: [],
    droppedVideos: [],
  };
  const scenes = Array.isArray(input.scenes) ? input.scenes.map(rec) : [];
  const project = rec(input.projectData);
  const fallbackVideo = str(project.video_url) ?? str(project.mp4_url) ?? null;
  const timeoutMs = options.videoTimeoutMs ?? VIDEO_PRELOAD_TIMEOUT_MS;
  const localTimeoutMs = Math.max(timeoutMs, options.localVideoTimeoutMs ?? LOCAL_VIDEO_PRELOAD_TIMEOUT_MS);

  for (let i = 0; i < scenes.length; i += 3) {
    await Promise.all(
      scenes.slice(i, i + 3).map(async (scene, k) => {
        const index = i + k;
        let source: string | null;
        if (isRawFile(scene._rawFile, 'video/')) {
          // our own object URL, so that revoking it leaves the studio's one alone
          source = URL.createObjectURL(scene._rawFile);
          assets.createdBlobUrls.push(source);
        } else source = sceneVideoSource(scene as SourceScene, fallbackVideo);
        if (!source) return;
        const video = await loadVideo(source, timeoutMs, localTimeoutMs);
        if (video) for (const key of sceneKeys(scene, index)) assets.loadedVideosMap.set(key, video);
        else assets.droppedVideos.push({ sceneId: sceneIdOf(scene, index), index, url: source });
      }),
    );
  }

  const jobs: Promise<void>[] = [];
  scenes.forEach((scene, index) => {
    const bg = backgroundImageAddress(scene, index, input, assets.createdBlobUrls);
    if (bg) {
      jobs.push(
        loadExportImage(bg, assets.createdBlobUrls).then((img) => {
          if (img) for (const key of sceneKeys(scene, index)) assets.loadedBgImagesMap.set(key, img);
        }),
      );
    }
    const elements = Array.isArray(scene.elements) ? scene.elements : [];
    elements.forEach((raw, j) => {
      const address = elementImageAddress(rec(raw));
      if (!address) return;
      jobs.push(
        loadExportImage(address, assets.createdBlobUrls).then((img) => {
          if (img) for (const key of elementKeys(scene, index, j)) assets.loadedElementsMap.set(key, img);
        }),
      );
    });
  });
  await Promise.all(jobs);

  try {
    assets.loadedLutsMap = await preloadExportLuts(scenes);
  } catch (e) {
    console.warn('[AssetPreloader] looks not preloaded:', e);
  }
  console.log(
    `[AssetPreloader] videos ${assets.loadedVideosMap.size / 4}, backgrounds ${assets.loadedBgImagesMap.size / 4}, ` +
      `overlays ${assets.loadedElementsMap.size / 4}, looks ${assets.loadedLutsMap.size / 4}`,
  );
  return assets;
}

export function disposeAssets(assets: PreloadedAssets): void {
  for (const url of assets.createdBlobUrls) URL.revokeObjectURL(url);
  assets.createdBlobUrls.length = 0;
  for (const v of new Set(assets.loadedVideosMap.values())) {
    try {
      v.pause();
      v.removeAttribute('src');
      v.load();
    } catch {
      /* ignored */
    }
    v.remove();
  }
  assets.loadedVideosMap.clear();
  assets.loadedBgImagesMap.clear();
  assets.loadedElementsMap.clear();
  assets.loadedLutsMap.clear();
  assets.droppedVideos.length = 0;
}
