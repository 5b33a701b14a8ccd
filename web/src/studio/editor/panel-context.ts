// What the editor hands its hosted panels, apart from the editor itself so a
// panel's module can name it without importing the editor.
import type { PointerEvent as ReactPointerEvent, ReactNode } from 'react';
import type { MotionProject, OverlayElement } from '@/project/types';
import type { CaptionWrites } from '@/studio/drawer/caption-writes';
import type { ReorderDirection } from '@/studio/timeline/OverlayElementEditor';
import type { FxDrawerProps } from '@/transitions/FxDrawer';
import type { StudioSaveState } from './save-payload';
import type { InsertPosition } from './scene-media';
import type { StudioScene } from './scene-rules';
import type { DrawerTab } from './StudioHeader';
import type { useStudioAudioHandlers } from './useStudioAudioHandlers';

export type StudioDoc = Omit<StudioSaveState, 'scenes'>;

/** What a hosted panel is given to work with. */
export interface StudioPanelContext {
  projectId: string;
  doc: StudioDoc;
  setDoc: (fn: (d: StudioDoc) => StudioDoc) => void;
  /** Writes fields by their project name (an undefined value removes a passed-through one). */
  applyProjectFields: (fields: Record<string, unknown>) => void;
  /** The document as it would be saved now. */
  project: MotionProject;
  scenes: StudioScene[];
  activeScene: StudioScene | undefined;
  activeSceneId: number | string;
  selectScene: (id: number | string) => void;
  updateScene: (id: number | string, patch: Partial<StudioScene>) => void;
  /** One patch given to every scene. */
  updateAllScenes: (patch: Partial<StudioScene>) => void;
  addScene: (scene: Partial<StudioScene>, seconds?: number, position?: InsertPosition) => number;
  /** A library picture (4 s) or video (its length, at least 1 s) as a new scene. */
  addLibraryScene: (item: { url: string; kind: 'image' | 'video'; title?: string; durationSec?: number }, position?: InsertPosition) => number;
  /** The scene's media replaced by a file (refusals and failures are alerted). */
  replaceSceneMedia: (id: number | string, file: File) => Promise<boolean>;
  addElement: (el: OverlayElement) => string;
  selectedElement: OverlayElement | null;
  selectedElementId: string | null;
  selectElement: (id: string | null) => void;
  updateElement: (id: string, patch: Partial<OverlayElement>) => void;
  deleteElement: (id: string) => void;
  duplicateElement: (id: string) => void;
  reorderElement: (id: string, dir: ReorderDirection) => void;
  audio: ReturnType<typeof useStudioAudioHandlers>;
  currentSec: () => number;
  currentFrame: () => number;
  seekFrame: (frame: number) => void;
  inspectorOpen: boolean;
  setInspectorOpen: (open: boolean) => void;
  tab: DrawerTab | null;
  setTab: (tab: DrawerTab | null) => void;
  closeDrawer: () => void;
  drawerWidth: number;
  onDrawerResizeStart: (e: ReactPointerEvent<HTMLDivElement>) => void;
  onDrawerResizeReset: () => void;
  /** The effects drawer's props (without its close). */
  fx: Omit<FxDrawerProps, 'onClose'>;
  /** The editor's captions panel, writing through `writes`. */
  renderCaptions: (writes: CaptionWrites) => ReactNode;
  notify: (text: string, ms: number) => void;
  onProjectCreated?: (id: string) => void;
}

/** Screens hosted in the editor; the drawer's content, when given, takes every tab. */
export interface StudioPanels {
  renderDrawer?: (tab: DrawerTab, ctx: StudioPanelContext) => ReactNode;
  renderInspector?: (ctx: StudioPanelContext) => ReactNode;
}
