// The project document (project.json) and the records inside it.
//
// Every record keeps an open index signature: a document written by a newer
// page, by another editor or by the automation bridge may carry fields this
// page does not know, and they must survive a load/save round trip unchanged.

export interface CaptionWord {
  word?: string;
  start?: number;
  end?: number;
  score?: number;
  [key: string]: unknown;
}

export interface CaptionSegment {
  id?: string | number;
  start?: number;
  end?: number;
  text?: string;
  words?: CaptionWord[];
  [key: string]: unknown;
}

export interface OverlayElement {
  id?: string;
  type?: string;
  content?: unknown;
  media_url?: string;
  local_media_path?: string;
  url?: string;
  pngUrl?: string;
  style?: unknown;
  animation?: unknown;
  /** Runtime only: the file the user dropped in, not yet stored. */
  _rawFile?: Blob;
  [key: string]: unknown;
}

export interface AudioTrack {
  id?: string;
  name?: string;
  src?: string;
  url?: string;
  local_path?: string;
  _rawFile?: Blob;
  [key: string]: unknown;
}

export interface ImageAssetCacheEntry {
  asset_url: string;
  local_path: string;
  [key: string]: unknown;
}

export interface ProjectScene {
  scene_id?: string | number;
  title?: string;
  voice_transcript?: string;
  text?: string;
  script?: string;
  headline?: string;
  category?: string;
  cta_text?: string;
  duration_sec?: number;
  duration_frames?: number;
  fps?: number;
  start_time_sec?: number;
  code?: string;
  render_spec?: unknown;
  financial_spec?: unknown;
  motion_design?: unknown;
  mv_scene?: unknown;
  media_type?: string;
  video_url?: string;
  mp4_url?: string;
  hook_video_url?: string;
  image_url?: string;
  bg_url?: string;
  local_media_path?: string;
  local_video_path?: string;
  local_image_path?: string;
  local_audio_path?: string;
  audio_url?: string;
  videoTrimStart?: number;
  trim_start_sec?: number;
  elements?: OverlayElement[];
  lut_id?: string;
  lut_enabled?: boolean;
  lut_intensity?: number;
  lut_custom_data?: unknown;
  lut_path?: string;
  transition_out?: unknown;
  color_adjust?: unknown;
  color_grading?: unknown;
  curves?: unknown;
  image_asset_cache?: Record<string, ImageAssetCacheEntry>;
  image_cache_complete?: boolean;
  missing_image_urls?: string[];
  cover_image_url?: string;
  _rawFile?: Blob;
  _videoEl?: unknown;
  _audioEl?: unknown;
  _isLiveInMemory?: boolean;
  [key: string]: unknown;
}

export interface AudioConfig {
  master_volume?: number;
  master_muted?: boolean;
  voice_enabled?: boolean;
  voice_url?: string;
  voice_volume?: number;
  voice_muted?: boolean;
  voice_start_sec?: number;
  voice_duration_sec?: number;
  bgm_enabled?: boolean;
  bgm_url?: string;
  local_bgm_path?: string;
  bgm_track_title?: string;
  bgm_volume?: number;
  bgm_muted?: boolean;
  bgm_start_sec?: number;
  bgm_duration_sec?: number;
  bgm_offset_sec?: number;
  video_audio_volume?: number;
  is_video_audio_muted?: boolean;
  active_audio_mode?: string;
  optimized_audio_url?: string;
  [key: string]: unknown;
}

export interface SettingsConfig {
  aspect_ratio?: string;
  bg_color?: string;
  swap_speakers?: boolean;
  show_scene_cards?: boolean;
  show_whisper_subs?: boolean;
  card_pos_y?: number;
  subs_pos_y?: number;
  subs_pos_x?: number;
  fps?: number;
  [key: string]: unknown;
}

export interface AssetsConfig {
  template_nature?: string;
  scenes?: ProjectScene[];
  deleted_scene_ids?: unknown[];
  omni_video_url?: string;
  [key: string]: unknown;
}

export interface FxConfig {
  timeline_effects?: unknown[];
  transition_type?: string;
  scene_transitions?: unknown;
  visual_filters?: unknown;
  [key: string]: unknown;
}

/** Caption settings: unprefixed style names, prefixed ones, positions and segment lists. */
export type CaptionsConfig = Record<string, unknown>;

export interface StudioConfig {
  version?: string;
  project_id?: string;
  visual_style?: string;
  resolution?: unknown;
  aspect_ratio?: string;
  bg_color?: string;
  updated_at?: string;
  scenes?: ProjectScene[];
  assets_config?: AssetsConfig;
  audio_config?: AudioConfig;
  audio?: AudioConfig;
  settings_config?: SettingsConfig;
  settings?: SettingsConfig;
  fx_config?: FxConfig;
  fx?: FxConfig;
  captions_config?: CaptionsConfig;
  captions?: CaptionsConfig;
  [key: string]: unknown;
}

export type SubtitleMode = 'off' | 'original' | 'translated' | 'bilingual';

export interface MotionProject {
  project_id: string;
  user_id?: string;
  local_only?: boolean;
  semantic_motion_test?: boolean;
  title?: string;
  name?: string;
  visual_style?: string;
  template_id?: string;
  template_type?: string;
  aspect_ratio?: string;
  fps?: number;
  duration_sec?: number;
  status?: string;
  prompt?: string;
  language_code?: string;
  created_at?: string;
  updated_at?: string;
  cover_url?: string;
  cover_source_hash?: string;
  cover_image_url?: string;
  thumbnail_url?: string;
  bg_color?: string;
  show_scene_cards?: boolean;
  card_pos_y?: number;
  swap_speakers?: boolean;

  audio_url?: string;
  voice_url?: string;
  local_audio_path?: string;
  custom_voice_audio_url?: string;
  selected_voice?: string;
  voice_speed?: number;
  master_volume?: number;
  voice_volume?: number;
  voice_start_sec?: number;
  bgm_url?: string;
  local_bgm_path?: string;
  bgm_title?: string;
  bgm_volume?: number;
  bgm_start_sec?: number;
  bgm_duration_sec?: number;
  video_audio_volume?: number;
  is_video_audio_muted?: boolean;
  active_audio_mode?: string;
  optimized_audio_url?: string;
  audio_tracks?: AudioTrack[];
  custom_audio_tracks?: AudioTrack[];
  timeline_effects?: unknown[];
  /** Older documents: read as a fallback of studio_config.audio_config. */
  audio_config?: AudioConfig;
  audio?: AudioConfig;

  whisper_original_segments?: CaptionSegment[];
  original_caption_segments?: CaptionSegment[];
  subtitles_original?: CaptionSegment[];
  whisper_translated_segments?: CaptionSegment[];
  translated_caption_segments?: CaptionSegment[];
  subtitles_translated?: CaptionSegment[];
  caption_segments?: CaptionSegment[];
  whisper_segments?: CaptionSegment[];
  subtitles?: CaptionSegment[];
  whisper_original_language?: string;
  whisper_target_language?: string;
  subtitle_mode?: SubtitleMode | string;
  whisper_active_mode?: SubtitleMode | string;
  show_whisper_subs?: boolean;
  subs_pos_x?: number;
  subs_pos_y?: number;
  trans_subs_pos_x?: number;
  trans_subs_pos_y?: number;

  studio_config?: StudioConfig;
  scenes?: ProjectScene[];

  _rawAudioFile?: Blob;
  _rawBgmFile?: Blob;
  _isLiveInMemory?: boolean;
  [key: string]: unknown;
}

/** One entry of localStorage "fennick_offline_projects". */
export interface OfflineProjectSummary {
  project_id: string;
  title: string;
  updated_at?: string;
  visual_style?: string;
  aspect_ratio?: string;
  scenes_count: number;
  thumbnail_url: string;
  [key: string]: unknown;
}

/** Where a stored media source now lives. Both empty when it could not be stored. */
export interface PersistedMedia {
  localPath: string;
  assetUrl: string;
}

/** The listing record of the native project store. */
export interface ProjectSummary {
  project_id: string;
  title: string;
  visual_style: string | null;
  aspect_ratio: string | null;
  updated_at: string;
  scenes_count: number;
  thumbnail_url: string | null;
}

/** Fields that live only in memory and never reach any storage. */
export const PROJECT_RUNTIME_FIELDS = ['_rawAudioFile', '_rawBgmFile', '_isLiveInMemory'] as const;
export const SCENE_RUNTIME_FIELDS = ['_rawFile', '_videoEl', '_audioEl', '_isLiveInMemory'] as const;
export const ITEM_RUNTIME_FIELDS = ['_rawFile', '_isLiveInMemory'] as const;
