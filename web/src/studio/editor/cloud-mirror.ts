// Fields mirrored to a cloud project as the user changes them. A local-only
// project is never sent: its copy on disk is the editor's own save, which
// carries the same fields, and a second writer there could put back an older
// document.
import { fennickService } from '@/cloud/service';

export function mirrorProject(projectId: string | undefined, localOnly: boolean, changes: Record<string, unknown>): void {
  if (!projectId || localOnly) return;
  void fennickService.updateProject(projectId, changes).catch((e) => console.warn('[Studio] cloud mirror failed:', e instanceof Error ? e.message : e));
}

/** A voice or music file sent to the cloud beside the local copy (cloud projects only). */
export function uploadInBackground(projectId: string | undefined, localOnly: boolean, file: Blob, name: string): void {
  if (!projectId || localOnly) return;
  const form = new FormData();
  form.append('file', file, name);
  form.append('project_id', projectId);
  void fennickService.uploadMedia(form).catch((e) => console.warn('[Studio] background upload failed:', e instanceof Error ? e.message : e));
}
