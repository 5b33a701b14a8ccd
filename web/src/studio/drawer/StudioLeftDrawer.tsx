'use client';
// The editor's side drawer: one panel per tab, each loaded when first shown.
import { Suspense, lazy, type PointerEvent, type ReactNode } from 'react';
import { toast } from 'sonner';
import type { FxDrawerProps } from '@/transitions/FxDrawer';
import type { AudioFlyoutUIProps } from '../audio-panel/AudioFlyoutUI';
import type { CanvasSettingsPanelProps } from './CanvasSettingsPanel';
import type { ElementPatch, ScenePatch, StudioElement, StudioScene } from '../inspector/types';
import { captionWrites, type CaptionWrites } from './caption-writes';
import { dubProjectFields, dubTrack, originalVoiceTrack, type DubApplied, type ExportTrack } from './rules';

const AudioFlyoutUI = lazy(() => import('../audio-panel/AudioFlyoutUI'));
const CanvasSettingsPanel = lazy(() => import('./CanvasSettingsPanel'));
const TextLibraryPanel = lazy(() => import('./TextLibraryPanel'));
const FxDrawer = lazy(() => import('@/transitions/FxDrawer').then((m) => ({ default: m.FxDrawer })));

export type DrawerTab = 'assets' | 'audio' | 'settings' | 'effects' | 'captions' | 'text_library';

export interface StudioLeftDrawerProps {
  activeTab: DrawerTab | null;
  onTabChange: (tab: DrawerTab | null) => void;
  width: number;
  onResizeStart: (e: PointerEvent<HTMLDivElement>) => void;
  onResizeReset: () => void;
  project: Record<string, unknown>;
  scenes: StudioScene[];
  activeSceneId?: unknown;
  currentFrame?: number;
  /** Writes project fields with history; an undefined value deletes the field. */
  onUpdateProject: (patch: Record<string, unknown>) => void;
  /** Writes a scene's fields with history; `sceneId` null writes every scene. */
  onUpdateScene: (sceneId: unknown, patch: ScenePatch) => void;
  onSelectScene?: (sceneId: unknown) => void;
  onSeek?: (frame: number) => void;
  /** The editor's scene and asset list (the "assets" tab). */
  renderAssets?: (api: { selectScene: (sceneId: unknown) => void }) => ReactNode;
  audio?: Omit<AudioFlyoutUIProps, 'onClose' | 'scenes' | 'project' | 'onApplyDub' | 'onRemoveDub'>;
  /** Selects the export audio track without re-timing the scenes. */
  onSelectExportTrack?: (track: ExportTrack, options: { retime: false }) => void;
  captions?: {
    subtitleMode?: string;
    /** Editor caption state by project field name. */
    onChange: (fields: Record<string, unknown>) => void;
    /** The captions panel, given the writes it may make. */
    render?: (writes: CaptionWrites) => ReactNode;
    /** Where caption changes are mirrored (default: the cloud project). */
    mirror?: (projectId: string, fields: Record<string, unknown>) => Promise<unknown>;
  };
  settings?: Partial<Omit<CanvasSettingsPanelProps, 'onClose' | 'project' | 'scenes' | 'activeSceneId' | 'onUpdateScene' | 'onUpdateProject'>>;
  fx?: Omit<FxDrawerProps, 'onClose'>;
  textLibrary?: {
    selectedElementId?: string | null;
    onAddElement: (el: StudioElement) => void;
    onUpdateElement?: (id: string, patch: ElementPatch) => void;
    onDeleteElement: (id: string) => void;
    onSelectElement: (id: string) => void;
    onOpenInspector?: () => void;
    onCloseInspector?: () => void;
    onDeselect?: () => void;
  };
  /** Short notices (default: the page's toaster). */
  notify?: (text: string, ms: number) => void;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

export function StudioLeftDrawer(p: StudioLeftDrawerProps) {
  if (!p.activeTab) return null;
  const close = () => p.onTabChange(null);
  const notify = p.notify ?? ((text: string, ms: number) => void toast.success(text, { duration: ms }));
  const index = Math.max(0, p.scenes.findIndex((s) => s.scene_id === p.activeSceneId));
  const scene = p.scenes[index] ?? null;
  const projectId = str(p.project.id) || str(p.project.project_id) || undefined;

  const selectScene = (id: unknown) => {
    p.onSelectScene?.(id);
    const s = p.scenes.find((x) => x.scene_id === id);
    if (!s || p.currentFrame === undefined) return;
    const start = typeof s.start_frame === 'number' ? s.start_frame : 0;
    const len = typeof s.duration_frames === 'number' ? s.duration_frames : 150;
    if (p.currentFrame < start || p.currentFrame >= start + len) p.onSeek?.(start);
  };

  const applyDub = (d: DubApplied) => {
    console.log(`[StudioLeftDrawer] 🎙️ Applying Dubbed Audio: lang=${d.targetLang}, mode=${d.dubbingMode}`);
    p.onUpdateProject(dubProjectFields(d));
    p.onSelectExportTrack?.(dubTrack(d), { retime: false });
    if (d.dubbingMode === 'clean_voiceover') p.audio?.onVoiceVolume?.(0);
    if (d.syncSubtitle && d.dubbedSegments.length) {
      p.captions?.onChange({ whisper_translated_segments: d.dubbedSegments, caption_segments: d.dubbedSegments, show_whisper_subs: true, subtitle_mode: 'translated', whisper_active_mode: 'translated' });
    }
    notify(`Đã áp dụng bản lồng tiếng ${d.targetLang.toUpperCase()}!`, 3_500);
  };
  const removeDub = () => {
    p.onUpdateProject({ dubbed_audio_url: undefined, dubbed_segments: undefined, dubbed_meta: undefined });
    const voice = str(p.project.audio_url) || str(p.audio?.voiceUrl);
    if (voice) p.onSelectExportTrack?.(originalVoiceTrack(voice), { retime: false });
    p.audio?.onVoiceVolume?.(1);
    notify('Đã khôi phục giọng đọc gốc', 3_000);
  };

  let body: ReactNode = null;
  if (p.activeTab === 'assets') body = p.renderAssets?.({ selectScene }) ?? null;
  else if (p.activeTab === 'audio') body = <AudioFlyoutUI {...(p.audio ?? {})} onClose={close} scenes={p.scenes} project={p.project} projectId={p.audio?.projectId ?? projectId} onDubbedVolume={p.audio?.onDubbedVolume ?? ((v) => p.onUpdateProject({ dubbed_volume: v }))} onApplyDub={applyDub} onRemoveDub={removeDub} />;
  else if (p.activeTab === 'settings')
    body = (
      <CanvasSettingsPanel
        {...(p.settings ?? {})}
        visualStyle={p.settings?.visualStyle ?? str(p.project.visual_style)}
        aspectRatio={p.settings?.aspectRatio ?? (str(p.project.aspect_ratio) || '16:9')}
        onClose={close}
        project={p.project}
        scenes={p.scenes}
        activeSceneId={p.activeSceneId}
        onUpdateScene={p.onUpdateScene}
        onUpdateProject={p.onUpdateProject}
        onOpenCaptions={p.settings?.onOpenCaptions ?? (() => p.onTabChange('captions'))}
      />
    );
  else if (p.activeTab === 'effects' && p.fx) body = <FxDrawer {...p.fx} onClose={close} />;
  else if (p.activeTab === 'captions' && p.captions?.render)
    body = p.captions.render(
      captionWrites({ projectId, mirror: p.captions.mirror, subtitleMode: p.captions.subtitleMode, scenes: p.scenes, activeSceneId: p.activeSceneId, onChange: p.captions.onChange, onUpdateScene: p.onUpdateScene }),
    );
  else if (p.activeTab === 'text_library' && p.textLibrary) {
    const lib = p.textLibrary;
    body = (
      <TextLibraryPanel
        onClose={close}
        activeScene={scene}
        activeSceneIndex={index}
        selectedElementId={lib.selectedElementId}
        onAddElement={lib.onAddElement}
        onUpdateElement={lib.onUpdateElement}
        onSelectElement={(id) => {
          lib.onSelectElement(id);
          lib.onOpenInspector?.();
        }}
        onDeleteElement={(id) => {
          lib.onDeleteElement(id);
          if (id === lib.selectedElementId) {
            lib.onDeselect?.();
            lib.onCloseInspector?.();
          }
        }}
      />
    );
  }
  return (
    <div className="relative h-full shrink-0 border-r border-white/10 bg-slate-950/95" style={{ width: p.width }} data-testid="studio-left-drawer" data-tab={p.activeTab}>
      <Suspense fallback={<div className="p-4 text-xs text-slate-400">…</div>}>{body}</Suspense>
      <div role="separator" aria-orientation="vertical" className="absolute right-0 top-0 h-full w-1.5 cursor-col-resize hover:bg-orange-500/40"
        onPointerDown={p.onResizeStart} onDoubleClick={p.onResizeReset} />
    </div>
  );
}

export default StudioLeftDrawer;
