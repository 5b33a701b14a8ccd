// The audio tab's rules: the script counter and limit, the picker's voice
// list and the selection it keeps, the dialogue script, the result's file name.
import { GEMINI_SPEECH_VOICES, KOKORO_SPEECH_VOICES, VIETNAMESE_SPEECH_VOICES, VIETNAMESE_VOICE_GROUPS, defaultSpeechVoice, type SpeechVoice } from '@/speech/lists';

export type Engine = 'orlune' | 'clone' | 'gemini';
export type Region = 'all' | 'north' | 'central' | 'south';

export const SCRIPT_LIMIT = 1500;

/** The seconds the counter under the script shows: about 15 characters a second, at least 1. */
export function scriptSeconds(length: number): number {
  return Math.max(1, Math.round(length / 15));
}

export const scriptTooLong = (text: string) => text.length > SCRIPT_LIMIT;

const KOKORO_PREFIXES: readonly [readonly string[], string, string][] = [
  [['zh', 'cmn'], 'zf_', 'zm_'],
  [['ja'], 'jf_', 'jm_'],
  [['ko', 'kr'], 'kf_', 'km_'],
  [['es'], 'ef_', 'em_'],
  [['fr'], 'ff_', 'fm_'],
  [['it'], 'if_', 'im_'],
  [['pt-br', 'pt'], 'pf_', 'pm_'],
  [['hi'], 'hf_', 'hm_'],
];

const female = (list: readonly SpeechVoice[]) => list.filter((v) => v.gender === 'female');
const male = (list: readonly SpeechVoice[]) => list.filter((v) => v.gender === 'male');

/** The voices the picker offers for an engine, language and region. */
export function pickerVoices(engine: Engine, language: string, region: Region): SpeechVoice[] {
  if (engine === 'gemini') return [...female(GEMINI_SPEECH_VOICES), ...male(GEMINI_SPEECH_VOICES)];
  if (language === 'vi') {
    const groups = region === 'all' ? VIETNAMESE_VOICE_GROUPS : VIETNAMESE_VOICE_GROUPS.filter((g) => g.id === region);
    return groups.flatMap((g) => g.voices);
  }
  const females = female(KOKORO_SPEECH_VOICES);
  const males = male(KOKORO_SPEECH_VOICES);
  const code = language.toLowerCase();
  let prefixes: readonly [readonly string[], readonly string[]] | null = null;
  if (code.startsWith('en')) prefixes = [['af_', 'bf_'], ['am_', 'bm_']];
  else {
    const hit = KOKORO_PREFIXES.find(([codes]) => codes.includes(code));
    if (hit) prefixes = [[hit[1]], [hit[2]]];
  }
  if (!prefixes) return [...females, ...males];
  const [f, m] = prefixes;
  const list = [...females.filter((v) => f.some((p) => v.code.startsWith(p))), ...males.filter((v) => m.some((p) => v.code.startsWith(p)))];
  return list.length > 0 ? list : [...females, ...males];
}

export const VIETNAMESE_FIRST = VIETNAMESE_SPEECH_VOICES[0]!.code;

/** The voice an engine starts with for a language. */
export function engineDefaultVoice(engine: Engine, language: string): string {
  if (engine === 'gemini') return 'Kore';
  if (language === 'vi') return VIETNAMESE_FIRST;
  return defaultSpeechVoice(language) ?? 'af_bella';
}

/** The selection kept after a change of language, engine or region (only the local engine's list is enforced). */
export function keptVoice(voice: string, engine: Engine, language: string, list: readonly SpeechVoice[]): string {
  if (engine !== 'orlune') return voice;
  if (list.some((v) => v.code === voice || v.name === voice)) return voice;
  if (language === 'vi') return VIETNAMESE_FIRST;
  return defaultSpeechVoice(language) ?? list[0]?.code ?? 'af_bella';
}

export interface ClonedVoice {
  voice_id: string;
  voice_name: string;
  gender?: string;
  duration_sec?: number;
  sample_url?: string;
}

/** The cloned voices of a listing answer; entries without an id are left out. */
export function clonedVoicesOf(list: unknown): ClonedVoice[] {
  if (!Array.isArray(list)) return [];
  return list.filter((v): v is ClonedVoice => !!v && typeof v === 'object' && typeof (v as ClonedVoice).voice_id === 'string' && !!(v as ClonedVoice).voice_id);
}

/** The cloned voice a clone request names: the selection when it is one of them, else the first. */
export function cloneVoiceFor(voice: string, cloned: readonly ClonedVoice[]): string | undefined {
  return cloned.some((c) => c.voice_id === voice) ? voice : cloned[0]?.voice_id;
}

export interface Speaker {
  name: string;
  gender: 'male' | 'female';
  voice_name: string;
  voice_engine: string;
  language_code: string;
}

export interface DialogueTurn {
  id: string;
  speaker: 'A' | 'B';
  text: string;
}

export const DEFAULT_SPEAKER_NAMES = { vi: { A: 'Lan', B: 'Minh' }, en: { A: 'Emma', B: 'James' } } as const;

export function speakerName(speaker: Speaker, side: 'A' | 'B', isVietnamese: boolean): string {
  return speaker.name.trim() || DEFAULT_SPEAKER_NAMES[isVietnamese ? 'vi' : 'en'][side];
}

/** "**Name:** text" per turn, one blank line apart; null when no turn has text. */
export function dialogueScript(turns: readonly DialogueTurn[], a: Speaker, b: Speaker, isVietnamese: boolean): string | null {
  if (!turns.some((t) => t.text.trim())) return null;
  return turns.map((t) => '**' + speakerName(t.speaker === 'A' ? a : b, t.speaker, isVietnamese) + ':** ' + t.text).join('\n\n');
}

/** The saved file's name: ".mp3" for MP3 audio, ".wav" for WAV (local speech is WAV). */
export function audioFileName(ms: number, wav: boolean): string {
  return 'fennick_audio_' + ms + (wav ? '.wav' : '.mp3');
}

/** WAV by its first bytes ("RIFF" … "WAVE"); without them, by the address's extension. */
export function isWavAudio(head: Uint8Array | null, url: string): boolean {
  if (head && head.length >= 12) {
    const tag = (from: number) => String.fromCharCode(...head.subarray(from, from + 4));
    return tag(0) === 'RIFF' && tag(8) === 'WAVE';
  }
  try {
    return /\.wav$/i.test(new URL(url).pathname);
  } catch {
    return false;
  }
}

/** The message of a failure, else the fallback. */
export const failureText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);
