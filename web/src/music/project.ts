// From a prepared song to a music-video project: plan, master, thumbnails and scenes.
import type { MotionProject, ProjectScene } from '@/project/types';
import { drawMusicVideoFrame } from './draw';
import { musicVideoFontsReady } from './fonts';
import { MASTER_FILE_NAME, renderMusicMaster } from './master';
import { DEFAULT_PACK } from './packs';
import { buildMusicVideoPlan, fnv1a32 } from './plan';
import type { MusicInput, StepReport } from './prepare';
import type { MvPlanScene, SongAnalysis } from './types';

export const DEFAULT_MV_TITLE = 'Fennick Music Video';
export const MISSING_INPUT_ERROR = 'Thiếu MP3/SRT đã xử lý. Hãy chọn lại file.';
const THUMB_W = 240;
const THUMB_H = 426;

/** The seed of a song's plan: its length, pack and lyric lines. */
export function musicSeed(input: Pick<MusicInput, 'audio' | 'lyrics'>, pack: string): number {
  return fnv1a32(`${input.audio.duration}|${pack}|${input.lyrics.lines.map((l) => l.text).join('\n')}`);
}

/** The frame a scene's thumbnail shows: the middle of its first lyric line inside it, else its middle. */
export function thumbnailFrame(scene: MvPlanScene): number {
  const line = scene.lines.find((l) => l.sf < scene.endFrame && l.ef > scene.startFrame);
  if (line) {
    const from = Math.max(line.sf, scene.startFrame);
    const to = Math.min(line.ef, scene.endFrame);
    return Math.floor((from + to) / 2);
  }
  return Math.floor((scene.startFrame + scene.endFrame) / 2);
}

function thumbnail(scene: MvPlanScene, analysis: SongAnalysis): string {
  const canvas = document.createElement('canvas');
  canvas.width = THUMB_W;
  canvas.height = THUMB_H;
  const ctx = canvas.getContext('2d');
  if (!ctx) return '';
  drawMusicVideoFrame(ctx, scene, analysis, thumbnailFrame(scene), THUMB_W, THUMB_H);
  return canvas.toDataURL('image/png');
}

export async function createMusicVideoProject(
  input: MusicInput | null | undefined,
  pack = DEFAULT_PACK,
  title = DEFAULT_MV_TITLE,
  options: { onStep?: StepReport } = {},
): Promise<MotionProject> {
  if (!input || !input.audio || !input.lyrics || !input.decoded) throw new Error(MISSING_INPUT_ERROR);
  const seed = musicSeed(input, pack);
  const plan = buildMusicVideoPlan(input.audio, input.lyrics, pack, { title, seed });
  // the last step of the song's preparation: its mix with the cues
  await options.onStep?.('master');
  const master = await renderMusicMaster(input.decoded, plan.sfxCues);
  const masterFile = new File([master.blob], MASTER_FILE_NAME, { type: 'audio/wav' });
  const masterUrl = URL.createObjectURL(masterFile);
  await musicVideoFontsReady();
  // one analysis object for every scene in memory; the stored document holds it once too
  const analysis = input.audio;
  const scenes: ProjectScene[] = plan.scenes.map((mv, i) => ({
    scene_id: i + 1,
    order: i + 1,
    thumbnail_url: thumbnail(mv, analysis),
    actions: [],
    title: `Phân cảnh ${i + 1}: ${mv.motionSkills[0] ?? 'kinetic-typography'}`,
    start_frame: mv.startFrame,
    start_sec: mv.startSec,
    end_sec: mv.endSec,
    duration_sec: mv.durationFrames / 60,
    duration_frames: mv.durationFrames,
    fps: 60,
    visual_style: 'music_video',
    music_preset: pack,
    mv_scene: mv,
    audio_analysis: analysis,
    lyrics_data: input.lyrics,
  }));
  return {
    local_only: true,
    project_id: 'mv_' + Date.now(),
    language_code: 'vi',
    status: 'completed',
    title,
    prompt: title,
    visual_style: 'music_video',
    fps: 60,
    aspect_ratio: '9:16',
    duration_sec: plan.totalDurationSec,
    cover_image_url: String(scenes[0]?.thumbnail_url ?? ''),
    audio_url: masterUrl,
    audio_master_url: masterUrl,
    bgm_url: '',
    voice_volume: 1,
    bgm_volume: 0,
    source_audio_path: input.sourcePath,
    lyrics_alignment: input.lyrics.alignment,
    music_sfx_cues: plan.sfxCues,
    music_seed: seed,
    scenes,
    _rawAudioFile: masterFile,
    _isLiveInMemory: true,
  } as MotionProject;
}
