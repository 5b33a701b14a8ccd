// Moves a piece of media (a blob, a blob URL, a remote URL or a disk path)
// into the project's media folder, and remembers where each source went so
// that a source is stored once per project for the page's lifetime.

import { assetUrlToPath, invokeNative, isDesktopApp, isLocalDiskPath, toAssetUrl } from './bridge';
import { MEDIA_BLOBS_STORE, dbPut } from './db';
import type { PersistedMedia } from './types';

export const MEDIA_SLICE_BYTES = 8_388_608;
/** Above this a failed slice upload is given up instead of sent as a number array. */
export const BYTE_ARRAY_FALLBACK_LIMIT = 16_777_216;

const TAG = '[LocalProjectStorage]';
const DESKTOP_TAG = '[LocalProjectStorage:Vantrel]';

export type MediaSource = Blob | string;

// Blob sources are held weakly: a dropped blob frees its entries with it.
const blobRecords = new WeakMap<Blob, Map<string, PersistedMedia>>();
const blobInFlight = new WeakMap<Blob, Map<string, Promise<PersistedMedia>>>();
const textRecords = new Map<string, PersistedMedia>();

const EMPTY: PersistedMedia = { localPath: '', assetUrl: '' };

function projectKey(projectId: string): string {
  return projectId || 'default_project';
}

export function rememberPersistedMedia(
  projectId: string,
  source: MediaSource,
  localPath: string,
  assetUrl: string,
): void {
  const pid = projectKey(projectId);
  const record = { localPath, assetUrl };
  if (typeof source === 'string') {
    if (source) textRecords.set(`${pid}|${source}`, record);
    return;
  }
  let perProject = blobRecords.get(source);
  if (!perProject) blobRecords.set(source, (perProject = new Map()));
  perProject.set(pid, record);
}

/** The record of the first text source (of any project) equal to `url`. */
export function findPersistedMedia(url: string): PersistedMedia | null {
  if (!url) return null;
  const suffix = `|${url}`;
  for (const [key, record] of textRecords) {
    if (key.endsWith(suffix)) return { ...record };
  }
  return null;
}

function lookup(pid: string, source: MediaSource): PersistedMedia | undefined {
  if (typeof source === 'string') return textRecords.get(`${pid}|${source}`);
  return blobRecords.get(source)?.get(pid);
}

/** Base name: trimmed, anything but ASCII letters, digits, ".", "_" and "-" made "_", runs of "_" collapsed. */
export function mediaBaseName(name: string): string {
  return name.trim().replace(/[^A-Za-z0-9._-]/g, '_').replace(/_+/g, '_');
}

/** The last path segment of a URL, without query or fragment; empty when there is none. */
export function urlFileName(url: unknown): string {
  if (typeof url !== 'string' || !url || url.startsWith('data:') || url.startsWith('blob:')) return '';
  const path = url.split(/[?#]/)[0] ?? '';
  const last = path.split('/').pop() ?? '';
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

function fileNameOf(source: MediaSource): string {
  return typeof source !== 'string' && typeof (source as File).name === 'string' ? (source as File).name : '';
}

const pause = () => new Promise<void>((r) => setTimeout(r, 0));

async function fetchBlob(url: string): Promise<Blob | null> {
  try {
    const res = await fetch(url);
    if (!res.ok) return null;
    return await res.blob();
  } catch {
    return null;
  }
}

/** Writes a blob into the media folder in raw slices; answers its path, or null when given up. */
async function writeBlobToDisk(pid: string, blob: Blob, fileName: string): Promise<string | null> {
  const headersBase = { 'x-project-id': pid, 'x-file-name': encodeURIComponent(fileName) };
  try {
    let path = '';
    let offset = 0;
    // At least one slice, so that an empty blob still makes its file.
    do {
      const end = Math.min(blob.size, offset + MEDIA_SLICE_BYTES);
      const body = new Uint8Array(await blob.slice(offset, end).arrayBuffer());
      const answer = await invokeNative<string>('write_project_media_chunk', body, {
        headers: { ...headersBase, 'x-offset': String(offset) },
      });
      path = String(answer ?? '');
      offset = end;
      await pause();
    } while (offset < blob.size);
    return path;
  } catch (e) {
    if (blob.size > BYTE_ARRAY_FALLBACK_LIMIT) {
      console.warn(`${DESKTOP_TAG} Chunked upload failed; file too large for the byte-array path (${blob.size} bytes):`, fileName, e);
      return null;
    }
    console.warn(`${DESKTOP_TAG} Chunked upload failed, writing the file whole:`, fileName, e);
    const data = Array.from(new Uint8Array(await blob.arrayBuffer()));
    const answer = await invokeNative<string>('save_project_media_bytes', { projectId: pid, fileName, data });
    return String(answer ?? '');
  }
}

async function store(pid: string, source: MediaSource, storedName: string): Promise<PersistedMedia> {
  const isText = typeof source === 'string';
  const isHttp = isText && /^https?:\/\//i.test(source);
  let blob: Blob | null = isText ? null : source;
  // A remote URL is fetched by the page only when the native download is not taken or failed.
  if (isText && source.startsWith('blob:')) blob = await fetchBlob(source);
  const remoteBlob = async () => {
    if (isHttp && !blob) blob = await fetchBlob(source);
  };

  if (isDesktopApp()) {
    try {
      if (isHttp) {
        try {
          const path = await invokeNative<string>('download_project_media_file', {
            projectId: pid,
            url: source,
            fileName: storedName,
          });
          if (typeof path === 'string' && path) {
            const record = { localPath: path, assetUrl: toAssetUrl(path) };
            rememberPersistedMedia(pid, record.assetUrl, record.localPath, record.assetUrl);
            return record;
          }
        } catch (e) {
          console.warn(`${DESKTOP_TAG} Native download failed, storing the fetched copy:`, source, e);
        }
      }
      await remoteBlob();
      if (blob) {
        const path = await writeBlobToDisk(pid, blob, storedName);
        if (path === null) return { ...EMPTY };
        return { localPath: path, assetUrl: toAssetUrl(path) };
      }
      if (isText) {
        const diskPath = assetUrlToPath(source);
        if (diskPath && isLocalDiskPath(diskPath)) {
          try {
            const path = await invokeNative<string>('copy_file_to_project_media', {
              projectId: pid,
              sourcePath: diskPath,
              targetFileName: storedName,
            });
            return { localPath: String(path), assetUrl: toAssetUrl(String(path)) };
          } catch (e) {
            console.warn(`${DESKTOP_TAG} Copy into the media folder failed, keeping the original file:`, diskPath, e);
            return { localPath: diskPath, assetUrl: toAssetUrl(diskPath) };
          }
        }
      }
    } catch (e) {
      console.warn(`${DESKTOP_TAG} Storing media on disk failed:`, storedName, e);
    }
  }

  await remoteBlob();
  if (blob) {
    try {
      await dbPut(MEDIA_BLOBS_STORE, blob, `${pid}__${storedName}`);
    } catch (e) {
      console.warn(`${TAG} Could not keep media blob in IndexedDB:`, storedName, e);
    }
    return { localPath: storedName, assetUrl: URL.createObjectURL(blob) };
  }
  return isText ? { localPath: '', assetUrl: source } : { ...EMPTY };
}

/**
 * Stores one media source for a project and answers where it now lives.
 * `name` is used when the source has no file name of its own.
 */
export async function persistMedia(
  projectId: string,
  source: MediaSource,
  name: string,
  prefix = 'media',
): Promise<PersistedMedia> {
  const pid = projectKey(projectId);
  const known = lookup(pid, source);
  if (known) return { ...known };

  if (typeof source !== 'string') {
    const running = blobInFlight.get(source)?.get(pid);
    if (running) return { ...(await running) };
  }

  const base = mediaBaseName(fileNameOf(source) || name || 'file');
  const storedName = `${prefix || 'media'}_${Date.now()}_${base}`;
  const job = store(pid, source, storedName).then((record) => {
    if (record.localPath) rememberPersistedMedia(pid, source, record.localPath, record.assetUrl);
    return record;
  });

  if (typeof source !== 'string') {
    let perProject = blobInFlight.get(source);
    if (!perProject) blobInFlight.set(source, (perProject = new Map()));
    perProject.set(pid, job);
    job.finally(() => perProject?.delete(pid)).catch(() => undefined);
  }
  return { ...(await job) };
}

/** Test seam: forget every remembered source. */
export function resetPersistedMediaForTests(): void {
  textRecords.clear();
}
