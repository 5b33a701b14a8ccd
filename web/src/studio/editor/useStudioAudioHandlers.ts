// Voice, music and extra audio files brought into the project: stored in the
// project folder, played from there, with their lengths.
import { useCallback } from 'react';
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { persistMedia } from '@/project';
import { customTracksFromFiles, duplicateTrack, type CustomAudioTrack } from './audio-rules';
import type { StudioAudioState } from './save-payload';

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
}

async function store(projectId: string | undefined, file: Blob, name: string, prefix: string): Promise<string> {
  const r = await persistMedia(projectId || 'default_project', file, name, prefix);
  return r.assetUrl || URL.createObjectURL(file);
}

export function useStudioAudioHandlers({ projectId, setAudio, onStatus, onAlert }: AudioHandlerOptions) {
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
      } catch (e) {
        onStatus(null);
        onAlert(e instanceof Error && e.message ? e.message : 'Lỗi tải tệp giọng đọc');
      }
    },
    [projectId, setAudio, onStatus, onAlert],
  );

  const uploadMusic = useCallback(
    async (file: File) => {
      try {
        const url = await store(projectId, file, file.name, 'bgm_audio');
        const duration = await mediaDuration(url);
        setAudio((a) => ({ ...a, bgmUrl: url, bgmTitle: file.name.replace(/\.[^.]+$/, ''), bgmMuted: false, bgmStartSec: 0, bgmDurationSec: duration }));
        onStatus(`🎵 Đã cập nhật nhạc nền: ${file.name}`, 2_500);
      } catch (e) {
        onAlert(e instanceof Error && e.message ? e.message : 'Lỗi tải tệp nhạc nền');
      }
    },
    [projectId, setAudio, onStatus, onAlert],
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
      return tracks;
    },
    [projectId, setAudio],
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

  const removeVoice = useCallback(() => setAudio((a) => ({ ...a, voiceUrl: '', voiceDurationSec: 0 })), [setAudio]);
  const removeMusic = useCallback(() => setAudio((a) => ({ ...a, bgmUrl: '', localBgmPath: '', bgmTitle: '' })), [setAudio]);
  const duplicateClip = useCallback((id: string) => setAudio((a) => {
    const t = a.extraTracks.find((x) => x.id === id);
    return t ? { ...a, extraTracks: [...a.extraTracks, duplicateTrack<CustomAudioTrack>(t)] } : a;
  }), [setAudio]);

  return { uploadVoice, uploadMusic, attachLibraryMusic, addAudioFiles, removeVoice, removeMusic, duplicateClip };
}
