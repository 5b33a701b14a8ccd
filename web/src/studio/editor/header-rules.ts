// What the header offers for a project: the voice-language menu, "Sync
// Animation", the template it saves, and the scene times following a voice.
import { round2 } from '@/transcription/segments';
import { languageFlag, languageLabel } from '@/studio/timeline/languageFlag';
import { STUDIO_FPS, type StudioScene } from './scene-rules';

const MUSIC_LED = [/^product_ads/, /^ads_/, /_ads_/, /music/];
const VOICE_LED = ['whiteboard', 'doodle', 'dialogue', 'science', 'character', 'modern_motion', 'news_60s'];

/** The voice-language menu, not for music-led projects (ads, music templates, music without a voice). */
export function showsVoiceMenu(style: string, hasVoice: boolean, hasMusic: boolean): boolean {
  const s = style.toLowerCase();
  if (MUSIC_LED.some((r) => r.test(s))) return false;
  return !(hasMusic && !hasVoice);
}

/** "Sync Animation" for the styles whose scenes follow the voice. */
export function canSyncAnimation(style: string): boolean {
  const s = style.toLowerCase();
  return VOICE_LED.some((k) => s.includes(k));
}

export interface VoiceEntry {
  id: string;
  url: string;
  flag: string;
  label: string;
}

/** A language's menu label: its name, else "Ngôn ngữ " + the code with a globe. */
export function voiceLanguageEntry(code: string, url: string): VoiceEntry {
  const c = code.toLowerCase();
  const known = languageLabel(c) !== c.toUpperCase();
  return { id: 'lang_' + c, url, flag: known ? languageFlag(c) : '🌐', label: known ? languageLabel(c) : 'Ngôn ngữ ' + code.toUpperCase() };
}

/**
 * The audio tracks of a project without a module: the one playing, the
 * original voice when a dub replaced it, and a dubbed track by its language.
 */
export function voiceMenuEntries(project: Record<string, unknown>, playingUrl: string): VoiceEntry[] {
  const str = (v: unknown) => (typeof v === 'string' ? v : '');
  const out: VoiceEntry[] = [];
  const original = str(project.original_audio_url);
  if (playingUrl) out.push({ id: 'active', url: playingUrl, flag: '🎙️', label: 'Audio Hiện Tại (Active)' });
  if (original && original !== playingUrl) out.push({ id: 'default', url: original, flag: '🎙️', label: 'Audio Gốc (Mặc định)' });
  const dub = str(project.dubbed_audio_url);
  const meta = project.dubbed_meta && typeof project.dubbed_meta === 'object' ? (project.dubbed_meta as Record<string, unknown>) : {};
  if (dub && dub !== playingUrl) out.push(voiceLanguageEntry(str(meta.target_lang) || str(meta.language) || 'dub', dub));
  if (!out.length) out.push({ id: 'default', url: '', flag: '🇻🇳', label: 'Tiếng Việt (Mặc định)' });
  return out;
}

/**
 * Every scene's time scaled by the new length over the current end (2
 * decimals); the last scene takes the frames left over.
 */
export function scaleScenesToLength(scenes: StudioScene[], lengthSec: number, fps = STUDIO_FPS): StudioScene[] {
  const end = scenes.reduce((t, s) => t + (typeof s.duration_sec === 'number' && s.duration_sec > 0 ? s.duration_sec : 5), 0);
  if (!(lengthSec > 0) || !(end > 0) || !scenes.length) return scenes;
  const k = lengthSec / end;
  const total = Math.round(lengthSec * fps);
  let at = 0;
  let frames = 0;
  return scenes.map((s, i) => {
    const own = typeof s.duration_sec === 'number' && s.duration_sec > 0 ? s.duration_sec : 5;
    const last = i === scenes.length - 1;
    const durationFrames = last ? Math.max(1, total - frames) : Math.max(1, Math.round(own * k * fps));
    const seconds = last ? round2(lengthSec - at) : round2(own * k);
    const start = round2(at);
    at += seconds;
    const startFrame = frames;
    frames += durationFrames;
    return { ...s, start_sec: start, end_sec: round2(at), duration_sec: seconds, start_frame: startFrame, duration_frames: durationFrames };
  });
}

const LAYOUT_KEY = /(_pos_x|_pos_y|_scale|_width|_fit)$/;

/** The template "Lưu Mẫu" saves: the look of the project and each scene's layout. */
export function templateFromProject(name: string, project: Record<string, unknown>, scenes: StudioScene[]): Record<string, unknown> {
  const pick = (keys: string[]) => Object.fromEntries(keys.filter((k) => project[k] !== undefined).map((k) => [k, project[k]]));
  return {
    name,
    visual_style: project.visual_style,
    aspect_ratio: project.aspect_ratio,
    bg_color: project.bg_color,
    captions_config: (project.studio_config as Record<string, unknown> | undefined)?.captions_config ?? {},
    ...pick(['caption_style', 'trans_caption_style', 'caption_text_color', 'caption_highlight_color', 'trans_caption_text_color', 'trans_caption_highlight_color']),
    scenes: scenes.map((s) => ({
      ...Object.fromEntries(Object.entries(s).filter(([k]) => LAYOUT_KEY.test(k))),
      elements: s.elements ?? [],
    })),
    source_project_id: project.project_id,
  };
}
