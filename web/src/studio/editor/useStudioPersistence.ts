// Automatic and manual saving of the open project. The payload is built from
// the editor's state at the moment of the save and its signature recorded
// only after the local write succeeded, so a failed write is retried on the
// next tick and edits made during a save go with the next one.
import { useCallback, useEffect, useRef, useState } from 'react';
import { fennickService } from '@/cloud';
import { useLatest } from '@/events/hooks';
import { dispatchPageEvent } from '@/events/page-events';
import { REFRESH_PROJECTS_EVENT, saveProjectLocal } from '@/project';
import { isLocalOnlyProject } from '@/project/localOnly';
import type { MotionProject } from '@/project/types';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { payloadSignature } from './save-payload';

export const AUTO_SAVE_MS = 15_000;
export const SAVE_FAILED_TEXT = 'Không thể lưu dự án cục bộ.';
export const NO_PROJECT_ID_TEXT = 'Không tìm thấy ID dự án để lưu.';
const TAG = '[useStudioPersistence]';

export type AutoSaveStatus = 'idle' | 'saving' | 'saved';

export interface StudioPersistenceOptions {
  projectId: string | undefined;
  /** Builds the document from the current state (called at each save). */
  buildPayload: () => MotionProject;
  /** Opened straight from memory (a template's or an empty project), never written: not saved yet. */
  unsavedAtOpen?: boolean;
  isPlaying?: () => boolean;
  /** Shown for a while by the editor (`null` clears it). */
  onStatus?: (text: string | null) => void;
  onAlert?: (text: string) => void;
}

export interface StudioPersistence {
  autoSaveStatus: AutoSaveStatus;
  isSaving: boolean;
  /** "Lưu Dự Án": saves even when nothing changed. */
  saveProject: () => Promise<boolean>;
  /** Before leaving the screen: saves unsaved changes; false when the write failed. */
  saveBeforeLeave: () => Promise<boolean>;
  /** True when the state differs from what was last written. */
  hasUnsavedChanges: () => boolean;
}

export function useStudioPersistence(o: StudioPersistenceOptions): StudioPersistence {
  const opts = useLatest(o);
  const [autoSaveStatus, setAutoSaveStatus] = useState<AutoSaveStatus>('idle');
  const [isSaving, setIsSaving] = useState(false);
  // the save under way, so a later one can wait for it however long its cloud update takes
  const running = useRef<Promise<boolean> | null>(null);
  const lastSignature = useRef<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  const later = useCallback((ms: number, fn: () => void) => {
    timers.current.push(setTimeout(fn, ms));
  }, []);

  const status = useCallback(
    (text: string, ms?: number) => {
      opts.current.onStatus?.(text);
      if (ms) later(ms, () => opts.current.onStatus?.(null));
    },
    [later, opts],
  );

  // What the project looked like when it was opened counts as saved, unless it was never written.
  useEffect(() => {
    lastSignature.current = o.projectId && !opts.current.unsavedAtOpen ? payloadSignature(opts.current.buildPayload()) : null;
  }, [o.projectId, opts]);

  /** Writes the payload; answers whether the local write succeeded. */
  const writeNow = useCallback(
    async (mode: 'auto' | 'manual'): Promise<boolean> => {
      const id = opts.current.projectId;
      if (!id) return false;
      // only the user's own save greys its button: a click during an automatic one saves after it
      if (mode === 'manual') setIsSaving(true);
      const payload = opts.current.buildPayload();
      const signature = payloadSignature(payload);
      const localOnly = isLocalOnlyProject(payload);
      try {
        if (!(await saveProjectLocal(id, payload))) {
          status(SAVE_FAILED_TEXT, 3_500);
          if (mode === 'manual') opts.current.onAlert?.(SAVE_FAILED_TEXT);
          return false;
        }
        lastSignature.current = signature;
        dispatchPageEvent(REFRESH_PROJECTS_EVENT, { projectId: id, project: payload });
        const local = '✅ Đã lưu dự án trên máy (Local SSD)';
        if (mode === 'manual') status(localOnly ? local : `${local} & đang đồng bộ database...`);
        // a local-only project's cloud update would only write the same copy again
        if (localOnly) {
          if (mode === 'manual') status(local, 2_500);
          return true;
        }
        try {
          await fennickService.updateProject(id, payload as unknown as Record<string, unknown>);
          if (mode === 'manual') status('✅ Đã lưu & đồng bộ database thành công!', 2_500);
        } catch (e) {
          console.warn('Cloud sync note:', e);
          if (mode === 'manual') status('💾 Dự án đã lưu an toàn trên máy (Local SSD)', 3_000);
        }
        return true;
      } finally {
        setIsSaving(false);
      }
    },
    [status, opts],
  );

  const hasUnsavedChanges = useCallback(() => payloadSignature(opts.current.buildPayload()) !== lastSignature.current, [opts]);

  const write = useCallback(
    (mode: 'auto' | 'manual'): Promise<boolean> => {
      const p = writeNow(mode);
      running.current = p;
      const done = () => {
        if (running.current === p) running.current = null;
      };
      p.then(done, done);
      return p;
    },
    [writeNow],
  );

  const afterRunningSave = useCallback(async () => {
    while (running.current) await running.current.catch(() => false);
  }, []);

  const saveProject = useCallback(async () => {
    if (!opts.current.projectId) {
      opts.current.onAlert?.(NO_PROJECT_ID_TEXT);
      return false;
    }
    // an automatic save under way may have begun before the last edits: the click saves after it
    await afterRunningSave();
    status('💾 Đang lưu dự án...');
    return write('manual');
  }, [status, write, opts, afterRunningSave]);

  const saveBeforeLeave = useCallback(async () => {
    if (!opts.current.projectId) return true;
    // a running save may have started before the last edits: wait, then compare
    await afterRunningSave();
    if (!hasUnsavedChanges()) return true;
    return write('auto');
  }, [hasUnsavedChanges, write, opts, afterRunningSave]);

  useEffect(() => {
    if (!o.projectId) return;
    const tick = async () => {
      if (running.current) return;
      const playing = opts.current.isPlaying ? opts.current.isPlaying() : playbackSnapshotStore.getSnapshot().isPlaying;
      if (playing) {
        console.log(`${TAG} ⏸️ Skipped auto-save because video is currently playing.`);
        return;
      }
      if (!hasUnsavedChanges()) return;
      setAutoSaveStatus('saving');
      const ok = await write('auto');
      if (!ok) {
        setAutoSaveStatus('idle');
        return;
      }
      setAutoSaveStatus('saved');
      later(3_000, () => setAutoSaveStatus('idle'));
    };
    const handle = setInterval(() => void tick(), AUTO_SAVE_MS);
    return () => clearInterval(handle);
  }, [o.projectId, hasUnsavedChanges, write, later, opts]);

  useEffect(() => {
    const list = timers.current;
    return () => list.forEach(clearTimeout);
  }, []);

  return { autoSaveStatus, isSaving, saveProject, saveBeforeLeave, hasUnsavedChanges };
}
