// The scene list with its undo history, and the scene and element operations.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { OverlayElement } from '@/project/types';
import { round2 } from '@/transcription/segments';
import type { ReorderDirection } from '@/studio/timeline/OverlayElementEditor';
import { mirrorProject } from './cloud-mirror';
import { insertIndex, libraryScene, replacementFor, type InsertPosition } from './scene-media';
import { deleteScene, duplicateScene, layoutScenes, nextSceneId, splitSceneAt, STUDIO_FPS, type StudioScene } from './scene-rules';

interface History {
  entries: StudioScene[][];
  index: number;
}

function base36(n: number): string {
  return Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('');
}

/** Elements renumbered 5, 10, 15 … in list order after a reorder. */
export function reorderElements(elements: OverlayElement[], id: string, dir: ReorderDirection): OverlayElement[] {
  const sorted = [...elements].sort((a, b) => (Number(a.zIndex) || 25) - (Number(b.zIndex) || 25));
  const i = sorted.findIndex((e) => e.id === id);
  if (i < 0) return elements;
  const [el] = sorted.splice(i, 1);
  const to = dir === 'top' ? sorted.length : dir === 'bottom' ? 0 : dir === 'up' ? Math.min(sorted.length, i + 1) : Math.max(0, i - 1);
  sorted.splice(to, 0, el!);
  return sorted.map((e, k) => ({ ...e, zIndex: 5 * (k + 1) }));
}

export function duplicateElement(el: OverlayElement, nowMs = Date.now()): OverlayElement {
  return {
    ...structuredClone(el),
    id: `elem_${nowMs}_${base36(4)}`,
    x: Math.min(90, (Number(el.x) || 50) + 4),
    y: Math.min(90, (Number(el.y) || 50) + 4),
    zIndex: (Number(el.zIndex) || 25) + 1,
  };
}

export function useStudioSceneOperations(initial: StudioScene[], opts: { projectId?: string; localOnly?: boolean; onStatus?: (t: string | null) => void; onAlert?: (t: string) => void } = {}) {
  const [history, setHistory] = useState<History>(() => ({ entries: [initial], index: 0 }));
  const scenes = history.entries[history.index]!;
  const [activeSceneId, setActiveSceneId] = useState<number | string>(() => initial[0]?.scene_id ?? 1);
  const [selectedElementId, setSelectedElementId] = useState<string | null>(null);
  const { projectId, localOnly = false, onStatus, onAlert } = opts;
  // Several files added in one go each come before the next render: each add
  // builds on the one before, not on the list as it was when the first began.
  const latest = useRef({ scenes, activeSceneId });
  useEffect(() => {
    latest.current = { scenes, activeSceneId };
  }, [scenes, activeSceneId]);

  const commit = useCallback((next: StudioScene[] | ((cur: StudioScene[]) => StudioScene[])) => {
    setHistory((h) => {
      const cur = h.entries[h.index]!;
      const value = typeof next === 'function' ? next(cur) : next;
      if (value === cur) return h;
      return { entries: [...h.entries.slice(0, h.index + 1), value], index: h.index + 1 };
    });
  }, []);
  const resetScenes = useCallback((next: StudioScene[]) => setHistory({ entries: [next], index: 0 }), []);
  const undo = useCallback(() => setHistory((h) => ({ ...h, index: Math.max(0, h.index - 1) })), []);
  const redo = useCallback(() => setHistory((h) => ({ ...h, index: Math.min(h.entries.length - 1, h.index + 1) })), []);

  const split = useCallback(
    (timeSec: number) => {
      const r = splitSceneAt(scenes, timeSec, STUDIO_FPS);
      if (!r) return false;
      commit(r.scenes);
      return true;
    },
    [scenes, commit],
  );

  const removeScene = useCallback(
    (id: number | string) => {
      const r = deleteScene(scenes, id);
      if (!r.ok) {
        onAlert?.(r.message);
        return false;
      }
      commit(r.scenes);
      setActiveSceneId(r.scenes[0]?.scene_id ?? 1);
      mirrorProject(projectId, localOnly, { scenes: r.scenes });
      return true;
    },
    [scenes, commit, onAlert, projectId, localOnly],
  );

  const copyScene = useCallback((id: number | string) => commit((cur) => duplicateScene(cur, id)), [commit]);

  /** A new scene before or after the active one, or at the end; it becomes active. */
  const addScene = useCallback(
    (scene: Partial<StudioScene>, seconds?: number, position: InsertPosition = 'after') => {
      const cur = latest.current;
      const id = nextSceneId(cur.scenes);
      const text = typeof scene.text === 'string' ? scene.text : '';
      const length = seconds ?? (scene.video_url ? 5 : 3);
      const next: StudioScene = { ...scene, scene_id: id, title: scene.title || text.slice(0, 30) || `Cảnh ${id}`, duration_sec: round2(length), duration_frames: Math.round(length * STUDIO_FPS) };
      const at = cur.scenes.findIndex((s) => String(s.scene_id) === String(cur.activeSceneId));
      const out = [...cur.scenes];
      out.splice(insertIndex(out.length, at, position), 0, next);
      const laid = layoutScenes(out);
      latest.current = { scenes: laid, activeSceneId: id };
      commit(laid);
      setActiveSceneId(id);
      onStatus?.(`✨ Đã thêm Phân Cảnh mới (${round2(length)}s)!`);
      return id;
    },
    [commit, onStatus],
  );

  const addLibraryScene = useCallback(
    (item: Parameters<typeof libraryScene>[0], position?: InsertPosition) => {
      const { scene, seconds } = libraryScene(item);
      return addScene(scene, seconds, position);
    },
    [addScene],
  );

  /** The scene's picture or video becomes the file; a new first video's picture is the cover. */
  const replaceSceneMedia = useCallback(
    async (id: number | string, file: File) => {
      const scene = scenes.find((s) => String(s.scene_id) === String(id));
      if (!scene) return false;
      const r = await replacementFor(projectId ?? '', scene, file);
      if (!r.ok) {
        onAlert?.(r.message);
        return false;
      }
      commit((cur) => layoutScenes(cur.map((s) => (String(s.scene_id) === String(id) ? { ...s, ...r.patch } : s))));
      if (r.cover && String(scenes[0]?.scene_id) === String(id)) mirrorProject(projectId, localOnly, { cover_image_url: r.cover });
      return true;
    },
    [scenes, projectId, localOnly, commit, onAlert],
  );

  const updateScene = useCallback((id: number | string, patch: Partial<StudioScene>) => commit((cur) => cur.map((s) => (String(s.scene_id) === String(id) ? { ...s, ...patch } : s))), [commit]);

  const mapElements = useCallback(
    (fn: (els: OverlayElement[], scene: StudioScene) => OverlayElement[], onlyActive = false) =>
      // a scene whose elements stay as they were is kept as it is, so the history shares it
      commit((cur) =>
        cur.map((s) => {
          if (onlyActive && String(s.scene_id) !== String(activeSceneId)) return s;
          const els = s.elements ?? [];
          const next = fn(els, s);
          return next === els ? s : { ...s, elements: next };
        }),
      ),
    [commit, activeSceneId],
  );

  const addElement = useCallback(
    (el: OverlayElement) => {
      const id = el.id ?? `elem_${Date.now()}_${base36(4)}`;
      mapElements((els) => [...els, { ...el, id }], true);
      setSelectedElementId(String(id));
      return String(id);
    },
    [mapElements],
  );
  const updateElement = useCallback((id: string, patch: Partial<OverlayElement>) => mapElements((els) => (els.some((e) => e.id === id) ? els.map((e) => (e.id === id ? { ...e, ...patch } : e)) : els)), [mapElements]);
  const deleteElement = useCallback(
    (id: string) => {
      mapElements((els) => (els.some((e) => e.id === id) ? els.filter((e) => e.id !== id) : els));
      setSelectedElementId(null);
    },
    [mapElements],
  );
  const copyElement = useCallback(
    (id: string) => {
      let newId: string | null = null;
      mapElements((els) => {
        const el = els.find((e) => e.id === id);
        if (!el) return els;
        const copy = duplicateElement(el);
        newId = String(copy.id);
        return [...els, copy];
      });
      if (newId) setSelectedElementId(newId);
    },
    [mapElements],
  );
  const reorderElement = useCallback((id: string, dir: ReorderDirection) => mapElements((els) => (els.some((e) => e.id === id) ? reorderElements(els, id, dir) : els)), [mapElements]);

  return {
    scenes,
    commit,
    resetScenes,
    undo,
    redo,
    historyIndex: history.index,
    historyLength: history.entries.length,
    activeSceneId,
    setActiveSceneId,
    selectedElementId,
    setSelectedElementId,
    split,
    removeScene,
    copyScene,
    addScene,
    addLibraryScene,
    replaceSceneMedia,
    updateScene,
    addElement,
    updateElement,
    deleteElement,
    copyElement,
    reorderElement,
  };
}
