// Hosts for the studio's canvas editor and captions panel that keep what the
// user changes and show it, so tests can drive them with the pointer.
import { useState } from 'react';
import type { CaptionSegment, OverlayElement } from '@/project/types';
import { SubtitlesPanel, type CaptionRequest } from '@/studio/subtitles/SubtitlesPanel';
import type { CaptionAudioInputs } from '@/studio/subtitles/caption-source';
import { OverlayElementEditor, type ReorderDirection, type SceneImagePatch, type SceneVideoPatch } from '@/studio/timeline/OverlayElementEditor';

type Json = Record<string, unknown>;

/** The element editor on a 360 x 640 stage over a scene it keeps (video, picture, subtitle boxes). */
export function CanvasEditorProbe(p: {
  elements: OverlayElement[];
  scene: Json;
  visualStyle?: string;
  sceneTimeSec?: number;
  onReorderElement: (id: string, dir: ReorderDirection) => void;
  onDuplicateElement: (id: string) => void;
  onDeleteElement: (id: string) => void;
  onDuplicateScene: (id: string | number) => void;
}) {
  const [elements, setElements] = useState(p.elements);
  const [scene, setScene] = useState<Json>(p.scene);
  const [selected, setSelected] = useState<string | null>(null);
  const [subs, setSubs] = useState({ pos: 82, width: 90, tpos: 88, twidth: 90 });
  const n = (v: unknown) => (typeof v === 'number' ? v : undefined);
  const patchScene = (patch: SceneVideoPatch | SceneImagePatch) => setScene((s) => ({ ...s, ...patch }));
  return (
    <div>
      <div style={{ position: 'relative', width: 360, height: 640, background: '#223', overflow: 'hidden' }} data-testid="stage">
        <OverlayElementEditor
          elements={elements}
          selectedElementId={selected}
          currentSceneTimeSec={p.sceneTimeSec ?? 1}
          onSelectElement={setSelected}
          onUpdateElement={(id, patch) => setElements((els) => els.map((e) => (e.id === id ? { ...e, ...patch } : e)))}
          onDeleteElement={p.onDeleteElement}
          onDuplicateElement={p.onDuplicateElement}
          onReorderElement={p.onReorderElement}
          showWhisperSubs
          hasOriginalSub
          hasTransSub
          originalLanguage="en"
          targetLanguage="vi"
          visualStyle={p.visualStyle}
          subsPosY={subs.pos}
          subsWidth={subs.width}
          transSubsPosY={subs.tpos}
          transSubsWidth={subs.twidth}
          onSubsPosYChange={(pos) => setSubs((s) => ({ ...s, pos }))}
          onSubsWidthChange={(width) => setSubs((s) => ({ ...s, width }))}
          onTransSubsPosYChange={(tpos) => setSubs((s) => ({ ...s, tpos }))}
          onTransSubsWidthChange={(twidth) => setSubs((s) => ({ ...s, twidth }))}
          hasSceneVideo={!!scene.video_url}
          videoPosX={n(scene.video_pos_x)}
          videoPosY={n(scene.video_pos_y)}
          videoScale={n(scene.video_scale)}
          videoHeightPercent={n(scene.video_height_percent)}
          videoAspectRatio={scene.video_aspect_ratio as string | undefined}
          videoFitMode={scene.video_fit_mode as string | undefined}
          onUpdateSceneVideo={patchScene}
          hasSceneImage={!!scene.image_url}
          imagePosX={n(scene.image_pos_x)}
          imagePosY={n(scene.image_pos_y)}
          onUpdateSceneImage={patchScene}
          activeSceneId={(scene.scene_id as number | undefined) ?? 1}
          onDuplicateScene={p.onDuplicateScene}
        />
      </div>
      <output data-testid="selected">{selected ?? ''}</output>
      <output data-testid="scene">{JSON.stringify(scene)}</output>
      <output data-testid="subs">{JSON.stringify(subs)}</output>
      <output data-testid="elements">{JSON.stringify(elements)}</output>
      <button type="button" onClick={() => setElements((els) => els.map((e) => ({ ...e, _previewAnimNonce: Date.now(), _previewAnimType: 'in' })))}>replay</button>
    </div>
  );
}

/** The captions panel with its create tools, over tracks it keeps. */
export function SubtitlesCreateProbe(p: {
  original: CaptionSegment[];
  sceneSpans: { id: string; start: number; end: number; script?: string }[];
  audioInputs?: CaptionAudioInputs;
  news?: boolean;
  commercialMusic?: boolean;
  originalLanguage?: string;
  onTranscribeWhisper: (req?: CaptionRequest) => void;
  onNewsChange: (patch: Record<string, string>) => void;
}) {
  const [original, setOriginal] = useState(p.original);
  const [news, setNews] = useState({ badge: 'TIN NÓNG', ticker: 'Giá vàng tăng' });
  const [notices, setNotices] = useState<string[]>([]);
  const [request, setRequest] = useState<CaptionRequest | null>(null);
  return (
    <div style={{ width: 420 }}>
      <output data-testid="segments">{JSON.stringify(original)}</output>
      <output data-testid="notices">{notices.join('|')}</output>
      <output data-testid="request">{request ? JSON.stringify({ ...request, audioUrl: request.audioUrl.split(':')[0] }) : ''}</output>
      <SubtitlesPanel
        originalSegments={original}
        translatedSegments={[]}
        onChangeSegments={setOriginal}
        onApplyTracks={(o) => setOriginal(o)}
        subtitleMode="original"
        onSubtitleModeChange={() => {}}
        showSubs
        onShowSubsChange={() => {}}
        origPosY={82}
        transPosY={88}
        onOrigPosYChange={() => {}}
        onTransPosYChange={() => {}}
        origFontSize={28}
        transFontSize={16}
        onOrigFontSizeChange={() => {}}
        onTransFontSizeChange={() => {}}
        origPreset="karaoke_glow"
        transPreset="block_white_on_black"
        onOrigPresetChange={() => {}}
        onTransPresetChange={() => {}}
        originalLanguage={p.originalLanguage ?? 'vi'}
        targetLanguage="en"
        sceneSpans={p.sceneSpans}
        activeSceneId={p.sceneSpans[0]?.id ?? '1'}
        currentSec={() => 0}
        onSeek={() => {}}
        onNotice={(t) => setNotices((n) => [...n, t])}
        onTranscribeWhisper={(req) => {
          p.onTranscribeWhisper(req);
          setRequest(req ?? null);
        }}
        audioInputs={p.audioInputs}
        news={
          p.news
            ? {
                ...news,
                onChange: (patch) => {
                  p.onNewsChange(patch as Record<string, string>);
                  setNews((n) => ({ badge: patch.source_badge_text ?? n.badge, ticker: patch.ticker_text ?? n.ticker }));
                },
              }
            : undefined
        }
        commercialMusic={p.commercialMusic}
      />
    </div>
  );
}
