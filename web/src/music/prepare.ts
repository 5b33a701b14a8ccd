// From a song file and its lyrics to the analysed, timed input of a music video.
import { authenticatedFetch, getApiBaseUrl } from '@/cloud/client';
import { readFileAsBase64Bytes } from '@/desktop/native-reads';
import { isDesktopApp, toAssetUrl } from '@/desktop/shell';
import { analyzeSongAudio } from './analysis';
import { normalizeLyricsText, parseLyricsSrt } from './lyrics';
import type { LyricsData, SongAnalysis } from './types';

export const MAX_AUDIO_BYTES = 104_857_600;
export const AUDIO_SIZE_ERROR = 'Audio tối đa 100 MB.';
export const ANALYZE_SONG_PATH = '/api/v1/audio/analyze-song';
export const ANALYZE_TIMEOUT_MS = 600_000;

export interface MusicInput {
  audio: SongAnalysis;
  lyrics: LyricsData;
  decoded: AudioBuffer;
  sourcePath: string;
}

export type PrepareStep = 'read' | 'decode' | 'analyse' | 'align' | 'master';
/** Told before each step; a screen may hold the step back until its line is painted. */
export type StepReport = (step: PrepareStep) => void | Promise<void>;

/** The fetch the song-analysis request goes through (the signed-in cloud client's, which adds the token). */
export type AlignFetch = (path: string, init: RequestInit) => Promise<Response>;

/** The signed-in cloud client's fetch, on the cloud's base address. */
const cloudAlignFetch: AlignFetch = (path, init) => authenticatedFetch(getApiBaseUrl() + path, init, true);

async function readInput(path: string, limit = Infinity): Promise<Uint8Array<ArrayBuffer>> {
  if (!path.trim()) throw new Error('Hãy chọn file MP3/WAV và SRT.');
  if (path.startsWith('/') || path.startsWith('file://')) return readLocalFile(path.replace(/^file:\/\//, ''), limit);
  const res = await fetch(path);
  if (!res.ok) throw new Error('Không đọc được file: ' + res.status);
  if (Number(res.headers.get('content-length')) > limit) {
    void res.body?.cancel();
    throw new Error(AUDIO_SIZE_ERROR);
  }
  return checkedSize(new Uint8Array(await res.arrayBuffer()), limit);
}

function checkedSize(bytes: Uint8Array<ArrayBuffer>, limit: number): Uint8Array<ArrayBuffer> {
  if (bytes.byteLength > limit) throw new Error(AUDIO_SIZE_ERROR);
  return bytes;
}

/** The size of a file behind its asset address (a one-byte range answers it), or null when unreachable. */
async function assetSize(url: string): Promise<number | null> {
  try {
    const res = await fetch(url, { headers: { Range: 'bytes=0-0' } });
    void res.body?.cancel();
    const total = /\/(\d+)\s*$/.exec(res.headers.get('content-range') ?? '');
    if (res.status === 206 && total) return Number(total[1]);
    const length = res.headers.get('content-length');
    return res.ok && length !== null ? Number(length) : null;
  } catch {
    return null;
  }
}

// A large song never crosses the command bridge as a number array: its size is
// asked first, and the bytes come over the asset address (or base64 without one).
async function readLocalFile(path: string, limit: number): Promise<Uint8Array<ArrayBuffer>> {
  const url = isDesktopApp() ? toAssetUrl(path) : path;
  const size = url !== path ? await assetSize(url) : null;
  if (size !== null) {
    if (size > limit) throw new Error(AUDIO_SIZE_ERROR);
    const res = await fetch(url).catch(() => null);
    if (res?.ok) return checkedSize(new Uint8Array(await res.arrayBuffer()), limit);
  }
  return checkedSize(await readFileAsBase64Bytes(path), limit);
}

/** Decodes in an offline context: a live one may never resume without an audio device. */
export async function decodeSong(bytes: Uint8Array<ArrayBuffer>): Promise<AudioBuffer> {
  const ctx = new OfflineAudioContext(1, 1, 48000);
  return ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
}

export function monoSamples(buf: AudioBuffer): Float32Array {
  const out = new Float32Array(buf.length);
  for (let c = 0; c < buf.numberOfChannels; c++) {
    const d = buf.getChannelData(c);
    for (let i = 0; i < d.length; i++) out[i]! += d[i]! / buf.numberOfChannels;
  }
  return out;
}

/** Asks the service to align the lyrics to the song; answers its lyrics. */
export async function requestSongAlignment(fetchFn: AlignFetch, audio: Uint8Array<ArrayBuffer>, fileName: string, lyrics: string): Promise<LyricsData> {
  const form = new FormData();
  form.append('audio', new Blob([audio]), fileName);
  form.append('lyrics', lyrics);
  form.append('language', 'vi');
  const res = await fetchFn(ANALYZE_SONG_PATH, { method: 'POST', body: form, signal: AbortSignal.timeout(ANALYZE_TIMEOUT_MS) });
  const body = (await res.json().catch(() => ({}))) as { detail?: unknown; lyrics?: LyricsData };
  if (!res.ok) {
    throw new Error(typeof body.detail === 'string' && body.detail ? body.detail : `Forced alignment lỗi HTTP ${res.status}. Có thể chọn chế độ SRT ước lượng để dựng thử.`);
  }
  const method = body.lyrics?.alignment?.method;
  if (!body.lyrics || !Array.isArray(body.lyrics.lines) || body.lyrics.lines.length === 0 || (method !== 'ctc-mms' && method !== 'forced-stable-ts')) {
    throw new Error('Backend không trả kết quả forced alignment hợp lệ.');
  }
  return body.lyrics;
}

export async function prepareMusicInput(
  audioPath: string,
  srtPath: string,
  lyricsText: string,
  useServerAlignment: boolean,
  options: { alignFetch?: AlignFetch; onStep?: StepReport } = {},
): Promise<MusicInput> {
  await options.onStep?.('read');
  const audioBytes = await readInput(audioPath, MAX_AUDIO_BYTES);
  let text = lyricsText;
  if (!text.trim() && srtPath.trim()) text = new TextDecoder('utf-8', { fatal: true }).decode(await readInput(srtPath));
  text = normalizeLyricsText(text);
  if (!text) throw new Error('Lời bài hát trống.');
  await options.onStep?.('decode');
  const decoded = await decodeSong(audioBytes);
  await options.onStep?.('analyse');
  const audio = analyzeSongAudio(monoSamples(decoded), decoded.sampleRate, audioPath);
  let lyrics = parseLyricsSrt(text);
  if (useServerAlignment) {
    await options.onStep?.('align');
    const name = audioPath.split(/[\\/]/).pop() || 'song.mp3';
    lyrics = await requestSongAlignment(options.alignFetch ?? cloudAlignFetch, audioBytes, name, text);
  }
  if (lyrics.lines.length === 0) throw new Error('Lời thuần cần forced alignment. Chế độ ước lượng cần SRT có timestamp.');
  if (lyrics.lines.some((l) => l.e > audio.duration + 0.2)) throw new Error('Timestamp lời vượt quá thời lượng audio. Hãy kiểm tra lại cặp MP3/SRT.');
  return { audio, lyrics, decoded, sourcePath: audioPath };
}
