// The project document the studio saves, built from the editor's state, and
// the signature that tells whether anything changed since the last save.
import { assetUrlToPath } from '@/desktop/local-files';
import type { AudioConfig, CaptionSegment, MotionProject, SettingsConfig, StudioConfig } from '@/project/types';
import type { CustomAudioTrack } from './audio-rules';
import { STUDIO_FPS, totalSceneSeconds, type StudioScene } from './scene-rules';

export interface StudioAudioState {
  voiceUrl: string;
  voiceVolume: number;
  voiceMuted: boolean;
  voiceStartSec: number;
  voiceDurationSec: number;
  bgmUrl: string;
  localBgmPath: string;
  bgmTitle: string;
  bgmVolume: number;
  bgmMuted: boolean;
  bgmStartSec: number;
  bgmDurationSec?: number;
  bgmOffsetSec: number;
  videoAudioVolume: number;
  videoAudioMuted: boolean;
  audioMode: 'original' | 'optimized';
  optimizedAudioUrl: string;
  masterVolume: number;
  masterMuted: boolean;
  extraTracks: CustomAudioTrack[];
}

export interface StudioCaptionState {
  original: CaptionSegment[];
  translated: CaptionSegment[];
  originalLanguage: string;
  targetLanguage: string;
  subtitleMode: string;
  showSubs: boolean;
  origPosY: number;
  transPosY: number;
  origWidth: number;
  transWidth: number;
  origFontSize: number;
  transFontSize: number;
  origPreset: string;
  transPreset: string;
}

export interface StudioSaveState {
  projectId: string;
  /** The document as opened: fields the editor does not own pass through. */
  base: MotionProject;
  title: string;
  visualStyle: string;
  aspectRatio: string;
  bgColor: string;
  scenes: StudioScene[];
  audio: StudioAudioState;
  captions: StudioCaptionState;
  timelineEffects: unknown[];
  showSceneCards: boolean;
  cardPosY: number;
}

export const DEFAULT_BG_COLOR = '#FAF7EF';

const SCIENCE_STYLES = ['science', 'stem', 'character'];

function templateNature(style: string): string {
  if (SCIENCE_STYLES.some((s) => style.includes(s))) return 'code_vector_based';
  if (style.includes('dialogue')) return 'dialogue_based';
  if (style === 'animation_ads_image_veo' || style === 'product_ads_omni') return 'ads_video_omni';
  return 'image_based';
}

function hasMedia(s: StudioScene): boolean {
  return !!(s.video_url || s.mp4_url || s.image_url || s.local_video_path || s.local_image_path || s.local_media_path);
}

/** A scene whose media address is a local asset keeps the disk path beside it. */
function withLocalPaths(s: StudioScene): StudioScene {
  const out = { ...s };
  const video = assetUrlToPath(s.video_url ?? s.mp4_url);
  if (video && !out.local_video_path) out.local_video_path = video;
  const image = assetUrlToPath(s.image_url);
  if (image && !out.local_image_path) out.local_image_path = image;
  return out;
}

function captionsSection(c: StudioCaptionState): Record<string, unknown> {
  return {
    original_preset: c.origPreset,
    caption_preset: c.origPreset,
    caption_preset_style: c.origPreset,
    translated_preset: c.transPreset,
    trans_caption_preset: c.transPreset,
    trans_caption_preset_style: c.transPreset,
    font_size: c.origFontSize,
    caption_font_size: c.origFontSize,
    trans_font_size: c.transFontSize,
    trans_caption_font_size: c.transFontSize,
    pos_y: c.origPosY,
    subs_pos_y: c.origPosY,
    trans_pos_y: c.transPosY,
    trans_subs_pos_y: c.transPosY,
    width: c.origWidth,
    subs_width: c.origWidth,
    trans_width: c.transWidth,
    trans_subs_width: c.transWidth,
    subtitle_mode: c.subtitleMode,
    show_whisper_subs: c.showSubs,
  };
}

export function buildSavePayload(st: StudioSaveState, now = new Date()): MotionProject {
  const a = st.audio;
  const c = st.captions;
  const scenes = st.scenes.map(withLocalPaths);
  const sceneHasVideo = scenes.some((s) => !!(s.video_url || s.mp4_url || s.local_video_path));
  const voiceVolume = sceneHasVideo && a.voiceMuted ? 0 : a.voiceVolume;
  const anyAudio = !!(a.voiceUrl || a.bgmUrl || a.extraTracks.length);
  const audioConfig: AudioConfig = {
    master_volume: a.masterVolume,
    master_muted: a.masterMuted,
    voice_enabled: !!a.voiceUrl && !a.voiceMuted,
    voice_url: a.voiceUrl,
    voice_volume: voiceVolume,
    voice_muted: a.voiceMuted,
    voice_start_sec: a.voiceStartSec,
    voice_duration_sec: a.voiceDurationSec,
    bgm_enabled: !!a.bgmUrl && !a.bgmMuted,
    bgm_url: a.bgmUrl,
    local_bgm_path: a.localBgmPath,
    bgm_track_title: a.bgmTitle,
    bgm_volume: a.bgmVolume,
    bgm_muted: a.bgmMuted,
    bgm_start_sec: a.bgmStartSec,
    bgm_duration_sec: a.bgmDurationSec,
    bgm_offset_sec: a.bgmOffsetSec,
    video_audio_volume: a.videoAudioVolume,
    is_video_audio_muted: a.videoAudioMuted,
    active_audio_mode: a.audioMode,
    optimized_audio_url: a.optimizedAudioUrl,
  };
  const settings: SettingsConfig = {
    aspect_ratio: st.aspectRatio,
    bg_color: st.bgColor || DEFAULT_BG_COLOR,
    swap_speakers: !!st.base.swap_speakers,
    show_scene_cards: st.showSceneCards,
    show_whisper_subs: c.showSubs,
    card_pos_y: st.cardPosY,
    subs_pos_y: c.origPosY,
    fps: STUDIO_FPS,
  };
  const fx = { timeline_effects: st.timelineEffects, transition_type: 'wipe_diagonal', scene_transitions: {}, visual_filters: {} };
  const captions = captionsSection(c);
  const studioConfig: StudioConfig = {
    version: '2.0',
    project_id: st.projectId,
    visual_style: st.visualStyle,
    resolution: st.base.studio_config?.resolution ?? '1080p',
    aspect_ratio: st.aspectRatio,
    bg_color: st.bgColor || DEFAULT_BG_COLOR,
    updated_at: now.toISOString(),
    assets_config: { template_nature: templateNature(st.visualStyle), scenes, deleted_scene_ids: [], omni_video_url: String(st.base.studio_config?.assets_config?.omni_video_url ?? '') },
    audio_config: audioConfig,
    settings_config: settings,
    fx_config: fx,
    captions_config: captions,
    audio: audioConfig,
    settings,
    fx,
    captions,
    scenes,
  };
  const first = scenes[0];
  return {
    ...st.base,
    project_id: st.projectId,
    title: st.title || 'Untitled Project',
    visual_style: st.visualStyle,
    aspect_ratio: st.aspectRatio,
    bg_color: st.bgColor || DEFAULT_BG_COLOR,
    fps: STUDIO_FPS,
    scenes,
    whisper_original_segments: c.original,
    whisper_translated_segments: c.translated,
    whisper_original_language: c.originalLanguage,
    whisper_target_language: c.targetLanguage,
    subtitle_mode: c.subtitleMode,
    whisper_active_mode: c.subtitleMode,
    show_whisper_subs: c.showSubs,
    subs_pos_y: c.origPosY,
    trans_subs_pos_y: c.transPosY,
    ...captions,
    studio_config: studioConfig,
    audio_url: a.voiceUrl,
    voice_url: a.voiceUrl,
    voice_volume: voiceVolume,
    voice_start_sec: a.voiceStartSec,
    voice_duration_sec: a.voiceDurationSec,
    bgm_url: a.bgmUrl,
    local_bgm_path: a.localBgmPath,
    bgm_volume: a.bgmVolume ?? 0.4,
    bgm_title: a.bgmTitle,
    bgm_start_sec: a.bgmStartSec,
    bgm_duration_sec: a.bgmDurationSec,
    video_audio_volume: a.videoAudioVolume,
    is_video_audio_muted: a.videoAudioMuted,
    active_audio_mode: a.audioMode,
    optimized_audio_url: a.optimizedAudioUrl,
    audio_tracks: a.extraTracks,
    extra_audio_tracks: a.extraTracks,
    timeline_effects: st.timelineEffects,
    show_scene_cards: st.showSceneCards,
    card_pos_y: st.cardPosY,
    cover_image_url: String(first?.cover_image_url || first?.image_url || st.base.cover_image_url || ''),
    duration_sec: scenes.some(hasMedia) || anyAudio ? totalSceneSeconds(scenes) : 0,
  };
}

/**
 * The whole payload except its save times, so any change — a look, a
 * transition, an extra track — makes the next tick save.
 */
export function payloadSignature(payload: MotionProject): string {
  return JSON.stringify(payload, (key, value: unknown) => {
    if (key === 'updated_at') return undefined;
    if (typeof Blob !== 'undefined' && value instanceof Blob) return `blob:${value.size}:${value.type}`;
    return value;
  });
}
