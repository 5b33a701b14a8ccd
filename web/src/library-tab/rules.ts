// The library tab's pure rules: covers, labels, the stored project lists and
// how a file listing meets the cache.
import { readStored } from '@/app-frame/web-storage';
import { LibraryCache, type LibraryCategory, type LibraryFile } from '@/cloud/library';

export const UPLOAD_MAX_BYTES = 104_857_600;
export const RECENT_COUNT = 8;
export const PROJECT_PAGE = 10;
export const FILE_PAGE = 100;

export type Project = Record<string, unknown> & { project_id: string };

const PROJECTS_PREFIX = 'fennick_cached_projects_';
export const GLOBAL_PROJECTS_KEY = PROJECTS_PREFIX + 'global';
export const projectsKey = (userKey: string) => PROJECTS_PREFIX + userKey;

const text = (v: unknown) => (typeof v === 'string' && v ? v : null);
const firstScene = (p: Record<string, unknown>): Record<string, unknown> => {
  const scenes = p.scenes;
  const s = Array.isArray(scenes) ? scenes[0] : null;
  return s && typeof s === 'object' ? (s as Record<string, unknown>) : {};
};
const firstOf = (...values: unknown[]) => {
  for (const v of values) {
    const t = text(v);
    if (t) return t;
  }
  return null;
};

/** A video address: ".mp4", ".webm", ".mov", or a "blob:" URL that does not say "image". */
export function isVideoUrl(url: string): boolean {
  const path = url.split(/[?#]/)[0]!.toLowerCase();
  return /\.(mp4|webm|mov)$/.test(path) || (url.startsWith('blob:') && !url.includes('image'));
}

/** The card's cover; a video cover falls back to a picture field, else none. */
export function projectCover(p: Record<string, unknown>): string | null {
  const s = firstScene(p);
  const cover = firstOf(p.cover_url, p.coverUrl, p.cover_image_url, p.thumbnail_url, s.cover_url, s.cover_image_url, s.thumbnailUrl, s.image_url);
  if (!cover || !isVideoUrl(cover)) return cover;
  // a video in the fallback fields would be no picture either
  return [p.cover_url, p.coverUrl, s.bg_image_url, s.bgImageUrl].map(text).find((v) => v && !isVideoUrl(v)) ?? null;
}

/** The recent strip's cover (its shorter list of fields). */
export function stripCover(p: Record<string, unknown>): string | null {
  const s = firstScene(p);
  return firstOf(p.cover_url, p.coverUrl, p.cover_image_url, p.thumbnail_url, s.cover_url, s.cover_image_url, s.image_url);
}

const STYLE_LABELS: Record<string, string> = {
  whiteboard_stream_hand: 'Bút vẽ tay',
  handdrawn_fast_doodle: 'Doodle nhanh',
  apple_modern_motion: 'Modern Motion',
  character_animation: 'Nhân vật',
  science_explainer: 'Khoa học',
  dialogue_scene: 'Hội thoại',
  product_ads_motion: 'Quảng cáo',
};

export function styleLabel(style: unknown): string {
  const s = typeof style === 'string' ? style : '';
  if (!s) return 'Mặc định';
  return STYLE_LABELS[s] ?? s;
}

export const projectTitle = (p: Record<string, unknown>) => firstOf(p.title, p.prompt) ?? 'Dự án Fennick';

export function sceneCount(p: Record<string, unknown>): number {
  if (typeof p.scenes_count === 'number') return p.scenes_count;
  return Array.isArray(p.scenes) ? p.scenes.length : 0;
}

export const durationText = (p: Record<string, unknown>) => Math.round(Number(p.duration_sec) || 0) + 's';

/** The stored list of the user, else the shared one; none when neither is a non-empty array. */
export function readCachedProjects(userKey: string): Project[] | null {
  for (const key of [projectsKey(userKey), GLOBAL_PROJECTS_KEY]) {
    try {
      const v = JSON.parse(readStored(key) ?? 'null');
      if (Array.isArray(v) && v.length) return v as Project[];
    } catch {
      /* unreadable: the next one */
    }
  }
  return null;
}

export function storeProjects(userKey: string, projects: Project[]): void {
  const text = JSON.stringify(projects.slice(0, PROJECT_PAGE));
  for (const key of [projectsKey(userKey), GLOBAL_PROJECTS_KEY]) {
    try {
      localStorage.setItem(key, text);
    } catch {
      /* storage full or refused */
    }
  }
}

/** Drops a project from a list; the total goes down by one, never below 0. */
export function withoutProject(projects: Project[], total: number, id: string): { projects: Project[]; total: number } {
  return { projects: projects.filter((p) => p.project_id !== id), total: Math.max(0, total - 1) };
}

/** Appends a further page, skipping projects already listed. */
export function appendProjects(projects: Project[], more: Project[]): Project[] {
  const ids = new Set(projects.map((p) => p.project_id));
  return [...projects, ...more.filter((p) => !ids.has(p.project_id))];
}

/** `since` for a file listing: the last synchronisation, unless forced or nothing is cached. */
export function listingSince(cached: LibraryFile[], lastSync: number | null, force: boolean): string | undefined {
  if (force || !lastSync || !cached.length) return undefined;
  return String(lastSync);
}

/**
 * What a listing answer makes of the list: a delta merges into the cache (an
 * empty one changes nothing: null); a full answer replaces it.
 */
export function filesAfterListing(cached: LibraryFile[], answer: LibraryFile[], since: string | undefined): LibraryFile[] | null {
  if (since) return answer.length ? LibraryCache.mergeDeltaFiles(cached, answer) : null;
  return answer;
}

export const fileId = (f: LibraryFile) => String(f.library_id ?? f.file_id ?? '');

export const CATEGORY_LABELS: Record<LibraryCategory, readonly [string, string]> = {
  projects: ['Dự Án Video AI', 'AI Projects'],
  images: ['Hình Ảnh', 'Images'],
  videos: ['Video Xuất', 'Videos'],
  audio: ['Âm Thanh', 'Audio'],
};
