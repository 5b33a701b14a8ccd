// Which audio the captions are made from, the spoken language guessed from a
// project's texts, and rows for a scene that has no captions yet.
import type { CaptionSegment } from '@/project/types';
import { buildTimedSegmentsFromScript, type ScriptTurn } from '@/studio/audio-panel/caption-timing';
import { spreadWords } from './srt';

export type CaptionAudioSource = 'voice' | 'video' | 'music' | 'optimized';

export interface CaptionAudioInputs {
  voiceUrl?: string;
  voiceMuted?: boolean;
  voiceVolume?: number;
  bgmUrl?: string;
  /** Where the music starts inside its file, and how much of it plays (s). */
  bgmOffsetSec?: number;
  bgmDurationSec?: number;
  sceneVideoUrl?: string;
  optimizedUrl?: string;
  optimizedActive?: boolean;
}

/** The source chosen when the tab opens. */
export function initialAudioSource(a: CaptionAudioInputs): CaptionAudioSource {
  const voiceOff = a.voiceMuted === true || a.voiceVolume === 0;
  if (voiceOff && a.bgmUrl) return 'music';
  if (a.sceneVideoUrl && !a.voiceMuted && (a.voiceVolume ?? 1) > 0) return 'video';
  if (a.voiceUrl) return 'voice';
  if (a.bgmUrl) return 'music';
  if (a.optimizedActive && a.optimizedUrl) return 'optimized';
  return 'video';
}

export interface CaptionAudioTools {
  /** The scene video's sound as an address (throws when it cannot). */
  extract: (videoUrl: string) => Promise<string>;
  /** The voice of a piece of music, isolated (throws when it cannot). */
  isolate: (url: string, options: { offsetSec?: number; durationSec?: number }) => Promise<string>;
}

/**
 * The address to recognise: the chosen source (a scene video's sound
 * extracted first, falling back to the voice-over, else the music); music is
 * passed through vocal isolation, and lyrics prefer music and isolate always.
 * Null when there is nothing to listen to.
 */
export async function captionAudio(choice: CaptionAudioSource, a: CaptionAudioInputs, tools: CaptionAudioTools, lyrics = false): Promise<{ url: string; from: CaptionAudioSource } | null> {
  const isolate = async (url: string, music: boolean) => {
    try {
      return await tools.isolate(url, music ? { offsetSec: a.bgmOffsetSec, durationSec: a.bgmDurationSec } : {});
    } catch {
      return url;
    }
  };
  let from: CaptionAudioSource | null = lyrics && a.bgmUrl ? 'music' : choice;
  let url: string | undefined;
  if (from === 'video') {
    url = a.sceneVideoUrl ? await tools.extract(a.sceneVideoUrl).catch(() => undefined) : undefined;
    if (!url) {
      from = a.voiceUrl ? 'voice' : a.bgmUrl ? 'music' : null;
      url = from === 'voice' ? a.voiceUrl : from === 'music' ? a.bgmUrl : undefined;
    }
  } else if (from === 'voice') url = a.voiceUrl;
  else if (from === 'music') url = a.bgmUrl;
  else if (from === 'optimized') url = a.optimizedUrl;
  if (!url || !from) return null;
  if (from === 'music' || lyrics) url = await isolate(url, from === 'music');
  return { url, from };
}

const KANA = /[\u3040-\u30ff]/;
const HANGUL = /[\uac00-\ud7af\u1100-\u11ff]/;
const HAN = /[\u4e00-\u9fff]/;
const VIETNAMESE = /[ăâđêôơưạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ]/i;
const LATIN = /[a-z]/i;

/** The spoken language of a project that names none (or "vi"/"auto"), from its texts. */
export function spokenLanguage(named: string | undefined, texts: string[]): string {
  if (named && named !== 'vi' && named !== 'auto') return named;
  const all = texts.join(' ');
  // kana first: Japanese writes its words with Chinese characters too
  if (KANA.test(all)) return 'ja';
  if (HANGUL.test(all)) return 'ko';
  if (HAN.test(all)) return 'zh';
  if (VIETNAMESE.test(all)) return 'vi';
  if (LATIN.test(all)) return 'en';
  return 'auto';
}

export function defaultTargetLanguage(spoken: string, projectTarget: string | undefined): string {
  if (projectTarget) return projectTarget;
  return ['zh', 'ja', 'ko', 'en'].includes(spoken) ? 'vi' : 'en';
}

/** Timed sentences of a scene's dialogue or script over its span, ten words at most. */
export function scriptSegments(script: string | ScriptTurn[] | undefined, span: { start: number; end: number }): CaptionSegment[] {
  if (!script || (typeof script === 'string' && !script.trim()) || (Array.isArray(script) && !script.length)) return [];
  return buildTimedSegmentsFromScript(script, Math.max(0.5, span.end - span.start), span.start, 10) as unknown as CaptionSegment[];
}

/** A slogan line for a music-led project: 0 to 3 s. */
export function sloganSegment(id: string): CaptionSegment {
  return spreadWords({ id, start: 0, end: 3, text: 'Nhập slogan / tiêu đề của bạn' });
}

export const isNewsStyle = (style: string) => /news/.test(style);

/** Styles whose sound is licensed commercial music rather than a voice. */
export const isCommercialMusicStyle = (style: string) => /(^|_)(ads?|product|music|commercial)(_|$)/.test(style);

/** A scene's dialogue turns, else its spoken text. */
export function sceneScript(s: Record<string, unknown>): string | ScriptTurn[] | undefined {
  for (const k of ['dialogue_turns', 'dialogue']) if (Array.isArray(s[k]) && (s[k] as unknown[]).length) return s[k] as ScriptTurn[];
  for (const k of ['voice_transcript', 'script', 'text']) if (typeof s[k] === 'string' && (s[k] as string).trim()) return s[k] as string;
  return undefined;
}
