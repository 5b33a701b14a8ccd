// Writes that panels make by project field name, applied to the editor's own
// state; a field the editor does not model passes through in the document.
import type { CaptionSegment } from '@/project/types';
import { finite } from './scene-rules';
import type { StudioSaveState } from './save-payload';

type Doc = Omit<StudioSaveState, 'scenes'>;
type Captions = Doc['captions'];
type Audio = Doc['audio'];

const text = (v: unknown) => (typeof v === 'string' ? v : undefined);
const segments = (v: unknown) => (Array.isArray(v) ? (v as CaptionSegment[]) : undefined);

const CAPTION_FIELDS: Record<string, [keyof Captions, (v: unknown) => unknown]> = {
  whisper_original_segments: ['original', segments],
  whisper_translated_segments: ['translated', segments],
  whisper_original_language: ['originalLanguage', text],
  whisper_target_language: ['targetLanguage', text],
  subtitle_mode: ['subtitleMode', text],
  whisper_active_mode: ['subtitleMode', text],
  show_whisper_subs: ['showSubs', (v) => (typeof v === 'boolean' ? v : undefined)],
  subs_pos_y: ['origPosY', finite],
  trans_subs_pos_y: ['transPosY', finite],
  subs_width: ['origWidth', finite],
  trans_subs_width: ['transWidth', finite],
  caption_font_size: ['origFontSize', finite],
  trans_caption_font_size: ['transFontSize', finite],
  caption_preset: ['origPreset', text],
  caption_preset_style: ['origPreset', text],
  trans_caption_preset: ['transPreset', text],
  trans_caption_preset_style: ['transPreset', text],
};

const AUDIO_FIELDS: Record<string, [keyof Audio, (v: unknown) => unknown]> = {
  audio_url: ['voiceUrl', text],
  voice_url: ['voiceUrl', text],
  voice_volume: ['voiceVolume', finite],
  bgm_url: ['bgmUrl', text],
  bgm_volume: ['bgmVolume', finite],
  bgm_title: ['bgmTitle', text],
  video_audio_volume: ['videoAudioVolume', finite],
  is_video_audio_muted: ['videoAudioMuted', (v) => (typeof v === 'boolean' ? v : undefined)],
};

const DOC_FIELDS: Record<string, [keyof Doc, (v: unknown) => unknown]> = {
  title: ['title', text],
  visual_style: ['visualStyle', text],
  aspect_ratio: ['aspectRatio', text],
  bg_color: ['bgColor', text],
  timeline_effects: ['timelineEffects', (v) => (Array.isArray(v) ? v : undefined)],
  show_scene_cards: ['showSceneCards', (v) => (typeof v === 'boolean' ? v : undefined)],
  card_pos_y: ['cardPosY', finite],
};

/** The document with `fields` applied; an undefined value removes a passed-through field. */
export function applyProjectFields(doc: Doc, fields: Record<string, unknown>): Doc {
  let captions = doc.captions;
  let audio = doc.audio;
  let next: Doc = doc;
  let base = doc.base as Record<string, unknown>;
  for (const [key, value] of Object.entries(fields)) {
    const c = CAPTION_FIELDS[key];
    const a = AUDIO_FIELDS[key];
    const d = DOC_FIELDS[key];
    const read = c?.[1] ?? a?.[1] ?? d?.[1];
    const v = read?.(value);
    if (c && v !== undefined) captions = { ...captions, [c[0]]: v };
    else if (a && v !== undefined) audio = { ...audio, [a[0]]: v };
    else if (d && v !== undefined) next = { ...next, [d[0]]: v };
    else if (!c && !a && !d) {
      base = { ...base };
      if (value === undefined) delete base[key];
      else base[key] = value;
    }
  }
  if (captions === doc.captions && audio === doc.audio && next === doc && base === doc.base) return doc;
  return { ...next, captions, audio, base: base as Doc['base'] };
}

type Track = 'original' | 'translated';
const TRACK_FIELDS: Record<Track, Record<string, string>> = {
  original: { preset: 'caption_preset_style', fontSize: 'caption_font_size', width: 'subs_width', posY: 'subs_pos_y', textColor: 'caption_text_color', highlightColor: 'caption_highlight_color' },
  translated: { preset: 'trans_caption_preset_style', fontSize: 'trans_caption_font_size', width: 'trans_subs_width', posY: 'trans_subs_pos_y', textColor: 'trans_caption_text_color', highlightColor: 'trans_caption_highlight_color' },
};
// the rest of a track's look (font, glass, blend …) is kept as one record
const STYLE_RECORD: Record<Track, string> = { original: 'caption_style', translated: 'trans_caption_style' };

const record = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** Both tracks' subtitle settings as the document holds them. */
export function subtitleSettingsOf(doc: Doc): Record<Track, Record<string, unknown>> {
  const c = doc.captions;
  const base = doc.base as Record<string, unknown>;
  const own: Record<Track, Record<string, unknown>> = {
    original: { preset: c.origPreset, fontSize: c.origFontSize, width: c.origWidth, posY: c.origPosY },
    translated: { preset: c.transPreset, fontSize: c.transFontSize, width: c.transWidth, posY: c.transPosY },
  };
  const out = {} as Record<Track, Record<string, unknown>>;
  for (const t of ['original', 'translated'] as Track[]) {
    const colours: Record<string, unknown> = {};
    for (const k of ['textColor', 'highlightColor']) if (typeof base[TRACK_FIELDS[t][k]!] === 'string') colours[k] = base[TRACK_FIELDS[t][k]!];
    out[t] = { ...record(base[STYLE_RECORD[t]]), ...own[t], ...colours };
  }
  return out;
}

/** A subtitle settings change as project fields. */
export function subtitleFields(doc: Doc, track: Track, patch: Record<string, unknown>): Record<string, unknown> {
  const fields: Record<string, unknown> = {};
  const rest: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(patch)) {
    const name = TRACK_FIELDS[track][k];
    if (name) fields[name] = v;
    else rest[k] = v;
  }
  if (Object.keys(rest).length) fields[STYLE_RECORD[track]] = { ...record((doc.base as Record<string, unknown>)[STYLE_RECORD[track]]), ...rest };
  return fields;
}
