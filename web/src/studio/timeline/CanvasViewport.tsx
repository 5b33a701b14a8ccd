'use client';
// The preview workspace: the design canvas fitted into the free space, the
// scene preview without its overlay elements, and the element editor over it.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { CaptionSegment, OverlayElement } from '@/project/types';
import { usePlaybackSnapshot } from '@/playback/snapshot-store';
import { ScenePreviewStage } from '@/scene-runtime/ScenePreviewStage';
import type { StudioScene } from '@/studio/editor/scene-rules';
import { OverlayElementEditor, type ReorderDirection } from './OverlayElementEditor';

export function designSize(aspect: string): { width: number; height: number } {
  if (aspect === '16:9') return { width: 640, height: 360 };
  if (aspect === '1:1') return { width: 480, height: 480 };
  return { width: 360, height: 640 };
}

export function fitScale(free: { width: number; height: number }, design: { width: number; height: number }, inspectorOpen: boolean): number {
  const a = Math.max(180, free.width - 24 - (inspectorOpen ? 480 : 0));
  const b = Math.max(180, free.height - 24);
  return Math.max(0.25, Math.min(a / design.width, b / design.height));
}

const LANGUAGE_STYLES = (s: string) => s === 'learn_language_video' || /^(learn_language|video_subtitle|language_learning)/.test(s);

/** The subtitle mode handed to the preview. */
export function previewSubtitleMode(style: string, mode: string, hasOriginal: boolean, hasTranslated: boolean): string {
  if (mode && mode !== 'off') return mode;
  if (LANGUAGE_STYLES(style)) return 'bilingual';
  if (hasOriginal && hasTranslated) return 'bilingual';
  return hasTranslated ? 'translated' : 'original';
}

export interface CanvasViewportProps {
  aspectRatio: string;
  canvasZoom: number;
  syncStatusMsg?: string | null;
  scenes: StudioScene[];
  activeSceneId: number | string;
  activeSceneIndex?: number;
  visualStyle: string;
  originalSegments: CaptionSegment[];
  translatedSegments: CaptionSegment[];
  subtitleMode: string;
  showWhisperSubs: boolean;
  originalLanguage: string;
  targetLanguage: string;
  subsPosY: number;
  transSubsPosY: number;
  setSubsPosY: (v: number) => void;
  setTransSubsPosY: (v: number) => void;
  timelineEffects?: unknown[];
  isInspectorOpen: boolean;
  setIsInspectorOpen: (v: boolean) => void;
  selectedElementId: string | null;
  onSelectElement: (id: string | null) => void;
  onUpdateElement: (id: string, patch: Partial<OverlayElement>) => void;
  onDeleteSelectedElement: (id: string) => void;
  onDuplicateSelectedElement: (id: string) => void;
  onReorderSelectedElement: (id: string, dir: ReorderDirection) => void;
  togglePlay: () => void;
  fps: number;
  /** The element inspector, when its screen is present. */
  renderInspector?: () => ReactNode;
}

export function CanvasViewport(p: CanvasViewportProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [free, setFree] = useState({ width: 800, height: 600 });
  useLayoutEffect(() => {
    const el = boxRef.current;
    if (!el) return;
    const measure = () => setFree({ width: el.clientWidth, height: el.clientHeight });
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  const design = designSize(p.aspectRatio);
  const inspector = p.isInspectorOpen && p.renderInspector ? p.renderInspector() : null;
  const scale = fitScale(free, design, !!inspector) * p.canvasZoom;
  const scene = p.scenes.find((s) => String(s.scene_id) === String(p.activeSceneId)) ?? p.scenes[p.activeSceneIndex ?? 0] ?? p.scenes[0];
  const sceneStart = typeof scene?.start_sec === 'number' ? scene.start_sec : 0;
  const tenth = usePlaybackSnapshot((s) => Math.floor(s.currentSec * 10) / 10);
  const local = Math.max(0, tenth - sceneStart);
  const hasOrig = p.originalSegments.length > 0;
  const hasTrans = p.translatedSegments.length > 0;
  const mode = previewSubtitleMode(p.visualStyle, p.subtitleMode, hasOrig, hasTrans);
  const showSubs = (hasOrig || hasTrans) && p.subtitleMode !== 'off' && p.showWhisperSubs;
  const label = p.selectedElementId === 'scene_video' ? 'Chỉnh Sửa Video' : p.selectedElementId === 'scene_image' ? 'Vị Trí Ảnh' : p.selectedElementId ? 'Chỉnh Sửa Đối Tượng' : 'Kiểu Chữ Captions';

  return (
    <div className="relative flex min-h-0 flex-1">
      <div ref={boxRef} className="relative flex min-h-0 flex-1 items-center justify-center overflow-hidden bg-slate-950" onPointerDown={(e) => { if (e.target === e.currentTarget) p.onSelectElement(null); }}>
        {p.syncStatusMsg && <div className="absolute left-1/2 top-2 z-30 -translate-x-1/2 rounded bg-black/70 px-3 py-1 text-xs text-white">{p.syncStatusMsg}</div>}
        <div style={{ width: design.width * scale, height: design.height * scale }} className="relative shrink-0">
          <div
            id="corvane-video-stage"
            className="absolute left-0 top-0 origin-top-left overflow-hidden"
            style={{ width: design.width, height: design.height, transform: `scale(${scale})` }}
            onClick={(e) => {
              if ((e.target as HTMLElement).closest('button, input, textarea, select, [data-element-id], [data-testid^="sub-box"]')) return;
              p.togglePlay();
            }}
          >
            <ScenePreviewStage
              scenes={p.scenes as never}
              visualStyle={p.visualStyle}
              hideOverlayElements
              showWhisperSubs={showSubs}
              captionSegments={(mode === 'translated' ? p.translatedSegments : p.originalSegments) as never}
              timelineEffects={p.timelineEffects as never}
            />
            {scene && (
              <OverlayElementEditor
                elements={scene.elements ?? []}
                selectedElementId={p.selectedElementId}
                currentSceneTimeSec={local}
                stageSize={design}
                onSelectElement={(id) => {
                  p.onSelectElement(id);
                  if (id) p.setIsInspectorOpen(true);
                }}
                onUpdateElement={p.onUpdateElement}
                onDeleteElement={p.onDeleteSelectedElement}
                onDuplicateElement={p.onDuplicateSelectedElement}
                onReorderElement={p.onReorderSelectedElement}
                showWhisperSubs={showSubs}
                hasOriginalSub={hasOrig}
                hasTransSub={hasTrans}
                originalLanguage={p.originalLanguage}
                targetLanguage={p.targetLanguage}
                subsPosY={p.subsPosY}
                transSubsPosY={p.transSubsPosY}
                onSubsPosYChange={p.setSubsPosY}
                onTransSubsPosYChange={p.setTransSubsPosY}
              />
            )}
          </div>
        </div>
        {p.renderInspector && (
          <button type="button" className="absolute bottom-3 right-3 z-30 rounded-full bg-violet-600 px-4 py-2 text-xs font-semibold text-white shadow-lg" onClick={() => p.setIsInspectorOpen(!p.isInspectorOpen)}>
            {label}
          </button>
        )}
      </div>
      {inspector && <div className="w-[480px] shrink-0 overflow-y-auto border-l border-white/10 bg-slate-900">{inspector}</div>}
    </div>
  );
}
