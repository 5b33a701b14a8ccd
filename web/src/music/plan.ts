// The music-video plan: scenes cut at downbeats, their looks, and the sound-effect cues.
import { DEFAULT_PACK, MOTION_SKILLS, MV_LAYOUTS, packPalettes } from './packs';
import type { LyricsData, MusicVideoPlan, MvPlanScene, SfxCue, SongAnalysis } from './types';

/** 32-bit FNV-1a of a text's UTF-16 code units. */
export function fnv1a32(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

/** The linear congruential generator seeded by a cue's hash: noise in [-1, 1). */
export function lcgNoise(seed: number): () => number {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return (x / 4294967296) * 2 - 1;
  };
}

export interface PlanOptions {
  fps?: number;
  width?: number;
  height?: number;
  title?: string;
  seed?: number;
}

function sectionAt(m: number): string {
  if (m < 0.12) return 'intro';
  if (m > 0.88) return 'outro';
  if (m >= 0.38 && m <= 0.68) return 'chorus';
  if (m >= 0.28 && m < 0.38) return 'pre_chorus';
  return 'verse';
}

/** Scene boundaries: downbeats at least 3.8 s apart and 2.5 s before the end, else 8 equal scenes. */
export function sceneBoundaries(duration: number, downbeats: number[] | undefined): number[] {
  const marks = downbeats && downbeats.length > 0 ? downbeats : [0, 0.25 * duration, 0.5 * duration, 0.75 * duration];
  const kept = [0];
  for (const d of marks) if (d >= kept[kept.length - 1]! + 3.8 && d <= duration - 2.5) kept.push(d);
  kept.push(duration);
  if (kept.length < 9) return Array.from({ length: 9 }, (_, i) => (duration * i) / 8);
  return kept;
}

export function buildMusicVideoPlan(audio: SongAnalysis, lyrics: LyricsData, pack = DEFAULT_PACK, options: PlanOptions = {}): MusicVideoPlan {
  const fps = options.fps ?? 60;
  if (fps !== 60) throw new Error('Music Video requires 60fps');
  const duration = audio.duration;
  if (typeof duration !== 'number' || !Number.isFinite(duration) || duration <= 0) throw new Error('Invalid audio duration');
  const seed = options.seed ?? 1024;
  const palettes = packPalettes(pack);
  const bounds = sceneBoundaries(duration, audio.downbeats);
  const mixEnv = audio.env?.mix ?? [];
  const scenes: MvPlanScene[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const a = bounds[i]!;
    const b = bounds[i + 1]!;
    const sectionType = sectionAt((a + b) / 2 / duration);
    const startFrame = Math.round(a * 60);
    const endFrame = Math.round(b * 60);
    const mid = Math.round(((a + b) / 2) * 60);
    const chorus = sectionType === 'chorus';
    const energy = mixEnv.length > 0 ? mixEnv[Math.min(mixEnv.length - 1, mid)]! : 0.5;
    const lines = lyrics.lines.filter((l) => l.s < b && l.e > a);
    scenes.push({
      sceneId: 'mv_scene_' + (i + 1),
      motionSkills: [...new Set([MOTION_SKILLS[i % 8]!, MOTION_SKILLS[0]!])],
      sceneIndex: i,
      sectionType,
      layout: MV_LAYOUTS[i % 5]!,
      startSec: a,
      endSec: b,
      startFrame,
      endFrame,
      durationFrames: endFrame - startFrame,
      lines,
      heroLine: lines[0] ?? null,
      stylePreset: pack,
      palette: palettes[i % palettes.length]!,
      energyScore: chorus ? Math.max(0.85, energy) : energy,
      motionParams: chorus ? { beatShakeIntensity: 1.5, pulseScale: 1.05, strobeOnDownbeat: true } : { beatShakeIntensity: 0.4, pulseScale: 1.02, strobeOnDownbeat: false },
    });
  }
  const sfxCues: SfxCue[] = [];
  scenes.forEach((sc, i) => {
    if (i === 0) return;
    sfxCues.push({
      id: 'sfx_trans_' + i,
      sfxId: 'transition_whoosh_hit_05',
      event: 'scene.mask_transition',
      startSec: Math.max(0, sc.startSec - 0.1),
      durationSec: 0.6,
      startFrame: Math.max(0, sc.startFrame - 6),
      durationFrames: 36,
      gainDb: -12,
      ducking: { attackFrames: 3, releaseFrames: 12, duckDb: -2.5 },
    });
    if (sc.sectionType === 'chorus' && scenes[i - 1]!.sectionType !== 'chorus') {
      sfxCues.push({
        id: 'sfx_chorus_drop_' + i,
        sfxId: 'impact_sub_drop_01',
        event: 'chorus.drop_impact',
        startSec: sc.startSec,
        durationSec: 1.2,
        startFrame: sc.startFrame,
        durationFrames: 72,
        gainDb: -6,
        ducking: { attackFrames: 4, releaseFrames: 18, duckDb: -3.5 },
      });
    }
  });
  const totalFrames = Math.round(duration * 60);
  return {
    id: 'mv_proj_' + seed,
    title: options.title ?? 'Fennick Music Video',
    fps: 60,
    width: options.width ?? 1080,
    height: options.height ?? 1920,
    totalDurationSec: duration,
    totalFrames,
    audioMasterUrl: audio.master,
    selectedPreset: pack,
    scenes,
    audioData: audio,
    lyricsData: lyrics,
    sfxCues,
  };
}

/** The song's gain factor at a frame under the cues' ducking, within [0.2, 1]. */
export function duckingFactor(cues: SfxCue[], frame: number): number {
  let g = 1;
  for (const c of cues) {
    const { attackFrames: at, releaseFrames: rel, duckDb } = c.ducking;
    const from = c.startFrame - at;
    if (frame < from || frame > c.startFrame + rel) continue;
    const L = Math.pow(10, duckDb / 20);
    const v =
      frame < c.startFrame
        ? 1 - ((frame - from) / Math.max(1, at)) * (1 - L)
        : L + (1 - Math.pow(1 - (frame - c.startFrame) / Math.max(1, rel), 2)) * (1 - L);
    g = Math.min(g, v);
  }
  return Math.min(1, Math.max(0.2, g));
}
