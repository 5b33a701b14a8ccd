// The speech service: local engines first in the desktop studio, the cloud
// for cloned voices, the Gemini engine, an explicit cloud mode or a local
// failure; plus the cloud's music, script and voice-clone operations.
import { isDesktopApp } from '@/desktop/shell';
import { cloudFailure, speechCloud } from './cloud';
import { KOKORO_MODEL_NOT_DOWNLOADED, splitTextForSpeech, stitchAudioChunks, synthesizeLocalScript, type SpeechRequest } from './local-tts';

export interface SpeechResult {
  audio_url: string;
  duration_sec: number;
  filename: string;
  file_id?: string;
}

export const CLONED_VOICES_KEY = 'fennick_custom_cloned_voices';
export const PREFER_EDGE_TTS_KEY = 'fennick_prefer_edge_tts';

type Json = Record<string, unknown>;

const str = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);

function cloudUrl(path: string): string {
  return speechCloud().getApiBaseUrl() + path;
}

function postJson(path: string, body: Json): Promise<Response> {
  return speechCloud().authenticatedFetch(cloudUrl(path), { method: 'POST', body: JSON.stringify(body) });
}

function cloudEngine(req: SpeechRequest, clone: boolean): string {
  if (clone) return 'custom_clone';
  if (req.voice_engine === 'gemini') return 'gemini';
  return (req.language_code || 'vi') === 'vi' ? 'vieneu' : 'kokoro';
}

function chunkResult(body: Json): SpeechResult {
  const duration = [body.duration, body.duration_seconds, body.duration_sec].map(Number).find((d) => Number.isFinite(d) && d > 0);
  return {
    audio_url: str(body.audio_url) ?? str(body.url) ?? '',
    duration_sec: duration ?? 15,
    file_id: str(body.library_id) ?? str(body.library_file_id) ?? str(body.file_id),
    filename: str(body.filename) ?? 'audio.wav',
  };
}

async function generateSpeech(req: SpeechRequest): Promise<SpeechResult> {
  const clone = req.voice_engine === 'clone' || req.voice_engine === 'custom_clone' || !!req.custom_voice_id;
  if (isDesktopApp() && req.execution_mode !== 'cloud' && !clone && req.voice_engine !== 'gemini') {
    try {
      const local = await synthesizeLocalScript(req);
      return { audio_url: local.audio_url, duration_sec: local.duration_sec, filename: local.filename };
    } catch (e) {
      if (e instanceof Error && e.message === KOKORO_MODEL_NOT_DOWNLOADED) throw e;
      console.warn('[audioService] ⚠️ Local TTS synthesis failed, trying cloud fallback:', e);
    }
  }
  const engine = cloudEngine(req, clone);
  const chunks = splitTextForSpeech(req.text ?? '', 220);
  if (chunks.length === 0) throw new Error('Văn bản trống, không thể tạo âm thanh AI');
  const results: SpeechResult[] = [];
  for (let i = 0; i < chunks.length; i++) {
    req.onProgress?.(i + 1, chunks.length);
    const body: Json = {
      text: chunks[i],
      voice_engine: engine,
      language: req.language_code || 'vi',
      voice: req.voice_name,
      voice_name: req.voice_name,
      custom_voice_id: req.custom_voice_id || (clone ? req.voice_name : undefined),
      speaking_rate: req.speaking_rate ?? 1,
      use_pro_model: req.use_pro_model ?? false,
    };
    if (engine === 'vieneu' && req.reading_style) {
      body.reading_style = req.reading_style;
      body.style = req.reading_style;
    }
    const res = await postJson('/api/ai/audio/generate', body);
    if (!res.ok) throw await cloudFailure(res, 'Lỗi tạo giọng đọc AI từ server');
    results.push(chunkResult((await res.json().catch(() => ({}))) as Json));
  }
  if (results.length === 1) return results[0]!;
  const urls = results.map((r) => r.audio_url).filter(Boolean);
  if (urls.length === 0) throw new Error('Không thể tạo file âm thanh từ server');
  const stitched = await stitchAudioChunks(urls, 0.08);
  return {
    audio_url: stitched.url,
    duration_sec: stitched.duration,
    file_id: results[results.length - 1]!.file_id,
    filename: `cloud_stitched_${engine}_${Date.now()}.wav`,
  };
}

async function generateMusic(prompt: string, negativePrompt?: string, seed?: number): Promise<Json> {
  try {
    const res = await postJson('/api/v1/lyria/generate', { prompt, negative_prompt: negativePrompt ?? null, seed: seed ?? null });
    if (res.ok) return (await res.json()) as Json;
  } catch {
    // the background-music service below is the fallback
  }
  const res = await postJson('/api/ai/documents/generate-background-music', { prompt, duration: 30 });
  if (!res.ok) throw await cloudFailure(res, 'Lỗi tạo nhạc nền AI');
  const body = (await res.json().catch(() => ({}))) as Json;
  return { audio_url: str(body.audio_url) ?? str(body.url), job_id: body.job_id };
}

async function generateScriptFromPrompt(prompt: string, language = 'vi'): Promise<string> {
  const res = await postJson('/api/ai/motion/generate-script-audio', { prompt, language_code: language, max_chars: 450 });
  if (!res.ok) throw await cloudFailure(res, 'Lỗi tạo kịch bản');
  const body = (await res.json().catch(() => ({}))) as Json;
  return typeof body.script === 'string' ? body.script : '';
}

function storedClonedVoices(): unknown[] {
  try {
    const v = JSON.parse(localStorage.getItem(CLONED_VOICES_KEY) || '[]') as unknown;
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

async function listClonedVoices(): Promise<unknown[]> {
  try {
    const res = await speechCloud().authenticatedFetch(cloudUrl('/api/ai/audio/voice-clone/list'), { method: 'GET' });
    if (!res.ok) return storedClonedVoices();
    const body = (await res.json()) as Json;
    const voices = Array.isArray(body.voices) ? body.voices : [];
    if (voices.length > 0) {
      try {
        localStorage.setItem(CLONED_VOICES_KEY, JSON.stringify(voices));
      } catch {
        // storage full: the list is still answered
      }
    }
    return voices;
  } catch {
    return storedClonedVoices();
  }
}

async function enrollClonedVoice(voiceName: string, file: Blob, description?: string, preferredLanguage?: string): Promise<Json> {
  const form = new FormData();
  form.append('voice_name', voiceName);
  form.append('file', file, 'voice_sample.wav');
  if (description) form.append('description', description);
  if (preferredLanguage) form.append('preferred_language', preferredLanguage);
  const res = await speechCloud().authenticatedFetch(cloudUrl('/api/ai/audio/voice-clone/enroll'), { method: 'POST', body: form }, true);
  if (!res.ok) throw await cloudFailure(res, 'Lỗi đăng ký giọng đọc AI Clone');
  return (await res.json()) as Json;
}

async function deleteClonedVoice(voiceId: string): Promise<boolean> {
  const res = await speechCloud().authenticatedFetch(cloudUrl('/api/ai/audio/voice-clone/' + encodeURIComponent(voiceId)), { method: 'DELETE' });
  return res.ok;
}

export const audioService = {
  generateSpeech,
  generateMusic,
  generateScriptFromPrompt,
  listClonedVoices,
  enrollClonedVoice,
  deleteClonedVoice,
};
