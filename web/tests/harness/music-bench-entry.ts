// The music-video studio's figures in a browser (bench/music_bench.py): a long
// song's analysis against its decode, frames drawn per second at 1080x1920,
// the language-lesson renderer's beside the music video's through the export's
// compositor, and the project's stored size, save and open times.
import { ANALYSIS_FPS, analyzeSongAudio } from '@/music/analysis';
import { drawMusicVideoFrame } from '@/music/draw';
import { createMusicVideoProject } from '@/music/project';
import { decodeSong, monoSamples, prepareMusicInput } from '@/music/prepare';
import type { MvPlanScene, SongAnalysis } from '@/music/types';
import { loadProjectLocal, saveProjectLocal } from '@/project/storage';
import { toAssetUrl } from '@/desktop/shell';
import { ExportFrameCompositor } from '@/export/frames';

/** Composed export frames per second of one scene at 1080x1920 (each frame read back, one pixel). */
async function composedFps(scene: Record<string, unknown>, frames: number): Promise<number> {
  const comp = await ExportFrameCompositor.prepare({ scenes: [scene], visualStyle: String(scene.visual_style) }, { width: 1080, height: 1920, fps: 30, scale: 3 });
  const c = document.createElement('canvas');
  c.width = 1080;
  c.height = 1920;
  const ctx = c.getContext('2d', { willReadFrequently: true })!;
  const item = { sc: scene, start: 0, duration: Number(scene.duration_sec), index: 0 };
  try {
    for (let i = 0; i < 5; i++) await comp.drawSceneFrame(ctx, { t: i / 30, item });
    const s = performance.now();
    for (let i = 0; i < frames; i++) {
      await comp.drawSceneFrame(ctx, { t: (i / 30) % item.duration, item });
      ctx.getImageData(540, 960, 1, 1);
    }
    return (frames / (performance.now() - s)) * 1000;
  } finally {
    await comp.dispose();
  }
}

export async function runMusicBench(song: string, srt: string, frames: number, picture: string) {
  const bytes = new Uint8Array(await (await fetch(toAssetUrl(song))).arrayBuffer());
  let t = performance.now();
  const decoded = await decodeSong(bytes);
  const decodeMs = performance.now() - t;
  t = performance.now();
  analyzeSongAudio(monoSamples(decoded), decoded.sampleRate, song);
  const analyseMs = performance.now() - t;

  const input = await prepareMusicInput(song, srt, '', false);
  t = performance.now();
  const p = await createMusicVideoProject(input, 'synthwave-80s', 'Bench');
  const createMs = performance.now() - t;
  const scenes = p.scenes as { mv_scene: MvPlanScene; audio_analysis: SongAnalysis }[];

  const canvas = document.createElement('canvas');
  canvas.width = 1080;
  canvas.height = 1920;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const total = Math.round(input.audio.duration * ANALYSIS_FPS);
  t = performance.now();
  for (let i = 0; i < frames; i++) {
    const f = Math.floor((i * total) / frames);
    const sc = scenes.find((s) => f >= s.mv_scene.startFrame && f < s.mv_scene.endFrame) ?? scenes[0]!;
    drawMusicVideoFrame(ctx, sc.mv_scene, sc.audio_analysis, f, 1080, 1920);
  }
  ctx.getImageData(0, 0, 1, 1);
  const fps = frames / ((performance.now() - t) / 1000);
  // the same scene kinds as the Chromium bench, through the compositor
  const mvComposedFps = await composedFps({ ...(p.scenes as Record<string, unknown>[])[Math.floor(scenes.length / 2)]!, start_sec: 0 }, 120);
  const lessonFps = await composedFps({ scene_id: 'lang', visual_style: 'learn_language_video', bg_image_url: toAssetUrl(picture), duration_sec: 10, title: 'Xin chào', voice_transcript: 'Xin chào các bạn' }, 120);

  const id = String(p.project_id);
  t = performance.now();
  const saved = await saveProjectLocal(id, p);
  const saveMs = performance.now() - t;
  t = performance.now();
  const doc = await loadProjectLocal(id);
  const openMs = performance.now() - t;
  return {
    duration: input.audio.duration,
    scenes: scenes.length,
    decodeMs,
    analyseMs,
    createMs,
    fps,
    mvComposedFps,
    lessonFps,
    saved,
    saveMs,
    openMs,
    reopenedScenes: doc?.scenes?.length ?? 0,
    projectId: id,
  };
}

(window as unknown as { fennickMusicBench: { runMusicBench: typeof runMusicBench } }).fennickMusicBench = { runMusicBench };
