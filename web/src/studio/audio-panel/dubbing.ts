// The dubbing request: which voice and segments go to the cloud, with a
// voice that only this machine can read uploaded first.
import { fennickService } from '@/cloud/service';

export interface DubLanguage {
  code: string;
  name: string;
  default_voice?: string;
  voices: { id: string; name: string; gender?: string }[];
}

export const BUILT_IN_LANGUAGES: DubLanguage[] = [
  { code: 'en', name: 'English (US / UK)', voices: [] },
  { code: 'ja', name: 'Japanese (日本語)', voices: [] },
  { code: 'zh', name: 'Chinese (中文)', voices: [] },
  { code: 'ko', name: 'Korean (한국어)', voices: [] },
  { code: 'fr', name: 'French (Français)', voices: [] },
  { code: 'es', name: 'Spanish (Español)', voices: [] },
  { code: 'de', name: 'German (Deutsch)', voices: [] },
  { code: 'vi', name: 'Tiếng Việt', voices: [] },
];

export const FALLBACK_VOICES = [
  { id: 'af_bella', name: 'Bella (US Nữ)' },
  { id: 'am_adam', name: 'Adam (US Nam)' },
];

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const str = (v: unknown) => (typeof v === 'string' ? v : '');

/** The service's language list in either of its shapes; null when it holds none. */
export function readLanguages(answer: unknown): DubLanguage[] | null {
  const a = rec(answer);
  const list = Array.isArray(answer) ? answer : Array.isArray(a.languages) ? a.languages : null;
  if (!list) return null;
  const out = list
    .map((l) => rec(l))
    .map((l) => ({
      code: str(l.code) || str(l.id) || str(l.language),
      name: str(l.name) || str(l.label) || str(l.code),
      default_voice: str(l.default_voice) || undefined,
      voices: (Array.isArray(l.voices) ? l.voices : []).map((v) => rec(v)).map((v) => ({ id: str(v.id) || str(v.voice) || str(v.name), name: str(v.name) || str(v.id), gender: str(v.gender) || undefined })).filter((v) => v.id),
    }))
    .filter((l) => l.code);
  return out.length ? out : null;
}

/** A voice address the cloud cannot fetch: object and data URLs, asset and file URLs, disk paths and this machine's loopback. */
export function isLocalOnlyUrl(url: string): boolean {
  if (/^(blob:|data:|asset:|file:|vantrel:)/i.test(url)) return true;
  if (/^https?:\/\/(asset\.localhost|localhost|127\.\d+\.\d+\.\d+|\[::1\])(?=[:/]|$)/i.test(url)) return true;
  return url.startsWith('/');
}

export type Upload = (file: Blob) => Promise<unknown>;

/** A fetchable address for the voice: local ones go up as a temporary file first. */
export async function fetchableVoiceUrl(url: string, upload: Upload = (f) => fennickService.uploadTempMedia(f)): Promise<string> {
  if (!isLocalOnlyUrl(url)) return url;
  const r = await fetch(url);
  if (!r.ok) throw new Error('Không đọc được giọng đọc để tải lên (' + r.status + ')');
  const blob = await r.blob();
  const name = /\.(mp3|wav|m4a|aac|ogg)(?:$|\?)/i.exec(url)?.[1] ?? (blob.type.includes('wav') ? 'wav' : 'mp3');
  const answer = rec(await upload(new File([blob], 'voice_for_dubbing.' + name, { type: blob.type || 'audio/mpeg' })));
  const out = str(answer.url) || str(answer.file_url) || str(answer.public_url);
  if (!out) throw new Error('Máy chủ không trả về địa chỉ tệp giọng đọc.');
  return out;
}

export interface DubRequest {
  audio_url: string;
  segments?: unknown[];
  source_language: 'vi';
  target_language: string;
  target_voice: string;
  dubbing_mode: 'clean_voiceover' | 'smart_ambient';
  ducking_volume: number;
  project_id?: string;
}

export function dubRequest(o: {
  audioUrl: string;
  segments: unknown[];
  language: string;
  voice: string;
  mode: 'clean_voiceover' | 'smart_ambient';
  ducking: number;
  projectId?: string;
}): DubRequest {
  const r: DubRequest = {
    audio_url: o.audioUrl,
    source_language: 'vi',
    target_language: o.language,
    target_voice: o.voice,
    dubbing_mode: o.mode,
    ducking_volume: Math.min(0.2, Math.max(0, o.ducking)),
    project_id: o.projectId,
  };
  if (o.segments.length) r.segments = o.segments;
  return r;
}
