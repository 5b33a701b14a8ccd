// A slide module's answers read into the editor: the slide picker, the
// slide's audio per language, its animation's scenes, and the scene times a
// language track's synchronisation answers.
import { voiceLanguageEntry, type VoiceEntry } from './header-rules';
import { finite, layoutScenes, normalizeScenes, STUDIO_FPS, type StudioScene } from './scene-rules';

type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const first = (...v: unknown[]) => v.map(str).find((s) => s) ?? '';

/** A speaker-text slide without animation plays this long. */
export const SPEAKER_SCENE_SEC = 10;
export const FALLBACK_SLIDE_COUNT = 8;

export interface SlideEntry {
  index: number;
  label: string;
}

function moduleSlides(module: Json): Json[] {
  const m = rec(module.module ?? module.data ?? module);
  const list = Array.isArray(m.slides) ? m.slides : Array.isArray(module.slides) ? module.slides : [];
  return list.map(rec);
}

/** The slide picker's entries; eight numbered ones when the module could not be read. */
export function slidePickerEntries(module: Json | null): SlideEntry[] {
  const slides = module ? moduleSlides(module) : [];
  if (!slides.length) return Array.from({ length: FALLBACK_SLIDE_COUNT }, (_, i) => ({ index: i, label: 'Slide ' + (i + 1) }));
  return slides.map((s, i) => ({ index: i, label: first(s.title, s.name) || 'Slide ' + (i + 1) }));
}

export function moduleSlide(module: Json | null, index: number): Json | null {
  return module ? moduleSlides(module)[index] ?? null : null;
}

/** language → address of a slide's audio, from a map or a list of {language, url}. */
function languageAudio(slide: Json): [string, string][] {
  const raw = slide.audio_by_language ?? slide.audio_urls ?? slide.audios ?? slide.languages;
  const out: [string, string][] = [];
  if (Array.isArray(raw)) {
    for (const a of raw.map(rec)) {
      const code = first(a.language, a.language_code, a.lang, a.code);
      const url = first(a.audio_url, a.url);
      if (code && url) out.push([code, url]);
    }
  } else {
    for (const [code, v] of Object.entries(rec(raw))) {
      const url = typeof v === 'string' ? v : first(rec(v).audio_url, rec(v).url);
      if (url) out.push([code, url]);
    }
  }
  return out;
}

/**
 * The audio menu of a module's slide: the track playing, the slide's default
 * audio, then one entry per language; "Tiếng Việt (Mặc định)" when none.
 */
export function slideVoiceEntries(slide: Json | null, playingUrl: string): VoiceEntry[] {
  const out: VoiceEntry[] = [];
  const seen = new Set<string>();
  const push = (e: VoiceEntry) => {
    if (seen.has(e.url)) return;
    seen.add(e.url);
    out.push(e);
  };
  if (playingUrl) push({ id: 'active', url: playingUrl, flag: '🎙️', label: 'Audio Hiện Tại (Active)' });
  const own = slide ? first(slide.audio_url, slide.voice_url) : '';
  if (own) push({ id: 'default', url: own, flag: '🎙️', label: 'Audio Gốc (Mặc định)' });
  if (slide) for (const [code, url] of languageAudio(slide)) push(voiceLanguageEntry(code, url));
  if (!out.length) out.push({ id: 'default', url: '', flag: '🇻🇳', label: 'Tiếng Việt (Mặc định)' });
  return out;
}

/** The language a menu entry's synchronisation asks for ("en" for the default track). */
export function entryLanguage(entry: VoiceEntry): string {
  return entry.id.startsWith('lang_') ? entry.id.slice(5) : 'en';
}

export interface SlideAnimation {
  scenes: StudioScene[];
  visualStyle?: string;
  aspectRatio?: string;
  bgColor?: string;
}

/** The slide's animation answer, or null when it carries no scenes. */
export function slideAnimation(answer: Json): SlideAnimation | null {
  const a = rec(answer.animation ?? answer.data ?? answer);
  const scenes = Array.isArray(a.scenes) ? a.scenes : Array.isArray(answer.scenes) ? answer.scenes : [];
  if (!scenes.length) return null;
  const pick = (k: string) => first(a[k], answer[k]) || undefined;
  return { scenes: layoutScenes(normalizeScenes(scenes.map(rec) as StudioScene[])), visualStyle: pick('visual_style'), aspectRatio: pick('aspect_ratio'), bgColor: pick('bg_color') };
}

/** A slide without animation: one 10 s scene of its speaker text. */
export function speakerScene(slide: Json | null, slideIndex: number): StudioScene {
  const text = slide ? first(slide.speaker_text, slide.speaker_notes, slide.script, slide.voice_transcript, slide.content) : '';
  const title = slide ? first(slide.title, slide.name) : '';
  return layoutScenes([{ scene_id: 1, title: title || 'Slide ' + (slideIndex + 1), text, voice_transcript: text, duration_sec: SPEAKER_SCENE_SEC, duration_frames: SPEAKER_SCENE_SEC * STUDIO_FPS }])[0]!;
}

/**
 * The scenes with the times a synchronisation answered (by scene id, else by
 * position); null when the answer has none, so the caller scales instead.
 */
export function syncedScenes(scenes: StudioScene[], answer: Json, fps = STUDIO_FPS): StudioScene[] | null {
  const a = rec(answer.data ?? answer);
  const timed = (Array.isArray(a.scenes) ? a.scenes : Array.isArray(a.scene_timings) ? a.scene_timings : []).map(rec);
  if (!timed.length) return null;
  const byId = new Map(timed.filter((t) => t.scene_id !== undefined).map((t) => [String(t.scene_id), t]));
  let any = false;
  const out = scenes.map((s, i) => {
    const t = byId.size ? byId.get(String(s.scene_id)) : timed[i];
    if (!t) return s;
    const start = finite(t.start_sec) ?? finite(t.start);
    const end = finite(t.end_sec) ?? finite(t.end);
    const seconds = finite(t.duration_sec) ?? (start !== undefined && end !== undefined ? end - start : undefined);
    if (seconds === undefined || !(seconds > 0)) return s;
    any = true;
    const from = start ?? finite(s.start_sec) ?? 0;
    return { ...s, start_sec: from, end_sec: end ?? from + seconds, duration_sec: seconds, start_frame: Math.round(from * fps), duration_frames: Math.max(1, Math.round(seconds * fps)) };
  });
  return any ? out : null;
}
