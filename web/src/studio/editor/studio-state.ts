// The editor's state as a project opens: scenes, audio and caption settings
// read from the document with the studio's defaults.
import type { AudioConfig, CaptionSegment, MotionProject } from '@/project/types';
import type { CustomAudioTrack } from './audio-rules';
import { DEFAULT_BG_COLOR, type StudioSaveState } from './save-payload';
import { buildInitialScenes } from './initial-scenes';
import { finite, layoutScenes, type StudioScene } from './scene-rules';

function text(...values: unknown[]): string {
  for (const v of values) if (typeof v === 'string' && v) return v;
  return '';
}

function list<T>(...values: unknown[]): T[] {
  for (const v of values) if (Array.isArray(v) && v.length) return v as T[];
  return [];
}

export function initialScenes(project: MotionProject | undefined, given: StudioScene[] = [], style = ''): StudioScene[] {
  return layoutScenes(buildInitialScenes(project, given, style));
}

export function studioStateFromProject(projectId: string, project: MotionProject, opts: { slideIndex?: number; style?: string; scenes?: StudioScene[] } = {}): StudioSaveState {
  const cfg: AudioConfig = { ...(project.audio_config ?? {}), ...(project.studio_config?.audio_config ?? {}) };
  const voiceUrl = text(project.audio_url, project.voice_url, cfg.voice_url);
  const tracks = list<CustomAudioTrack>(project.audio_tracks, project.extra_audio_tracks);
  return {
    projectId,
    base: project,
    title: text(project.title) || `Slide ${(opts.slideIndex ?? 0) + 1}`,
    visualStyle: text(opts.style, project.visual_style) || 'custom_empty',
    aspectRatio: text(project.aspect_ratio) || '9:16',
    bgColor: text(project.bg_color) || DEFAULT_BG_COLOR,
    scenes: initialScenes(project, opts.scenes, text(opts.style, project.visual_style) || 'custom_empty'),
    audio: {
      voiceUrl,
      voiceVolume: finite(project.voice_volume) ?? finite(cfg.voice_volume) ?? 1,
      voiceMuted: !!cfg.voice_muted,
      voiceStartSec: finite(project.voice_start_sec) ?? finite(cfg.voice_start_sec) ?? 0,
      voiceDurationSec: finite(project.voice_duration_sec) ?? finite(cfg.voice_duration_sec) ?? 0,
      bgmUrl: text(project.bgm_url, cfg.bgm_url),
      localBgmPath: text(project.local_bgm_path, cfg.local_bgm_path),
      bgmTitle: text(project.bgm_title, cfg.bgm_track_title),
      bgmVolume: finite(project.bgm_volume) ?? finite(cfg.bgm_volume) ?? 0.4,
      bgmMuted: !!cfg.bgm_muted,
      bgmStartSec: finite(project.bgm_start_sec) ?? finite(cfg.bgm_start_sec) ?? 0,
      bgmDurationSec: finite(project.bgm_duration_sec) ?? finite(cfg.bgm_duration_sec),
      bgmOffsetSec: finite(cfg.bgm_offset_sec) ?? 0,
      videoAudioVolume: finite(project.video_audio_volume) ?? finite(cfg.video_audio_volume) ?? 1,
      videoAudioMuted: !!(project.is_video_audio_muted ?? cfg.is_video_audio_muted),
      audioMode: text(project.active_audio_mode, cfg.active_audio_mode) === 'optimized' ? 'optimized' : 'original',
      optimizedAudioUrl: text(project.optimized_audio_url, cfg.optimized_audio_url),
      masterVolume: finite(cfg.master_volume) ?? 1,
      masterMuted: !!cfg.master_muted,
      extraTracks: tracks,
    },
    captions: {
      original: list<CaptionSegment>(project.whisper_original_segments, project.original_caption_segments, project.subtitles_original),
      translated: list<CaptionSegment>(project.whisper_translated_segments, project.translated_caption_segments, project.subtitles_translated),
      originalLanguage: text(project.whisper_original_language) || 'vi',
      targetLanguage: text(project.whisper_target_language) || 'en',
      subtitleMode: text(project.subtitle_mode, project.whisper_active_mode) || 'original',
      showSubs: project.show_whisper_subs !== false,
      origPosY: finite(project.subs_pos_y) ?? 82,
      transPosY: finite(project.trans_subs_pos_y) ?? 88,
      origWidth: finite(project.subs_width) ?? 90,
      transWidth: finite(project.trans_subs_width) ?? 90,
      origFontSize: finite(project.caption_font_size) ?? 28,
      transFontSize: finite(project.trans_caption_font_size) ?? 16,
      origPreset: text(project.caption_preset) || 'karaoke_glow',
      transPreset: text(project.trans_caption_preset) || 'block_white_on_black',
    },
    timelineEffects: list<unknown>(project.timeline_effects),
    showSceneCards: !!(project.show_scene_cards ?? project.studio_config?.settings?.show_scene_cards),
    cardPosY: finite(project.card_pos_y) ?? 50,
  };
}
