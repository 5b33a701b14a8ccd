// The home view's project cards and the recent list: what a card shows, and
// how the list moves when projects are created, refreshed or deleted.
import { isVideoUrl, readCachedProjects, styleLabel } from '@/library-tab/rules';

export type Json = Record<string, unknown>;
export type RecentProject = Json & { project_id: string };

export { readCachedProjects, styleLabel };

const PROJECTS_PREFIX = 'fennick_cached_projects_';
export const GLOBAL_RECENT_KEY = PROJECTS_PREFIX + 'global';
export const recentKey = (userKey: string) => PROJECTS_PREFIX + userKey;
export const RECENT_LIMIT = 20;

const text = (v: unknown): string | null => (typeof v === 'string' && v ? v : null);
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const scenesOf = (p: Json): Json[] => (Array.isArray(p.scenes) ? p.scenes.map(rec) : []);

const SCENE_COVER_FIELDS = ['cover_url', 'cover_image_url', 'thumbnailUrl', 'thumbnail_url', 'image_url', 'bg_image_url', 'bgImageUrl'] as const;

/** A card cover that is in fact a clip (or a clip's blob) is no picture. */
function pictureOnly(url: string | null): string | null {
  return url && !isVideoUrl(url) ? url : null;
}

/** The card's picture: the project's cover fields, else the first scene holding one of the seven. */
export function cardCover(p: Json): string | null {
  const own = [p.cover_url, p.coverUrl, p.cover_image_url, p.thumbnail_url].map(text).find(Boolean) ?? null;
  if (own) return pictureOnly(own);
  const scene = scenesOf(p).find((s) => SCENE_COVER_FIELDS.some((k) => text(s[k])));
  if (!scene) return null;
  return pictureOnly(SCENE_COVER_FIELDS.map((k) => text(scene[k])).find(Boolean) ?? null);
}

/** The clip that plays under the pointer (and whose first frame stands in for a missing cover). */
export function cardClip(p: Json): string | null {
  const scene = scenesOf(p).find((s) => text(s.video_url) || text(s.mp4_url) || text(s.local_media_path));
  const clip = (scene && (text(scene.video_url) ?? text(scene.mp4_url))) ?? text(p.mp4_url);
  return clip && !clip.startsWith('blob:') ? clip : null;
}

/** An empty project: nothing in it yet (no media, no sound, no cover). */
export function isEmptyProject(p: Json): boolean {
  if (p.visual_style !== 'custom_empty' && p.template_type !== 'custom_empty') return false;
  const media = scenesOf(p).some((s) => ['video_url', 'mp4_url', 'image_url', 'local_media_path'].some((k) => text(s[k])));
  return !media && !text(p.audio_url) && !cardCover(p);
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function cardSeconds(p: Json): number {
  if (isEmptyProject(p)) return 0;
  const own = num(p.duration_sec);
  if (own !== null) return Math.round(own);
  const sum = scenesOf(p).reduce((t, s) => {
    const len = num(s.duration_sec) ?? num(s.durationSec) ?? ((num(s.end_sec) ?? 0) - (num(s.start_sec) ?? 0));
    return t + (Number.isFinite(len) ? len : 0);
  }, 0);
  return Math.round(sum);
}

export const cardLength = (p: Json) => cardSeconds(p) + 's';
export const cardTitle = (p: Json) => text(p.title) ?? text(p.prompt) ?? 'Dự án Fennick';
export const cardStyle = (p: Json) => styleLabel(p.visual_style);

/** Puts a project first, dropping an older entry of the same id. */
export function withProjectFirst<T extends Json>(list: T[], project: T): T[] {
  return [project, ...list.filter((p) => p.project_id !== project.project_id)];
}

/** Writes the recent list under the given keys; a refusing storage is ignored. */
export function storeRecent(list: unknown[], keys: string[]): void {
  const body = JSON.stringify(list);
  for (const key of keys) {
    try {
      localStorage.setItem(key, body);
    } catch {
      /* storage full or refused */
    }
  }
}

export function deletePrompt(p: Json, t: (vi: string, en: string) => string): string {
  const name = '"' + (text(p.title) ?? String(p.project_id)) + '"';
  return t('Xóa vĩnh viễn dự án ' + name + ' (bao gồm file media và dữ liệu)?', 'Permanently delete project ' + name + ' and all its media files?');
}
