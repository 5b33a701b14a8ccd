// The music-video road in the real studio window (tests/web/music_window_test.py):
// a song and its SRT on disk become a project, saved, reopened and exported natively.
import { compositorFrameSource, exportVideo, NativeVideoFile, type ExportOptions } from '@/export';
import { createMusicVideoProject } from '@/music/project';
import { prepareMusicInput, type PrepareStep } from '@/music/prepare';
import { loadProjectLocal, saveProjectLocal } from '@/project/storage';
import { drawFrames } from './export-video-checks';

export interface MusicRoadInput {
  song: string;
  srt: string;
  outputPath: string;
  fps: number;
  compare: number[];
}

export async function runMusicRoad(i: MusicRoadInput) {
  const steps: PrepareStep[] = [];
  const input = await prepareMusicInput(i.song, i.srt, '', false, { onStep: (s) => void steps.push(s) });
  const made = await createMusicVideoProject(input, 'geometric-bauhaus', 'Road MV', { onStep: (s) => void steps.push(s) });
  const id = String(made.project_id);
  const saved = await saveProjectLocal(id, made);
  const doc = await loadProjectLocal(id);
  if (!doc) throw new Error('the saved project did not reopen');
  const scenes = (doc.scenes ?? []) as Record<string, unknown>[];
  const o: ExportOptions = {
    scenes,
    visualStyle: 'music_video',
    audioUrl: String(doc.audio_url),
    bgmUrl: '',
    bgmVolume: 0,
    voiceVolume: 1,
    aspectRatio: '9:16',
    resolution: 'original',
    fps: i.fps,
    totalDurationSec: 0,
    outputPath: i.outputPath,
  };
  const statuses: string[] = [];
  const blob = await exportVideo({ ...o, onProgress: (_p, s) => statuses.push(s) }, compositorFrameSource());
  const size = /\((\d+)x(\d+)\)\.\.\.$/.exec(statuses.find((s) => s.startsWith('Bắt đầu kết xuất MP4')) ?? '');
  const width = Number(size?.[1] ?? 0);
  const height = Number(size?.[2] ?? 0);
  return {
    steps,
    duration: input.audio.duration,
    bpm: input.audio.bpm,
    saved,
    blobInDocument: JSON.stringify(doc).includes('blob:'),
    localAudioPath: String(doc.local_audio_path ?? ''),
    audioUrl: String(doc.audio_url ?? ''),
    masterUrl: String(doc.audio_master_url ?? ''),
    scenes: scenes.length,
    scenesSec: scenes.reduce((a, s) => a + Number(s.duration_sec), 0),
    analysed: scenes.every((s) => !!s.mv_scene && !!s.audio_analysis),
    native: blob instanceof NativeVideoFile,
    width,
    height,
    frames: (await drawFrames(o, width, height, i.compare, false)).frames,
  };
}
