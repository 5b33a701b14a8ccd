'use client';
// The preview workspace: the design canvas fitted into the free space, the
// scene preview without its overlay elements, and the element editor over it.
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { BilingualFocusLayer, CaptionLayer } from '@/captions/CaptionLayer';
import type { CaptionSegment, OverlayElement } from '@/project/types';
import { usePlaybackSnapshot } from '@/playback/snapshot-store';
import { captionLookOf } from '@/project/scene-model';
import { ScenePreviewStage } from '@/scene-runtime/ScenePreviewStage';
import type { StudioScene } from '@/studio/editor/scene-rules';
import { OverlayElementEditor, type ReorderDirection } from './OverlayElementEditor';
import { isLanguageStyle } from './element-look';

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

/** The subtitle mode handed to the preview. */
export function previewSubtitleMode(style: string, mode: string, hasOriginal: boolean, hasTranslated: boolean): string {
  if (mode && mode !== 'off') return mode;
  if (isLanguageStyle(style)) return 'bilingual';
  if (hasOriginal && hasTranslated) return 'bilingual';
  return hasTranslated ? 'translated' : 'original';
}

/**
 * The address a first scene without video is previewed with: the extended
 * video, else the project's own (the ad, language and news styles have one
 * from their launch; any other project only when it carries one).
 */
export function firstSceneVideo(extendedVideoUrl: string | null | undefined, project: Record<string, unknown> | undefined): string | undefined {
  const str = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);
  return str(extendedVideoUrl) ?? str(project?.mp4_url) ?? str(project?.video_url);
}

/** Which caption layers the preview draws for a mode: the original through the stage, the translation beside it. */
export function captionLayers(mode: string, preset: string, hasOriginal: boolean, hasTranslated: boolean): { stage: 'original' | 'translated' | null; translatedLayer: boolean; focus: boolean } {
  if (preset === 'rolling_shadowing' && hasOriginal) return { stage: null, translatedLayer: false, focus: true };
  if (mode === 'translated') return { stage: hasTranslated ? 'translated' : null, translatedLayer: false, focus: false };
  if (mode === 'bilingual') return { stage: hasOriginal ? 'original' : null, translatedLayer: hasTranslated, focus: false };
  return { stage: hasOriginal ? 'original' : null, translatedLayer: false, focus: false };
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
  subsWidth?: number;
  transSubsWidth?: number;
  setSubsWidth?: (v: number) => void;
  setTransSubsWidth?: (v: number) => void;
  captionPreset?: string;
  transCaptionPreset?: string;
  captionFontSize?: number;
  transCaptionFontSize?: number;
  timelineEffects?: unknown[];
  isInspectorOpen: boolean;
  setIsInspectorOpen: (v: boolean) => void;
  selectedElementId: string | null;
  onSelectElement: (id: string | null) => void;
  onUpdateElement: (id: string, patch: Partial<OverlayElement>) => void;
  onDeleteSelectedElement: (id: string) => void;
  onDuplicateSelectedElement: (id: string) => void;
  onReorderSelectedElement: (id: string, dir: ReorderDirection) => void;
  onUpdateScene?: (sceneId: number | string, patch: Partial<StudioScene>) => void;
  onDuplicateScene?: (sceneId: number | string) => void;
  /** A caption's own colours (the timeline's item dialog writes them; kept here for the canvas's callers). */
  onUpdateSubtitleSegmentColor?: (id: string, patch: { highlightColor?: string; textColor?: string }) => void;
  extendedVideoUrl?: string | null;
  projectData?: Record<string, unknown>;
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
  const extra = firstSceneVideo(p.extendedVideoUrl, p.projectData);
  const { scenes: given } = p;
  const scenes = useMemo(() => (extra && given[0] && !given[0].video_url ? [{ ...given[0], video_url: extra }, ...given.slice(1)] : given), [extra, given]);
  const sceneIndex = Math.max(0, scenes.findIndex((s) => String(s.scene_id) === String(p.activeSceneId)));
  const scene = scenes.find((s) => String(s.scene_id) === String(p.activeSceneId)) ?? scenes[p.activeSceneIndex ?? 0] ?? scenes[0];
  const sceneStart =
    typeof scene?.start_sec === 'number'
      ? scene.start_sec
      : typeof scene?.start_frame === 'number'
        ? scene.start_frame / p.fps
        : scenes.slice(0, sceneIndex).reduce((a, s) => a + (typeof s.duration_frames === 'number' ? s.duration_frames : 150), 0) / p.fps;
  const tenth = usePlaybackSnapshot((s) => Math.floor(s.currentSec * 10) / 10);
  const local = Math.max(0, tenth - sceneStart);
  const hasOrig = p.originalSegments.length > 0;
  const hasTrans = p.translatedSegments.length > 0;
  const mode = previewSubtitleMode(p.visualStyle, p.subtitleMode, hasOrig, hasTrans);
  const showSubs = (hasOrig || hasTrans) && p.subtitleMode !== 'off' && p.showWhisperSubs;
  const layers = captionLayers(mode, p.captionPreset ?? 'karaoke_glow', hasOrig, hasTrans);
  // the caption look comes from the scene model, the same record the export draws from;
  // the editor's own fields stand in while the document carries none
  const look = useMemo(() => captionLookOf(p.projectData ?? {}), [p.projectData]);
  const origSettings = { presetStyle: p.captionPreset, fontSize: p.captionFontSize, widthPercent: p.subsWidth, position: p.subsPosY, ...look.original };
  const transSettings = { presetStyle: p.transCaptionPreset || 'block_white_on_black', fontSize: p.transCaptionFontSize, widthPercent: p.transSubsWidth, position: p.transSubsPosY, ...look.translated };
  const str = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);
  const hasVideo = !!(scene && (str(scene.video_url) || str(scene.mp4_url) || str(scene.local_video_path)));
  const hasImage = !!(scene && !hasVideo && (str(scene.image_url) || str(scene.local_image_path)));
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
  const showEditor = !!scene && (showSubs || (scene.elements?.length ?? 0) > 0 || hasVideo || !!scene.is_movie_blur_fx || hasImage || isLanguageStyle(p.visualStyle));
  const sceneId = scene?.scene_id ?? 1;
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
              if ((e.target as HTMLElement).closest('button, input, textarea, select, [data-element-id], [data-testid^="sub-box"], [data-testid="scene-video-frame"], [role="menu"]')) return;
              p.togglePlay();
            }}
          >
            <ScenePreviewStage
              scenes={scenes as never}
              visualStyle={p.visualStyle}
              hideOverlayElements
              showWhisperSubs={showSubs}
              captionSegments={(showSubs && layers.stage ? (layers.stage === 'translated' ? p.translatedSegments : p.originalSegments) : []) as never}
              captionSettings={(layers.stage === 'translated' ? transSettings : origSettings) as never}
              timelineEffects={p.timelineEffects as never}
            />
            {showSubs && layers.translatedLayer && <CaptionLayer segments={p.translatedSegments as never} {...(transSettings as object)} visualStyle={p.visualStyle} />}
            {showSubs && layers.focus && (
              <BilingualFocusLayer
                originalSegments={p.originalSegments as never}
                translatedSegments={p.translatedSegments as never}
                subtitleMode={mode}
                primary={origSettings}
                secondary={{ ...transSettings, presetStyle: look.translated.presetStyle ?? p.transCaptionPreset }}
                position={origSettings.position}
              />
            )}
            {scene && showEditor && (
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
                subsWidth={p.subsWidth}
                transSubsWidth={p.transSubsWidth}
                onSubsWidthChange={p.setSubsWidth}
                onTransSubsWidthChange={p.setTransSubsWidth}
                visualStyle={p.visualStyle}
                hasSceneVideo={hasVideo}
                videoPosX={num(scene.video_pos_x)}
                videoPosY={num(scene.video_pos_y)}
                videoScale={num(scene.video_scale)}
                videoHeightPercent={num(scene.video_height_percent)}
                videoAspectRatio={str(scene.video_aspect_ratio)}
                videoFitMode={str(scene.video_fit_mode)}
                onUpdateSceneVideo={(patch) => p.onUpdateScene?.(sceneId, patch as Partial<StudioScene>)}
                isMovieBlur={!!scene.is_movie_blur_fx}
                blurTopPercent={num(scene.bg_blur_top_percent)}
                blurBottomPercent={num(scene.bg_blur_bottom_percent)}
                onUpdateMovieBlur={(patch) => p.onUpdateScene?.(sceneId, patch as Partial<StudioScene>)}
                hasSceneImage={hasImage}
                imagePosX={num(scene.image_pos_x)}
                imagePosY={num(scene.image_pos_y)}
                imageScale={num(scene.image_scale)}
                onUpdateSceneImage={(patch) => p.onUpdateScene?.(sceneId, patch as Partial<StudioScene>)}
                activeSceneId={sceneId}
                onDuplicateScene={p.onDuplicateScene}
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
