'use client';
// The compact project screen for narrow windows: header, preview, audio bar,
// timeline and six tool tabs whose panels open in a bottom sheet.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { MotionProject, OverlayElement, ProjectScene } from '@/project/types';

import { useApp } from '@/app-frame/AppProvider';
import { useLatest } from '@/events/hooks';
import { fennickService } from '@/cloud/service';
import { uploadMedia } from '@/cloud/uploads';
import { LibraryCache } from '@/cloud/library';
import { captureVideoThumbnail } from '@/desktop/video-thumbnail';
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { isLocalDiskPath } from '@/desktop/local-files';
import { toAssetUrl } from '@/desktop/shell';
import { MusicLibraryBrowser } from '@/music/MusicLibraryBrowser';
import { RemotionPlayerProvider, useRemotion } from '@/playback';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { persistMedia, saveProjectLocal, toCloudSafeProject } from '@/project/storage';
import { rememberPersistedMedia } from '@/project/media';
import { ScenePreviewStage } from '@/scene-runtime/ScenePreviewStage';
import { AudioFlyoutUI, type VoiceTrackEntry } from '@/studio/audio-panel/AudioFlyoutUI';
import { TextLibraryPanel } from '@/studio/drawer/TextLibraryPanel';
import { mediaDuration } from '@/studio/editor/useStudioAudioHandlers';
import { reorderElements } from '@/studio/editor/useStudioSceneOperations';
import type { StudioScene } from '@/studio/editor/scene-rules';
import { ElementInspector } from '@/studio/inspector/ElementInspector';
import { SubtitlesPanel } from '@/studio/subtitles/SubtitlesPanel';
import { SubtitleTranslationModal } from '@/studio/subtitles/SubtitleTranslationModal';
import { OverlayElementEditor } from '@/studio/timeline/OverlayElementEditor';
import { TimelineEditor } from '@/studio/timeline/TimelineEditor';
import type { TimelineItem } from '@/studio/timeline/types';
import { FxDrawer } from '@/transitions/FxDrawer';
import { CompactExportDialog } from './CompactExportDialog';
import { EditorTemplatePanel } from './EditorTemplatePanel';
import { MultilingualVoiceoverModal } from './MultilingualVoiceoverModal';
import { ScienceChatDialog } from './ScienceChatDialog';
import {
  MULTILINGUAL_KEY_PREFIX,
  DEFAULT_STYLE,
  bubbleDragPosition,
  bubbleLayout,
  buildCompactSaveDoc,
  captionPosition,
  compactFps,
  compactLengthSec,
  compactTracks,
  deleteTimelineItem,
  draftKey,
  draftScenes,
  duplicateCompactElement,
  duplicateSceneAt,
  editorInitialScenes,
  initialCaptions,
  initialLanguageMap,
  isAnimationStyle,
  languageAudio,
  languageTracks,
  musicFileName,
  newScene,
  reviewCaptions,
  sceneLengthSec,
  speakerAt,
  setTransitionLength,
  syncScenesToVoice,
  withProjectMedia,
  wrapperScenes,
  writeDraft,
  type CaptionState,
  type CompactScene,
  type LanguageAudioEntry,
  type Rec,
} from './rules';
import { prepareSceneForExport, useCompactExport } from './useCompactExport';

export interface ProjectEditorProps {
  /** The open project. */
  project: MotionProject;
  /** Scenes to start from when the project has none (the draft still wins). */
  initialScenes?: ProjectScene[];
  /** Leaves the screen; what was not saved stays only in the draft. */
  onBack: () => void;
}

type Panel = 'templates' | 'assets' | 'text' | 'audio' | 'effects' | 'captions';
const TABS: { id: Panel; label: string; icon: string }[] = [
  { id: 'templates', label: 'Mẫu dựng', icon: '🧩' },
  { id: 'assets', label: 'Phân cảnh', icon: '🎞️' },
  { id: 'text', label: 'Chữ & Thẻ', icon: '🔤' },
  { id: 'audio', label: 'Âm thanh', icon: '🎵' },
  { id: 'effects', label: 'Hiệu ứng', icon: '✨' },
  { id: 'captions', label: 'Phụ đề', icon: '💬' },
];

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const storage = (): Storage | null => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
};

/** The screen: its playback provider set up from the project. */
export function ProjectEditor({ project, initialScenes, onBack }: ProjectEditorProps) {
  const given = useMemo(() => (initialScenes?.length ? (initialScenes as CompactScene[]) : wrapperScenes(project)), [initialScenes, project]);
  const fps = compactFps(project);
  const length = compactLengthSec(project, given);
  return (
    <RemotionPlayerProvider
      key={project.project_id}
      fps={fps}
      durationInFrames={Math.max(1, Math.round(length * fps))}
      audioSrc={str(project.audio_url)}
      bgmAudioSrc={str(project.bgm_url) || null}
      initialBgmVolume={typeof project.bgm_volume === 'number' ? project.bgm_volume : 0.3}
      initialBgColor={str(project.bg_color) || '#FAF7EF'}
      initialAspectRatio={str(project.aspect_ratio) || '16:9'}
    >
      <CompactBody project={project} given={given} onBack={onBack} />
    </RemotionPlayerProvider>
  );
}

function CompactBody({ project, given, onBack }: { project: MotionProject; given: CompactScene[]; onBack: () => void }) {
  const { t, isVietnamese, setActiveTab, setIsStudioOpen } = useApp();
  const player = useRemotion();
  const { fps, frame, seekTo, pause, setDurationInFrames, setAudioSrc, setBgmAudioSrc, setBgmStartSec, setBgmDurationSec, setVoiceStartSec, setVoiceDurationSec } = player;
  const projectId = project.project_id;
  const projectScenes = useMemo(() => (Array.isArray(project.scenes) ? (project.scenes as CompactScene[]) : []), [project.scenes]);

  const opening = useMemo(() => {
    const draft = draftScenes(storage()?.getItem(draftKey(projectId)) ?? null, (e) => console.warn('Could not load local draft:', e));
    return { draft, scenes: editorInitialScenes(project, given, fps, draft?.scenes ?? null) };
  }, [project, given, fps, projectId]);
  const [scenes, setScenes] = useState<CompactScene[]>(opening.scenes);
  const [visualStyle, setVisualStyle] = useState(str(project.visual_style) || DEFAULT_STYLE);
  const [swapSpeakers] = useState<boolean>(typeof opening.draft?.swap_speakers === 'boolean' ? opening.draft.swap_speakers : !!project.swap_speakers);
  const [langMap, setLangMap] = useState(() => initialLanguageMap(project, storage()?.getItem(MULTILINGUAL_KEY_PREFIX + projectId) ?? null));
  const [lang, setLang] = useState(str(project.language_code) || 'vi');
  const [voiceRemoved, setVoiceRemoved] = useState(false);
  const [bgm, setBgm] = useState({ url: str(project.bgm_url), title: str(project.bgm_title) });
  const [voiceAt, setVoiceAt] = useState({ start: 0, length: null as number | null });
  const [bgmAt, setBgmAt] = useState({ start: 0, length: null as number | null });
  const [captions, setCaptions] = useState<CaptionState>(() => initialCaptions(project));
  const [panel, setPanel] = useState<Panel | null>(null);
  const [inspectorOpen, setInspectorOpen] = useState(false);
  const [selectedElementId, setSelectedElementId] = useState<string | null>(null);
  const [selectedItem, setSelectedItem] = useState<string | null>(null);
  const [infoOpen, setInfoOpen] = useState(false);
  const [musicOpen, setMusicOpen] = useState(false);
  const [multiOpen, setMultiOpen] = useState(false);
  const [langMenu, setLangMenu] = useState(false);
  const [reviewOpen, setReviewOpen] = useState(false);
  const [chatOpen, setChatOpen] = useState(false);
  const [status, setStatusText] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [saving, setSaving] = useState(false);
  const extracted = useRef<Blob | null>(null);
  const [optimised, setOptimised] = useState(false);
  const [optimising, setOptimising] = useState(false);
  const originalAudio = useRef<string | null>(null);
  const exp = useCompactExport(t);

  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const notice = useCallback((text: string | null, ms?: number) => {
    if (statusTimer.current) clearTimeout(statusTimer.current);
    setStatusText(text);
    if (text && ms) statusTimer.current = setTimeout(() => setStatusText(null), ms);
  }, []);
  useEffect(() => () => void (statusTimer.current && clearTimeout(statusTimer.current)), []);

  const scenesRef = useLatest(scenes);
  const styleRef = useLatest(visualStyle);
  const cloud = useCallback(
    (changes: Rec, label = 'Cloud update failed:') => {
      fennickService.updateProject(projectId, changes).catch((e) => console.warn(label, e));
    },
    [projectId],
  );
  const storeDraft = useCallback(
    (next: CompactScene[]) => {
      const s = storage();
      if (s) writeDraft(s, projectId, { scenes: next, swap_speakers: swapSpeakers, visual_style: styleRef.current }, projectScenes);
    },
    [projectId, swapSpeakers, projectScenes, styleRef],
  );
  /** Scene list changes that the draft keeps. */
  const commit = useCallback(
    (next: CompactScene[]) => {
      scenesRef.current = next;
      setScenes(next);
      storeDraft(next);
    },
    [storeDraft, scenesRef],
  );
  const updateScene = useCallback((id: unknown, patch: Partial<CompactScene>) => commit(scenesRef.current.map((s) => (String(s.scene_id) === String(id) ? { ...s, ...patch } : s))), [commit, scenesRef]);

  const totalSec = player.durationInFrames / fps;
  const activeIndex = useMemo(() => {
    const i = scenes.findIndex((s) => {
      const a = typeof s.start_frame === 'number' ? s.start_frame : 0;
      return frame >= a && frame < a + (typeof s.duration_frames === 'number' ? s.duration_frames : 150);
    });
    return i < 0 ? 0 : i;
  }, [scenes, frame]);
  const activeScene = scenes[activeIndex];
  const voicePresent = !voiceRemoved && !!player.audioSrc.trim();
  const entry = langMap[lang];
  const selectedElement = (activeScene?.elements as OverlayElement[] | undefined)?.find((e) => e.id === selectedElementId) ?? null;

  // ---- voice, music, sync --------------------------------------------------

  const syncTo = useCallback(
    (d: number, label = 'Audio Track') => {
      if (!isAnimationStyle(styleRef.current)) return;
      const r = syncScenesToVoice(scenesRef.current, captions.shown, d, fps);
      if (!r) return window.alert(t('⚠️ Độ dài file audio không hợp lệ để đồng bộ.', '⚠️ Invalid audio duration for sync.'));
      setBusy(true);
      notice(t('Đang đồng bộ animation theo ' + label + '...', 'Syncing animation to ' + label + '...'));
      scenesRef.current = r.scenes;
      setScenes(r.scenes);
      setCaptions((c) => ({ ...c, shown: r.captions }));
      setDurationInFrames(r.totalFrames);
      seekTo(0);
      pause('sync');
      fennickService.updateProject(projectId, { scenes: r.scenes, duration_sec: d }).catch((e) => console.warn('Auto-save sync failed:', e));
      notice('✅ Đã đồng bộ timeline theo ' + label + ' (' + d.toFixed(1) + 's)!', 3_500);
      setBusy(false);
    },
    [captions.shown, fps, notice, pause, projectId, seekTo, setDurationInFrames, t, scenesRef, styleRef],
  );

  const switchLanguage = useCallback(
    (code: string, map = langMap) => {
      setLang(code);
      const audio = languageAudio(map, code, project);
      if (!audio) return;
      setVoiceRemoved(false);
      setAudioSrc(audio);
      void mediaDuration(audio).then((d) => {
        if (d !== undefined && isAnimationStyle(styleRef.current)) {
          const e = map[code];
          syncTo(d, (e?.flag || (code === 'vi' ? '🇻🇳' : '🌐')) + ' ' + (e?.language_name || code.toUpperCase()));
        }
      });
    },
    [langMap, project, setAudioSrc, syncTo, styleRef],
  );

  const removeVoice = useCallback(() => {
    setVoiceRemoved(true);
    setAudioSrc('');
    setLangMap((m) => (m[lang] ? { ...m, [lang]: { ...m[lang]!, audio_url: '' } } : m));
    LibraryCache.notifyLibraryUpdated('audio');
    setSelectedItem((s) => (s === 'audio_voice' ? null : s));
    notice(t('🗑️ Đã xoá âm thanh khỏi timeline', '🗑️ Audio removed from timeline'), 2_500);
  }, [lang, notice, setAudioSrc, t]);
  const removeMusic = useCallback(() => {
    setBgm({ url: '', title: '' });
    setBgmAudioSrc(null);
    setSelectedItem((s) => (s === 'audio_bgm' ? null : s));
    notice(t('🗑️ Đã xoá nhạc nền khỏi timeline', '🗑️ BGM removed from timeline'), 2_500);
  }, [notice, setBgmAudioSrc, t]);

  const setMusic = useCallback(
    (url: string, title: string) => {
      setBgm({ url, title });
      setBgmAt({ start: 0, length: totalSec });
      setBgmAudioSrc(url);
      setBgmStartSec(0);
      setBgmDurationSec(totalSec);
    },
    [setBgmAudioSrc, setBgmDurationSec, setBgmStartSec, totalSec],
  );
  const musicFromLibrary = useCallback(
    async (url: string, title: string) => {
      notice('⏳ Đang tải và lưu nhạc nền: ' + title + '...');
      try {
        const r = await persistMedia(projectId || 'default_project', url, musicFileName(title), 'bgm_audio');
        const source = r.assetUrl || (isLocalDiskPath(r.localPath) ? toAssetUrl(r.localPath) : '') || url;
        setMusic(source, title);
        notice('🎵 Đã lưu và gắn Nhạc Nền: ' + title + '!', 3_000);
      } catch {
        setMusic(url, title);
        notice('🎵 Đã gắn Nhạc Nền: ' + title + '!', 3_000);
      }
    },
    [notice, projectId, setMusic],
  );
  /** A picked file plays at once from memory, then from its uploaded address when the upload answers one. */
  const twoStage = useCallback(async (file: File, apply: (url: string) => void) => {
    apply(URL.createObjectURL(file));
    try {
      const form = new FormData();
      form.append('file', file, file.name);
      const answer = (await uploadMedia(form)) as Rec;
      const url = str(answer?.url) || str(answer?.file_url) || str(answer?.audio_url);
      if (url) apply(url);
    } catch {
      /* the local address stays */
    }
  }, []);
  const voiceFile = useCallback(
    (file: File) => {
      const name = file.name;
      void twoStage(file, (url) => {
        setVoiceRemoved(false);
        setAudioSrc(url);
        setLangMap((m) => ({ ...m, [lang]: { ...(m[lang] ?? { duration_sec: 0, language_code: lang, language_name: lang.toUpperCase(), flag: '🌐' }), audio_url: url, voice_name: name || 'Custom Audio' } as LanguageAudioEntry }));
        void mediaDuration(url).then((d) => {
          if (d === undefined) return;
          setVoiceAt((v) => ({ ...v, length: d }));
          setVoiceDurationSec(d);
          syncTo(d, name || 'Custom Voice');
        });
      });
      notice('🎙️ Đã chọn file lồng tiếng: ' + (name || 'Custom') + '!', 3_000);
    },
    [lang, notice, setAudioSrc, setVoiceDurationSec, syncTo, twoStage],
  );
  const musicFile = useCallback(
    (file: File) => {
      void twoStage(file, (url) => setMusic(url, file.name || 'Custom BGM'));
      notice('🎵 Đã gắn Nhạc Nền: ' + (file.name || 'BGM') + '!', 3_000);
    },
    [notice, setMusic, twoStage],
  );
  const optimiseVoice = async () => {
    setOptimising(true);
    notice(t('⏳ Đang xử lý & tối ưu âm thanh giọng đọc...', '⏳ Processing and optimising the voice...'));
    try {
      const audio = player.audioSrc || str(project.audio_url) || entry?.audio_url || '';
      const list = scenesRef.current;
      const scene = (activeScene?.video_url ? activeScene : undefined) ?? list.find((s) => s.video_url || s._rawFile) ?? list[0];
      const video = scene?._rawFile instanceof Blob ? scene._rawFile : str(scene?.video_url);
      let input: FormData | { audio_url: string };
      if (video) {
        notice('🎬 Đang xuất âm thanh từ video gốc trên thiết bị...');
        const r = await extractAudioFromVideo(video, 44_100);
        input = new FormData();
        input.append('file', r.blob, 'extracted_original_audio.wav');
      } else if (/^https?:/i.test(audio)) {
        input = { audio_url: audio };
      } else if (audio) {
        try {
          const form = new FormData();
          form.append('file', await (await fetch(audio)).blob(), 'audio_source.wav');
          input = form;
        } catch {
          input = { audio_url: audio };
        }
      } else {
        throw new Error('Chưa có luồng âm thanh hoặc video phân cảnh để tối ưu.');
      }
      originalAudio.current ??= audio || str(scene?.video_url);
      const answer = await fennickService.optimizeAudio(input);
      const url = str(answer.optimized_url);
      if (url) {
        setAudioSrc(url);
        setVoiceRemoved(false);
        setLangMap((m) => (m[lang] ? { ...m, [lang]: { ...m[lang]!, audio_url: url } } : m));
        player.setIsVideoAudioMuted(true);
        if (typeof answer.duration_sec === 'number' && Number.isFinite(answer.duration_sec)) {
          setVoiceAt((v) => ({ ...v, length: answer.duration_sec as number }));
          setVoiceDurationSec(answer.duration_sec);
        }
        setOptimised(true);
      }
      notice('🎉 Đã tối ưu âm thanh thành công! Đã tắt tiếng video gốc để tránh vọng âm.', 3_500);
    } catch (e) {
      notice(null);
      window.alert((e instanceof Error && e.message) || 'Lỗi xử lý tối ưu âm thanh');
    } finally {
      setOptimising(false);
    }
  };
  // A scene video's own sound becomes the voice, kept whole for the transcription.
  const extractSceneSound = async (sceneId?: string) => {
    const list = scenesRef.current;
    const sourceOf = (s: CompactScene | undefined): string | Blob =>
      !s ? '' : str(s.local_video_path) || str(s.local_media_path) || (s._rawFile instanceof Blob ? s._rawFile : '') || str(s.video_url) || str(s.mp4_url);
    const byId = sceneId ? list.find((s) => String(s.scene_id) === sceneId) : undefined;
    const source = sourceOf(byId && sourceOf(byId) ? byId : list.find((s) => sourceOf(s)));
    if (!source) return window.alert(t('Không tìm thấy video nào trong phân cảnh để tách MP3.', 'No video found in scene to extract audio.'));
    setBusy(true);
    notice('🎬 Đang tách MP3 từ video phân cảnh...');
    try {
      const r = await extractAudioFromVideo(source);
      if (!r.audioUrl) throw new Error('Tách MP3 thất bại – không có audio URL trả về.');
      extracted.current = r.blob;
      setVoiceRemoved(false);
      setAudioSrc(r.audioUrl);
      player.setIsVideoAudioMuted(false);
      player.setVideoAudioVolume(1);
      player.setVolume(0);
      player.setIsMuted(true);
      notice('🎵 Đã tách MP3 từ video (' + r.durationSec.toFixed(1) + 's). Video gốc 100%, sẵn sàng tạo phụ đề!', 3_500);
    } catch (e) {
      notice(null);
      window.alert((e instanceof Error && e.message) || t('Không thể tách âm thanh từ video này.', 'Could not extract audio from video.'));
    } finally {
      setBusy(false);
    }
  };
  const restoreVoice = () => {
    const original = originalAudio.current;
    if (!original) return;
    setAudioSrc(original);
    setLangMap((m) => (m[lang] ? { ...m, [lang]: { ...m[lang]!, audio_url: original } } : m));
    player.setIsVideoAudioMuted(false);
    setOptimised(false);
    notice('🔄 Đã khôi phục âm thanh gốc.', 2_500);
  };

  // ---- captions --------------------------------------------------------------

  const transcribe = useCallback(async () => {
    const src = player.audioSrc;
    if (!src) return window.alert(t('Hãy tạo hoặc chọn âm thanh trước khi tạo phụ đề.', 'Create or choose audio first.'));
    setBusy(true);
    try {
      const input: string | Blob = (src.startsWith('blob:') || src.startsWith('data:')) && extracted.current ? extracted.current : src;
      const r = await fennickService.transcribeCaptions(input, captions.sourceLanguage || 'vi');
      const segs = (r.segments ?? []) as CaptionState['original'];
      if (segs.length) {
        const language = str(r.language) || captions.sourceLanguage || 'vi';
        setCaptions((c) => ({ ...c, original: segs, shown: segs, translated: [], sourceLanguage: language, mode: 'original', showSubs: true }));
        setReviewOpen(true);
        cloud({ caption_segments: segs, whisper_original_segments: segs, whisper_translated_segments: [], whisper_original_language: language, whisper_active_mode: 'original', show_whisper_subs: true });
      }
    } catch (e) {
      window.alert((e instanceof Error && e.message) || 'Không thể tạo phụ đề lúc này');
    } finally {
      setBusy(false);
    }
  }, [captions.sourceLanguage, cloud, player.audioSrc, t]);

  const bilingualStyle = visualStyle.startsWith('learn_language') || visualStyle === 'video_subtitle';
  const saveOriginal = (segs: CaptionState['original']) => {
    const mode = bilingualStyle ? 'bilingual' : 'original';
    setCaptions((c) => ({ ...c, original: segs, shown: segs, mode, showSubs: true }));
    if (scenesRef.current[0]) updateScene(scenesRef.current[0].scene_id, { whisper_segments: segs, caption_segments: segs });
    notice(t('✅ Đã lưu phụ đề gốc vào video!', '✅ Saved original subtitles to video!'), 2_500);
    cloud({ caption_segments: segs, whisper_original_segments: segs, whisper_original_language: captions.sourceLanguage, whisper_active_mode: mode, subtitle_mode: mode, show_whisper_subs: true });
  };
  const saveBoth = (orig: CaptionState['original'], trans: CaptionState['original'], given?: string, langs?: { original: string; target: string }) => {
    const mode = given || (bilingualStyle || trans.length ? 'bilingual' : 'original');
    const shown = mode === 'translated' ? (trans.length ? trans : orig) : orig.length ? orig : trans;
    const source = langs?.original || captions.sourceLanguage;
    const target = langs?.target || captions.targetLanguage;
    setCaptions((c) => ({ ...c, original: orig, translated: trans, shown, mode, sourceLanguage: source, targetLanguage: target, showSubs: true }));
    const first = scenesRef.current[0];
    const next = first ? scenesRef.current.map((s, i) => (i === 0 ? { ...s, whisper_segments: shown, caption_segments: shown, whisper_translated_segments: trans } : s)) : scenesRef.current;
    if (first) commit(next);
    const word = mode === 'bilingual' ? 'Song Ngữ' : mode === 'translated' ? 'Bản Dịch' : 'Bản Gốc';
    notice(t('✨ Đã lưu phụ đề (' + word + ') & áp dụng lên video!', '✨ Saved subtitles (' + word + ') & applied to video!'), 3_000);
    cloud({ caption_segments: shown, whisper_original_segments: orig, whisper_translated_segments: trans, whisper_original_language: source, whisper_target_language: target, whisper_active_mode: mode, subtitle_mode: mode, show_whisper_subs: true, scenes: next });
  };
  const setCaptionSetting = (patch: Partial<CaptionState>, changes: Rec) => {
    setCaptions((c) => ({ ...c, ...patch }));
    cloud(changes);
  };

  // ---- scenes and timeline ---------------------------------------------------

  const addScene = () => {
    const s = newScene(scenesRef.current, fps, Date.now(), isVietnamese);
    const sum = scenesRef.current.reduce((a, x) => a + sceneLengthSec(x, fps), 0);
    commit([...scenesRef.current, s]);
    setDurationInFrames(Math.round((sum + 5) * fps));
    seekTo(s.start_frame as number);
    notice(t('✨ Đã thêm phân cảnh mới!', '✨ Added new scene!'), 2_500);
  };
  const attachMedia = async (sceneId: unknown, file: File) => {
    const url = URL.createObjectURL(file);
    if (!file.type.startsWith('video/')) {
      updateScene(sceneId, { image_url: url, video_url: undefined, _rawFile: file });
      notice('🖼️ Đã gắn hình ảnh vào phân cảnh!', 2_500);
      return;
    }
    // the web view's first media load can take seconds on a busy machine
    const d = (await mediaDuration(url, 'video', 20_000)) ?? 1;
    const length = Math.max(1, Math.round(d * 100) / 100);
    const thumb = await captureVideoThumbnail(file).catch(() => null);
    const cover = thumb?.dataUrl || undefined;
    updateScene(sceneId, { video_url: url, image_url: cover, thumbnailUrl: cover || url, cover_image_url: cover, duration_sec: length, duration_frames: Math.round(length * fps), _rawFile: file });
    if (scenesRef.current.length === 1) setDurationInFrames(Math.round(length * fps));
    if (String(scenesRef.current[0]?.scene_id) === String(sceneId) && cover) cloud({ cover_image_url: cover });
    notice('🎥 Đã gắn video & đồng bộ thời lượng: ' + length + 's', 2_500);
  };
  const deleteScene = (id: unknown) => {
    if (scenesRef.current.length <= 1) return;
    commit(scenesRef.current.filter((s) => String(s.scene_id) !== String(id)));
  };

  const elementsOf = (s: CompactScene) => (Array.isArray(s.elements) ? (s.elements as OverlayElement[]) : []);
  const mapElements = (fn: (els: OverlayElement[], s: CompactScene) => OverlayElement[]) => commit(scenesRef.current.map((s) => (Array.isArray(s.elements) ? { ...s, elements: fn(elementsOf(s), s) } : s)));
  const addElement = (el: OverlayElement) => {
    if (!activeScene) return;
    const id = str(el.id) || 'elem_' + Date.now();
    updateScene(activeScene.scene_id, { elements: [...elementsOf(activeScene), { ...el, id }] });
    setSelectedElementId(id);
    setInspectorOpen(true);
  };
  const updateElement = (id: string, patch: Partial<OverlayElement>) => mapElements((els) => els.map((e) => (e.id === id ? { ...e, ...patch } : e)));
  const deleteElement = (id: string) => {
    mapElements((els) => els.filter((e) => e.id !== id));
    setSelectedElementId((s) => (s === id ? null : s));
  };
  const copyElement = (id: string) => {
    const s = scenesRef.current.find((x) => elementsOf(x).some((e) => e.id === id));
    const el = s && elementsOf(s).find((e) => e.id === id);
    if (!s || !el) return;
    const copy = duplicateCompactElement(el, Date.now());
    setScenes((all) => all.map((x) => (x === s ? { ...x, elements: [...elementsOf(x), copy] } : x)));
  };
  const reorder = (id: string, dir: 'top' | 'bottom' | 'up' | 'down') => setScenes((all) => all.map((x) => (elementsOf(x).some((e) => e.id === id) ? { ...x, elements: reorderElements(elementsOf(x), id, dir) } : x)));

  const tracks = useMemo(
    () =>
      compactTracks(project, scenes, captions.shown, { voicePresent, voiceStartSec: voiceAt.start, voiceLengthSec: voiceAt.length, voiceName: entry?.voice_name ?? '', languageCode: lang, bgmUrl: bgm.url, bgmTitle: bgm.title, bgmStartSec: bgmAt.start, bgmLengthSec: bgmAt.length }, totalSec, fps),
    [project, scenes, captions.shown, voicePresent, voiceAt, entry, lang, bgm, bgmAt, totalSec, fps],
  );
  const onSelectItem = (id: string) => {
    setSelectedItem(id);
    if (id.startsWith('media_')) {
      const s = scenesRef.current.find((x, i) => String(x.scene_id ?? i + 1) === id.slice(6));
      if (s) seekTo(typeof s.start_frame === 'number' ? s.start_frame : 0);
    }
  };
  const onDeleteItem = (id: string) => {
    const r = deleteTimelineItem(id, scenesRef.current, captions.shown);
    if (r.kind === 'voice') return removeVoice();
    if (r.kind === 'music') return removeMusic();
    if (r.kind === 'captions') {
      setCaptions((c) => ({ ...c, shown: r.captions }));
      return notice(r.notice, 2_000);
    }
    if (r.kind === 'scenes') {
      scenesRef.current = r.scenes;
      setScenes(r.scenes);
      if (r.clearSelection) setSelectedItem(null);
      if (r.notice) notice(r.notice, 2_000);
    }
  };
  const onItemLength = (id: string, start: number, length: number) => {
    const one = (x: number) => x.toFixed(1);
    if (id === 'audio_bgm') {
      setBgmAt({ start, length });
      setBgmStartSec(start);
      setBgmDurationSec(length);
      notice('🎵 BGM: Bắt đầu ' + one(start) + 's, dài ' + one(length) + 's', 2_500);
    } else if (id === 'audio_voice') {
      setVoiceAt({ start, length });
      setVoiceStartSec(start);
      setVoiceDurationSec(length);
      notice('🎙️ Voice: Bắt đầu ' + one(start) + 's, dài ' + one(length) + 's', 2_500);
    } else if (id.startsWith('fx_trans_')) {
      commit(setTransitionLength(scenesRef.current, id, length));
      notice('Đã cập nhật thời lượng chuyển cảnh: ' + length.toFixed(2) + 's!', 2_500);
    }
  };
  const onDuplicateItem = (item: TimelineItem) => {
    if (item.id.startsWith('media_')) setScenes((all) => duplicateSceneAt(all, item.id.slice(6), Date.now()));
    else if (item.id.startsWith('elem_')) copyElement(item.id.slice(5));
  };

  // ---- save and export -------------------------------------------------------

  const docState = () => ({
    project,
    projectId,
    scenes: scenesRef.current,
    totalSec,
    fps,
    aspectRatio: player.aspectRatio,
    bgColor: player.bgColor,
    visualStyle,
    swapSpeakers,
    voiceRemoved,
    voiceUrl: player.audioSrc,
    masterVolume: player.volume,
    voiceStartSec: voiceAt.start,
    voiceLengthSec: voiceAt.length,
    bgmUrl: bgm.url,
    bgmTitle: bgm.title,
    bgmVolume: player.bgmVolume,
    bgmStartSec: bgmAt.start,
    bgmLengthSec: bgmAt.length,
    captions,
  });
  // The store keys a picked file's copy by the file itself; the draft looks copies
  // up by the page addresses the scenes hold, so those are tied to the copy too.
  const rememberSavedCopies = async () => {
    for (const s of scenesRef.current) {
      const raw = s._rawFile;
      const urls = [s.video_url, s.image_url].filter((u): u is string => typeof u === 'string' && u.startsWith('blob:'));
      if (!(raw instanceof Blob) || !urls.length) continue;
      try {
        const r = await persistMedia(projectId, raw, (raw as File).name || 'scene_media');
        if (r.localPath) for (const u of urls) rememberPersistedMedia(projectId, u, r.localPath, r.assetUrl);
      } catch {
        /* the draft keeps the project's own value */
      }
    }
  };
  const save = async () => {
    setSaving(true);
    try {
      const doc = buildCompactSaveDoc(docState());
      if (!(await saveProjectLocal(projectId, doc))) throw new Error('Không thể lưu project xuống máy.');
      // the saved media now have disk copies: the draft takes their addresses
      await rememberSavedCopies();
      storeDraft(scenesRef.current);
      try {
        await fennickService.updateProject(projectId, toCloudSafeProject(doc));
      } catch (e) {
        console.warn('Project saved offline locally (server sync skipped/failed):', e);
      }
      notice(t('💾 Đã lưu dự án an toàn trên máy (Local SSD)!', '💾 Project saved locally!'), 3_000);
    } catch (e) {
      console.error('Failed to save project:', e);
      notice(t('❌ Lỗi khi lưu dự án', '❌ Failed to save project'), 3_000);
    } finally {
      setSaving(false);
    }
  };
  const startExport = () =>
    void exp.start(async () => {
      const prepared = await Promise.all(withProjectMedia(scenesRef.current, project).map(prepareSceneForExport));
      const c = captions;
      if (prepared[0]) Object.assign(prepared[0], { whisper_segments: c.original.length ? c.original : c.shown, whisper_translated_segments: c.translated, caption_segments: c.shown, caption_font_size: c.fontSize, trans_caption_font_size: project.trans_caption_font_size });
      const english = lang === 'en' || lang === 'en-US';
      const audioUrl = voiceRemoved ? '' : player.audioSrc || entry?.audio_url || (english && str(project.audio_url_en)) || str(project.audio_url);
      return {
        projectId,
        scenes: prepared,
        options: {
          swap_speakers: swapSpeakers,
          aspect_ratio: player.aspectRatio,
          show_scene_cards: c.showSceneCards,
          show_whisper_subs: c.showSubs,
          force_rerender: true,
          audio_url: audioUrl,
          master_volume: player.volume,
          voice_volume: voiceRemoved || player.isVoiceMuted ? 0 : player.voiceVolume ?? 1,
          voice_start_sec: voiceAt.start,
          voice_duration_sec: voiceAt.length,
          bgm_url: bgm.url || undefined,
          bgm_volume: bgm.url ? player.bgmVolume : 0,
          bgm_start_sec: bgmAt.start,
          bgm_duration_sec: bgmAt.length,
          bgm_offset_sec: player.bgmOffsetSec,
          video_audio_volume: player.videoAudioVolume,
          is_video_audio_muted: player.isVideoAudioMuted,
          duration_sec: totalSec,
          language_code: lang,
          caption_segments: c.shown,
          whisper_original_segments: c.original,
          whisper_translated_segments: c.translated,
          whisper_active_mode: c.mode,
          subtitle_mode: c.mode,
          caption_preset_style: c.preset,
          caption_font_size: c.fontSize,
          trans_caption_font_size: project.trans_caption_font_size,
          trans_caption_preset_style: project.trans_caption_preset_style,
          subs_pos_y: c.posY,
          trans_subs_pos_y: project.trans_subs_pos_y ?? undefined,
          timeline_effects: Array.isArray(project.timeline_effects) ? project.timeline_effects : [],
          visual_style: visualStyle,
          bg_color: player.bgColor,
          studio_config: project.studio_config,
        },
      };
    });

  // ---- layout ----------------------------------------------------------------

  const canvas = player.aspectRatio === '16:9' ? { w: 640, h: 360 } : player.aspectRatio === '1:1' ? { w: 480, h: 480 } : { w: 360, h: 640 };
  const boxRef = useRef<HTMLDivElement>(null);
  const [boxHeight, setBoxHeight] = useState(380);
  useEffect(() => {
    const el = boxRef.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => setBoxHeight(el.clientHeight || 380));
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  const scale = Math.min(1, boxHeight / canvas.h);
  const boxStyle =
    player.aspectRatio === '16:9' ? { aspectRatio: '16 / 9', width: '100%', maxHeight: '38vh' } : player.aspectRatio === '1:1' ? { aspectRatio: '1 / 1', height: '38vh' } : { aspectRatio: '9 / 16', height: '44vh', maxWidth: 'min(100%, 340px)' };
  const swipe = useRef<number | null>(null);
  const title = str(project.title) || str(project.prompt).slice(0, 32) || 'Fennick Studio';
  const hasPicture = !!(activeScene && (activeScene.image_url || activeScene.imageUrl || activeScene.avatar || activeScene.bg_image));
  const baseScript = str(project.script) || scenes.map((s) => str(s.voice_transcript) || str(s.title)).join('. ');
  const review = reviewCaptions(captions.original, captions.shown, scenes);

  const sheet: ReactNode =
    panel === 'assets' ? (
      <AssetsSheet scenes={scenes} activeIndex={activeIndex} onPick={(i) => seekTo(typeof scenes[i]?.start_frame === 'number' ? (scenes[i]!.start_frame as number) : 0)} onAdd={addScene} onAttach={(id, f) => void attachMedia(id, f)} onDuplicate={(i) => setScenes((all) => duplicateSceneAt(all, i + 1, Date.now()))} onDelete={deleteScene} />
    ) : panel === 'text' ? (
      <TextLibraryPanel
        onClose={() => setPanel(null)}
        activeScene={(activeScene as StudioScene) ?? null}
        activeSceneIndex={activeIndex}
        onAddElement={(el) => {
          addElement(el as OverlayElement);
          setPanel(null);
        }}
        onUpdateElement={(id, p) => updateElement(id, p as Partial<OverlayElement>)}
        onDeleteElement={deleteElement}
        onSelectElement={(id) => {
          setSelectedElementId(id);
          setInspectorOpen(true);
        }}
        selectedElementId={selectedElementId}
      />
    ) : panel === 'audio' ? (
      <AudioFlyoutUI
        onClose={() => setPanel(null)}
        voiceTracks={languageTracks(langMap) as VoiceTrackEntry[]}
        voiceUrl={player.audioSrc}
        voiceDuration={voiceAt.length ?? undefined}
        bgmUrl={bgm.url}
        bgmTitle={bgm.title}
        bgmOffset={player.bgmOffsetSec}
        bgmVolume={player.bgmVolume}
        voiceVolume={player.voiceVolume}
        voiceMuted={player.isVoiceMuted}
        videoVolume={player.videoAudioVolume}
        videoMuted={player.isVideoAudioMuted}
        scenes={scenes as StudioScene[]}
        projectId={projectId}
        onVideoVolume={player.setVideoAudioVolume}
        onVideoMuted={player.setIsVideoAudioMuted}
        onVoiceUpload={voiceFile}
        onVoiceRemove={removeVoice}
        onSelectVoiceTrack={(track, retime) => {
          switchLanguage(track.id);
          const d = langMap[track.id]?.duration_sec;
          if (retime && d) syncTo(d, langMap[track.id]?.language_name);
        }}
        onVoiceVolume={player.setVoiceVolume}
        onVoiceMuted={player.setIsVoiceMuted}
        onBgmUpload={musicFile}
        onOpenMusicLibrary={() => setMusicOpen(true)}
        onBgmRemove={removeMusic}
        onBgmVolume={player.setBgmVolume}
        onBgmOffset={player.setBgmOffsetSec}
        originalAudio={{ mode: optimised ? 'optimized' : 'original', busy: optimising, done: optimised }}
        onProcessOriginalAudio={() => void optimiseVoice()}
        onRestoreOriginalAudio={restoreVoice}
      />
    ) : panel === 'templates' ? (
      <EditorTemplatePanel
        onClose={() => setPanel(null)}
        currentTemplateId={visualStyle}
        onApplyTemplate={(id) => {
          setVisualStyle(id);
          setPanel(null);
        }}
      />
    ) : panel === 'captions' ? (
      <>
        {/* the captions panel has no entry of its own for the scene's sound */}
        <div className="px-3 pb-2">
          <button type="button" disabled={busy} onClick={() => void extractSceneSound(activeScene ? String(activeScene.scene_id) : undefined)} className="w-full rounded-lg bg-slate-800 py-2 text-xs font-semibold disabled:opacity-50">
            {t('🎬 Tách MP3 từ video phân cảnh', '🎬 Extract MP3 from scene video')}
          </button>
        </div>
        <SubtitlesPanel
          originalSegments={captions.mode === 'translated' ? captions.original : captions.shown}
          translatedSegments={captions.translated}
          onChangeSegments={(segs) => {
            const translated = captions.mode === 'translated';
            setCaptions((c) => ({ ...c, shown: segs, ...(translated ? { translated: segs } : { original: segs }) }));
            cloud({ caption_segments: segs, whisper_original_segments: translated ? captions.original : segs, whisper_translated_segments: translated ? segs : captions.translated, whisper_active_mode: captions.mode, show_whisper_subs: true });
          }}
          onApplyTracks={(o, tr, mode) => saveBoth(o, tr, mode)}
          subtitleMode={captions.mode}
          onSubtitleModeChange={(mode) => {
            const shown = mode === 'translated' && captions.translated.length ? captions.translated : mode === 'original' ? (captions.original.length ? captions.original : captions.shown) : captions.shown;
            setCaptionSetting({ mode, shown }, { whisper_active_mode: mode });
          }}
          showSubs={captions.showSubs}
          onShowSubsChange={(v) => setCaptionSetting({ showSubs: v }, { show_whisper_subs: v })}
          origPosY={captions.posY}
          transPosY={typeof project.trans_subs_pos_y === 'number' ? project.trans_subs_pos_y : 70}
          onOrigPosYChange={(v) => setCaptionSetting({ posY: v }, { subs_pos_y: v })}
          onTransPosYChange={() => {}}
          origFontSize={captions.fontSize}
          transFontSize={typeof project.trans_caption_font_size === 'number' ? project.trans_caption_font_size : captions.fontSize}
          onOrigFontSizeChange={(v) => setCaptionSetting({ fontSize: v }, { caption_font_size: v })}
          onTransFontSizeChange={() => {}}
          origPreset={captions.preset}
          transPreset={str(project.trans_caption_preset_style) || captions.preset}
          onOrigPresetChange={(v) => setCaptionSetting({ preset: v }, { caption_preset_style: v })}
          onTransPresetChange={() => {}}
          originalLanguage={captions.sourceLanguage}
          targetLanguage={captions.targetLanguage}
          sceneSpans={scenes.map((s) => ({ id: String(s.scene_id), start: (s.start_frame as number) / fps || 0, end: ((s.start_frame as number) + (s.duration_frames as number)) / fps || 0 }))}
          activeSceneId={String(activeScene?.scene_id ?? '')}
          currentSec={() => playbackSnapshotStore.getSnapshot().currentSec}
          onSeek={(sec) => seekTo(Math.round(sec * fps))}
          onTranscribeWhisper={() => void transcribe()}
          onNotice={(text) => notice(text, 3_000)}
        />
      </>
    ) : panel === 'effects' && activeScene ? (
      <FxDrawer
        onClose={() => setPanel(null)}
        activeScene={activeScene as never}
        selectedSceneIndex={activeIndex}
        currentShaderName={str(activeScene.shader_name) || null}
        onApplyTransition={(id) => {
          updateScene(activeScene.scene_id, { transition_out: { shader_name: id, duration: 0.5 }, shader_name: id });
          notice('Đã áp dụng chuyển cảnh: ' + id + '!', 2_500);
          setPanel(null);
        }}
        onApplyEffect={(id) => {
          updateScene(activeScene.scene_id, { underlayer_effect: id });
          notice('Đã áp dụng hiệu ứng: ' + id + '!', 2_500);
          setPanel(null);
        }}
        onUpdateActiveScene={(patch) => updateScene(activeScene.scene_id, patch as Partial<CompactScene>)}
        onApplyAllScenes={(patch) => commit(scenesRef.current.map((s) => ({ ...s, ...(patch as Rec) })))}
      />
    ) : null;

  return (
    <div className="flex h-full min-h-screen flex-col bg-slate-950 text-white" data-testid="compact-editor">
      <header className="flex items-center gap-2 border-b border-white/10 px-3 pb-2" style={{ paddingTop: 'max(44px, env(safe-area-inset-top))' }}>
        <button type="button" onClick={onBack} className="rounded-full px-2 py-1 text-lg hover:bg-white/10" aria-label={t('Quay lại', 'Back')}>
          ←
        </button>
        <h1 className="min-w-0 flex-1 truncate text-sm font-bold">{title}</h1>
        <button type="button" title={t('Thông Tin Dự Án', 'Project Info')} aria-label={t('Thông Tin Dự Án', 'Project Info')} onClick={() => setInfoOpen(true)} className="rounded-full px-2 py-1 hover:bg-white/10">
          ℹ️
        </button>
        <button type="button" title="Mở bảng điều chỉnh Kiểu chữ & Đối tượng (Inspector)" aria-label="Inspector" onClick={() => setInspectorOpen((v) => !v)} className="rounded-full px-2 py-1 hover:bg-white/10">
          🎛️
        </button>
        <button type="button" onClick={startExport} disabled={exp.exporting} className="rounded-full bg-violet-600 px-3 py-1 text-xs font-bold disabled:opacity-50">
          {exp.exporting ? <span className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-white border-t-transparent" aria-label="…" /> : 'MP4'}
        </button>
      </header>

      <section
        className="relative flex min-h-[220px] flex-col items-center justify-center gap-2 px-2 py-2"
        onPointerDown={(e) => void (swipe.current = e.clientY)}
        onPointerUp={(e) => {
          if (swipe.current !== null && e.clientY - swipe.current > 45) setPanel('audio');
          swipe.current = null;
        }}
      >
        {status && <div className="absolute left-1/2 top-2 z-30 max-w-[90%] -translate-x-1/2 rounded-full bg-black/80 px-3 py-1 text-xs" role="status">{status}</div>}
        <div className="flex w-full items-center justify-between gap-2 text-xs">
          <select aria-label={t('Tỉ lệ khung hình', 'Aspect ratio')} value={player.aspectRatio} onChange={(e) => player.setAspectRatio(e.target.value)} className="rounded bg-slate-800 px-2 py-1">
            {['16:9', '9:16', '1:1'].map((r) => (
              <option key={r} value={r}>
                {r}
              </option>
            ))}
          </select>
          {visualStyle === 'science_explainer' && (
            <button type="button" onClick={() => setChatOpen(true)} className="rounded bg-sky-700 px-2 py-1 font-semibold">
              AI Chat
            </button>
          )}
          <button type="button" title="Edit subtitles, fonts, colors, scene image focal point & overlay objects" onClick={() => setInspectorOpen((v) => !v)} className="rounded bg-slate-800 px-2 py-1">
            Edit
          </button>
        </div>
        <div ref={boxRef} className="relative flex items-center justify-center overflow-hidden rounded-lg bg-black" style={boxStyle}>
          <div id="fennick-video-stage" className="relative shrink-0 overflow-hidden" style={{ width: canvas.w, height: canvas.h, background: player.bgColor, transform: `scale(${scale})`, transformOrigin: 'center' }}>
            <ScenePreviewStage
              scenes={scenes as never}
              visualStyle={visualStyle}
              showSceneCards={captions.showSceneCards}
              showWhisperSubs={captions.showSubs}
              swapSpeakers={swapSpeakers}
              captionSegments={captions.shown as never}
              captionSettings={{ presetStyle: captions.preset, fontSize: captions.fontSize, fontFamily: captions.fontFamily, textColor: captions.textColor, highlightColor: captions.highlightColor, position: captions.posY }}
            />
            {activeScene && (elementsOf(activeScene).length > 0 || hasPicture) && (
              <OverlayElementEditor
                elements={elementsOf(activeScene)}
                selectedElementId={selectedElementId}
                currentSceneTimeSec={Math.max(0, frame - ((activeScene.start_frame as number) || 0)) / fps}
                onSelectElement={setSelectedElementId}
                onUpdateElement={updateElement}
                onDeleteElement={deleteElement}
                onDuplicateElement={copyElement}
                onReorderElement={reorder}
                stageSize={{ width: canvas.w, height: canvas.h } as never}
              />
            )}
            {visualStyle === 'dialogue_scene' && activeScene && <BubbleHandle scene={activeScene} speaker={speakerAt(activeScene, frame / fps)} aspect={player.aspectRatio} swap={swapSpeakers} onMove={(patch) => updateScene(activeScene.scene_id, { bubble_custom_layout: { ...((activeScene.bubble_custom_layout as Rec) ?? {}), ...patch } })} />}
          </div>
          <span className="absolute bottom-1 right-2 rounded bg-black/60 px-1.5 text-[10px]" data-testid="scene-counter">
            {activeIndex + 1} / {scenes.length}
          </span>
        </div>
      </section>

      <div className="relative flex flex-wrap items-center gap-2 border-y border-white/10 px-3 py-2 text-xs" onClick={(e) => e.target === e.currentTarget && setPanel('audio')}>
        <span className="font-semibold text-slate-400">Audio:</span>
        <button type="button" onClick={() => setLangMenu((v) => !v)} className="rounded-full bg-slate-800 px-2 py-1" aria-label={t('Bản Thu Ngôn Ngữ Clip', 'Clip Audio Languages')}>
          {entry?.flag || (lang === 'vi' ? '🇻🇳' : '🇺🇸')} {lang.toUpperCase()}
        </button>
        {langMenu && (
          <div className="absolute left-2 top-full z-40 w-64 rounded-xl border border-white/10 bg-slate-900 p-2 shadow-xl" role="menu">
            <p className="mb-1 font-bold">{t('Bản Thu Ngôn Ngữ Clip', 'Clip Audio Languages')}</p>
            {Object.entries(langMap).map(([code, e]) => (
              <button key={code} type="button" role="menuitem" onClick={() => { setLangMenu(false); switchLanguage(code); }} className="flex w-full items-center gap-2 rounded px-2 py-1 text-left hover:bg-white/10">
                <span>{e.flag || '🌐'}</span>
                <span className="flex-1">{e.language_name || code.toUpperCase()} ({Math.round(e.duration_sec || 0)}s)</span>
                {code === lang && <span>✓</span>}
              </button>
            ))}
            <button type="button" onClick={() => { setLangMenu(false); setMultiOpen(true); }} className="mt-1 w-full rounded bg-violet-600/30 px-2 py-1 text-left font-semibold">
              {t('+ Tạo Ngôn Ngữ Mới', '+ Add New Language')}
            </button>
          </div>
        )}
        <button type="button" onClick={() => void save()} disabled={saving} title={t('Lưu dự án (toàn bộ 5 tabs)', 'Save Project (All 5 Tabs)')} className="rounded-full bg-emerald-600 px-3 py-1 font-bold disabled:opacity-60">
          {saving && <span className="mr-1 inline-block h-3 w-3 animate-spin rounded-full border-2 border-white border-t-transparent" />}
          {t('Lưu Dự Án', 'Save Project')}
        </button>
        <button type="button" onClick={() => setMusicOpen(true)} className="rounded-full bg-slate-800 px-3 py-1">
          {bgm.url ? t('Đổi Nhạc Nền', 'Change BGM') : t('+ Nhạc Nền', '+ BGM')}
        </button>
        {isAnimationStyle(visualStyle) && voicePresent && (
          <button type="button" onClick={() => syncTo(totalSec, 'Timeline hiện tại')} disabled={busy} className="rounded-full bg-slate-800 px-3 py-1">
            {busy && <span className="mr-1 inline-block h-3 w-3 animate-spin rounded-full border-2 border-white border-t-transparent" />}
            Sync Animation
          </button>
        )}
      </div>

      <div className="min-h-0 flex-1 overflow-hidden">
        <TimelineEditor
          narrow
          tracks={tracks}
          totalSec={totalSec}
          isPlaying={player.isPlaying}
          togglePlay={player.togglePlay}
          onSeek={(sec) => seekTo(Math.round(sec * fps))}
          selectedItemId={selectedItem ?? (activeScene ? 'media_' + String(activeScene.scene_id ?? activeIndex + 1) : null)}
          onSelectItem={onSelectItem}
          onUpdateItemDuration={onItemLength}
          onDeleteItem={onDeleteItem}
          onDuplicateItem={onDuplicateItem}
          onAddForTrack={(track) => setPanel(track.type === 'audio' ? 'audio' : track.type === 'captions' ? 'captions' : track.type === 'video' ? 'assets' : 'effects')}
          onOpenCaptionStyles={() => setPanel('captions')}
        />
      </div>

      <nav className="sticky bottom-0 z-50 grid h-14 grid-cols-6 border-t border-white/10 bg-slate-900 text-[10px]" aria-label="tools">
        {TABS.map((tab) => (
          <button key={tab.id} type="button" aria-pressed={panel === tab.id} onClick={() => setPanel((p) => (p === tab.id ? null : tab.id))} className={'flex flex-col items-center justify-center gap-0.5 ' + (panel === tab.id ? 'text-violet-300' : 'text-slate-400')}>
            <span className="text-base">{tab.icon}</span>
            {tab.label}
          </button>
        ))}
      </nav>

      {panel && (
        // the sheet ends above the tab bar, which stays tappable
        <div className="fixed inset-x-0 bottom-14 top-0 z-40 flex flex-col justify-end bg-black/60 backdrop-blur-sm" onClick={(e) => e.target === e.currentTarget && setPanel(null)} data-testid="bottom-sheet">
          <div className="max-h-[85vh] overflow-y-auto rounded-t-2xl border-t border-white/10 bg-slate-900 pb-4">
            <div className="mx-auto my-2 h-1.5 w-10 rounded-full bg-white/20" />
            {sheet}
          </div>
        </div>
      )}

      {inspectorOpen && (
        <div className="fixed inset-0 z-40 flex justify-end bg-black/40" onClick={(e) => e.target === e.currentTarget && setInspectorOpen(false)}>
          <div className="h-full w-full max-w-sm overflow-y-auto bg-slate-900">
            <ElementInspector
              isOpen
              onClose={() => setInspectorOpen(false)}
              subtitles={{ original: { presetStyle: captions.preset, fontSize: captions.fontSize, posY: captions.posY, fontFamily: captions.fontFamily, textColor: captions.textColor, highlightColor: captions.highlightColor } as never }}
              onSubtitleChange={(_track, patch) => {
                const p = patch as Rec;
                if (typeof p.presetStyle === 'string') setCaptionSetting({ preset: p.presetStyle }, { caption_preset_style: p.presetStyle });
                if (typeof p.fontSize === 'number') setCaptionSetting({ fontSize: p.fontSize }, { caption_font_size: p.fontSize });
                if (p.posY !== undefined) {
                  const y = captionPosition(typeof p.posY === 'number' ? p.posY : str(p.posY));
                  setCaptionSetting({ posY: y }, { subs_pos_y: y });
                }
                if (typeof p.fontFamily === 'string') setCaptions((c) => ({ ...c, fontFamily: p.fontFamily as string }));
                if (typeof p.textColor === 'string') setCaptions((c) => ({ ...c, textColor: p.textColor as string }));
                if (typeof p.highlightColor === 'string') setCaptions((c) => ({ ...c, highlightColor: p.highlightColor as string }));
              }}
              selectedElement={selectedElement as never}
              onUpdateElement={(id, patch) => updateElement(id, patch as Partial<OverlayElement>)}
              onDeleteElement={deleteElement}
              onDuplicateElement={copyElement}
              onReorderElement={(id, dir) => reorder(id, dir)}
              onDeselect={() => setSelectedElementId(null)}
              sceneDuration={activeScene ? sceneDurationOf(activeScene, fps) : 15}
              onVideoUpdate={(patch) => activeScene && updateScene(activeScene.scene_id, patch as Partial<CompactScene>)}
              hasImage={hasPicture}
              imageValues={{ image_pos_x: (activeScene?.image_pos_x as number) ?? 50, image_pos_y: (activeScene?.image_pos_y as number) ?? 50, image_scale: (activeScene?.image_scale as number) ?? 100 }}
              onImageUpdate={(patch) => activeScene && updateScene(activeScene.scene_id, patch as Partial<CompactScene>)}
              scenes={scenes as StudioScene[]}
              activeSceneId={activeScene?.scene_id}
              onApplyAllScenes={(patch) => commit(scenesRef.current.map((s) => ({ ...s, ...(patch as Rec) })))}
            />
          </div>
        </div>
      )}

      {infoOpen && (
        <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4" onClick={(e) => e.target === e.currentTarget && setInfoOpen(false)}>
          <div role="dialog" aria-label={t('Thông Tin Chi Tiết Dự Án', 'Project Info & Specifications')} className="w-full max-w-sm rounded-2xl bg-slate-900 p-4 text-sm">
            <div className="mb-3 flex items-center justify-between">
              <h2 className="font-bold">{t('Thông Tin Chi Tiết Dự Án', 'Project Info & Specifications')}</h2>
              <button type="button" aria-label="×" onClick={() => setInfoOpen(false)}>
                ✕
              </button>
            </div>
            <dl className="grid grid-cols-2 gap-2">
              <dt className="text-slate-400">{t('Mã Dự Án (ID)', 'Project ID')}</dt>
              <dd className="break-all">{projectId}</dd>
              <dt className="text-slate-400">{t('Phong Cách', 'Visual Style')}</dt>
              <dd>{str(project.visual_style)}</dd>
              <dt className="text-slate-400">{t('Tổng Số Scenes', 'Total Scenes')}</dt>
              <dd>{scenes.length}</dd>
              <dt className="text-slate-400">{t('Thời Lượng', 'Total Duration')}</dt>
              <dd>{Math.round(totalSec) + 's (' + player.durationInFrames + ' frames)'}</dd>
              <dt className="text-slate-400">{t('Tỉ Lệ Khung Hình', 'Aspect Ratio')}</dt>
              <dd>{player.aspectRatio}</dd>
            </dl>
            <button type="button" onClick={() => setInfoOpen(false)} className="mt-4 w-full rounded-lg bg-slate-700 py-2">
              {t('Đóng', 'Close')}
            </button>
          </div>
        </div>
      )}

      <MusicLibraryBrowser
        isOpen={musicOpen}
        onClose={() => setMusicOpen(false)}
        onSelectTrackForVideo={(url, label) => {
          setMusicOpen(false);
          void musicFromLibrary(url, label);
        }}
      />
      <MultilingualVoiceoverModal
        isOpen={multiOpen}
        onClose={() => setMultiOpen(false)}
        basePrompt={str(project.prompt)}
        baseScript={baseScript}
        visualStyle={visualStyle}
        currentLangCode={lang}
        onSuccess={(e) => {
          setVoiceRemoved(false);
          const next = { ...langMap, [e.language_code]: e };
          setLangMap(next);
          try {
            localStorage.setItem(MULTILINGUAL_KEY_PREFIX + projectId, JSON.stringify(next));
          } catch {
            /* the map lasts this session */
          }
          switchLanguage(e.language_code, next);
          notice('✨ Đã thêm giọng đọc: ' + (e.flag || '🌐') + ' ' + (e.language_name || e.language_code) + '!', 3_500);
        }}
      />
      {reviewOpen && (
        <SubtitleTranslationModal
          originalSegments={review}
          translatedSegments={captions.translated.length ? captions.translated : undefined}
          originalLanguage={captions.sourceLanguage}
          targetLanguage={captions.targetLanguage}
          activeMode={captions.mode as never}
          onClose={() => setReviewOpen(false)}
          onSaveOriginal={(segs) => saveOriginal(segs)}
          onSaveBilingual={(o, tr, mode, langs) => saveBoth(o, tr, mode, langs)}
        />
      )}
      {visualStyle === 'science_explainer' && (
        <ScienceChatDialog
          isOpen={chatOpen}
          onClose={() => setChatOpen(false)}
          projectId={projectId}
          scene={activeScene}
          aspectRatio={player.aspectRatio}
          scienceDomain={str(project.science_domain)}
          onCode={(id, code) => updateScene(id, { code })}
        />
      )}
      <CompactExportDialog
        state={exp.state}
        fileName={'Fennick_' + projectId.slice(0, 8) + '.mp4'}
        onHide={exp.hide}
        onClose={exp.close}
        onRetry={startExport}
        onOpenLibrary={() => {
          exp.close();
          setIsStudioOpen(false);
          setActiveTab('library');
        }}
      />
    </div>
  );
}

/** The dialogue bubble of the speaker at the playhead, dragged to a new place. */
function BubbleHandle({ scene, speaker, aspect, swap, onMove }: { scene: CompactScene; speaker: string; aspect: string; swap: boolean; onMove: (patch: Rec) => void }) {
  const { t } = useApp();
  const [drag, setDrag] = useState<{ x: number; y: number } | null>(null);
  const b = bubbleLayout(scene, speaker, aspect, swap);
  const at = drag ?? { x: b.x, y: b.y };
  const a = speaker !== 'B';
  const place = (e: { clientX: number; clientY: number; currentTarget: Element }) => {
    const box = (e.currentTarget.parentElement as HTMLElement).getBoundingClientRect();
    return bubbleDragPosition(e.clientX - box.left, e.clientY - box.top, box.width, box.height);
  };
  return (
    <div
      data-testid="dialogue-bubble"
      className="absolute z-20 cursor-move touch-none rounded-2xl border-2 border-dashed border-sky-400/70 bg-sky-400/10"
      style={{ left: at.x + '%', top: at.y + '%', width: b.widthPct + '%', maxWidth: b.maxPx, height: 85, transform: `translate(${b.shiftX}%, -100%)` }}
      onPointerDown={(e) => {
        e.stopPropagation();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        setDrag(place(e));
      }}
      onPointerMove={(e) => drag && setDrag(place(e))}
      onPointerUp={(e) => {
        e.stopPropagation();
        if (!drag) return;
        const p = place(e);
        setDrag(null);
        onMove(a ? { customPosXA: p.x, customPosYA: p.y, customTopPct: p.y } : { customPosXB: p.x, customPosYB: p.y, customTopPct: p.y });
      }}
    >
      {drag && (
        <span className="absolute -top-6 left-0 whitespace-nowrap rounded bg-black/80 px-2 py-0.5 text-[10px]">
          {'👤 ' + (a ? t('Nhân vật A', 'Speaker A') : t('Nhân vật B', 'Speaker B')) + ' • X:' + drag.x + '% Y:' + drag.y + '%'}
        </span>
      )}
    </div>
  );
}

function sceneDurationOf(s: CompactScene, fps: number): number {
  if (typeof s.duration_sec === 'number' && s.duration_sec > 0) return s.duration_sec;
  if (typeof s.duration_frames === 'number' && s.duration_frames > 0) return s.duration_frames / fps;
  return 15;
}

/** The scenes panel: add, pick, attach a file, duplicate, delete. */
function AssetsSheet(p: { scenes: CompactScene[]; activeIndex: number; onPick: (i: number) => void; onAdd: () => void; onAttach: (id: unknown, f: File) => void; onDuplicate: (i: number) => void; onDelete: (id: unknown) => void }) {
  const { t } = useApp();
  return (
    <div className="px-3">
      <div className="mb-2 flex items-center justify-between">
        <h2 className="text-sm font-bold">{t('Assets & Phân Cảnh', 'Assets & Scenes')}</h2>
        <span className="text-xs text-slate-400">{p.scenes.length} scenes</span>
      </div>
      <button type="button" onClick={p.onAdd} className="mb-3 w-full rounded-lg border border-dashed border-violet-400/60 py-2 text-sm font-semibold text-violet-200">
        {t('Thêm Phân Cảnh Mới', 'Add New Scene')}
      </button>
      <ul className="space-y-2">
        {p.scenes.map((s, i) => {
          const pic = str(s.image_url) || str(s.thumbnailUrl);
          return (
            <li key={String(s.scene_id) + i} data-testid="scene-row" onClick={() => p.onPick(i)} className={'flex gap-2 rounded-lg p-2 ' + (i === p.activeIndex ? 'bg-violet-600/20 ring-1 ring-violet-400' : 'bg-slate-800')}>
              <label className="relative flex h-14 w-20 shrink-0 cursor-pointer items-center justify-center overflow-hidden rounded bg-black text-[10px] text-slate-500">
                {pic ? <img src={pic} alt="" className="h-full w-full object-cover" /> : 'Empty'}
                <input type="file" accept="image/*,video/*" className="absolute inset-0 opacity-0" aria-label={'Scene ' + (i + 1) + ' media'} onClick={(e) => e.stopPropagation()} onChange={(e) => {
                  const f = e.target.files?.[0];
                  if (f) p.onAttach(s.scene_id, f);
                  e.target.value = '';
                }} />
              </label>
              <div className="min-w-0 flex-1 text-xs">
                <div className="flex justify-between font-semibold">
                  <span>Scene {i + 1}</span>
                  <span>{sceneLengthSec(s).toFixed(1)}s</span>
                </div>
                <p className="truncate text-slate-400">{str(s.voice_transcript) || str(s.summary_text) || str(s.title) || t('Trống', 'Empty')}</p>
                <div className="mt-1 flex gap-2">
                  <button type="button" onClick={(e) => { e.stopPropagation(); p.onDuplicate(i); }} className="rounded bg-slate-700 px-2 py-0.5">
                    Nhân bản cảnh
                  </button>
                  {p.scenes.length > 1 && (
                    <button type="button" onClick={(e) => { e.stopPropagation(); p.onDelete(s.scene_id); }} className="rounded bg-rose-700/70 px-2 py-0.5">
                      Xóa cảnh
                    </button>
                  )}
                </div>
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

