// Audio out of a video: through the native FFmpeg when on the desktop, else
// (and on any native failure) decoded and resampled with WebAudio.
import { assetUrlToPath } from './local-files';
import { readNativeFileBytes, runFfmpegCommand } from './native-media-bridge';
import { defaultVideoDir, emptyFile, invokeCommand, isDesktopApp, toByteArray } from './shell';

export interface ExtractedAudio {
  blob: Blob;
  audioUrl: string;
  durationSec: number;
  sampleRate: number;
  channels: number;
}

/** The part of an AudioBuffer the WAV writer reads. */
export interface PcmSource {
  numberOfChannels: number;
  sampleRate: number;
  length: number;
  getChannelData(channel: number): Float32Array;
}

export const NO_WEB_AUDIO_TEXT = 'Trình duyệt không hỗ trợ Web Audio API để tách âm thanh';
export const DECODE_FAILED_TEXT =
  'Không thể giải mã âm thanh từ video này. Có thể video không có tiếng hoặc định dạng codec không tương thích.';
export const NO_AUDIO_STREAM_TEXT = 'Video không chứa luồng âm thanh nào.';
export const BLOB_EXPIRED_TEXT =
  'Tệp video cục bộ đã hết hạn bộ nhớ tạm do trang web vừa được tải lại. Vui lòng bấm vào phân cảnh và chọn lại file video từ máy tính của bạn.';

async function fetchBytes(url: string): Promise<ArrayBuffer> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch (e) {
    if (url.startsWith('blob:')) throw new Error(BLOB_EXPIRED_TEXT);
    throw e;
  }
  if (!response.ok) throw new Error('Không thể tải tệp video (Mã lỗi ' + response.status + ')');
  return response.arrayBuffer();
}

/** 16-bit PCM WAV of the buffer, channels interleaved. */
export function encodeWav(buffer: PcmSource): Blob {
  const channels = buffer.numberOfChannels;
  const rate = buffer.sampleRate;
  const frames = buffer.length;
  const dataLength = frames * channels * 2;
  const out = new DataView(new ArrayBuffer(44 + dataLength));
  const ascii = (offset: number, text: string) => {
    for (let i = 0; i < text.length; i++) out.setUint8(offset + i, text.charCodeAt(i));
  };
  ascii(0, 'RIFF');
  out.setUint32(4, 36 + dataLength, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  out.setUint32(16, 16, true);
  out.setUint16(20, 1, true);
  out.setUint16(22, channels, true);
  out.setUint32(24, rate, true);
  out.setUint32(28, rate * 2 * channels, true);
  out.setUint16(32, 2 * channels, true);
  out.setUint16(34, 16, true);
  ascii(36, 'data');
  out.setUint32(40, dataLength, true);
  const data: Float32Array[] = [];
  for (let c = 0; c < channels; c++) data.push(buffer.getChannelData(c));
  let offset = 44;
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) {
      const s = Math.max(-1, Math.min(1, data[c]![i] ?? 0));
      out.setInt16(offset, s < 0 ? s * 32768 : s * 32767, true);
      offset += 2;
    }
  }
  return new Blob([out.buffer], { type: 'audio/wav' });
}

async function sourceBytes(source: Blob | string): Promise<Uint8Array> {
  if (typeof source === 'string') return new Uint8Array(await fetchBytes(source));
  return new Uint8Array(await source.arrayBuffer());
}

/** The native road; null when it did not succeed (the caller falls back). */
async function extractNatively(source: Blob | string, sampleRate: number): Promise<ExtractedAudio | null> {
  let input = typeof source === 'string' ? assetUrlToPath(source) : null;
  // the work files in the video folder are emptied (and so removed) once read
  const work: string[] = [];
  try {
    return await extractFrom();
  } finally {
    for (const path of work) await emptyFile(path);
  }

  async function extractFrom(): Promise<ExtractedAudio | null> {
    if (!input) {
      try {
        const dir = await defaultVideoDir('.');
        const bytes = await sourceBytes(source);
        if (bytes.byteLength > 0) {
          const tempPath = dir + '/.fen_temp_extract_' + Date.now() + '_input.mp4';
          work.push(tempPath);
          await invokeCommand('save_video_file_bytes', { filePath: tempPath, data: toByteArray(bytes) });
          input = tempPath;
        }
      } catch (e) {
        console.warn('[audioExtractor:Vantrel] Failed to prepare temp file for FFmpeg, fallback to WebAudio:', e);
        input = null;
      }
    }
    if (!input) return null;

    const dir = await defaultVideoDir('.');
    const output = dir + '/.fen_extracted_audio_' + Date.now() + '.wav';
    work.push(output);
    let success = false;
    try {
      const result = await runFfmpegCommand([
        '-y', '-i', input, '-vn', '-acodec', 'pcm_s16le', '-ar', String(sampleRate), '-ac', '1', output,
      ]);
      success = result?.success === true;
    } catch (e) {
      console.warn('[audioExtractor:Vantrel] run_ffmpeg_command error:', e);
    }
    if (!success) return null;

    const bytes = await readNativeFileBytes(output);
    const blob = new Blob([bytes], { type: 'audio/wav' });
    const audioUrl = URL.createObjectURL(blob);
    const duration = Math.round((Math.max(0, bytes.byteLength - 44) / (2 * sampleRate)) * 100) / 100;
    console.log(
      '🎵 [audioExtractor:Vantrel:NativeFFmpeg] Successfully extracted audio (' + duration + 's, ' + bytes.byteLength + ' bytes)',
    );
    return { blob, audioUrl, durationSec: Math.max(0.5, duration), sampleRate, channels: 1 };
  }
}

async function webAudioBytes(source: Blob | string): Promise<ArrayBuffer> {
  if (typeof source !== 'string') return source.arrayBuffer();
  const path = isDesktopApp() ? assetUrlToPath(source) : null;
  if (path) {
    try {
      return (await readNativeFileBytes(path)).buffer;
    } catch {
      // read it through the URL instead
    }
  }
  return fetchBytes(source);
}

type AudioContextClass = typeof AudioContext;

async function extractWithWebAudio(source: Blob | string, sampleRate: number): Promise<ExtractedAudio> {
  const bytes = await webAudioBytes(source);
  const w = (typeof window === 'undefined' ? {} : window) as unknown as {
    AudioContext?: AudioContextClass;
    webkitAudioContext?: AudioContextClass;
  };
  const Ctx = w.AudioContext ?? w.webkitAudioContext;
  if (!Ctx) throw new Error(NO_WEB_AUDIO_TEXT);

  const ctx = new Ctx();
  let decoded: AudioBuffer;
  try {
    decoded = await ctx.decodeAudioData(bytes);
  } catch {
    throw new Error(DECODE_FAILED_TEXT);
  } finally {
    ctx.close().catch(() => {});
  }
  if (!decoded || decoded.length === 0 || decoded.numberOfChannels === 0) throw new Error(NO_AUDIO_STREAM_TEXT);

  let buffer: AudioBuffer = decoded;
  if (decoded.sampleRate !== sampleRate || decoded.numberOfChannels > 1) {
    try {
      const offline = new OfflineAudioContext(1, Math.ceil(decoded.duration * sampleRate), sampleRate);
      const node = offline.createBufferSource();
      node.buffer = decoded;
      node.connect(offline.destination);
      node.start(0);
      buffer = await offline.startRendering();
    } catch (e) {
      console.warn('OfflineAudioContext resampling failed, fallback to direct buffer:', e);
      buffer = decoded;
    }
  }

  const blob = encodeWav(buffer);
  return {
    blob,
    audioUrl: URL.createObjectURL(blob),
    durationSec: Math.round(decoded.duration * 100) / 100,
    sampleRate: buffer.sampleRate,
    channels: buffer.numberOfChannels,
  };
}

/** Extracts a video's audio as a WAV; on the desktop 16-bit mono through FFmpeg. */
export async function extractAudioFromVideo(source: Blob | string, sampleRate = 16000): Promise<ExtractedAudio> {
  if (isDesktopApp()) {
    try {
      const native = await extractNatively(source, sampleRate);
      if (native) return native;
    } catch (e) {
      console.warn('[audioExtractor] Vantrel native extraction error, fallback to WebAudio API:', e);
    }
  }
  try {
    return await extractWithWebAudio(source, sampleRate);
  } catch (e) {
    console.error('Error extracting audio from video:', e);
    throw e;
  }
}
