// The cloud-facing steps of a language version: translation in batches of
// three scenes, the narration audio request, reading an audio's length and
// aligning the narrations to what the recogniser heard.
import { DEFAULT_VOICES } from '@/i18n/language-voice-tables';
import { isPlainRecord, type SceneBundle } from './collect';
import { ALIGNMENT_TOO_LONG, alignNarrations, audioIdempotencyKey, outgoingLanguage, proportionalEnds, type Alignment, type TimedSegment } from './timing';

export interface LocalizationCloud {
  translateVoxLocalization: (items: unknown, sourceLanguage: string, targetLanguage: string) => Promise<unknown>;
  generateScriptAndAudio: (params: Record<string, unknown>, onProgress?: (percent: number, text: string) => void) => Promise<unknown>;
  transcribeCaptions: (audio: string, language: string) => Promise<unknown>;
  getClonedVoices: () => Promise<unknown[]>;
}

export const MISSING_TRANSLATION = 'Bản dịch thiếu chữ của scene.';

/** Translates every scene, three at a time; `stale` drops late answers. */
export async function translateBundles(
  cloud: LocalizationCloud,
  bundles: SceneBundle[],
  sourceLanguage: string,
  targetLanguage: string,
  status: (text: string) => void,
  stale: () => boolean,
): Promise<Record<string, string> | null> {
  status('DeepSeek đang dịch lời dẫn và chữ của từng scene…');
  const map: Record<string, string> = {};
  for (let first = 0; first < bundles.length; first += 3) {
    const batch = bundles.slice(first, first + 3);
    status('DeepSeek đang dịch scene ' + (first + 1) + '–' + (first + batch.length) + '/' + bundles.length + '…');
    const answers = await Promise.all(
      batch.map((b) => cloud.translateVoxLocalization(b.items, outgoingLanguage(sourceLanguage), outgoingLanguage(targetLanguage))),
    );
    if (stale()) return null;
    for (const a of answers) {
      const items = isPlainRecord(a) && Array.isArray(a.items) ? a.items : [];
      for (const it of items) if (isPlainRecord(it) && typeof it.id === 'string' && typeof it.text === 'string') map[it.id] = it.text;
    }
  }
  for (const b of bundles) for (const item of b.items) if (!(map[item.id] ?? '').trim()) throw new Error(MISSING_TRANSLATION);
  return map;
}

export type VoiceEngine = 'orlune' | 'gemini' | 'clone' | (string & {});

export interface AudioChoice {
  engine: VoiceEngine;
  voice: string;
  rate: number;
  style: string;
}

export function hasVoiceTableEntry(language: string): boolean {
  return Object.prototype.hasOwnProperty.call(DEFAULT_VOICES, language);
}

/** The voice an engine and language start with. */
export function defaultVoice(engine: VoiceEngine, language: string, clonedVoices: { id?: unknown; voice_id?: unknown }[]): string {
  if (engine === 'clone') {
    const v = clonedVoices[0];
    return v ? String(v.voice_id ?? v.id ?? '') : '';
  }
  if (engine === 'gemini') return 'Puck';
  if (language === 'vi') return DEFAULT_VOICES.vi!.female;
  return DEFAULT_VOICES[language]?.female ?? 'af_bella';
}

export const SCRIPT_REPLACED = 'Backend đã thay nội dung script. Chưa áp dụng audio này.';

/** Asks the cloud to read the reviewed script; answers the audio address. */
export async function generateNarrationAudio(
  cloud: LocalizationCloud,
  projectId: string,
  narrations: string[],
  language: string,
  choice: AudioChoice,
  status: (text: string) => void,
): Promise<string> {
  if (choice.engine === 'clone' && !choice.voice) throw new Error('Hãy chọn mẫu giọng đã lưu.');
  if (choice.engine === 'orlune' && language !== 'vi' && !hasVoiceTableEntry(language))
    throw new Error('Ngôn ngữ này hãy chọn Gemini Audio hoặc upload audio.');
  const script = narrations.join('\n\n');
  const lang = outgoingLanguage(language);
  const key = await audioIdempotencyKey(projectId, { script, lang, engine: choice.engine, voice: choice.voice, rate: choice.rate, style: choice.style });
  const request: Record<string, unknown> = {
    prompt: 'Read the supplied narration verbatim. Do not rewrite it.',
    script,
    language_code: lang,
    voice_engine: choice.engine === 'clone' ? 'custom_clone' : choice.engine,
    voice_name: choice.voice,
    reading_style: choice.style,
    speaking_rate: choice.rate,
    idempotency_key: key,
  };
  if (choice.engine === 'clone') request.custom_voice_id = choice.voice;
  const answer = await cloud.generateScriptAndAudio(request, (_p, text) => text && status(text));
  const a = isPlainRecord(answer) ? answer : {};
  if (String(a.script ?? '').trim() !== script.trim()) throw new Error(SCRIPT_REPLACED);
  const url = String(a.audio_url ?? a.file_url ?? a.public_url ?? '');
  if (!url) throw new Error('Không nhận được audio từ máy chủ.');
  return url;
}

/** The length of an audio from its metadata, within 20 s. */
export function readAudioDuration(url: string, limitMs = 20000): Promise<number> {
  return new Promise((resolve, reject) => {
    const el = document.createElement('audio');
    el.preload = 'metadata';
    const end = (fn: () => void) => {
      clearTimeout(timer);
      el.onloadedmetadata = null;
      el.onerror = null;
      el.removeAttribute('src');
      el.load();
      fn();
    };
    const timer = setTimeout(() => end(() => reject(new Error('Không đọc được thời lượng audio.'))), limitMs);
    el.onloadedmetadata = () => {
      const d = el.duration;
      end(() => (Number.isFinite(d) && d > 0 ? resolve(d) : reject(new Error('Audio không có thời lượng hợp lệ.'))));
    };
    el.onerror = () => end(() => reject(new Error('Không mở được audio.')));
    el.src = url;
  });
}

function segmentsOf(answer: unknown): TimedSegment[] {
  const list = isPlainRecord(answer) && Array.isArray(answer.segments) ? answer.segments : [];
  return list.filter(isPlainRecord).map((s) => ({
    start: Number(s.start) || 0,
    end: Number(s.end) || 0,
    text: String(s.text ?? ''),
    words: Array.isArray(s.words)
      ? s.words.filter(isPlainRecord).map((w) => ({ start: Number(w.start) || 0, end: Number(w.end) || 0, word: String(w.word ?? '') }))
      : undefined,
  }));
}

export interface AlignedAudio {
  segments: TimedSegment[];
  alignment: Alignment;
  /** Set when alignment failed and the ends are proportional. */
  warning?: string;
}

/** Recognises the audio and finds each scene's end; on failure proportional ends and a warning. */
export async function alignAudio(
  cloud: LocalizationCloud,
  url: string,
  duration: number,
  narrations: string[],
  language: string,
  status: (text: string) => void,
): Promise<AlignedAudio> {
  status('Đang phiên âm và căn lời theo scene…');
  let segments: TimedSegment[] = [];
  try {
    segments = segmentsOf(await cloud.transcribeCaptions(url, outgoingLanguage(language).split('-')[0]!));
    return { segments, alignment: alignNarrations(narrations, segments, duration) };
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    return {
      segments,
      alignment: proportionalEnds(narrations, duration),
      warning: 'Chưa căn lời tự động: ' + message + '. Có thể nhập điểm kết thúc từng scene sau khi nghe kiểm tra.',
    };
  }
}

export { ALIGNMENT_TOO_LONG };
