// Which video a scene shows.

const IMAGE_OR_AUDIO = /\.(png|jpe?g|webp|gif|svg|avif|bmp|heic|mp3|wav|m4a|aac|ogg|flac)(?:[?#].*)?$/i;
const VIDEO_NAME = /\.(mp4|mov|m4v|webm|mkv)(?:[?#].*)?$/i;

function decoded(url: string): string {
  try {
    return decodeURIComponent(url);
  } catch {
    return url;
  }
}

export function isImageOrAudioUrl(url: unknown): boolean {
  if (typeof url !== 'string' || !url) return false;
  const u = decoded(url);
  if (/^data:(image|audio)\//i.test(u)) return true;
  return IMAGE_OR_AUDIO.test(u);
}

export interface SourceScene {
  _rawFile?: unknown;
  local_video_path?: unknown;
  local_media_path?: unknown;
  video_url?: unknown;
  mp4_url?: unknown;
  videoUrl?: unknown;
  url?: unknown;
  image_url?: unknown;
  original_image_url?: unknown;
  code?: unknown;
  render_spec?: unknown;
  financial_spec?: unknown;
  [key: string]: unknown;
}

function isVideoFile(v: unknown): v is Blob {
  return typeof Blob !== 'undefined' && v instanceof Blob && typeof v.type === 'string' && v.type.startsWith('video/');
}

const blobUrls = new WeakMap<Blob, string>();

function fileUrl(file: Blob): string {
  let url = blobUrls.get(file);
  if (!url) {
    url = URL.createObjectURL(file);
    blobUrls.set(file, url);
  }
  return url;
}

function ownSource(scene: SourceScene): string | null {
  if (isVideoFile(scene._rawFile)) return fileUrl(scene._rawFile);
  for (const k of ['local_video_path', 'local_media_path', 'video_url', 'mp4_url', 'videoUrl'] as const) {
    const v = scene[k];
    if (typeof v === 'string' && v.trim() && !isImageOrAudioUrl(v)) return v;
  }
  for (const k of ['url', 'image_url', 'original_image_url'] as const) {
    const v = scene[k];
    if (typeof v === 'string' && VIDEO_NAME.test(v)) return v;
  }
  return null;
}

function fallbackFor(scene: SourceScene, fallback: string | null | undefined): string | null {
  if (scene.code || scene.render_spec || scene.financial_spec) return null;
  if (!fallback || isImageOrAudioUrl(fallback)) return null;
  return fallback;
}

/** The scene's video source: its own, else the fallback (never for generated or spec scenes). */
export function sceneVideoSource(scene: SourceScene | null | undefined, fallback?: string | null): string | null {
  if (!scene) return null;
  return ownSource(scene) ?? fallbackFor(scene, fallback);
}

export function resolveSceneVideoSource(
  scene: SourceScene | null | undefined,
  fallback?: string | null,
): { source: string | null; inherited: boolean } {
  if (!scene) return { source: null, inherited: false };
  const own = ownSource(scene);
  if (own) return { source: own, inherited: false };
  const source = fallbackFor(scene, fallback);
  return { source, inherited: !!source };
}
