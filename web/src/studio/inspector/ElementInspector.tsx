'use client';
// The floating inspector beside the stage: subtitle styles, the selected
// overlay element, the scene's video and its background picture. It keeps
// only view state; every control writes through the editor's callbacks.
import { useEffect, useState } from 'react';
import { ElementPanel } from './ElementPanel';
import { ImagePanel, VideoScenePanel } from './VideoScenePanel';
import { DEFAULT_SUBTITLES, SubtitlePanel, type SubtitleSettings } from './SubtitlePanel';
import { Chip } from './controls';
import { displayDuration, uniqueElementId } from './rules';
import type { ElementPatch, ScenePatch, SelectedId, StudioElement, StudioScene, SubtitleTrack } from './types';

export type InspectorTab = 'subtitle' | 'text' | 'video' | 'image';

export interface ElementInspectorProps {
  isOpen: boolean;
  onClose: () => void;
  /** Both tracks' settings; a missing value takes the track's default. */
  subtitles?: Partial<Record<SubtitleTrack, Partial<SubtitleSettings>>>;
  onSubtitleChange?: (track: SubtitleTrack, patch: Partial<SubtitleSettings>) => void;
  selectedTrack?: SubtitleTrack;
  onSelectTrack?: (track: SubtitleTrack) => void;
  originalLanguage?: string;
  targetLanguage?: string;
  hasTranslatedTrack?: boolean;
  selectedElement?: StudioElement | null;
  selectedId?: SelectedId;
  onUpdateElement?: (id: string, patch: ElementPatch) => void;
  onDeleteElement?: (id: string) => void;
  onDuplicateElement?: (id: string) => void;
  onReorderElement?: (id: string, direction: 'up') => void;
  onDeselect?: () => void;
  onAddElement?: (element: StudioElement) => void;
  onSelectElement?: (id: string) => void;
  sceneDuration?: number;
  /** Writes the active scene's video fields. */
  onVideoUpdate?: (patch: ScenePatch) => void;
  blurBackground?: boolean;
  onBlurUpdate?: (patch: ScenePatch) => void;
  hasImage?: boolean;
  imageValues?: { image_pos_x?: number; image_pos_y?: number; image_scale?: number };
  onImageUpdate?: (patch: ScenePatch) => void;
  captionSegments?: Record<string, unknown>[];
  activeSceneId?: unknown;
  scenes?: StudioScene[];
  onSegmentHighlight?: (segmentId: string, value: { highlightColor: string }) => void;
  /** One patch given to every scene. */
  onApplyAllScenes?: (patch: ScenePatch) => void;
}

const TITLES: Record<InspectorTab, string> = {
  video: 'Chỉnh Sửa Video Scene',
  image: 'Vị Trí Ảnh Nền',
  text: 'Chỉnh Sửa Đối Tượng',
  subtitle: 'Kiểu Chữ Phụ Đề',
};

function tabFor(id: SelectedId | undefined, element: StudioElement | null | undefined): InspectorTab | null {
  if (id === 'scene_video') return 'video';
  if (id === 'scene_image') return 'image';
  if (id === 'sub_orig' || id === 'sub_trans') return 'subtitle';
  if (element || id) return 'text';
  return null;
}

const noop = () => undefined;

export function ElementInspector(props: ElementInspectorProps) {
  const { selectedId, selectedElement } = props;
  const [tab, setTab] = useState<InspectorTab>(() => tabFor(selectedId, selectedElement) ?? 'text');
  const [track, setTrack] = useState<SubtitleTrack>(props.selectedTrack ?? 'original');
  const selectTrack = props.onSelectTrack ?? noop;
  useEffect(() => {
    const next = tabFor(selectedId, selectedElement);
    if (next) setTab(next);
    if (selectedId === 'sub_orig' || selectedId === 'sub_trans') {
      const t: SubtitleTrack = selectedId === 'sub_orig' ? 'original' : 'translated';
      setTrack(t);
      selectTrack(t);
    }
    // the tab follows the selection only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedId, selectedElement?.id]);
  useEffect(() => {
    if (props.selectedTrack) setTrack(props.selectedTrack);
  }, [props.selectedTrack]);
  if (!props.isOpen) return null;

  const scenes = props.scenes ?? [];
  const scene = scenes.find((s) => s.scene_id === props.activeSceneId) ?? scenes[0] ?? {};
  const d = displayDuration(props.sceneDuration ?? 15);
  const id = selectedElement?.id;
  const tabs: [InspectorTab, string][] = [['subtitle', 'Subtitle'], ['text', 'Text'], ['video', 'Video Scene']];
  if (props.hasImage) tabs.push(['image', 'Ảnh Nền']);
  const shown = tab === 'image' && !props.hasImage ? 'text' : tab;
  const settings: SubtitleSettings = { ...DEFAULT_SUBTITLES[track], ...(props.subtitles?.[track] ?? {}) };
  const texts = (scene.elements ?? []).filter((e) => e.type === 'text' || e.type === 'badge') as StudioElement[];

  return (
    <aside
      className="flex h-full w-[340px] flex-col overflow-hidden rounded-2xl border border-white/10 bg-slate-950/95 text-white shadow-2xl"
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      data-testid="element-inspector"
    >
      <header className="flex items-center justify-between border-b border-white/10 px-4 py-3">
        <h3 className="text-sm font-bold">{TITLES[shown]}</h3>
        <button type="button" aria-label="Đóng" className="rounded p-1 text-slate-400 hover:bg-white/10" onClick={props.onClose}>✕</button>
      </header>
      <div className="flex gap-1 border-b border-white/10 px-3 py-2" role="tablist">
        {tabs.map(([t, label]) => (
          <button key={t} type="button" role="tab" aria-selected={shown === t} onClick={() => setTab(t)}
            className={`flex-1 rounded-md px-2 py-1 text-xs font-semibold ${shown === t ? 'bg-orange-500/30 text-white' : 'text-slate-400 hover:bg-white/5'}`}>{label}</button>
        ))}
      </div>
      <div className="flex-1 space-y-3 overflow-y-auto p-3">
        {shown === 'subtitle' && (
          <SubtitlePanel
            track={track}
            settings={settings}
            onChange={props.onSubtitleChange ?? noop}
            onSelectTrack={(t) => { setTrack(t); selectTrack(t); }}
            originalLanguage={props.originalLanguage ?? 'en'}
            targetLanguage={props.targetLanguage ?? 'vi'}
            hasTranslatedTrack={!!props.hasTranslatedTrack}
            captionSegments={props.captionSegments}
            scenes={scenes}
            activeSceneId={props.activeSceneId}
            onSegmentHighlight={props.onSegmentHighlight}
          />
        )}
        {shown === 'text' && selectedElement && id && (
          <ElementPanel
            key={id}
            element={selectedElement}
            sceneDuration={d}
            onUpdate={(patch) => props.onUpdateElement?.(id, patch)}
            onDelete={() => props.onDeleteElement?.(id)}
            onDuplicate={() => props.onDuplicateElement?.(id)}
            onReorder={(dir) => props.onReorderElement?.(id, dir)}
          />
        )}
        {shown === 'text' && !selectedElement && (
          <div className="space-y-3 text-xs text-slate-300">
            <p>Chưa chọn chữ nào</p>
            <Chip
              onClick={() =>
                props.onAddElement?.({
                  id: uniqueElementId('text_', scene.elements),
                  type: 'text',
                  content: 'Nhập nội dung chữ...',
                  x: 50,
                  y: 50,
                  width: 60,
                  start_sec: 0,
                  end_sec: d,
                  style: { fontSize: 28, color: '#FFFFFF', fontWeight: 'bold', textAlign: 'center' },
                })
              }
            >
              + Thêm Chữ Mới (Add Text)
            </Chip>
            {texts.length > 0 && (
              <div className="space-y-1">
                <p className="font-semibold">Các chữ trong cảnh này:</p>
                {texts.map((e) => (
                  <div key={e.id} className="flex items-center justify-between gap-2 rounded border border-white/10 px-2 py-1">
                    <span className="truncate">{String(e.content || '') || 'Văn bản trống'}</span>
                    <button type="button" className="text-orange-300" onClick={() => e.id && props.onSelectElement?.(e.id)}>Chỉnh sửa →</button>
                  </div>
                ))}
              </div>
            )}
          </div>
        )}
        {shown === 'video' && (
          <VideoScenePanel scene={scene} onUpdate={props.onVideoUpdate ?? noop} blurBackground={props.blurBackground} onBlurUpdate={props.onBlurUpdate} onApplyAll={props.onApplyAllScenes} />
        )}
        {shown === 'image' && <ImagePanel values={props.imageValues ?? scene} onUpdate={props.onImageUpdate ?? noop} />}
      </div>
    </aside>
  );
}

export default ElementInspector;
