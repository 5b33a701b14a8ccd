'use client';
// The studio editor: header, tool rail with its drawer, the preview stage and
// the timeline, over one playback provider. The drawer's and inspector's
// screens come in through `panels`, so the editor works without them.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { clamp } from '@/captions/segments';
import { useLatest } from '@/events/hooks';
import { ExportDialog } from '@/export/ExportDialog';
import { ExportProgressModal } from '@/export/ExportProgressModal';
import { useStudioExport } from '@/export/studio-export';
import type { MotionProject } from '@/project/types';
import { RemotionPlayerProvider, useRemotion } from '@/playback';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { isDesktopApp } from '@/desktop/shell';
import { CanvasViewport } from '@/studio/timeline/CanvasViewport';
import { CANVAS_PARTS } from '@/studio/timeline/OverlayElementEditor';
import { formatTimelineTime } from '@/studio/timeline/formatTimelineTime';
import { StudioTimelineFooter, COLLAPSED_TIMELINE_PX, SHORT_WINDOW_PX, fittedTimelineHeight } from '@/studio/timeline/StudioTimelineFooter';
import type { TimelineItem, TimelineTrack } from '@/studio/timeline/types';
import { SubtitlesPanel } from '@/studio/subtitles/SubtitlesPanel';
import { captionAtPlayhead, insertByStart } from '@/studio/subtitles/caption-rows';
import { isCommercialMusicStyle, isNewsStyle, sceneScript } from '@/studio/subtitles/caption-source';
import type { CaptionRequest } from '@/studio/subtitles/SubtitlesPanel';
import { FxDrawer, type FxDrawerProps } from '@/transitions/FxDrawer';
import type { CaptionWrites } from '@/studio/drawer/caption-writes';
import { hostedPanels } from './HostedPanels';
import { applyProjectFields } from './project-fields';
import { fennickService } from '@/cloud/service';
import { round2 } from '@/transcription/segments';
import { canSyncAnimation, scaleScenesToLength, showsVoiceMenu, templateFromProject, voiceMenuEntries, type VoiceEntry } from './header-rules';
import { mediaDuration } from './useStudioAudioHandlers';
import { applyStudioEffect, applyStudioTransition, type FxScene, type TimelineEffectItem } from '@/transitions/placement';
import { buildSavePayload, type StudioSaveState } from './save-payload';
import { playbackFrames, STUDIO_FPS, type StudioScene } from './scene-rules';
import { StudioHeader, StudioToolRail, type DrawerTab } from './StudioHeader';
import { studioStateFromProject } from './studio-state';
import { buildTimelineTracks, deleteTimelineItem, moveTimelineItem, type EditableState } from './track-rules';
import { useStudioAudioHandlers } from './useStudioAudioHandlers';
import { useStudioDeleteKey } from './useStudioDeleteKey';
import { useStudioPersistence } from './useStudioPersistence';
import { useStudioSceneOperations } from './useStudioSceneOperations';
import { useStudioSlideModule } from './useStudioSlideModule';
import { mirrorProject } from './cloud-mirror';
import { StudioCloudTools } from './StudioCloudTools';
import { afterPaint } from '@/ui/paint';

export type { StudioDoc, StudioPanelContext, StudioPanels } from './panel-context';
import type { StudioDoc, StudioPanelContext, StudioPanels } from './panel-context';

export interface AIVideoEditorStudioProps {
  projectId: string;
  projectData: MotionProject;
  moduleId?: string;
  slideIndex?: number;
  slideId?: string;
  style?: string;
  audioSrc?: string;
  onBack: () => void;
  onProjectCreated?: (id: string) => void;
  panels?: StudioPanels;
}

/** A hosted screen, rendered as a component of its own. */
function PanelSlot({ render }: { render: () => ReactNode }) {
  return <>{render()}</>;
}

function storedInt(key: string, lo: number, hi: number, fallback: number): number {
  try {
    const v = Number(localStorage.getItem(key));
    return Number.isInteger(v) && v >= lo && v <= hi ? v : fallback;
  } catch {
    return fallback;
  }
}

function store(key: string, v: number) {
  try {
    localStorage.setItem(key, String(Math.round(v)));
  } catch {
    /* storage off: the size only lasts this session */
  }
}

export function AIVideoEditorStudio(props: AIVideoEditorStudioProps) {
  const initial = useMemo(() => studioStateFromProject(props.projectId, props.projectData, { slideIndex: props.slideIndex, style: props.style }), [props.projectId, props.projectData, props.slideIndex, props.style]);
  const a = initial.audio;
  return (
    <RemotionPlayerProvider
      key={props.projectId}
      fps={STUDIO_FPS}
      durationInFrames={playbackFrames(initial.scenes, { voice: { start: a.voiceStartSec, duration: a.voiceDurationSec }, music: { start: a.bgmStartSec, duration: a.bgmDurationSec }, extra: a.extraTracks.map((t) => ({ start: t.start_sec, duration: t.duration_sec })) })}
      audioSrc={props.audioSrc || a.voiceUrl}
      initialBgColor={initial.bgColor}
      initialAspectRatio={initial.aspectRatio}
      bgmAudioSrc={a.bgmUrl || null}
      initialBgmVolume={a.bgmVolume}
      initialBgmStartSec={a.bgmStartSec}
      initialBgmDurationSec={a.bgmDurationSec ?? null}
      initialVoiceVolume={a.voiceVolume}
      customAudioTracks={a.extraTracks}
    >
      <StudioBody {...props} initial={initial} />
    </RemotionPlayerProvider>
  );
}

function StudioBody({ projectId, projectData, moduleId, slideIndex = 0, onBack, onProjectCreated, panels = hostedPanels, initial }: AIVideoEditorStudioProps & { initial: StudioSaveState }) {
  const player = useRemotion();
  const [doc, setDoc] = useState<StudioDoc>(() => {
    const { scenes: _scenes, ...rest } = initial;
    void _scenes;
    return rest;
  });
  // the stage's canvas colour follows the document's (canvas settings, the export dialog)
  const { setBgColor } = player;
  useEffect(() => {
    if (doc.bgColor) setBgColor(doc.bgColor);
  }, [doc.bgColor, setBgColor]);
  const [status, setStatusText] = useState<string | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const showStatus = useCallback((text: string | null, ms?: number) => {
    if (statusTimer.current) clearTimeout(statusTimer.current);
    setStatusText(text);
    if (text && ms) statusTimer.current = setTimeout(() => setStatusText(null), ms);
  }, []);
  const alertUser = useCallback((text: string) => window.alert(text), []);
  const ops = useStudioSceneOperations(initial.scenes, { projectId, localOnly: projectData.local_only === true, onStatus: (t) => showStatus(t, 2_500), onAlert: alertUser });
  const scenes = ops.scenes;
  const docRef = useLatest(doc);
  const scenesRef = useLatest(scenes);
  const buildPayload = useCallback(() => buildSavePayload({ ...docRef.current, scenes: scenesRef.current }), [docRef, scenesRef]);
  const persistence = useStudioPersistence({ projectId, buildPayload, unsavedAtOpen: projectData._isLiveInMemory === true, onStatus: (t) => showStatus(t), onAlert: alertUser });
  const setAudio = useCallback((fn: (x: StudioDoc['audio']) => StudioDoc['audio']) => setDoc((d) => ({ ...d, audio: fn(d.audio) })), []);
  const audio = useStudioAudioHandlers({ projectId, setAudio, onStatus: showStatus, onAlert: alertUser, localOnly: projectData.local_only === true, getAudio: () => docRef.current.audio });
  const { resetScenes, setActiveSceneId } = ops;
  const slide = useStudioSlideModule({
    moduleId,
    slideIndex,
    hasOwnScenes: !!projectData.scenes?.length,
    onAnimation: (a) => {
      resetScenes(a.scenes);
      setActiveSceneId(a.scenes[0]?.scene_id ?? 1);
      setDoc((d) => ({ ...d, visualStyle: a.visualStyle ?? d.visualStyle, aspectRatio: a.aspectRatio ?? d.aspectRatio, bgColor: a.bgColor ?? d.bgColor }));
      if (a.aspectRatio) player.setAspectRatio(a.aspectRatio as never);
      if (a.bgColor) player.setBgColor(a.bgColor);
    },
  });

  const [drawer, setDrawer] = useState<DrawerTab | null>('assets');
  const [drawerWidth, setDrawerWidth] = useState(() => storedInt('fennick_flyout_width', 320, 480, 320));
  const [timelineHeight, setTimelineHeight] = useState(() => storedInt('fennick_timeline_height', 40, 700, 280));
  const [collapsed, setCollapsed] = useState(false);
  const [canvasZoom, setCanvasZoom] = useState(1);
  const [inspectorOpen, setInspectorOpen] = useState(false);
  const [pickedItem, setPickedItem] = useState<string | null>(null);
  const [exportOpen, setExportOpen] = useState(false);
  // the dialog's quality choice ("Gốc" keeps the clip's own size)
  const [exportResolution, setExportResolution] = useState('1080p');
  const [exportEngine, setExportEngine] = useState<'local' | 'cloud'>(() => (isDesktopApp() ? 'local' : 'cloud'));

  // playback length follows the scenes' own lengths and the audio
  const au = doc.audio;
  const frames = playbackFrames(scenes, { voice: { start: au.voiceStartSec, duration: au.voiceDurationSec }, music: { start: au.bgmStartSec, duration: au.bgmDurationSec }, extra: au.extraTracks.map((t) => ({ start: t.start_sec, duration: t.duration_sec })) });
  const { setDurationInFrames, setAudioSrc, setBgmAudioSrc } = player;
  useEffect(() => setDurationInFrames(frames), [frames, setDurationInFrames]);
  useEffect(() => setAudioSrc(au.voiceUrl), [au.voiceUrl, setAudioSrc]);
  useEffect(() => setBgmAudioSrc(au.bgmUrl || null), [au.bgmUrl, setBgmAudioSrc]);
  const totalSec = frames / STUDIO_FPS;

  const tracks = useMemo(() => buildTimelineTracks({ scenes, captions: doc.captions.original, audio: doc.audio, totalSec, effects: doc.timelineEffects }), [scenes, doc.captions.original, doc.audio, totalSec, doc.timelineEffects]);
  // The editor reaches down to the window's bottom from wherever the frame puts it.
  const rootRef = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState(0);
  useLayoutEffect(() => {
    const measure = () => setRoom(Math.max(480, window.innerHeight - (rootRef.current?.getBoundingClientRect().top ?? 0)));
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, []);
  // header and cloud tools (about 80 px) and a stage of 300 px come before a taller timeline
  const footerHeight = room ? fittedTimelineHeight(timelineHeight, tracks.length, room, 380) : timelineHeight;

  const editable = useCallback(() => ({ scenes: scenesRef.current, captions: docRef.current.captions.original, audio: docRef.current.audio, timelineEffects: docRef.current.timelineEffects }), [scenesRef, docRef]);
  const { commit, copyScene, copyElement } = ops;
  const { duplicateClip } = audio;
  const applyEditable = useCallback(
    (st: EditableState) => {
      if (st.scenes !== scenesRef.current) commit(st.scenes);
      setDoc((d) => ({ ...d, audio: st.audio, timelineEffects: st.timelineEffects, captions: { ...d.captions, original: st.captions } }));
    },
    [commit, scenesRef],
  );
  const deleteItem = useCallback(
    (id: string) => {
      const r = deleteTimelineItem(editable(), id);
      if (!r.ok) return alertUser(r.message);
      applyEditable(r.state);
      setPickedItem(null);
      if (id.startsWith('media_')) mirrorProject(projectId, projectData.local_only === true, { scenes: r.state.scenes });
    },
    [editable, applyEditable, alertUser, projectId, projectData.local_only],
  );
  const moveItem = useCallback((id: string, start: number, duration: number) => applyEditable(moveTimelineItem(editable(), id, start, duration, totalSec)), [editable, applyEditable, totalSec]);
  const duplicateItem = useCallback(
    (item: TimelineItem) => {
      if (item.id.startsWith('media_')) copyScene(item.id.slice(6));
      else if (item.id.startsWith('elem_')) copyElement(item.id.slice(5));
      else duplicateClip(item.id);
    },
    [copyScene, copyElement, duplicateClip],
  );
  const openEffects = useCallback(() => setDrawer('effects'), []);
  const addForTrack = useCallback((track: TimelineTrack) => {
    if (track.type === 'video') setDrawer('assets');
    else if (track.type === 'audio') setDrawer('audio');
    else if (track.type === 'captions') setDrawer('captions');
    else if (track.id === 'track_fx_lut' || track.type === 'effects' || track.type === 'transitions') setDrawer('effects');
    else setDrawer('text_library');
  }, []);

  const { seekTo, togglePlay, pause } = player;
  const { split } = ops;
  const splitAtPlayhead = useCallback(() => {
    split(playbackSnapshotStore.getSnapshot().currentSec);
  }, [split]);

  useStudioDeleteKey({ elementId: ops.selectedElementId && !CANVAS_PARTS.includes(ops.selectedElementId) ? ops.selectedElementId : null, pickedItemId: pickedItem, onDeleteElement: ops.deleteElement, onDeleteItem: deleteItem });

  const back = useCallback(async () => {
    pause('leave');
    if (await persistence.saveBeforeLeave()) onBack();
  }, [persistence, onBack, pause]);

  const { volume, isMuted } = player;
  // built when what it reads changes, not on every playback frame
  const payload = useMemo(() => buildSavePayload({ ...doc, scenes }), [doc, scenes]);
  const exportInput = useMemo(() => ({
    project: payload as unknown as Record<string, unknown>,
    scenes: scenes as never,
    studio: {
      fps: STUDIO_FPS,
      totalDurationSec: totalSec,
      audioUrl: au.voiceUrl,
      volume,
      isMuted,
      voiceVolume: au.voiceVolume,
      isVoiceMuted: au.voiceMuted,
      videoAudioVolume: au.videoAudioVolume,
      isVideoAudioMuted: au.videoAudioMuted,
      bgmUrl: au.bgmUrl,
      bgmVolume: au.bgmVolume,
      isBgmMuted: au.bgmMuted,
      voiceStartSec: au.voiceStartSec,
      bgmStartSec: au.bgmStartSec,
      bgmDurationSec: au.bgmDurationSec,
      bgColor: doc.bgColor,
      showSubtitles: doc.captions.showSubs,
    },
    // the caption tracks as the stage shows them, burnt in by the export
    extra: { subtitleMode: doc.captions.subtitleMode, captionSegments: doc.captions.original, whisperOriginalSegments: doc.captions.original, whisperTranslatedSegments: doc.captions.translated },
    closeDialog: () => setExportOpen(false),
    pausePlayback: () => pause('export'),
  }), [payload, doc, scenes, volume, isMuted, totalSec, au, pause]);
  const { exportState, handleDownloadVideoMP4 } = useStudioExport(exportInput);

  const activeIndex = Math.max(0, scenes.findIndex((s) => String(s.scene_id) === String(ops.activeSceneId)));
  const activeScene = scenes[activeIndex];
  const selectedElement = activeScene?.elements?.find((e) => e.id === ops.selectedElementId) ?? null;

  const resize = (e: ReactPointerEvent, kind: 'drawer' | 'timeline') => {
    const x0 = e.clientX;
    const y0 = e.clientY;
    const start = kind === 'drawer' ? drawerWidth : footerHeight;
    let last = start;
    const onMove = (m: PointerEvent) => {
      if (kind === 'drawer') setDrawerWidth((last = clamp(start + m.clientX - x0, 320, 480)));
      else {
        last = clamp(start - (m.clientY - y0), 40, 700);
        setTimelineHeight(last);
        setCollapsed(last <= 50);
      }
    };
    const onUp = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      store(kind === 'drawer' ? 'fennick_flyout_width' : 'fennick_timeline_height', last);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };
  const resetDrawerWidth = () => {
    setDrawerWidth(320);
    store('fennick_flyout_width', 320);
  };

  const setCaptions = (patch: Partial<StudioDoc['captions']>) => setDoc((d) => ({ ...d, captions: { ...d.captions, ...patch } }));
  const addCaptionAtPlayhead = () => {
    const seg = captionAtPlayhead(playbackSnapshotStore.getSnapshot().currentSec, `seg_${Date.now()}`);
    setDoc((d) => ({ ...d, captions: { ...d.captions, original: insertByStart(d.captions.original, seg) } }));
    setDrawer('captions');
  };
  const colourCaption = (id: string, colour: { highlightColor?: string; textColor?: string }) => {
    const k = Number(id.replace(/^cap_/, ''));
    setDoc((d) => ({ ...d, captions: { ...d.captions, original: d.captions.original.map((s, i) => (i === k ? { ...s, ...colour } : s)) } }));
  };
  const transcribe = async (req?: CaptionRequest) => {
    const src = req?.audioUrl || au.voiceUrl || au.bgmUrl;
    if (!src) return alertUser('Hãy tạo hoặc chọn âm thanh trước khi tạo phụ đề. / Create or choose audio first.');
    try {
      // this machine's recogniser first, the cloud when it cannot
      const r = await fennickService.transcribeCaptions(src, req?.language ?? doc.captions.originalLanguage ?? '', { modelType: req?.modelType, onStatusChange: (text) => showStatus(text) });
      if (!r.segments?.length) throw new Error(typeof r.detail === 'string' && r.detail ? r.detail : 'Không thể tạo phụ đề lúc này');
      setCaptions({ original: r.segments as never });
      showStatus(null);
    } catch (e) {
      showStatus(null);
      const text = e instanceof Error ? e.message : String(e);
      // the panel takes its busy state back when this returns: the box opens after that is drawn
      void afterPaint().then(() => alertUser(text));
    }
  };
  const c = doc.captions;
  // without the drawer's writes the panel changes the editor's captions directly
  const captionsPanel = (w?: CaptionWrites) => (
    <SubtitlesPanel
      originalSegments={c.original}
      translatedSegments={c.translated}
      onChangeSegments={(original) => (!w ? setCaptions({ original }) : c.subtitleMode === 'translated' ? w.field('whisper_original_segments', original) : w.segments(original))}
      onApplyTracks={(original, translated, subtitleMode) => (w ? w.saveBothTracks(original, translated, subtitleMode) : setCaptions({ original, translated, subtitleMode }))}
      subtitleMode={c.subtitleMode}
      onSubtitleModeChange={(subtitleMode) => (w ? w.field('subtitle_mode', subtitleMode) : setCaptions({ subtitleMode }))}
      showSubs={c.showSubs}
      onShowSubsChange={(showSubs) => (w ? w.showSubtitles(showSubs) : setCaptions({ showSubs }))}
      origPosY={c.origPosY}
      transPosY={c.transPosY}
      onOrigPosYChange={(origPosY) => (w ? w.field('subs_pos_y', origPosY) : setCaptions({ origPosY }))}
      onTransPosYChange={(transPosY) => (w ? w.field('trans_subs_pos_y', transPosY) : setCaptions({ transPosY }))}
      origFontSize={c.origFontSize}
      transFontSize={c.transFontSize}
      onOrigFontSizeChange={(origFontSize) => (w ? w.field('caption_font_size', origFontSize) : setCaptions({ origFontSize }))}
      onTransFontSizeChange={(transFontSize) => (w ? w.field('trans_caption_font_size', transFontSize) : setCaptions({ transFontSize }))}
      origPreset={c.origPreset}
      transPreset={c.transPreset}
      onOrigPresetChange={(origPreset) => (w ? w.preset(origPreset) : setCaptions({ origPreset }))}
      onTransPresetChange={(transPreset) => (w ? w.field('trans_caption_preset_style', transPreset) : setCaptions({ transPreset }))}
      originalLanguage={c.originalLanguage}
      targetLanguage={c.targetLanguage}
      sceneSpans={scenes.map((s) => ({ id: String(s.scene_id), start: s.start_sec ?? 0, end: s.end_sec ?? 0, script: sceneScript(s) }))}
      activeSceneId={String(ops.activeSceneId)}
      currentSec={() => playbackSnapshotStore.getSnapshot().currentSec}
      onSeek={(sec) => seekTo(Math.round(sec * STUDIO_FPS))}
      onTranscribeWhisper={(req) => transcribe(req)}
      audioInputs={{
        voiceUrl: au.voiceUrl,
        voiceMuted: au.voiceMuted,
        voiceVolume: au.voiceVolume,
        bgmUrl: au.bgmUrl,
        bgmOffsetSec: au.bgmOffsetSec,
        bgmDurationSec: au.bgmDurationSec,
        sceneVideoUrl: typeof activeScene?.video_url === 'string' ? activeScene.video_url : undefined,
        optimizedUrl: au.optimizedAudioUrl,
        optimizedActive: au.audioMode === 'optimized',
      }}
      projectTargetLanguage={typeof projectData.target_language === 'string' ? projectData.target_language : undefined}
      news={
        isNewsStyle(doc.visualStyle) && activeScene
          ? {
              badge: String(activeScene.source_badge_text ?? ''),
              ticker: String(activeScene.ticker_text ?? ''),
              onChange: (patch) => ops.updateScene(activeScene.scene_id ?? 1, patch as Partial<StudioScene>),
            }
          : undefined
      }
      commercialMusic={!!au.bgmUrl && isCommercialMusicStyle(doc.visualStyle)}
    />
  );
  const fx: Omit<FxDrawerProps, 'onClose'> = {
    activeScene: activeScene as never,
    selectedSceneIndex: activeIndex,
    currentShaderName: typeof activeScene?.shader_name === 'string' ? activeScene.shader_name : null,
    onApplyTransition: (id) => {
      const r = applyStudioTransition(scenes as FxScene[], activeIndex, id);
      commit(r.scenes as StudioScene[]);
      showStatus(r.notice.text, r.notice.durationMs);
    },
    onApplyEffect: (id) => {
      if (!activeScene) return;
      const r = applyStudioEffect(doc.timelineEffects as TimelineEffectItem[], activeScene as FxScene, id, Date.now());
      setDoc((d) => ({ ...d, timelineEffects: r.effects }));
      showStatus(r.notice.text, r.notice.durationMs);
    },
    onUpdateActiveScene: (patch) => activeScene && ops.updateScene(activeScene.scene_id ?? 1, patch as Partial<StudioScene>),
    onApplyAllScenes: (patch) => commit(scenes.map((s) => ({ ...s, ...patch }))),
  };

  const ctx: StudioPanelContext = {
    projectId,
    doc,
    setDoc,
    applyProjectFields: (fields) => setDoc((d) => applyProjectFields(d, fields)),
    project: payload,
    scenes,
    activeScene,
    activeSceneId: ops.activeSceneId,
    selectScene: ops.setActiveSceneId,
    updateScene: ops.updateScene,
    updateAllScenes: (patch) => commit((cur) => cur.map((s) => ({ ...s, ...patch }))),
    addScene: ops.addScene,
    addLibraryScene: ops.addLibraryScene,
    replaceSceneMedia: ops.replaceSceneMedia,
    addElement: (el) => {
      const id = ops.addElement(el);
      setInspectorOpen(true);
      return id;
    },
    selectedElement,
    selectedElementId: ops.selectedElementId,
    selectElement: ops.setSelectedElementId,
    updateElement: ops.updateElement,
    deleteElement: ops.deleteElement,
    duplicateElement: ops.copyElement,
    reorderElement: ops.reorderElement,
    audio,
    currentSec: () => playbackSnapshotStore.getSnapshot().currentSec,
    currentFrame: () => Math.round(playbackSnapshotStore.getSnapshot().currentSec * STUDIO_FPS),
    seekFrame: seekTo,
    inspectorOpen,
    setInspectorOpen,
    tab: drawer,
    setTab: setDrawer,
    closeDrawer: () => setDrawer(null),
    drawerWidth,
    onDrawerResizeStart: (e) => resize(e, 'drawer'),
    onDrawerResizeReset: resetDrawerWidth,
    fx,
    renderCaptions: (w) => captionsPanel(w),
    notify: (text, ms) => showStatus(text, ms),
    onProjectCreated,
  };

  const syncToVoice = async (url: string, known?: number) => {
    const length = known || (url ? await mediaDuration(url) : undefined);
    if (!url || !length) return alertUser('Chưa có giọng đọc để đồng bộ animation.');
    commit((cur) => scaleScenesToLength(cur, length));
    showStatus(`✅ Đã đồng bộ animation theo giọng đọc (${round2(length)}s)`, 2_500);
  };
  const chooseVoice = async (e: VoiceEntry) => {
    const length = await mediaDuration(e.url);
    setDoc((d) => ({ ...d, audio: { ...d.audio, voiceUrl: e.url, voiceMuted: false, voiceDurationSec: length ?? d.audio.voiceDurationSec } }));
    if (slide.isModule) commit(await slide.syncScenes(scenesRef.current, e, length));
    else if (canSyncAnimation(doc.visualStyle) && length) await syncToVoice(e.url, length);
  };
  const saveTemplate = async () => {
    const name = window.prompt('Tên mẫu:', doc.title);
    if (name === null) return;
    const title = name.trim() || doc.title || 'Untitled Project';
    const r = await fennickService.saveUserTemplate(templateFromProject(title, payload as unknown as Record<string, unknown>, scenes));
    if (r.success) showStatus(`✅ Đã lưu mẫu: ${title}`, 2_500);
    else alertUser(r.error || 'Lỗi lưu mẫu');
  };

  const renderDrawer = panels.renderDrawer;
  const hosted: ReactNode = drawer && renderDrawer ? <PanelSlot render={() => renderDrawer(drawer, ctx)} /> : null;
  const ownDrawer: ReactNode = renderDrawer ? null : drawer === 'captions' ? captionsPanel() : drawer === 'effects' ? <FxDrawer {...fx} onClose={() => setDrawer(null)} /> : null;

  return (
    <div ref={rootRef} className="flex h-[calc(100vh-4rem)] min-h-[480px] flex-col bg-slate-950 text-white" style={room ? { height: room } : undefined} data-testid="studio-editor">
      <StudioHeader
        title={doc.title}
        onTitleChange={(title) => setDoc((d) => ({ ...d, title }))}
        aspectRatio={doc.aspectRatio}
        onAspectRatioChange={(aspectRatio) => {
          setDoc((d) => ({ ...d, aspectRatio }));
          player.setAspectRatio(aspectRatio);
          mirrorProject(projectId, projectData.local_only === true, { aspect_ratio: aspectRatio });
        }}
        onBack={() => void back()}
        onSave={() => void persistence.saveProject()}
        isSaving={persistence.isSaving}
        autoSaveStatus={persistence.autoSaveStatus}
        onExport={() => setExportOpen(true)}
        voiceMenu={showsVoiceMenu(doc.visualStyle, !!au.voiceUrl, !!au.bgmUrl) ? { entries: slide.isModule ? slide.voiceEntries(au.voiceUrl) : voiceMenuEntries(payload as unknown as Record<string, unknown>, au.voiceUrl), selectedUrl: au.voiceUrl, onUse: (e) => void chooseVoice(e) } : undefined}
        onSyncAnimation={canSyncAnimation(doc.visualStyle) ? () => void syncToVoice(au.voiceUrl, au.voiceDurationSec) : undefined}
        onSaveTemplate={() => void saveTemplate()}
        slidePicker={slide.isModule ? { slides: slide.slides, index: slide.slideIndex, onPick: slide.setSlideIndex } : undefined}
        info={{ projectId, visualStyle: doc.visualStyle, sceneCount: scenes.length, lengthSec: totalSec }}
      />
      <StudioCloudTools ctx={ctx} commit={commit} slide={moduleId ? { moduleId, slideIndex: slide.slideIndex } : undefined} />
      <div className="flex min-h-0 flex-1">
        <StudioToolRail tab={drawer} onTab={setDrawer} />
        {hosted}
        {ownDrawer && (
          <aside className="relative shrink-0 overflow-y-auto border-r border-white/10 bg-slate-900" style={{ width: drawerWidth }}>
            {ownDrawer}
            <div className="absolute inset-y-0 right-0 w-1.5 cursor-ew-resize hover:bg-violet-500/50" onPointerDown={(e) => resize(e, 'drawer')} onDoubleClick={resetDrawerWidth} />
          </aside>
        )}
        <CanvasViewport
          aspectRatio={doc.aspectRatio}
          canvasZoom={canvasZoom}
          syncStatusMsg={status}
          scenes={scenes}
          activeSceneId={ops.activeSceneId}
          visualStyle={doc.visualStyle}
          originalSegments={doc.captions.original}
          translatedSegments={doc.captions.translated}
          subtitleMode={doc.captions.subtitleMode}
          showWhisperSubs={doc.captions.showSubs}
          originalLanguage={doc.captions.originalLanguage}
          targetLanguage={doc.captions.targetLanguage}
          subsPosY={doc.captions.origPosY}
          transSubsPosY={doc.captions.transPosY}
          setSubsPosY={(v) => setDoc((d) => ({ ...d, captions: { ...d.captions, origPosY: v } }))}
          setTransSubsPosY={(v) => setDoc((d) => ({ ...d, captions: { ...d.captions, transPosY: v } }))}
          subsWidth={doc.captions.origWidth}
          transSubsWidth={doc.captions.transWidth}
          setSubsWidth={(v) => setCaptions({ origWidth: v })}
          setTransSubsWidth={(v) => setCaptions({ transWidth: v })}
          captionPreset={doc.captions.origPreset}
          transCaptionPreset={doc.captions.transPreset}
          captionFontSize={doc.captions.origFontSize}
          transCaptionFontSize={doc.captions.transFontSize}
          onUpdateScene={ops.updateScene}
          onDuplicateScene={ops.copyScene}
          projectData={payload as unknown as Record<string, unknown>}
          timelineEffects={doc.timelineEffects}
          isInspectorOpen={inspectorOpen}
          setIsInspectorOpen={setInspectorOpen}
          selectedElementId={ops.selectedElementId}
          onSelectElement={ops.setSelectedElementId}
          onUpdateElement={ops.updateElement}
          onDeleteSelectedElement={ops.deleteElement}
          onDuplicateSelectedElement={ops.copyElement}
          onReorderSelectedElement={ops.reorderElement}
          togglePlay={togglePlay}
          fps={STUDIO_FPS}
          renderInspector={panels.renderInspector ? () => panels.renderInspector!(ctx) : undefined}
        />
      </div>
      <StudioTimelineFooter
        timelineHeight={footerHeight}
        narrow={room > 0 && room < SHORT_WINDOW_PX}
        isCollapsed={collapsed}
        setIsCollapsed={(v) => {
          setCollapsed(v);
          if (!v && timelineHeight <= COLLAPSED_TIMELINE_PX + 10) setTimelineHeight(280);
        }}
        onResizeStart={(e) => resize(e, 'timeline')}
        onResizeReset={() => {
          setTimelineHeight(280);
          setCollapsed(false);
          store('fennick_timeline_height', 280);
        }}
        historyIndex={ops.historyIndex}
        historyLength={ops.historyLength}
        undo={ops.undo}
        redo={ops.redo}
        splitAtPlayhead={splitAtPlayhead}
        fps={STUDIO_FPS}
        durationInFrames={frames}
        totalSec={totalSec}
        isPlaying={player.isPlaying}
        togglePlay={togglePlay}
        seekTo={seekTo}
        volume={player.volume}
        setVolume={player.setVolume}
        isMuted={player.isMuted}
        setIsMuted={player.setIsMuted}
        formatTime={formatTimelineTime}
        canvasZoom={canvasZoom}
        setCanvasZoom={setCanvasZoom}
        tracks={tracks}
        selectedItemId={pickedItem}
        setSelectedItemId={setPickedItem}
        activeSceneId={ops.activeSceneId}
        setActiveSceneId={ops.setActiveSceneId}
        onSelectElement={ops.setSelectedElementId}
        onOpenEffects={openEffects}
        onDeleteItem={deleteItem}
        onUpdateItemDuration={moveItem}
        onDuplicateItem={duplicateItem}
        onAddForTrack={addForTrack}
        onAddCaptionAtPlayhead={addCaptionAtPlayhead}
        onUpdateSubtitleSegmentColor={colourCaption}
        handleDeleteKey={false}
      />
      <ExportDialog
        isOpen={exportOpen}
        onClose={() => setExportOpen(false)}
        audioTracks={au.voiceUrl ? [{ url: au.voiceUrl, label: 'Voice' }] : []}
        selectedAudioUrl={au.voiceUrl}
        onSelectAudio={() => {}}
        aspectRatio={doc.aspectRatio}
        onAspectRatioChange={(aspectRatio) => setDoc((d) => ({ ...d, aspectRatio }))}
        resolution={exportResolution}
        onResolutionChange={setExportResolution}
        bgColor={doc.bgColor}
        onBgColorChange={(bgColor) => setDoc((d) => ({ ...d, bgColor }))}
        visualStyle={doc.visualStyle}
        scenes={scenes}
        title={doc.title}
        isDesktop={isDesktopApp()}
        engine={exportEngine}
        onEngineChange={setExportEngine}
        onStartExport={(audioUrl, aspectRatio, bgColor, engine, resolution) => void handleDownloadVideoMP4({ audioUrl, aspectRatio, bgColor, engine, resolution })}
      />
      <ExportProgressModal isOpen={exportState.isExporting} percent={exportState.percent} status={exportState.status} elapsedSec={exportState.elapsedSec} />
    </div>
  );
}
