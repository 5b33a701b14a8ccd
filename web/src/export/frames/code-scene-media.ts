// Pictures and videos a code scene shows, read by the page and handed to the
// scene's isolated frame as bitmaps. The frame's origin is opaque, so what it
// loads itself (the asset layer, the media server, other sites) cannot be read
// back; the page reads only media the scene names itself, so the frame gains
// no reach beyond its own scene.
import type { SceneMediaProvider, SceneMediaRequest } from '@/scene-runtime';
// DOM reading only (no scene code): shared with the isolated frame
import { readsPixels } from '@/scene-runtime/frame/capture';
import { loadExportImage, localPathOf } from './loaders';
import { SEEK_LIMIT_MS, seekVideo, type ExportVideoPool } from './video-pool';

export type VideoFrameAt = (source: string, sec: number) => Promise<VideoFrame | null>;

const ASSET_PREFIX = 'asset://localhost/';

let servedBase: string | null = null;
/** Where the shell serves asset media from (the Linux loopback media server), or null. */
function mediaServerBase(): string | null {
  if (servedBase === null) {
    const probe = document.createElement('source');
    probe.src = ASSET_PREFIX;
    servedBase = probe.src && probe.src !== ASSET_PREFIX ? probe.src : '';
  }
  return servedBase || null;
}

/** The asset address behind a media-server address (media elements of the page are rewritten to it). */
export function assetAddressOf(url: string): string {
  const base = mediaServerBase();
  return base && url.startsWith(base) ? ASSET_PREFIX + url.slice(base.length) : url;
}

/** Whether the scene names the address itself: in its code text, or as its hook video. */
export function sceneNamesMedia(url: string, code: string, named: string[]): boolean {
  const forms = new Set<string>([url]);
  const path = localPathOf(url);
  if (path) forms.add(path).add('file://' + path);
  try {
    const u = new URL(url);
    if (typeof location !== 'undefined' && u.origin === location.origin) forms.add(u.pathname + u.search);
  } catch {
    /* not an absolute address */
  }
  for (const f of forms) if (f && (named.includes(f) || namesWhole(code, f))) return true;
  return false;
}

// The address as a whole literal in the code, not the start or end of a longer one.
function namesWhole(code: string, address: string): boolean {
  for (let i = code.indexOf(address); i >= 0; i = code.indexOf(address, i + 1)) {
    const before = i > 0 ? code[i - 1]! : '';
    const after = code[i + address.length] ?? '';
    if (/^["'`\s(,=:{]?$/.test(before) && /^["'`\s),;}]?$/.test(after)) return true;
  }
  return false;
}

/** A bitmap of `src` at its own size (a fresh copy the frame may keep). */
function bitmapOf(src: CanvasImageSource, w: number, h: number): ImageBitmap | null {
  if (!(w > 0 && h > 0) || !readsPixels(src)) return null;
  const c = new OffscreenCanvas(w, h);
  c.getContext('2d')!.drawImage(src, 0, 0, w, h);
  return c.transferToImageBitmap();
}

const nameOf = (url: string) => {
  const last = (localPathOf(url) ?? url).split(/[?#]/)[0]!.split('/').pop() || url;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
};

export interface ExportMediaInput {
  pool: ExportVideoPool;
  createdBlobUrls: string[];
  videoFrameAt?: VideoFrameAt;
}

/**
 * The pictures and video frames the export draws for scenes it does not paint
 * itself (code scenes, built-in scenes captured off-screen), read the way the
 * compositor reads its own: pictures through the native side where there is
 * one, videos from the sequential decoders (their bytes through the native
 * side), else a pooled element loaded cross-origin. Frames a scene's own
 * element shows would taint the canvas for media of another origin.
 */
export interface ExportMedia {
  picture(url: string): Promise<HTMLImageElement | null>;
  /** The video's picture at `sec` of its own time (a decoded frame stays open until the source is asked again), or null. */
  videoFrame(url: string, sec: number): Promise<VideoFrame | HTMLVideoElement | null>;
}

function metadataKnown(v: HTMLVideoElement, limitMs: number): Promise<void> {
  if (v.readyState >= HTMLMediaElement.HAVE_METADATA || v.error) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      v.removeEventListener('loadedmetadata', done);
      v.removeEventListener('error', done);
      resolve();
    };
    const timer = setTimeout(done, limitMs);
    v.addEventListener('loadedmetadata', done);
    v.addEventListener('error', done);
  });
}

export function exportMedia(input: ExportMediaInput): ExportMedia {
  const pictures = new Map<string, Promise<HTMLImageElement | null>>();
  return {
    picture(url) {
      let p = pictures.get(url);
      if (!p) pictures.set(url, (p = loadExportImage(url, input.createdBlobUrls)));
      return p;
    },
    async videoFrame(url, sec) {
      const at = Number.isFinite(sec) ? Math.max(0, sec) : 0;
      const decoded = input.videoFrameAt ? await input.videoFrameAt(url, at).catch(() => null) : null;
      if (decoded) return decoded;
      const v = input.pool.getVideo(url);
      await metadataKnown(v, SEEK_LIMIT_MS);
      if (v.error) return null;
      const d = v.duration;
      const target = Number.isFinite(d) && d > 0 ? Math.min(at, Math.max(0, d - 0.05)) : at;
      return (await seekVideo(v, target)) && v.videoWidth > 0 ? v : null;
    },
  };
}

export interface CodeSceneMediaInput {
  label: string;
  code: string;
  /** Addresses the scene names outside its code (its hook video). */
  named: string[];
  media: ExportMedia;
  /** Records a line naming media the file goes without. */
  omit: (line: string) => void;
}

export const withoutMediaText = (label: string, kind: 'image' | 'video', url: string) =>
  'Scene ' + label + ' exported without its ' + (kind === 'video' ? 'video ' : 'picture ') + nameOf(url);

/** Answers the frame's requests for one code scene. */
export function codeSceneMediaProvider(input: CodeSceneMediaInput): SceneMediaProvider {
  const answer = async (req: SceneMediaRequest): Promise<ImageBitmap | null> => {
    const address = assetAddressOf(req.url);
    if (!sceneNamesMedia(address, input.code, input.named)) {
      console.warn('[ExportFrames] a code scene asked for media it does not name:', req.url);
      return null;
    }
    if (req.kind === 'image') {
      const img = await input.media.picture(address);
      return img ? bitmapOf(img, img.naturalWidth, img.naturalHeight) : null;
    }
    const frame = await input.media.videoFrame(address, req.sec);
    if (!frame) return null;
    return 'displayWidth' in frame ? bitmapOf(frame, frame.displayWidth, frame.displayHeight) : bitmapOf(frame, frame.videoWidth, frame.videoHeight);
  };
  return async (req) => {
    const bitmap = await answer(req).catch(() => null);
    if (!bitmap) input.omit(withoutMediaText(input.label, req.kind, req.url));
    return bitmap;
  };
}
