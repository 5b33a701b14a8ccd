// Shapes the export reads. Scenes and projects are loose documents: every
// field is read defensively, so a stored project of any age exports.
export type ExportScene = Record<string, unknown>;
export type AspectRatio = '9:16' | '16:9' | '1:1';
export type ExportResolution = '1080p' | '4k' | 'original';
export type SubtitleMode = 'original' | 'translated' | 'bilingual' | 'none';

export interface SubtitleInput {
  exportSubtitles?: boolean;
  /** The studio's caption visibility, used when `exportSubtitles` is absent. */
  showSubtitlesFallback?: boolean;
  subtitleMode?: string;
  captionSegments?: unknown[];
  whisperOriginalSegments?: unknown[];
  whisperTranslatedSegments?: unknown[];
}

export interface SubtitleExport {
  exportSubtitles: boolean;
  subtitleMode: SubtitleMode;
  captionSegments: unknown[];
  whisperOriginalSegments: unknown[];
  whisperTranslatedSegments: unknown[];
}

export interface CustomAudioTrack {
  url?: string;
  start_sec?: number;
  offset_sec?: number;
  duration_sec?: number;
  volume?: number;
  is_loop?: boolean;
  is_muted?: boolean;
  muted?: boolean;
}

export interface ExportAudioOptions {
  audioUrl?: string | Blob | null;
  bgmUrl?: string | Blob | null;
  volume?: number;
  isMuted?: boolean;
  voiceVolume?: number;
  isVoiceMuted?: boolean;
  voiceStartSec?: number;
  voiceDurationSec?: number;
  bgmVolume?: number;
  bgmStartSec?: number;
  bgmDurationSec?: number;
  videoAudioVolume?: number;
  isVideoAudioMuted?: boolean;
  customAudioTracks?: CustomAudioTrack[];
  audio_tracks?: CustomAudioTrack[];
  scenes?: ExportScene[];
  projectData?: Record<string, unknown> | null;
}

export type ProgressCallback = (percent: number, status: string) => void;

export interface ExportOptions extends ExportAudioOptions, SubtitleInput {
  scenes?: ExportScene[];
  aspectRatio?: string;
  resolution?: string;
  fps?: number;
  sourceVideoPath?: string | null;
  visualStyle?: string;
  totalDurationSec?: number;
  crf?: number;
  videoBitsPerSecond?: number;
  templateParams?: Record<string, unknown>;
  brandName?: string;
  brandPrefix?: string;
  timelineEffects?: unknown[];
  projectData?: Record<string, unknown> | null;
  /** Where the native session writes the finished file; without it a temporary file is read back. */
  outputPath?: string | null;
  /** With `outputPath`: its folder must exist and an existing file is never replaced. */
  keepExistingFile?: boolean;
  onProgress?: ProgressCallback;
  [key: string]: unknown;
}

export function num(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
}

export function str(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export function rec(v: unknown): Record<string, unknown> {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

/** How texts name a scene: its id, else its number. */
export function sceneLabel(scene: ExportScene, index: number): string {
  const id = scene.scene_id ?? scene.id;
  return id !== undefined && id !== null && id !== '' ? String(id) : String(index + 1);
}
