// Projects that live on this machine only, and their place in the project
// list beside the cloud's projects.

import { invokeNative, isDesktopApp } from './bridge';
import { isPlainObject } from './clone';
import { unpackSharedSceneData } from './shared';
import type { MotionProject, ProjectSummary } from './types';

export const LOCAL_ONLY_READ_FAILED = 'Không thể đọc dự án local-only. Đã chặn đồng bộ cloud.';

// Ids accepted once this page load: if one of them later cannot be read, the
// caller must not fall back to a cloud copy of it.
const knownLocalOnly = new Set<string>();

export function isLocalOnlyProject(doc: unknown): boolean {
  return isPlainObject(doc) && (doc.local_only === true || doc.semantic_motion_test === true);
}

export async function loadLocalOnlyProject(projectId: string, userId?: string | null): Promise<MotionProject | null> {
  if (!isDesktopApp()) return null;
  let doc: unknown;
  try {
    const raw = await invokeNative<unknown>('load_project_json_file', { projectId });
    doc = typeof raw === 'string' ? JSON.parse(raw) : raw;
  } catch {
    if (knownLocalOnly.has(projectId)) throw new Error(LOCAL_ONLY_READ_FAILED);
    return null;
  }
  if (!isPlainObject(doc) || !isLocalOnlyProject(doc) || doc.project_id !== projectId) return null;
  if (userId && doc.user_id && doc.user_id !== userId) return null;
  knownLocalOnly.add(projectId);
  return unpackSharedSceneData(doc as MotionProject);
}

export async function listLocalOnlyProjects(userId?: string | null): Promise<MotionProject[]> {
  try {
    const summaries = await invokeNative<ProjectSummary[]>('list_local_project_files');
    if (!Array.isArray(summaries)) return [];
    const docs = await Promise.all(summaries.map((s) => loadLocalOnlyProject(String(s.project_id), userId)));
    const found = docs.filter((d): d is MotionProject => d !== null);
    const at = (d: MotionProject) => (typeof d.updated_at === 'string' ? d.updated_at : '');
    return found.sort((a, b) => (at(a) < at(b) ? 1 : at(a) > at(b) ? -1 : 0));
  } catch {
    return [];
  }
}

function idOf(item: unknown): unknown {
  return isPlainObject(item) ? (item.project_id ?? item.id) : undefined;
}

/** One page of the combined list: local projects first, then cloud projects not already local. */
export function mergeProjectPage<L, C>(local: L[], cloud: C[], offset: number, limit: number): (L | C)[] {
  const start = Math.max(0, Math.floor(offset) || 0);
  const size = Math.max(0, Math.floor(limit) || 0);
  const localIds = new Set(local.map(idOf).filter((id) => id !== undefined));
  const page: (L | C)[] = local.slice(start, start + size);
  const fromCloud = cloud.filter((c) => {
    const id = idOf(c);
    return id === undefined || !localIds.has(id);
  });
  return [...page, ...fromCloud].slice(0, size);
}

/** Test seam: forget the ids accepted so far. */
export function resetLocalOnlyForTests(): void {
  knownLocalOnly.clear();
}
