// The studio's export action: audio settings, file name, the local or cloud
// engine, saving, and the export state the progress window shows.
'use client';
import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeCommand, isDesktopApp, probeVideoMetadata } from '@/desktop';
import { dispatchPageEvent } from '@/events';
import { runCloudRender } from './cloud';
import { exportOmissions, exportVideo } from './export-video';
import type { ExportFrameSource } from './frame-source';
import { browserDownload, SaveDisk, type SaveResult } from './save-disk';
import { exportFileName, exportFps, placeScenes } from './timing';
import { num, rec, str, type ExportOptions, type ExportScene } from './types';

/** What the studio knows when the user starts an export. */
export interface StudioExportInput {
  project: Record<string, unknown>;
  scenes: ExportScene[];
  /** The studio's current values (the project's studio audio settings win over them). */
  studio: {
    fps?: number;
    totalDurationSec?: number;
    audioUrl?: string;
    selectedExportAudio?: string;
    playerAudioSrc?: string;
    volume?: number;
    isMuted?: boolean;
    voiceVolume?: number;
    isVoiceMuted?: boolean;
    videoAudioVolume?: number;
    isVideoAudioMuted?: boolean;
    bgmUrl?: string;
    bgmVolume?: number;
    isBgmMuted?: boolean;
    customBgmFile?: string;
    voiceStartSec?: number;
    bgmStartSec?: number;
    bgmDurationSec?: number;
    bgColor?: string;
    showSubtitles?: boolean;
    extendedVideoUrl?: string;
  };
  /** Everything else handed to the compositor as it stands (captions, styles, effects). */
  extra?: Partial<ExportOptions>;
  closeDialog?: () => void;
  pausePlayback?: () => void;
  frameSource?: () => ExportFrameSource;
}

export interface ResolvedAudio {
  volume: number;
  isMuted: boolean;
  videoAudioVolume: number;
  isVideoAudioMuted: boolean;
  voiceVolume: number;
  isVoiceMuted: boolean;
  bgmVolume: number;
  bgmUrl: string;
  audioUrl: string;
}

function firstNum(...v: unknown[]): number | undefined {
  for (const x of v) if (num(x) !== undefined) return x as number;
  return undefined;
}

function firstBool(...v: unknown[]): boolean | undefined {
  for (const x of v) if (typeof x === 'boolean') return x;
  return undefined;
}

const firstText = (...v: unknown[]) => v.map(str).find((s) => s.trim() !== '') ?? '';

function sceneMediaUrls(scenes: ExportScene[]): Set<string> {
  const out = new Set<string>();
  for (const s of scenes) for (const k of ['video_url', 'local_video_path', 'audio_url', 'local_audio_path']) if (str(s[k])) out.add(str(s[k]));
  return out;
}

/** The export's volumes and urls: project studio settings, then the studio, then the project's fields. */
export function resolveExportAudio(input: StudioExportInput, dialogAudioUrl: string): ResolvedAudio {
  const p = input.project;
  const st = rec(p.studio_audio_settings);
  const s = input.studio;
  const level = (v: number | undefined, flag: boolean | undefined, fallback: number) => {
    const value = v ?? fallback;
    return { value, muted: !!flag || value === 0 };
  };
  const master = level(firstNum(st.volume, s.volume, p.volume), firstBool(st.isMuted, s.isMuted, p.is_muted), 1);
  const video = level(firstNum(st.videoAudioVolume, s.videoAudioVolume, p.video_audio_volume), firstBool(st.isVideoAudioMuted, s.isVideoAudioMuted, p.is_video_audio_muted), 1);
  const voice = level(firstNum(st.voiceVolume, s.voiceVolume, p.voice_volume), firstBool(st.isVoiceMuted, s.isVoiceMuted, p.is_voice_muted), 1);
  const bgm = level(firstNum(st.bgmVolume, s.bgmVolume, p.bgm_volume), firstBool(st.isBgmMuted, s.isBgmMuted, p.is_bgm_muted), 0.3);
  const bgmUrl = bgm.muted ? '' : firstText(st.bgmUrl, s.customBgmFile, s.bgmUrl, p.bgm_url);
  let audioUrl = firstText(dialogAudioUrl, st.audioUrl, s.selectedExportAudio, s.audioUrl, p.audio_url, s.playerAudioSrc);
  const media = sceneMediaUrls(input.scenes);
  const sceneHasVideo = input.scenes.some((sc) => str(sc.video_url) || str(sc.local_video_path));
  if (media.has(audioUrl) || (sceneHasVideo && (audioUrl.includes('scene_') || audioUrl.includes('temp_audio')))) audioUrl = '';
  return {
    volume: master.value,
    isMuted: master.muted,
    videoAudioVolume: video.value,
    isVideoAudioMuted: video.muted,
    voiceVolume: voice.value,
    isVoiceMuted: voice.muted,
    bgmVolume: bgm.value,
    bgmUrl,
    audioUrl,
  };
}

/** The timeline length the export asks for: the longest of scenes, voice, music and the studio. */
export function studioTotalSec(input: StudioExportInput, fps: number): number {
  const p = input.project;
  const s = input.studio;
  let total = 1;
  for (const sc of input.scenes) total = Math.max(total, (num(sc.start_sec) ?? 0) + (num(sc.duration_sec) ?? (num(sc.duration_frames) ?? 150) / fps));
  total = Math.max(total, (s.voiceStartSec ?? 0) + (num(p.voice_duration) ?? num(p.audio_duration) ?? 0));
  total = Math.max(total, (s.bgmStartSec ?? 0) + (s.bgmDurationSec ?? 0));
  return Math.max(total, num(s.totalDurationSec) ?? 0);
}

/** The scenes as the local engine takes them, with the first usable source video's path. */
export async function prepareLocalScenes(input: StudioExportInput, audio: ResolvedAudio): Promise<{ scenes: ExportScene[]; sourceVideoPath: string | null }> {
  const projectVideo = str(input.project.video_url);
  const placed = placeScenes(input.scenes);
  const scenes = placed.map(({ scene, span }) => {
    const copy: ExportScene = { ...scene, start_sec: span.start, duration_sec: span.duration };
    if (!str(copy.video_url) && projectVideo) {
      copy.video_url = projectVideo;
      copy.video_start_sec = copy.video_start_sec ?? span.start;
    }
    copy.video_audio_volume = audio.isVideoAudioMuted ? 0 : (num(scene.video_audio_volume) ?? audio.videoAudioVolume);
    return copy;
  });
  let sourceVideoPath: string | null = null;
  for (const sc of scenes) {
    if (!str(sc.video_url)) continue;
    const meta = await probeVideoMetadata(sc.video_url).catch(() => null);
    if (meta && meta.fps > 0 && meta.width > 0 && meta.height > 0 && meta.durationSec > 0) {
      sourceVideoPath = meta.path;
      break;
    }
  }
  return { scenes, sourceVideoPath };
}

export function audioExportOptions(cur: StudioExportInput, audio: ResolvedAudio): Partial<ExportOptions> {
  return {
    audioUrl: audio.audioUrl || undefined,
    bgmUrl: audio.bgmUrl || undefined,
    volume: audio.volume,
    isMuted: audio.isMuted,
    voiceVolume: audio.voiceVolume,
    isVoiceMuted: audio.isVoiceMuted,
    voiceStartSec: cur.studio.voiceStartSec,
    bgmVolume: audio.bgmVolume,
    bgmStartSec: cur.studio.bgmStartSec,
    bgmDurationSec: cur.studio.bgmDurationSec,
    videoAudioVolume: audio.videoAudioVolume,
    isVideoAudioMuted: audio.isVideoAudioMuted,
  };
}

export interface ExportTarget {
  outputPath: string;
  keepExistingFile?: boolean;
}

/**
 * The local engine end to end: scenes placed, the export rendered, the file
 * saved. With a target the native session writes the file there itself;
 * without one (or without FFmpeg) the MP4 is saved by `SaveDisk`.
 */
export async function runLocalExport(
  cur: StudioExportInput,
  args: Omit<StartExportArgs, 'engine' | 'localEngineMode'>,
  fileName: string,
  target: ExportTarget | null,
  onProgress: (percent: number, status: string) => void,
  save: (blob: Blob, fileName: string) => Promise<SaveResult> = SaveDisk,
): Promise<{ filePath?: string; blob: Blob }> {
  const audio = resolveExportAudio(cur, args.audioUrl ?? '');
  const fps = exportFps(cur.studio.fps);
  const { scenes, sourceVideoPath } = await prepareLocalScenes(cur, audio);
  const blob = await exportVideo(
    {
      ...cur.extra,
      ...audioExportOptions(cur, audio),
      scenes,
      aspectRatio: args.aspectRatio ?? '9:16',
      resolution: args.resolution ?? '1080p',
      fps,
      sourceVideoPath,
      visualStyle: str(cur.project.visual_style) || 'learn_language_video',
      totalDurationSec: studioTotalSec(cur, fps),
      showSubtitlesFallback: cur.studio.showSubtitles,
      projectData: cur.project,
      bgColor: args.bgColor || cur.studio.bgColor || '#FAF7EF',
      outputPath: target?.outputPath ?? null,
      keepExistingFile: target?.keepExistingFile,
      onProgress,
    },
    cur.frameSource?.(),
  );
  const saved = await save(blob, fileName);
  if (!saved.success) throw new Error(saved.error);
  return { filePath: saved.filePath, blob };
}

export interface ExportState {
  isExporting: boolean;
  percent: number;
  status: string;
  elapsedSec: number;
}

export interface StartExportArgs {
  audioUrl?: string;
  aspectRatio?: string;
  bgColor?: string;
  engine?: 'local' | 'cloud';
  resolution?: string;
  localEngineMode?: string;
}

const IDLE: ExportState = { isExporting: false, percent: 0, status: '', elapsedSec: 0 };

export function useStudioExport(input: StudioExportInput) {
  const [state, setState] = useState<ExportState>(IDLE);
  const inputRef = useRef(input);
  useEffect(() => {
    inputRef.current = input;
  });
  const clearTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    if (!state.isExporting) return;
    const timer = setInterval(() => setState((s) => ({ ...s, elapsedSec: s.elapsedSec + 1 })), 1_000);
    return () => clearInterval(timer);
  }, [state.isExporting]);
  useEffect(() => () => {
    if (clearTimer.current) clearTimeout(clearTimer.current);
  }, []);

  const showDone = useCallback((status: string) => {
    setState((s) => ({ ...s, status }));
    if (clearTimer.current) clearTimeout(clearTimer.current);
    clearTimer.current = setTimeout(() => setState((s) => (s.isExporting ? s : { ...s, status: '' })), 4_000);
  }, []);

  const handleDownloadVideoMP4 = useCallback(
    async ({ audioUrl = '', aspectRatio = '9:16', bgColor, engine = isDesktopApp() ? 'local' : 'cloud', resolution = '1080p' }: StartExportArgs = {}) => {
      const cur = inputRef.current;
      cur.closeDialog?.();
      setState({ isExporting: true, percent: 10, status: '', elapsedSec: 0 });
      cur.pausePlayback?.();
      const progress = (percent: number, status: string) => setState((s) => ({ ...s, percent, status }));
      let done = '';
      try {
        const fileName = exportFileName(cur.project.title ?? cur.project.name);
        const fps = exportFps(cur.studio.fps);
        const visualStyle = str(cur.project.visual_style) || 'learn_language_video';
        if (engine === 'local') {
          const desktop = isDesktopApp();
          const folder = desktop ? await invokeCommand<string>('get_default_video_dir').catch(() => '') : '';
          const saved = await runLocalExport(cur, { audioUrl, aspectRatio, bgColor, resolution }, fileName, folder ? { outputPath: folder + '/' + fileName } : null, progress);
          done = saved.filePath ? '✅ Đã xuất video vào: ' + saved.filePath : '✅ Đã tải video MP4 về máy thành công!';
          const omissions = exportOmissions(saved.blob);
          if (omissions.length) done += ' ⚠️ ' + omissions.join('; ');
          dispatchPageEvent('fennick:refresh-projects', {});
          dispatchPageEvent('fennick:refresh-videos', undefined);
        } else {
          const audio = resolveExportAudio(cur, audioUrl);
          const audioOptions = audioExportOptions(cur, audio);
          const firstVideo = str(cur.scenes[0]?.video_url);
          await runCloudRender({
            scenes: cur.scenes.map((s) => ({ ...s, video_audio_volume: audio.isVideoAudioMuted ? 0 : (num(s.video_audio_volume) ?? audio.videoAudioVolume), is_video_audio_muted: audio.isVideoAudioMuted })),
            project: cur.project,
            visualStyle,
            audioUrl: audio.audioUrl,
            rawAudioFile: cur.project._rawAudioFile instanceof Blob ? cur.project._rawAudioFile : null,
            extendedVideoUrl: cur.studio.extendedVideoUrl,
            fileName,
            onProgress: progress,
            download: browserDownload,
            body: {
              ...cur.extra,
              ...audioOptions,
              aspectRatio,
              fps,
              audioUrl: audio.isVoiceMuted || !audio.audioUrl || audio.audioUrl === firstVideo ? undefined : audio.audioUrl,
              bgColor: bgColor || cur.studio.bgColor || '#FAF7EF',
              brandPrefix: cur.extra?.brandPrefix ?? 'Listening',
              brandCompany: cur.extra?.brandName ?? 'Listen & Learn',
            },
          });
          done = '✅ Đã xuất video MP4 thành công!';
        }
      } catch (e) {
        console.error('[Export] export failed:', e);
        const message = e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : 'Error exporting and downloading MP4 video';
        window.alert(message);
      } finally {
        setState((s) => ({ ...s, isExporting: false, percent: 0 }));
        if (done) showDone(done);
      }
    },
    [showDone],
  );

  return { exportState: state, handleDownloadVideoMP4 };
}
