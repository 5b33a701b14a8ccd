// Voice, music and extra audio files brought into the project: stored in the
// project folder, played from there, with their lengths.
import { useCallback, useRef, useState } from 'react';
import { fennickService } from '@/cloud/service';
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { persistMedia } from '@/project';
import { customTracksFromFiles, duplicateTrack, type CustomAudioTrack } from './audio-rules';
import { mirrorProject, uploadInBackground } from './cloud-mirror';
import type { StudioAudioState } from './save-payload';
import type { StudioScene } from './scene-rules';

export const NOTHING_TO_OPTIMIZE = 'Chưa có luồng âm thanh hoặc video phân cảnh để tối ưu.';

const videoOf = (s: StudioScene | undefined) => (s ? String(s.video_url || s.mp4_url || '') : '');
const remote = (url: string) => /^https?:\/\//.test(url) && !/^https?:\/\/(127\.0\.0\.1|localhost)[:/]/.test(url);

/** What the cloud's audio processing is sent: the scene video's sound, else the audio's address, else its bytes. */
export async function optimizeInput(scenes: StudioScene[], activeSceneId: unknown, audioUrl: string): Promise<FormData | { audio_url: string } | null> {
  const active = scenes.find((s) => String(s.scene_id) === String(activeSceneId));
  const video = videoOf(active) || videoOf(scenes.find((s) => videoOf(s)));
  if (video) {
    const x = await extractAudioFromVideo(video, 44_100);
    const form = new FormData();
    form.append('file', x.blob, 'extracted_original_audio.wav');
    return form;
  }
  if (!audioUrl) return null;
  if (remote(audioUrl)) return { audio_url: audioUrl };
  const form = new FormData();
  form.append('file', await (await fetch(audioUrl)).blob(), 'original_audio.wav');
  return form;
}

/** A media file's length from its metadata, undefined after 2 s without one. */
export function mediaDuration(url: string, kind: 'audio' | 'video' = 'audio', timeoutMs = 2_000): Promise<number | undefined> {
  return new Promise((resolve) => {
    const el = document.createElement(kind);
    const done = (v: number | undefined) => {
      clearTimeout(timer);
      el.removeAttribute('src');
      resolve(v);
    };
    const timer = setTimeout(() => done(undefined), timeoutMs);
    el.preload = 'metadata';
    el.onloadedmetadata = () => done(Number.isFinite(el.duration) && el.duration > 0 ? el.duration : undefined);
    el.onerror = () => done(undefined);
    el.src = url;
  });
}

/** The file name a library track is stored under. */
export function libraryMusicName(title: string): string {
  return (title.replace(/[^a-zA-Z0-9._-]/g, '_') || 'bgm_track') + '.mp3';
}

export interface AudioHandlerOptions {
  projectId: string | undefined;
  setAudio: (fn: (a: StudioAudioState) => StudioAudioState) => void;
  onStatus: (text: string | null, ms?: number) => void;
  onAlert: (text: string) => void;
  /** A local-only project mirrors nothing to the cloud. */
  localOnly?: boolean;
  /** The audio as it is now (for the lists mirrored to the cloud). */
  getAudio?: () => StudioAudioState;
}

async function store(projectId: string | undefined, file: Blob, name: string, prefix: string): Promise<string> {
  const r = await persistMedia(projectId || 'default_project', file, name, prefix);
  return r.assetUrl || URL.createObjectURL(file);
}

export function useStudioAudioHandlers({ projectId, setAudio, onStatus, onAlert, localOnly = false, getAudio }: AudioHandlerOptions) {
  const [optimizing, setOptimizing] = useState(false);
  const beforeOptimize = useRef<{ voiceUrl: string; voiceMuted: boolean; videoAudioMuted: boolean } | null>(null);
  const [optimized, setOptimized] = useState(false);
  const uploadVoice = useCallback(
    async (file: File) => {
      try {
        let audio: Blob = file;
        let duration: number | undefined;
        if (file.type.startsWith('video/')) {
          onStatus('⏳ Đang trích xuất âm thanh từ tệp video...');
          const x = await extractAudioFromVideo(file, 44_100);
          audio = x.blob;
          duration = x.durationSec;
        }
        const url = await store(projectId, audio, file.name.replace(/\.[^.]+$/, '') + (audio === file ? '' : '.wav'), 'voice_audio');
        duration ??= await mediaDuration(url);
        setAudio((a) => ({ ...a, voiceUrl: url, voiceMuted: false, voiceVolume: 1, voiceDurationSec: duration ?? 0 }));
        onStatus(`🎙️ Đã cập nhật giọng đọc: ${file.name}`, 2_500);
        uploadInBackground(projectId, localOnly, audio, file.name);
      } catch (e) {
        onStatus(null);
        onAlert(e instanceof Error && e.message ? e.message : 'Lỗi tải tệp giọng đọc');
      }
    },
    [projectId, setAudio, onStatus, onAlert, localOnly],
  );

  const uploadMusic = useCallback(
    async (file: File) => {
      try {
        const url = await store(projectId, file, file.name, 'bgm_audio');
        const duration = await mediaDuration(url);
        setAudio((a) => ({ ...a, bgmUrl: url, bgmTitle: file.name.replace(/\.[^.]+$/, ''), bgmMuted: false, bgmStartSec: 0, bgmDurationSec: duration }));
        onStatus(`🎵 Đã cập nhật nhạc nền: ${file.name}`, 2_500);
        uploadInBackground(projectId, localOnly, file, file.name);
      } catch (e) {
        onAlert(e instanceof Error && e.message ? e.message : 'Lỗi tải tệp nhạc nền');
      }
    },
    [projectId, setAudio, onStatus, onAlert, localOnly],
  );

  const addAudioFiles = useCallback(
    async (files: File[]) => {
      const stored = await Promise.all(
        files.map(async (f) => {
          const url = await store(projectId, f, f.name, 'custom_audio');
          return { name: f.name, url, durationSec: await mediaDuration(url) };
        }),
      );
      const tracks = customTracksFromFiles(stored);
      setAudio((a) => ({ ...a, extraTracks: [...a.extraTracks, ...tracks] }));
      const all = [...(getAudio?.().extraTracks ?? []), ...tracks];
      mirrorProject(projectId, localOnly, { audio_tracks: all, extra_audio_tracks: all });
      return tracks;
    },
    [projectId, setAudio, getAudio, localOnly],
  );

  /** A music library cut, kept in the project folder (played from its address when that fails). */
  const attachLibraryMusic = useCallback(
    async (address: string, title: string) => {
      let url = address;
      try {
        const r = await fetch(address);
        if (!r.ok) throw new Error(String(r.status));
        url = await store(projectId, await r.blob(), libraryMusicName(title), 'bgm_audio');
      } catch {
        /* the remote address plays as it is */
      }
      const duration = await mediaDuration(url);
      setAudio((a) => ({ ...a, bgmUrl: url, bgmTitle: title, bgmMuted: false, bgmStartSec: 0, bgmDurationSec: duration }));
      onStatus(`🎵 Đã lưu và gắn Nhạc Nền: ${title}!`, 3_000);
    },
    [projectId, setAudio, onStatus],
  );

  const removeVoice = useCallback(() => {
    setAudio((a) => ({ ...a, voiceUrl: '', voiceDurationSec: 0 }));
    mirrorProject(projectId, localOnly, { audio_url: '', voice_url: '', voice_duration_sec: 0 });
  }, [setAudio, projectId, localOnly]);

  /** The scene video's (or the voice's) sound processed by the cloud becomes the voice; the video's own sound is muted. */
  const processOriginalAudio = useCallback(
    async (scenes: StudioScene[], activeSceneId: unknown) => {
      const now = getAudio?.();
      try {
        const input = await optimizeInput(scenes, activeSceneId, now?.voiceUrl ?? '');
        if (!input) return onAlert(NOTHING_TO_OPTIMIZE);
        setOptimizing(true);
        const answer = await fennickService.optimizeAudio(input);
        const url = String(answer.optimized_audio_url || answer.audio_url || answer.url || '');
        if (!url) throw new Error('Lỗi tối ưu âm thanh');
        if (now && !beforeOptimize.current) beforeOptimize.current = { voiceUrl: now.voiceUrl, voiceMuted: now.voiceMuted, videoAudioMuted: now.videoAudioMuted };
        setAudio((a) => ({ ...a, voiceUrl: url, voiceMuted: false, optimizedAudioUrl: url, videoAudioMuted: true, audioMode: 'optimized' }));
        setOptimized(true);
      } catch (e) {
        onAlert(e instanceof Error && e.message ? e.message : 'Lỗi tối ưu âm thanh');
      } finally {
        setOptimizing(false);
      }
    },
    [getAudio, setAudio, onAlert],
  );
  /** "original" plays the video's own sound at full volume and mutes the voice; "optimized" the processed track. */
  const setAudioMode = useCallback(
    (mode: 'original' | 'optimized') =>
      setAudio((a) => (mode === 'original' ? { ...a, audioMode: 'original', videoAudioMuted: false, videoAudioVolume: 1, voiceMuted: true } : { ...a, audioMode: 'optimized', videoAudioMuted: true, voiceMuted: false, voiceUrl: a.optimizedAudioUrl || a.voiceUrl })),
    [setAudio],
  );
  const restoreOriginalAudio = useCallback(() => {
    const b = beforeOptimize.current;
    beforeOptimize.current = null;
    setOptimized(false);
    setAudio((a) => ({ ...a, ...(b ?? {}), audioMode: 'original', optimizedAudioUrl: '' }));
  }, [setAudio]);
  const removeMusic = useCallback(() => setAudio((a) => ({ ...a, bgmUrl: '', localBgmPath: '', bgmTitle: '' })), [setAudio]);
  const duplicateClip = useCallback((id: string) => setAudio((a) => {
    const t = a.extraTracks.find((x) => x.id === id);
    return t ? { ...a, extraTracks: [...a.extraTracks, duplicateTrack<CustomAudioTrack>(t)] } : a;
  }), [setAudio]);

  return { uploadVoice, uploadMusic, attachLibraryMusic, addAudioFiles, removeVoice, removeMusic, duplicateClip, processOriginalAudio, setAudioMode, restoreOriginalAudio, optimizing, optimized };
}
