// Which copy of a project the editor opens: a live one as it is, else a
// complete local copy, else a given object with code, else the cloud's, else
// the given object, else whatever local copy there is. Every failure is only
// logged; none opens nothing else.
import { fennickService } from '@/cloud/service';
import { hydrateProjectMedia, loadProjectLocal, saveProjectLocal } from '@/project';
import type { MotionProject, ProjectScene } from '@/project/types';

type Json = Record<string, unknown>;
const PENDING = ['processing', 'queued', 'pending'];

const scenesOf = (p: Json | null | undefined): ProjectScene[] => (p && Array.isArray(p.scenes) ? (p.scenes as ProjectScene[]) : []);
const filled = (v: unknown) => (typeof v === 'string' ? v.length > 0 : v !== undefined && v !== null);

function sceneHasContent(s: ProjectScene): boolean {
  const r = s as Json;
  return (
    filled(r.mv_scene) || filled(r.code) || filled(r.video_url) || filled(r.image_url) || filled(r.local_media_path) ||
    (Array.isArray(r.elements) && r.elements.length > 0) || filled(r.text) || filled(r.script)
  );
}

/** A local copy the editor can show: finished, with scenes that hold something. */
export function isCompleteLocalCopy(p: MotionProject | null): boolean {
  if (!p) return false;
  const scenes = scenesOf(p as Json);
  if (!scenes.length || PENDING.includes(String(p.status ?? ''))) return false;
  return scenes.some(sceneHasContent) || typeof p.duration_sec === 'number';
}

export function projectIdOf(input: string | Json | null | undefined): string | null {
  if (typeof input === 'string') return input || null;
  const id = input?.project_id;
  return typeof id === 'string' && id ? id : null;
}

export async function resolveProjectForEditor(input: string | Json): Promise<MotionProject | null> {
  const id = projectIdOf(input);
  if (!id) return null;
  const given = typeof input === 'object' ? (input as MotionProject) : null;
  if (given && (given._isLiveInMemory || given._rawAudioFile) && scenesOf(given as Json).length) return given;

  let result: MotionProject | null = null;
  let stored: MotionProject | null = null;
  try {
    const local = await loadProjectLocal(id);
    stored = local;
    if (local && isCompleteLocalCopy(local)) {
      result = await hydrateProjectMedia(local);
      console.log(
        '📂 [openProjectInEditor] Loaded full project from local storage: ' + id + ' (' + scenesOf(result as Json).length + ' scenes, audio=' + !!result.audio_url + ')',
      );
    } else if (local) {
      console.log('⚠️ [openProjectInEditor] Local project ' + id + ' is draft/pending. Checking fallback...');
    }
  } catch (e) {
    console.warn('Failed to load local project:', e);
  }

  if (!result && given && scenesOf(given as Json).some((s) => filled((s as Json).code))) {
    result = await hydrateProjectMedia(given);
    await saveProjectLocal(id, result).catch(() => false);
  }

  if (!result) {
    try {
      const answer = await fennickService.getProject(id);
      const project = answer.project as MotionProject | undefined;
      if (answer.success !== false && project && (project.status === 'ready' || project.status === 'completed' || scenesOf(project as Json).length)) {
        result = await hydrateProjectMedia(project);
        await saveProjectLocal(id, result).catch(() => false);
        console.log('☁️ [openProjectInEditor] Loaded full project from server: ' + id + ' (' + scenesOf(result as Json).length + ' scenes)');
      }
    } catch (e) {
      console.warn('Could not load project for editor:', e);
    }
  }

  if (!result && given) result = await hydrateProjectMedia(given);
  // a stored project with only colours, titles and lengths (or no scenes yet) is still the user's project: it opens
  if (!result && stored) result = await hydrateProjectMedia(stored);
  if (!result) console.info('[openProjectInEditor] Nothing to open: ' + id);
  return result;
}
