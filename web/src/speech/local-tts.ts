// The local voice engines from the page: Kokoro for every language but
// Vietnamese, VieNeu for Vietnamese, the read-aloud engine when the Kokoro
// tokenizer fails; plus sentence chunking, chunk stitching and the decoding
// of the native audio answers.
import { invokeCommand, isDesktopApp, listenEvent } from '@/desktop/shell';
import { base64PayloadBytes } from '@/desktop/native-reads';
import { encodeWavBytes } from '@/export/wav';
import { tokenizeForKokoro } from './kokoro';

export interface KokoroModelInfo {
  exists: boolean;
  path: string;
  size_bytes: number;
  url: string;
}

export interface VieneuModelInfo extends KokoroModelInfo {
  sample_rate: number;
  voice_count: number;
}

export interface LocalSpeechResult {
  audio_url: string;
  duration_sec: number;
  filename: string;
  engine_used: 'kokoro_local' | 'edge_tts_local';
}

export interface SpeechRequest {
  text: string;
  voice_name?: string;
  language_code?: string;
  speaking_rate?: number;
  reading_style?: string;
  voice_engine?: string;
  custom_voice_id?: string;
  execution_mode?: string;
  use_pro_model?: boolean;
  onProgress?: (chunk: number, count: number) => void;
}

export const KOKORO_MODEL_NOT_DOWNLOADED = 'KOKORO_MODEL_NOT_DOWNLOADED';
export const VIENEU_MODEL_NOT_DOWNLOADED = 'VIENEU_MODEL_NOT_DOWNLOADED';
export const VIENEU_LOCAL_FAILED = 'VIENEU_LOCAL_FAILED';

type Progress = (downloaded: number, total: number) => void;

export async function checkKokoroStatus(): Promise<KokoroModelInfo | null> {
  if (!isDesktopApp()) return null;
  try {
    return await invokeCommand<KokoroModelInfo>('kokoro_check_model');
  } catch (e) {
    console.error('[LocalTTS] checkKokoroStatus error:', e);
    return null;
  }
}

export async function checkVieneuStatus(): Promise<VieneuModelInfo | null> {
  if (!isDesktopApp()) return null;
  try {
    return await invokeCommand<VieneuModelInfo>('vieneu_check_model');
  } catch (e) {
    console.error('[LocalTTS] checkVieneuStatus error:', e);
    return null;
  }
}

// The listener is in place before the download starts, so no early report is missed.
async function withProgress<T>(event: string, onProgress: Progress | undefined, run: () => Promise<T>): Promise<T> {
  let unlisten: (() => void) | null = null;
  try {
    unlisten = await listenEvent<{ downloaded_bytes?: number; total_bytes?: number }>(event, (e) => {
      const p = e.payload;
      if (p && onProgress) onProgress(Number(p.downloaded_bytes) || 0, Number(p.total_bytes) || 0);
    });
  } catch {
    // no event channel: the download still runs, without progress
  }
  try {
    return await run();
  } finally {
    unlisten?.();
  }
}

export async function downloadKokoroModel(onProgress?: Progress): Promise<string | null> {
  if (!isDesktopApp()) return null;
  try {
    return await withProgress('kokoro-download-progress', onProgress, () => invokeCommand<string>('kokoro_download_model'));
  } catch (e) {
    console.error('[LocalTTS] downloadKokoroModel failed:', e);
    throw e;
  }
}

export async function downloadVieneuModel(onProgress?: Progress): Promise<VieneuModelInfo | null> {
  if (!isDesktopApp()) return null;
  try {
    return await withProgress('vieneu-download-progress', onProgress, () => invokeCommand<VieneuModelInfo>('vieneu_download_model'));
  } catch (e) {
    console.error('[LocalTTS] downloadVieneuModel failed:', e);
    throw e;
  }
}

/** The audio's length in seconds; 3 when it cannot be read within 3 s. */
export function probeAudioDuration(url: string): Promise<number> {
  return new Promise((resolve) => {
    const audio = new Audio();
    let settled = false;
    const finish = (value: number) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      audio.removeAttribute('src');
      resolve(value);
    };
    const timer = setTimeout(() => finish(3), 3000);
    audio.preload = 'metadata';
    audio.onloadedmetadata = () => {
      const d = audio.duration;
      finish(Number.isFinite(d) && d > 0 ? d : 3);
    };
    audio.onerror = () => finish(3);
    audio.src = url;
  });
}

const PAYLOAD_FORMS: readonly [string, string][] = [
  ['data:audio/wav;base64,', 'audio/wav'],
  ['data:audio/mp3;base64,', 'audio/mp3'],
  ['data:audio/m4a;base64,', 'audio/mp4'],
  ['wav:', 'audio/wav'],
  ['mp3:', 'audio/mp3'],
  ['m4a:', 'audio/mp4'],
];

/** The payload bytes of a native audio answer and their type. */
export function audioPayloadBytes(text: string): { bytes: Uint8Array<ArrayBuffer>; type: string } {
  const form = PAYLOAD_FORMS.find(([prefix]) => text.startsWith(prefix));
  const rest = (form ? text.slice(form[0].length) : text).trim();
  return { bytes: base64PayloadBytes(rest), type: form ? form[1] : 'audio/mp3' };
}

export function decodeAudioPayload(text: string): { url: string; mimeType: string } {
  const { bytes, type } = audioPayloadBytes(text);
  return { url: URL.createObjectURL(new Blob([bytes], { type })), mimeType: type };
}

const ABBREVIATIONS = new Set(
  'mr mrs ms dr prof sr jr vs eg ie ca no st etc jan feb mar apr jun jul aug sep oct nov dec gen col maj capt lieut sgt ave rd blvd dept univ vol ed al approx est u.s u.s.a a.i'.split(
    ' ',
  ),
);

function endsWithAbbreviation(sentence: string): boolean {
  const bare = sentence.replace(/[.!?]+$/u, '');
  const m = /(?:^|[^\p{L}\p{N}.])([\p{L}.]+)$/u.exec(bare);
  return !!m && ABBREVIATIONS.has(m[1]!.toLowerCase());
}

function splitSentences(text: string): string[] {
  const out: string[] = [];
  let current = '';
  for (const piece of text.split(/([.!?\n]+)/u)) {
    if (piece === '') continue;
    if (/^[.!?\n]+$/u.test(piece)) {
      current += piece;
      if (piece === '.' && endsWithAbbreviation(current)) continue;
      const s = current.trim();
      if (s) out.push(s);
      current = '';
    } else {
      const p = piece.trim();
      if (p) current = current ? current + ' ' + p : p;
    }
  }
  if (current.trim()) out.push(current.trim());
  return out;
}

function pack(parts: string[], max: number): string[] {
  const chunks: string[] = [];
  let chunk = '';
  for (const part of parts) {
    if (!chunk) chunk = part;
    else if (chunk.length + 1 + part.length <= max) chunk += ' ' + part;
    else {
      chunks.push(chunk);
      chunk = part;
    }
  }
  if (chunk) chunks.push(chunk);
  return chunks;
}

/** Sentence chunks of at most `maxLength` characters (one long clause may exceed it). */
export function splitTextForSpeech(text: string, maxLength = 450): string[] {
  if (!text || !text.trim()) return [];
  const clean = text.replace(/\r\n/gu, '\n').replace(/[«»]/gu, '"').trim();
  const out: string[] = [];
  for (const chunk of pack(splitSentences(clean), maxLength)) {
    if (chunk.length <= maxLength) out.push(chunk);
    else {
      const parts = chunk
        .split(/(?<=[,;:\-—])\s+/u)
        .map((p) => p.trim())
        .filter(Boolean);
      out.push(...pack(parts, maxLength));
    }
  }
  return out.filter((c) => c.trim() !== '');
}

const FADE_SAMPLES = 64;

/** One WAV of the chunks in order, `gapSec` of silence between them, each faded in and out. */
export async function stitchAudioChunks(urls: string[], gapSec = 0.06): Promise<{ url: string; duration: number }> {
  if (urls.length === 0) throw new Error('No audio URLs provided for concatenation');
  if (urls.length === 1) return { url: urls[0]!, duration: await probeAudioDuration(urls[0]!) };
  // One context decodes every chunk: decodeAudioData resamples to its rate,
  // so chunks of different rates keep their speed.
  const ctx = new AudioContext();
  try {
    const buffers: AudioBuffer[] = [];
    for (const url of urls) {
      const res = await fetch(url);
      if (!res.ok) throw new Error('Failed to fetch chunk audio (' + res.status + ')');
      buffers.push(await ctx.decodeAudioData(await res.arrayBuffer()));
    }
    const rate = buffers[0]!.sampleRate || 48000;
    const channels = Math.max(...buffers.map((b) => b.numberOfChannels));
    const gap = Math.round(rate * gapSec);
    const length = buffers.reduce((n, b) => n + b.length, 0) + gap * (buffers.length - 1);
    const data = Array.from({ length: channels }, () => new Float32Array(length));
    let at = 0;
    for (const b of buffers) {
      const fade = Math.min(FADE_SAMPLES, b.length);
      for (let c = 0; c < channels; c++) {
        const src = b.getChannelData(Math.min(c, b.numberOfChannels - 1));
        const dst = data[c]!;
        dst.set(src, at);
        for (let k = 0; k < fade; k++) {
          dst[at + k]! *= k / fade;
          dst[at + b.length - 1 - k]! *= k / fade;
        }
      }
      at += b.length + gap;
    }
    const wav = encodeWavBytes({ numberOfChannels: channels, sampleRate: rate, length, getChannelData: (c) => data[c]! });
    return { url: URL.createObjectURL(new Blob([wav], { type: 'audio/wav' })), duration: length / rate };
  } finally {
    void ctx.close().catch(() => {});
  }
}

/** The read-aloud voice for a voice name of the local routing. */
export function readAloudVoiceFor(name: string | undefined): string {
  if (name && name.includes('Neural')) return name;
  const lower = (name ?? '').toLowerCase();
  return ['tuyên', 'đức', 'nam', 'hoàng', 'quốc', 'bình'].some((w) => lower.includes(w))
    ? 'vi-VN-NamMinhNeural'
    : 'vi-VN-HoaiMyNeural';
}

async function ensureKokoro(): Promise<void> {
  const status = await checkKokoroStatus();
  if (!status?.exists) {
    console.warn('[LocalTTS] ⚠️ Kokoro 82M model not downloaded on disk. Throwing KOKORO_MODEL_NOT_DOWNLOADED');
    throw new Error(KOKORO_MODEL_NOT_DOWNLOADED);
  }
}

async function decoded(answer: string): Promise<{ url: string; duration: number }> {
  const { url } = decodeAudioPayload(answer);
  return { url, duration: await probeAudioDuration(url) };
}

async function speakReadAloud(text: string, language: string, voice: string | undefined, rate: number): Promise<LocalSpeechResult> {
  const answer = await invokeCommand<string>('get_edge_tts_audio', {
    text,
    voice: readAloudVoiceFor(voice),
    rate,
    useMacosSay: false,
  });
  const { url, duration } = await decoded(String(answer));
  return { audio_url: url, duration_sec: duration, filename: `local_voice_${language}_${Date.now()}.mp3`, engine_used: 'edge_tts_local' };
}

/** One utterance through the local engine its language and voice call for. */
export async function synthesizeLocalSpeech(req: SpeechRequest): Promise<LocalSpeechResult> {
  const text = (req.text ?? '').trim();
  const language = req.language_code || 'vi';
  const rate = req.speaking_rate || 1;
  const voice = req.voice_name;
  // A Vietnamese request naming a read-aloud voice is spoken by that engine,
  // not by VieNeu's first speaker.
  const readAloudVoice = language === 'vi' && !!voice && voice.includes('Neural');
  if (language !== 'vi') {
    await ensureKokoro();
    const ids = await tokenizeForKokoro(text, false, language, voice);
    if (ids) {
      const name = voice || 'af_bella';
      try {
        const answer = await invokeCommand<string>('kokoro_speak', { tokens: ids, voice: name, speed: rate });
        const { url, duration } = await decoded(String(answer));
        return { audio_url: url, duration_sec: duration, filename: `kokoro_${name}_${Date.now()}.wav`, engine_used: 'kokoro_local' };
      } catch (e) {
        if (!(e instanceof Error && e.message === KOKORO_MODEL_NOT_DOWNLOADED)) console.error('[LocalTTS] Kokoro speak error:', e);
        throw e;
      }
    }
  } else if (!readAloudVoice) {
    const status = await checkVieneuStatus();
    if (!status?.exists) {
      console.info('[LocalTTS] VieNeu model not downloaded: Vietnamese speech goes to the cloud.');
      throw new Error(VIENEU_MODEL_NOT_DOWNLOADED);
    }
    try {
      const answer = await invokeCommand<{ audio_base64: string; duration_sec?: number }>('vieneu_speak', {
        text,
        voiceName: voice,
        style: req.reading_style || 'tu_nhien',
        speed: rate,
      });
      const { url } = decodeAudioPayload(String(answer.audio_base64));
      const d = Number(answer.duration_sec);
      const duration = Number.isFinite(d) && d > 0 ? d : await probeAudioDuration(url);
      return { audio_url: url, duration_sec: duration, filename: `vieneu_${voice}_${Date.now()}.wav`, engine_used: 'kokoro_local' };
    } catch (e) {
      console.error('[LocalTTS] VieNeu local speak failed:', e);
      throw new Error(VIENEU_LOCAL_FAILED);
    }
  }
  return speakReadAloud(text, language, voice, rate);
}

/** A whole script: English as one Kokoro batch, other roads chunk by chunk and stitched. */
export async function synthesizeLocalScript(req: SpeechRequest): Promise<LocalSpeechResult> {
  const text = (req.text ?? '').trim();
  if (!text) throw new Error('Không có nội dung văn bản để tạo giọng đọc');
  const language = req.language_code || 'vi';
  const voice = req.voice_name;
  const chunks = splitTextForSpeech(text, 400);
  if (language !== 'vi' && isDesktopApp()) {
    await ensureKokoro();
    const batch: number[][] = [];
    let spoken = 0;
    for (let i = 0; i < chunks.length; i++) {
      req.onProgress?.(i + 1, chunks.length);
      if (!chunks[i]!.trim()) continue;
      spoken++;
      const ids = await tokenizeForKokoro(chunks[i]!, false, language, voice);
      if (ids) batch.push(ids);
    }
    // When only some chunks tokenise, a batch would drop sentences: those
    // scripts go chunk by chunk, where a failed chunk is read aloud instead.
    if (batch.length > 0 && batch.length === spoken) {
      const name = voice || 'af_bella';
      const answer = await invokeCommand<string>('kokoro_speak_batch', { tokensBatch: batch, voice: name, speed: req.speaking_rate || 1 });
      const { url, duration } = await decoded(String(answer));
      return { audio_url: url, duration_sec: duration, filename: `kokoro_batch_${name}_${Date.now()}.wav`, engine_used: 'kokoro_local' };
    }
  }
  if (chunks.length <= 1) return synthesizeLocalSpeech({ ...req, text: chunks[0] ?? text });
  const parts: LocalSpeechResult[] = [];
  for (let i = 0; i < chunks.length; i++) {
    req.onProgress?.(i + 1, chunks.length);
    parts.push(await synthesizeLocalSpeech({ ...req, text: chunks[i]! }));
  }
  const stitched = await stitchAudioChunks(
    parts.map((p) => p.audio_url),
    0.05,
  );
  return {
    audio_url: stitched.url,
    duration_sec: stitched.duration,
    filename: `local_voice_stitched_${language}_${Date.now()}.wav`,
    engine_used: parts[parts.length - 1]!.engine_used,
  };
}
