// The compact project screen's state rules: what it opens with, how scenes,
// voice and captions change, and what it saves and exports. Pure functions;
// the screen holds the state.
import { DRAFT_KEY_PREFIX } from '@/project/storage';
import { findPersistedMedia } from '@/project/media';
import { isLocalDiskPath } from '@/desktop/local-files';
import { toAssetUrl } from '@/desktop/shell';
import type { CaptionSegment, MotionProject, OverlayElement, ProjectScene } from '@/project/types';
import type { TimelineTrack } from '@/studio/timeline/types';
import { round2 } from '@/transcription/segments';

export type Rec = Record<string, unknown>;
export type CompactScene = ProjectScene & Rec;

export const MULTILINGUAL_KEY_PREFIX = 'fennick_multilingual_';
export const DEFAULT_STYLE = 'handdrawn_fast_doodle';
export const EXPORT_POLL_MS = 5_000;
export const EXPORT_MAX_POLLS = 60;

export const MUSIC_TEMPLATE_STYLES = ['ads_cinematic_showcase', 'cinematic_showcase', 'ads_strobe_teaser', 'strobe_teaser', 'product_ads_motion', 'animation_ads_image_veo'];
export const ADS_REEL_STYLES = ['ads_cinematic_showcase', 'cinematic_showcase', 'ads_strobe_teaser', 'strobe_teaser', 'product_ads_motion'];
export const ANIMATION_STYLES = ['whiteboard_stream_hand', 'handdrawn_fast_doodle', 'dialogue_scene', 'science_explainer', 'character_animation', 'apple_modern_motion', 'video_news_60s'];

export interface CompactLanguage {
  code: string;
  name: string;
  nameEn: string;
  flag: string;
}

export const COMPACT_LANGUAGES: readonly CompactLanguage[] = [
  { code: 'vi-VN', name: 'Tiếng Việt', nameEn: 'Vietnamese', flag: '🇻🇳' },
  { code: 'en-US', name: 'Tiếng Anh (Mỹ)', nameEn: 'English (US)', flag: '🇺🇸' },
  { code: 'en-GB', name: 'Tiếng Anh (Anh)', nameEn: 'English (UK)', flag: '🇬🇧' },
  { code: 'fr-FR', name: 'Tiếng Pháp', nameEn: 'French', flag: '🇫🇷' },
  { code: 'ja-JP', name: 'Tiếng Nhật', nameEn: 'Japanese', flag: '🇯🇵' },
  { code: 'ko-KR', name: 'Tiếng Hàn', nameEn: 'Korean', flag: '🇰🇷' },
  { code: 'zh-CN', name: 'Tiếng Trung', nameEn: 'Chinese', flag: '🇨🇳' },
];

// sample pictures of the ads reels when a project has none
export const SAMPLE_MENU_PICTURE = '/templates/covers/menu-sample.jpg';
export const SAMPLE_PRODUCT_COVER = '/templates/covers/product-ads.jpg';

export interface LanguageAudioEntry {
  audio_url: string;
  duration_sec: number;
  language_code: string;
  voice_name: string;
  language_name: string;
  flag: string;
  script?: string;
}
export type LanguageAudioMap = Record<string, LanguageAudioEntry>;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const pos = (v: unknown): number | undefined => {
  const n = num(v);
  return n !== undefined && n > 0 ? n : undefined;
};
const list = <T = Rec>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const firstNonEmpty = (...lists: unknown[]): CaptionSegment[] => {
  for (const l of lists) if (Array.isArray(l) && l.length) return l as CaptionSegment[];
  return [];
};

export function isAnimationStyle(style: string): boolean {
  return ANIMATION_STYLES.includes(style);
}

export function isMusicTemplate(p: MotionProject): boolean {
  const style = str(p.visual_style);
  return MUSIC_TEMPLATE_STYLES.includes(style) || p.audio_mode === 'bgm' || !!p.is_music_template || (!!p.bgm_url && !p.voice_name);
}

/** The frame rate: the project's, else 60 for the music-video styles, else 30. */
export function compactFps(p: MotionProject): number {
  const fps = pos(p.fps);
  if (fps) return fps;
  return str(p.visual_style).startsWith('music_video') ? 60 : 30;
}

export function sceneLengthSec(s: CompactScene, fps = 30): number {
  const d = pos(s.duration_sec);
  if (d) return d;
  const frames = pos(s.duration_frames);
  if (frames) return frames / (pos(s.fps) ?? 30);
  const a = num(s.start_sec);
  const b = num(s.end_sec);
  if (a !== undefined && b !== undefined && b > a) return b - a;
  void fps;
  return 5;
}

function segmentsEnd(v: unknown): number {
  let end = 0;
  for (const s of list(v)) end = Math.max(end, num(s.end) ?? 0);
  return end;
}

/** The wrapper's length: the project's, raised to every caption end; else the scenes' sum, else 10. */
export function compactLengthSec(p: MotionProject, scenes: CompactScene[]): number {
  let len = num(p.duration_sec) ?? 0;
  len = Math.max(len, segmentsEnd(p.whisper_segments));
  for (const s of scenes) len = Math.max(len, segmentsEnd(s.whisper_segments));
  if (len > 0) return len;
  const sum = scenes.reduce((a, s) => a + sceneLengthSec(s), 0);
  return sum > 0 ? sum : 10;
}

/** The scenes the wrapper hands on: the project's, else one ads-reel scene for those styles. */
export function wrapperScenes(p: MotionProject): CompactScene[] {
  const scenes = list<CompactScene>(p.scenes);
  const style = str(p.visual_style);
  if (scenes.length || !ADS_REEL_STYLES.includes(style)) return scenes;
  const length = pos(p.duration_sec) ?? 22;
  const gallery = firstNonEmpty(p.product_images, p.user_media_urls, p.gallery_images) as unknown as string[];
  const title = str(p.title) || 'Menu Showcase Reel';
  const image = str(p.image_url) || str(gallery[0]) || SAMPLE_MENU_PICTURE;
  return [
    {
      scene_id: 'scene_1',
      scene_number: 1,
      title,
      visual_concept: str(p.prompt) || title,
      start_frame: 0,
      duration_frames: Math.round(30 * length),
      duration_sec: length,
      visual_style: style,
      template_type: style,
      gallery_images: gallery.length ? gallery : [image],
      image_url: image,
      headline_solid: str(p.headline_solid) || str(p.hook_text) || 'BEST MENU',
      headline_outline: str(p.headline_outline) || 'CHOICE',
      sub_headline: str(p.sub_headline) || str(p.slogan_text) || '⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY',
      cta_text: str(p.cta_text) || 'ORDER NOW',
      accent_color: '#FF7A00',
    },
  ];
}

/** The draft's scenes when it parses and holds some; `warn` hears an unreadable one. */
export function draftScenes(text: string | null, warn: (e: unknown) => void = () => {}): { scenes: CompactScene[]; swap_speakers?: unknown } | null {
  if (!text) return null;
  try {
    const d = JSON.parse(text) as Rec;
    const scenes = list<CompactScene>(d?.scenes);
    return scenes.length ? { scenes, swap_speakers: d.swap_speakers } : null;
  } catch (e) {
    warn(e);
    return null;
  }
}

/** The editor's first scenes: the draft, the project's, the wrapper's, then the layout rules. */
export function editorInitialScenes(p: MotionProject, given: CompactScene[], fps: number, draft: CompactScene[] | null): CompactScene[] {
  if (draft?.length) return draft;
  let scenes = list<CompactScene>(p.scenes);
  if (!scenes.length) scenes = given;
  if (!scenes.length && p.visual_style === 'product_ads_motion') {
    const cover = str(list<string>(p.product_images)[0]) || SAMPLE_PRODUCT_COVER;
    return [{ scene_id: 1, scene_number: 1, image_url: cover, original_image_url: cover, start_frame: 0, duration_frames: 660, duration_sec: 22, visual_style: 'product_ads_motion', template_type: 'product_ads_motion' }];
  }
  if (!scenes.length) return [];
  let e = Math.max(num(p.duration_sec) ?? 0, segmentsEnd(p.whisper_segments));
  for (const s of scenes) e = Math.max(e, segmentsEnd(s.whisper_segments), num(s.duration_sec) ?? 0);
  if (e > 0 && scenes.length === 1) return [{ ...scenes[0], scene_id: 1, scene_number: 1, start_frame: 0, duration_frames: Math.round(e * fps), duration_sec: e }];
  return scenes.map((s, i) => {
    const duration_frames = num(s.duration_frames) ?? 150;
    return {
      ...s,
      start_frame: num(s.start_frame) ?? 150 * i,
      duration_frames,
      scene_id: s.scene_id ?? i + 1,
      scene_number: s.scene_number ?? i + 1,
      duration_sec: duration_frames / fps,
    };
  });
}

const BLOB_IN_TEXT = /blob:[^\s'"`<>\\)]+/;

/**
 * The scenes as the draft keeps them: a blob: address becomes its disk copy's
 * address, else the project's own value of that field stays; raw files go.
 * An address only this page's memory holds would be dead after a reload and
 * would hide the saved one.
 */
export function blobFreeScenes(scenes: CompactScene[], projectScenes: CompactScene[], lookup: (url: string) => string | null = diskAddressOf): CompactScene[] {
  const byId = new Map(projectScenes.map((s) => [String(s.scene_id), s]));
  const clean = (v: unknown, fallback: unknown): unknown => {
    if (typeof v === 'string') {
      const m = BLOB_IN_TEXT.exec(v);
      if (!m) return v;
      const disk = lookup(m[0]);
      if (disk) return v.replace(m[0], disk);
      return typeof fallback === 'string' && !fallback.includes('blob:') ? fallback : undefined;
    }
    if (typeof Blob !== 'undefined' && v instanceof Blob) return undefined;
    if (Array.isArray(v)) return v.map((x, i) => clean(x, Array.isArray(fallback) ? fallback[i] : undefined)).filter((x) => x !== undefined);
    if (v && typeof v === 'object') {
      const out: Rec = {};
      const fb = (fallback && typeof fallback === 'object' ? fallback : {}) as Rec;
      for (const [k, x] of Object.entries(v as Rec)) {
        const c = clean(x, fb[k]);
        if (c !== undefined) out[k] = c;
      }
      return out;
    }
    return v;
  };
  return scenes.map((s) => clean(s, byId.get(String(s.scene_id))) as CompactScene);
}

function diskAddressOf(url: string): string | null {
  const known = findPersistedMedia(url);
  return known && isLocalDiskPath(known.localPath) ? toAssetUrl(known.localPath) : null;
}

export function draftKey(projectId: string): string {
  return DRAFT_KEY_PREFIX + projectId;
}

/** Writes the draft; when the write fails the older draft goes, so it cannot win over newer edits. */
export function writeDraft(storage: Storage, projectId: string, draft: { scenes: CompactScene[]; swap_speakers: boolean; visual_style: string }, projectScenes: CompactScene[]): boolean {
  const key = draftKey(projectId);
  try {
    storage.setItem(key, JSON.stringify({ ...draft, scenes: blobFreeScenes(draft.scenes, projectScenes) }));
    return true;
  } catch {
    try {
      storage.removeItem(key);
    } catch {
      /* storage off */
    }
    return false;
  }
}

// ---- languages -------------------------------------------------------------

export function compactLanguageOf(code: string): CompactLanguage | undefined {
  const c = code.toLowerCase();
  return COMPACT_LANGUAGES.find((l) => l.code.toLowerCase() === c) ?? (c === 'en' ? COMPACT_LANGUAGES[1] : undefined);
}

function defaultVoiceName(code: string): string {
  if (code === 'vi') return 'Giọng Đọc AI';
  if (code.startsWith('en')) return 'Bella';
  if (code.startsWith('ja')) return 'Alpha';
  if (code.startsWith('zh')) return 'Xiaobei';
  if (code.startsWith('kr') || code.startsWith('ko')) return 'Sarah';
  return 'AI Voice';
}

export function initialLanguageMap(p: MotionProject, stored: string | null): LanguageAudioMap {
  const map: LanguageAudioMap = {};
  const code = str(p.language_code) || 'vi';
  const music = isMusicTemplate(p);
  if (str(p.audio_url)) {
    const lang = compactLanguageOf(code);
    const title = str(p.title);
    map[code] = {
      audio_url: str(p.audio_url),
      duration_sec: num(p.duration_sec) ?? 22,
      language_code: code,
      voice_name: str(p.voice_name) || str(p.voice) || (music ? (title ? 'Nhạc: ' + title : 'Nhạc đính kèm theo mẫu') : defaultVoiceName(code)),
      language_name: music ? 'Nhạc Đính Kèm' : lang?.name ?? (code === 'vi' ? 'Tiếng Việt' : code.toUpperCase()),
      flag: music ? '🎵' : lang?.flag ?? (code === 'vi' ? '🇻🇳' : '🌐'),
    };
  }
  if (str(p.audio_url_en) && code !== 'en-US' && code !== 'en') {
    map['en-US'] = {
      audio_url: str(p.audio_url_en),
      duration_sec: num(p.duration_sec_en) ?? num(p.duration_sec) ?? 22,
      language_code: 'en-US',
      voice_name: str(p.voice_name_en) || 'Bella',
      language_name: 'English (US)',
      flag: '🇺🇸',
    };
  }
  if (stored) {
    try {
      const saved = JSON.parse(stored) as unknown;
      if (saved && typeof saved === 'object' && !Array.isArray(saved)) Object.assign(map, saved);
    } catch {
      /* an unreadable map is skipped */
    }
  }
  return map;
}

export interface LanguageTrack {
  id: string;
  label: string;
  flag: string;
  url: string;
  langCode: string;
  lang: string;
}

export function languageTracks(map: LanguageAudioMap): LanguageTrack[] {
  return Object.entries(map)
    .filter(([, e]) => !!e?.audio_url)
    .map(([code, e]) => ({
      id: code,
      label: (e.language_name || code.toUpperCase()) + ' (' + (e.voice_name || 'AI Voice') + ')',
      flag: e.flag || '🌐',
      url: e.audio_url,
      langCode: code,
      lang: code,
    }));
}

/** The address a language switch plays: its entry's, else for English the project's English one, else the project's. */
export function languageAudio(map: LanguageAudioMap, code: string, p: MotionProject): string {
  return map[code]?.audio_url || ((code === 'en' || code === 'en-US') && str(p.audio_url_en)) || str(p.audio_url);
}

// ---- captions and view state ----------------------------------------------

export interface CaptionState {
  original: CaptionSegment[];
  translated: CaptionSegment[];
  shown: CaptionSegment[];
  sourceLanguage: string;
  targetLanguage: string;
  mode: string;
  showSubs: boolean;
  showSceneCards: boolean;
  posY: number;
  preset: string;
  fontSize: number;
  fontFamily: string;
  textColor: string;
  highlightColor: string;
}

export function initialCaptions(p: MotionProject): CaptionState {
  const sc = (p.studio_config ?? {}) as Rec;
  const settings = (sc.settings ?? {}) as Rec;
  const cc = (sc.captions_config ?? {}) as Rec;
  const original = firstNonEmpty(p.whisper_original_segments, p.caption_segments, p.whisper_segments);
  const translated = list<CaptionSegment>(p.whisper_translated_segments);
  const mode = str(p.whisper_active_mode) || 'original';
  const shown = mode === 'translated' && translated.length ? translated : original;
  const off = p.subtitle_mode === 'off' || p.whisper_active_mode === 'off';
  const anyCaptions = [p.caption_segments, p.whisper_segments, p.original_caption_segments].some((l) => Array.isArray(l) && l.length > 0);
  return {
    original,
    translated,
    shown,
    sourceLanguage: str(p.whisper_original_language) || 'vi',
    targetLanguage: str(p.whisper_target_language) || 'en',
    mode,
    showSubs: off ? false : anyCaptions ? true : typeof p.show_whisper_subs === 'boolean' ? p.show_whisper_subs : !!settings.show_whisper_subs,
    showSceneCards: typeof p.show_scene_cards === 'boolean' ? p.show_scene_cards : !!settings.show_scene_cards,
    posY: num(p.subs_pos_y) ?? num(cc.position_y) ?? num(settings.subs_pos_y) ?? 82,
    preset: str(p.caption_preset_style) || str(cc.preset_style) || 'karaoke_glow',
    fontSize: num(p.caption_font_size) ?? num(cc.font_size) ?? 32,
    fontFamily: str(p.caption_font_family) || '"Montserrat", sans-serif',
    textColor: str(p.caption_text_color) || '#FFFFFF',
    highlightColor: str(p.caption_highlight_color) || '#FACC15',
  };
}

/** A caption position from the inspector: a word or a number. */
export function captionPosition(v: string | number): number {
  if (typeof v === 'number') return v;
  return v === 'top' ? 15 : v === 'middle' ? 50 : 80;
}

/** Captions for the review dialog built from the scenes' texts when there are none. */
export function reviewCaptions(original: CaptionSegment[], shown: CaptionSegment[], scenes: CompactScene[]): CaptionSegment[] {
  if (original.length) return original;
  if (shown.length) return shown;
  const out: CaptionSegment[] = [];
  let at = 0;
  scenes.forEach((s, si) => {
    const len = pos(s.duration) ?? 5;
    const push = (id: string, text: string, k: number, n: number) => out.push({ id, start: round2(at + (len * k) / n), end: round2(at + (len * (k + 1)) / n), text });
    const turns = list(s.dialogue_turns);
    if (turns.length) {
      turns.forEach((t, k) => push('dt_' + si + '_' + k, t.speaker ? '[' + str(t.speaker) + ']: ' + str(t.text) : str(t.text), k, turns.length));
    } else {
      const text = (str(s.voice_transcript) || str(s.dialogue) || str(s.voiceover) || str(s.summary_text)).trim();
      const pairs = [...text.matchAll(/\[([^\]]+)\]\s*:\s*([^[]*)/g)].map((m) => ({ name: m[1]!.trim(), text: m[2]!.trim() }));
      if (pairs.length) pairs.forEach((pr, k) => push('turn_' + si + '_' + k, '[' + pr.name + ']: ' + pr.text, k, pairs.length));
      else {
        const lines = text.split('\n').map((l) => l.trim()).filter(Boolean);
        lines.forEach((l, k) => push('line_' + si + '_' + k, l, k, lines.length));
      }
    }
    at += len;
  });
  return out;
}

/** The speaker talking at the playhead in the dialogue styles. */
export function speakerAt(scene: CompactScene | undefined, playheadSec: number): string {
  if (!scene) return 'A';
  const elapsed = Math.max(0, playheadSec - (num(scene.start_sec) ?? 0));
  const len = pos(scene.duration_sec) ?? 5;
  const turns = list(scene.dialogue_turns);
  if (turns.length) {
    const i = Math.min(turns.length - 1, Math.floor(elapsed / Math.max(0.5, len / turns.length)));
    return str(turns[i]?.speaker) || (i % 2 === 0 ? 'A' : 'B');
  }
  const lines = (str(scene.voice_transcript) || str(scene.summary_text)).split('\n').filter((l) => l.trim());
  if (!lines.length) return 'A';
  const i = Math.min(lines.length - 1, Math.floor((elapsed / Math.max(0.5, len)) * lines.length));
  return i % 2 === 0 ? 'A' : 'B';
}

/** Where a dragged dialogue bubble lands, in percent of the preview. */
export function bubbleDragPosition(px: number, py: number, width: number, height: number): { x: number; y: number } {
  const x = Math.round((px / Math.max(1, width)) * 100);
  const y = Math.round((py / Math.max(1, height)) * 100);
  return { x: Math.min(90, Math.max(10, x)), y: Math.min(90, Math.max(8, y)) };
}

// ---- scenes and elements ---------------------------------------------------

/** Stretches the scenes (their actions and the shown captions) to a voice of `d` seconds. */
export function syncScenesToVoice(scenes: CompactScene[], captions: CaptionSegment[], d: number, fps: number): { scenes: CompactScene[]; captions: CaptionSegment[]; totalFrames: number } | null {
  if (!Number.isFinite(d) || d <= 1) return null;
  const T = Math.round(d * fps);
  const sum = scenes.reduce((a, s) => a + (num(s.duration_frames) ?? 150), 0) || 300;
  const ratio = T / sum;
  let used = 0;
  const out = scenes.map((s, i) => {
    const frames = num(s.duration_frames) ?? 150;
    const next = i === scenes.length - 1 ? Math.max(30, T - used) : Math.max(30, Math.round(frames * ratio));
    const start = used;
    used += next;
    const factor = frames ? next / frames : ratio;
    const actions = list(s.actions).map((a) => {
      const b = { ...a };
      for (const k of ['draw_speed_sec', 'timestamp_start_sec', 'timestamp_end_sec']) if (num(b[k]) !== undefined) b[k] = round2((b[k] as number) * factor);
      return b;
    });
    return {
      ...s,
      ...(Array.isArray(s.actions) ? { actions } : {}),
      start_frame: start,
      duration_frames: next,
      duration_sec: round2(next / fps),
      start_sec: round2(start / fps),
      end_sec: round2((start + next) / fps),
    };
  });
  const scaled = captions.map((c) => ({
    ...c,
    ...(num(c.start) !== undefined ? { start: round2(c.start! * ratio) } : {}),
    ...(num(c.end) !== undefined ? { end: round2(c.end! * ratio) } : {}),
    ...(Array.isArray(c.words) ? { words: c.words.map((w) => ({ ...w, ...(num(w.start) !== undefined ? { start: round2(w.start! * ratio) } : {}), ...(num(w.end) !== undefined ? { end: round2(w.end! * ratio) } : {}) })) } : {}),
  }));
  return { scenes: out, captions: scaled, totalFrames: T };
}

/** A new empty scene at the end. */
export function newScene(scenes: CompactScene[], fps: number, nowMs: number, vi: boolean): CompactScene {
  const startSec = round2(scenes.reduce((a, s) => a + sceneLengthSec(s, fps), 0));
  const startFrame = scenes.reduce((a, s) => a + Math.round(sceneLengthSec(s, fps) * fps), 0);
  return {
    scene_id: String(nowMs),
    scene_number: scenes.length + 1,
    title: (vi ? 'Phân cảnh ' : 'Scene ') + (scenes.length + 1),
    duration_sec: 5,
    duration_frames: Math.round(5 * fps),
    start_sec: startSec,
    start_frame: startFrame,
    voice_transcript: '',
    actions: [],
  };
}

/** The index a duplicate request names: a position from 1 to the count, another number an index, a text an id or a position. */
export function sceneIndexOf(scenes: CompactScene[], ref: number | string): number {
  if (typeof ref === 'number') return ref >= 1 && ref <= scenes.length ? ref - 1 : ref;
  const byId = scenes.findIndex((s) => String(s.scene_id) === ref);
  if (byId >= 0) return byId;
  const n = Number(ref);
  return Number.isInteger(n) && n >= 1 && n <= scenes.length ? n - 1 : -1;
}

export function duplicateSceneAt(scenes: CompactScene[], ref: number | string, nowMs: number): CompactScene[] {
  const i = sceneIndexOf(scenes, ref);
  const s = scenes[i];
  if (!s) return scenes;
  const copy = { ...structuredClone(s), scene_id: String(nowMs), title: (str(s.title) || 'Scene') + ' (Copy)' };
  return [...scenes.slice(0, i + 1), copy, ...scenes.slice(i + 1)];
}

function base36(n: number): string {
  return Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('');
}

export function duplicateCompactElement(el: OverlayElement, nowMs: number): OverlayElement {
  return {
    ...structuredClone(el),
    id: 'elem_' + nowMs + '_' + base36(4),
    x: Math.min(90, (num(el.x) ?? 50) + 4),
    y: Math.min(90, (num(el.y) ?? 50) + 4),
    zIndex: (num(el.zIndex) ?? 10) + 1,
  };
}

/** The library track's file name before the store's own naming rule. */
export function musicFileName(title: string | undefined): string {
  return (title || 'bgm_track').trim().replace(/[^A-Za-z0-9._-]/g, '_') + '.mp3';
}

// ---- timeline --------------------------------------------------------------

export interface AudioView {
  voicePresent: boolean;
  voiceStartSec: number;
  voiceLengthSec: number | null;
  voiceName: string;
  languageCode: string;
  bgmUrl: string;
  bgmTitle: string;
  bgmStartSec: number;
  bgmLengthSec: number | null;
}

export function transitionOf(s: CompactScene): string {
  const t = (s.transition_out ?? {}) as Rec;
  return str(s.shader_name) || str(t.shader_name);
}

export function compactTracks(p: MotionProject, scenes: CompactScene[], shown: CaptionSegment[], a: AudioView, totalSec: number, fps: number): TimelineTrack[] {
  const media: TimelineTrack = { id: 'track_media', name: 'Media Scenes', type: 'video', items: [] };
  const overlays: TimelineTrack = { id: 'track_overlays', name: 'Text & Stickers', type: 'text', items: [] };
  const fx: TimelineTrack = { id: 'track_fx', name: 'FX & Transitions', type: 'transitions', items: [] };
  let at = 0;
  scenes.forEach((s, i) => {
    const len = sceneLengthSec(s, fps);
    const id = String(s.scene_id ?? i + 1);
    const speed = num(s.video_speed);
    const title = (str(s.title) || 'Scene ' + (i + 1)) + (speed && speed > 0 && speed !== 1 ? ' • ' + speed.toFixed(2) + 'x' : '');
    media.items.push({
      id: 'media_' + id,
      title,
      startTime: at,
      duration: len,
      endTime: at + len,
      params: { speed, maxDuration: pos(s.video_duration) ?? pos(s.orig_duration) ?? pos(s._videoDuration) ?? 600, thumbnail: str(s.image_url) || str(s.original_image_url) },
    });
    for (const el of list<OverlayElement>(s.elements)) {
      const start = at + (num(el.start_sec) ?? 0);
      const dur = Math.max(0.2, (num(el.end_sec) ?? len) - (num(el.start_sec) ?? 0));
      const content = str(el.content);
      const t = el.type === 'text' ? 'T: ' + (content || 'Văn bản') : el.type === 'image' ? '🖼️ Logo' : '🎨 ' + (content || 'Sticker');
      overlays.items.push({ id: 'elem_' + el.id, title: t, startTime: start, duration: dur, endTime: start + dur });
    }
    const name = transitionOf(s);
    if (name) {
      const d = num(((s.transition_out ?? {}) as Rec).duration) ?? 0.5;
      const start = Math.max(0, at + len - d);
      fx.items.push({ id: 'fx_trans_' + id, title: 'Chuyển cảnh: ' + name, startTime: start, duration: at + len - start, endTime: at + len });
    }
    if (s.is_movie_blur_fx) fx.items.push({ id: 'fx_movie_blur_' + id, title: '🎬 Movie Blur', startTime: at, duration: len, endTime: at + len, params: { shader: 'movie_blur' } });
    at += len;
  });
  const captions: TimelineTrack = {
    id: 'track_captions',
    name: 'Auto Captions',
    type: 'captions',
    items: shown.map((c, i) => {
      const start = num(c.start_time) ?? num(c.start) ?? 0;
      const end = num(c.end_time) ?? num(c.end) ?? start + 1.5;
      const duration = Math.max(0.1, end - start);
      return { id: 'cap_' + i, title: str(c.text) || 'Phụ đề', startTime: start, duration, endTime: start + duration };
    }),
  };
  const musicCase = isMusicTemplate(p) || p.audio_mode === 'bgm' || !p.voice_name;
  const voice: TimelineTrack = { id: 'track_voice', name: musicCase ? 'Music Track' : 'Voice Track', type: 'audio', items: [] };
  if (a.voicePresent) {
    const len = a.voiceLengthSec ?? totalSec;
    voice.items.push({
      id: 'audio_voice',
      title: musicCase ? '🎵 Nhạc đính kèm: ' + (str(p.bgm_title) || str(p.title) || 'Cinematic Showcase') : '🎙️ Voice: ' + (a.voiceName || 'AI Voice') + ' (' + a.languageCode.toUpperCase() + ')',
      startTime: a.voiceStartSec,
      duration: len,
      endTime: a.voiceStartSec + len,
    });
  }
  const tracks = [media, overlays, fx, captions, voice];
  if (a.bgmUrl) {
    const len = a.bgmLengthSec ?? totalSec;
    tracks.push({ id: 'track_bgm', name: 'BGM Track', type: 'audio', items: [{ id: 'audio_bgm', title: '🎵 BGM: ' + (a.bgmTitle || 'Background Music'), startTime: a.bgmStartSec, duration: len, endTime: a.bgmStartSec + len }] });
  }
  return tracks;
}

export type TimelineDelete =
  | { kind: 'voice' }
  | { kind: 'music' }
  | { kind: 'scenes'; scenes: CompactScene[]; notice?: string; clearSelection?: boolean }
  | { kind: 'captions'; captions: CaptionSegment[]; notice: string }
  | { kind: 'none' };

const sameId = (s: CompactScene, id: string) => String(s.scene_id) === id;

/** What deleting a timeline item does. */
export function deleteTimelineItem(id: string, scenes: CompactScene[], shown: CaptionSegment[]): TimelineDelete {
  if (id === 'audio_voice' || id === 'track_voice') return { kind: 'voice' };
  if (id === 'audio_bgm' || id === 'track_bgm') return { kind: 'music' };
  if (id.startsWith('media_')) {
    if (scenes.length <= 1) return { kind: 'none' };
    const sid = id.slice(6);
    const next = scenes.filter((s, i) => String(s.scene_id ?? i + 1) !== sid);
    return next.length === scenes.length ? { kind: 'none' } : { kind: 'scenes', scenes: next, clearSelection: true };
  }
  if (id.startsWith('elem_')) {
    const eid = id.slice(5);
    return { kind: 'scenes', scenes: scenes.map((s) => (Array.isArray(s.elements) ? { ...s, elements: list<OverlayElement>(s.elements).filter((e) => e.id !== eid) } : s)), notice: 'Đã xoá element khỏi timeline' };
  }
  const strip = (sid: string, keys: string[], notice: string): TimelineDelete => ({
    kind: 'scenes',
    notice,
    scenes: scenes.map((s) => {
      if (!sameId(s, sid)) return s;
      const c = { ...s } as Rec;
      for (const k of keys) delete c[k];
      return c as CompactScene;
    }),
  });
  if (id.startsWith('fx_movie_blur_')) return strip(id.slice(14), ['is_movie_blur_fx'], 'Đã xoá hiệu ứng Movie Blur');
  if (id.startsWith('fx_trans_')) return strip(id.slice(9), ['shader_name', 'transition_out'], 'Đã xoá hiệu ứng chuyển cảnh');
  if (id.startsWith('fx_')) {
    const sid = id.slice(id.lastIndexOf('_') + 1);
    return strip(sid, ['shader_name', 'transition_out', 'is_movie_blur_fx'], 'Đã xoá hiệu ứng');
  }
  if (id.startsWith('cap_')) {
    const i = Number(id.slice(4));
    return { kind: 'captions', captions: shown.filter((_, k) => k !== i), notice: 'Đã xoá phụ đề' };
  }
  return { kind: 'none' };
}

/** A transition item's new length: at least 0.2 s, the scene's own transition else the default one. */
export function setTransitionLength(scenes: CompactScene[], itemId: string, length: number): CompactScene[] {
  const sid = itemId.slice('fx_trans_'.length);
  return scenes.map((s) => (sameId(s, sid) ? { ...s, transition_out: { shader_name: str(s.shader_name) || 'GlitchMemories', duration: Math.max(0.2, length) } } : s));
}

// ---- export ----------------------------------------------------------------

/** The rendering dialog's percent for a poll that names none. */
export function pollPercent(polls: number, answered?: unknown): number {
  const n = num(answered);
  return n !== undefined ? n : Math.min(95, 10 + Math.round((polls / 20) * 80));
}

export function formatElapsed(sec: number): string {
  const m = Math.floor(sec / 60);
  const s = Math.floor(sec % 60);
  return String(m).padStart(2, '0') + ':' + String(s).padStart(2, '0');
}

export function exportFileName(projectId: string): string {
  return 'Fennick_' + projectId.slice(0, 8) + '.mp4';
}

// ---- saving ----------------------------------------------------------------

export interface CompactDoc {
  project: MotionProject;
  projectId: string;
  scenes: CompactScene[];
  totalSec: number;
  fps: number;
  aspectRatio: string;
  bgColor: string;
  visualStyle: string;
  swapSpeakers: boolean;
  voiceRemoved: boolean;
  voiceUrl: string;
  masterVolume: number;
  voiceStartSec: number;
  voiceLengthSec: number | null;
  bgmUrl: string;
  bgmTitle: string;
  bgmVolume: number;
  bgmStartSec: number;
  bgmLengthSec: number | null;
  captions: CaptionState;
  cardPosY?: number;
}

/** The document the save button writes, its fields in their fixed order. */
export function buildCompactSaveDoc(st: CompactDoc, now = new Date()): MotionProject {
  const p = st.project;
  const c = st.captions;
  const doc: Rec = { duration_sec: st.totalSec, language_code: str(p.language_code) || 'vi', status: str(p.status) || 'completed' };
  if (p.local_only) {
    doc.local_only = true;
    doc.user_id = p.user_id;
  }
  if (st.visualStyle === 'music_video') {
    for (const k of ['cover_image_url', 'source_audio_path', 'lyrics_alignment', 'music_sfx_cues', 'music_seed']) doc[k] = p[k];
    if (!st.voiceRemoved && st.voiceUrl === p.audio_url && p._rawAudioFile) doc._rawAudioFile = p._rawAudioFile;
  }
  const original = c.original.length ? c.original : c.shown;
  Object.assign(doc, {
    project_id: st.projectId,
    title: str(p.title) || 'Fennick Project',
    scenes: st.scenes,
    aspect_ratio: st.aspectRatio,
    bg_color: st.bgColor,
    visual_style: st.visualStyle,
    fps: st.fps,
    swap_speakers: st.swapSpeakers,
    model_type: str(p.model_type) || 'flash',
    audio_url: st.voiceRemoved ? '' : st.voiceUrl,
    voice_start_sec: st.voiceStartSec,
    voice_duration_sec: st.voiceLengthSec,
    bgm_url: st.bgmUrl || str(p.bgm_url) || '',
    bgm_track_title: st.bgmTitle,
    bgm_volume: st.bgmVolume,
    voice_volume: st.voiceRemoved ? 0 : st.masterVolume,
    bgm_start_sec: st.bgmStartSec,
    bgm_duration_sec: st.bgmLengthSec,
    caption_segments: c.shown,
    original_caption_segments: original,
    translated_caption_segments: c.translated,
    subtitles: c.shown,
    subtitles_original: original,
    subtitles_translated: c.translated,
    whisper_segments: c.shown,
    whisper_original_segments: c.original,
    whisper_translated_segments: c.translated,
    whisper_original_language: c.sourceLanguage,
    whisper_target_language: c.targetLanguage,
    whisper_active_mode: c.mode,
    subtitle_mode: c.mode,
    caption_preset_style: c.preset,
    caption_font_size: c.fontSize,
    caption_font_family: c.fontFamily,
    caption_text_color: c.textColor,
    caption_highlight_color: c.highlightColor,
    show_whisper_subs: c.showSubs,
    subs_pos_y: c.posY,
    card_pos_y: st.cardPosY,
    updated_at: now.toISOString(),
  });
  return doc as unknown as MotionProject;
}

/** The first scene without a video takes the project's, and a background likewise. */
export function withProjectMedia(scenes: CompactScene[], p: MotionProject): CompactScene[] {
  const dp = (p.default_params ?? {}) as Rec;
  const out = scenes.map((s) => ({ ...s }));
  const v = out.find((s) => !s.video_url);
  if (v) {
    const url = str(p.video_url) || str(p.mp4_url) || str(p.source_video_url) || str(dp.video_url) || str(p.asset_url);
    if (url) v.video_url = url;
  }
  const b = out.find((s) => !s.bg_image_url);
  if (b) {
    const url = str(b.bg_url) || str(p.bg_image_url) || str(dp.bg_image_url);
    if (url) b.bg_image_url = url;
  }
  return out;
}

/** Where the speaker's dialogue bubble sits on the preview, in percent. */
export function bubbleLayout(scene: CompactScene, speaker: string, aspect: string, swap: boolean) {
  const l = (scene.bubble_custom_layout ?? {}) as Rec;
  const tall = aspect === '9:16';
  const a = speaker !== 'B';
  const x = num(a ? l.customPosXA : l.customPosXB) ?? (tall ? (a ? 36 : 64) : a ? 28 : 72);
  const y = num(a ? l.customPosYA : l.customPosYB) ?? num(a ? l.customTopPctA : l.customTopPctB) ?? num(l.customTopPct) ?? (tall ? 30 : 34);
  const left = a !== swap;
  return { x, y, widthPct: num(l.customWidthPct) ?? (tall ? 82 : 48), maxPx: tall ? 440 : 640, shiftX: left ? -20 : -80 };
}
