// Records of the music-video studio: song analysis, lyrics, plan and cues.

export interface SongEnvelopes {
  mix: number[];
  kick: number[];
  snare: number[];
  kick_smoothed: number[];
  snare_smoothed: number[];
}

export interface SongAnalysis {
  master: string;
  duration: number;
  bpm: number;
  beats: number[];
  downbeats: number[];
  kicks: number[];
  snares: number[];
  env_fps: number;
  env: SongEnvelopes;
}

export interface LyricToken {
  w: string;
  s: number;
  e: number;
  sf: number;
  ef: number;
  confidence: number;
}

export interface PhraseGroup {
  text: string;
  tokenStart: number;
  tokenEnd: number;
}

export interface LyricLine {
  lineIndex: number;
  section: string;
  text: string;
  tokens: LyricToken[];
  phraseGroups: PhraseGroup[];
  s: number;
  e: number;
  sf: number;
  ef: number;
}

export interface LyricsData {
  normalized: true;
  alignment: { method: string; verified: boolean; warnings: string[] };
  language: string;
  lines: LyricLine[];
  sections: string[];
}

export interface Palette {
  id: string;
  name: string;
  background: string;
  surface: string;
  primaryText: string;
  accent: string;
  highlight: string;
}

export interface MotionParams {
  beatShakeIntensity: number;
  pulseScale: number;
  strobeOnDownbeat: boolean;
}

export interface MvPlanScene {
  sceneId: string;
  motionSkills: string[];
  sceneIndex: number;
  sectionType: string;
  layout: string;
  startSec: number;
  endSec: number;
  startFrame: number;
  endFrame: number;
  durationFrames: number;
  lines: LyricLine[];
  heroLine: LyricLine | null;
  stylePreset: string;
  palette: Palette;
  energyScore: number;
  motionParams: MotionParams;
}

export interface SfxCue {
  id: string;
  sfxId: string;
  event: string;
  startSec: number;
  durationSec: number;
  startFrame: number;
  durationFrames: number;
  gainDb: number;
  ducking: { attackFrames: number; releaseFrames: number; duckDb: number };
}

export interface MusicVideoPlan {
  id: string;
  title: string;
  fps: number;
  width: number;
  height: number;
  totalDurationSec: number;
  totalFrames: number;
  audioMasterUrl: string;
  selectedPreset: string;
  scenes: MvPlanScene[];
  audioData: SongAnalysis;
  lyricsData: LyricsData;
  sfxCues: SfxCue[];
}
