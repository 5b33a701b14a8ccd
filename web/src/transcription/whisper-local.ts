// Local speech recognition from the page: the model on disk (downloaded with
// visible progress when missing), the audio decoded to 16 kHz mono in the web
// view, the native recogniser, and one more cleaning pass here.
import { invokeCommand, isDesktopApp, listenEvent, toBytes } from '@/desktop/shell';
import { postProcessSegments, type RawSegment, type TranscriptSegment } from './segments';

export type WhisperModelType = 'base' | 'small' | 'large_turbo';

export interface WhisperModelInfo {
  type: WhisperModelType;
  label: string;
  sizeMb: number;
  description: string;
  recommendation: string;
  isDefault: boolean;
}

export const WHISPER_MODELS: WhisperModelInfo[] = [
  {
    type: 'base',
    label: 'Base (Cơ bản ~142MB)',
    sizeMb: 142,
    description: 'Nhẹ và nhanh, đủ cho giọng nói rõ ràng.',
    recommendation: 'Phù hợp máy cấu hình thấp hoặc cần kết quả nhanh.',
    isDefault: true,
  },
  {
    type: 'small',
    label: 'Small (Chính xác cao ~465MB)',
    sizeMb: 465,
    description: 'Cân bằng giữa tốc độ và độ chính xác.',
    recommendation: 'Khuyên dùng cho phần lớn video và lời thoại tiếng Việt.',
    isDefault: false,
  },
  {
    type: 'large_turbo',
    label: 'Large v3 Turbo (VIP Đa Ngôn Ngữ ~1.6GB)',
    sizeMb: 1620,
    description: 'Chính xác nhất, nhận diện tốt nhiều ngôn ngữ và lời bài hát.',
    recommendation: 'Dành cho máy mạnh và nội dung khó (nhạc, nhiều người nói).',
    isDefault: false,
  },
];

export const WHISPER_LANGUAGES: { code: string; label: string; flag: string }[] = [
  { code: 'auto', label: 'Tự động nhận diện (Auto Detect)', flag: '🌐' },
  { code: 'vi', label: 'Tiếng Việt (Vietnamese)', flag: '🇻🇳' },
  { code: 'en', label: 'Tiếng Anh (English)', flag: '🇺🇸' },
  { code: 'zh', label: 'Tiếng Trung (Chinese)', flag: '🇨🇳' },
  { code: 'ja', label: 'Tiếng Nhật (Japanese)', flag: '🇯🇵' },
  { code: 'ko', label: 'Tiếng Hàn (Korean)', flag: '🇰🇷' },
  { code: 'fr', label: 'Tiếng Pháp (French)', flag: '🇫🇷' },
  { code: 'es', label: 'Tiếng Tây Ban Nha (Spanish)', flag: '🇪🇸' },
  { code: 'de', label: 'Tiếng Đức (German)', flag: '🇩🇪' },
];

export interface WhisperModelsStatus {
  base_exists: boolean;
  base_size_bytes: number;
  small_exists: boolean;
  small_size_bytes: number;
  large_turbo_exists: boolean;
  large_turbo_size_bytes: number;
  models_dir: string;
}

export interface WhisperDownloadProgress {
  model: string;
  downloaded_bytes: number;
  total_bytes: number;
  percentage: number;
}

export interface LocalTranscriptionResult {
  language: string;
  duration: number;
  segments: TranscriptSegment[];
}

export interface TranscribeOptions {
  modelType?: WhisperModelType;
  language?: string;
  onStatusChange?: (status: string, percent: number) => void;
}

export const WHISPER_MODEL_PREFERENCE_KEY = 'fennick_whisper_model_preference';

/** True when either of the shell's global objects is in the window. */
export function isWhisperDesktop(): boolean {
  return isDesktopApp();
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function getWhisperModelPreference(): WhisperModelType {
  const v = storage()?.getItem(WHISPER_MODEL_PREFERENCE_KEY);
  return v === 'small' || v === 'base' || v === 'large_turbo' ? v : 'small';
}

export function setWhisperModelPreference(type: WhisperModelType): void {
  try {
    storage()?.setItem(WHISPER_MODEL_PREFERENCE_KEY, type);
  } catch {
    // storage full or refused: the default applies next time
  }
}

export async function checkWhisperModels(): Promise<WhisperModelsStatus | null> {
  if (!isWhisperDesktop()) return null;
  try {
    return await invokeCommand<WhisperModelsStatus>('check_whisper_models_status');
  } catch (e) {
    console.error('Error checking whisper models status:', e);
    return null;
  }
}

export async function downloadWhisperModel(
  modelType: WhisperModelType,
  onProgress?: (p: WhisperDownloadProgress) => void,
): Promise<string> {
  if (!isWhisperDesktop()) throw new Error('Chỉ hỗ trợ trên ứng dụng Desktop');
  let unlisten: (() => void) | null = null;
  try {
    unlisten = await listenEvent<WhisperDownloadProgress>('whisper-download-progress', (e) => {
      if (e.payload && e.payload.model === modelType) onProgress?.(e.payload);
    });
  } catch {
    // no event channel: the download still runs, without progress
  }
  try {
    return await invokeCommand<string>('download_whisper_model', { modelType });
  } finally {
    unlisten?.();
  }
}

export async function pickBestWhisperModel(): Promise<WhisperModelType | null> {
  if (!isWhisperDesktop()) return null;
  const s = await checkWhisperModels();
  if (!s) return null;
  if (s.large_turbo_exists) return 'large_turbo';
  if (s.small_exists) return 'small';
  if (s.base_exists) return 'base';
  return null;
}

function hasInvoke(): boolean {
  if (typeof window === 'undefined') return false;
  const w = window as unknown as Record<string, { invoke?: unknown; core?: { invoke?: unknown } } | undefined>;
  return typeof w.__VANTREL_INTERNALS__?.invoke === 'function' || typeof w.__VANTREL__?.core?.invoke === 'function';
}

async function fetchBytes(ref: string): Promise<ArrayBuffer> {
  const res = await fetch(ref);
  if (!res.ok) throw new Error('Không thể tải file âm thanh (' + res.status + ')');
  return res.arrayBuffer();
}

async function readAudioBytes(ref: string): Promise<ArrayBuffer> {
  if (/^(blob:|https?:\/\/|data:)/.test(ref)) return fetchBytes(ref);
  let path = ref;
  if (path.startsWith('asset://localhost/')) path = path.slice('asset://localhost'.length);
  else if (path.startsWith('asset://')) path = path.slice('asset://'.length);
  path = path.replace(/^\/+/, '/');
  if (hasInvoke()) {
    try {
      const bytes = toBytes(await invokeCommand('read_file_bytes', { filePath: path }));
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    } catch {
      // e.g. a percent-encoded asset URL: the web view can still fetch it
    }
  }
  return fetchBytes(ref);
}

/** The audio as 16 kHz mono samples, decoded and resampled by the web view. */
export async function loadAudioAs16kMono(ref: string): Promise<Float32Array> {
  const bytes = await readAudioBytes(ref);
  const Ctx =
    (globalThis as unknown as { AudioContext?: typeof AudioContext }).AudioContext ??
    (globalThis as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Ctx) throw new Error('Trình duyệt không hỗ trợ giải mã âm thanh.');
  const ctx = new Ctx();
  try {
    const decoded = await ctx.decodeAudioData(bytes);
    const frames = Math.max(1, Math.ceil(16000 * decoded.duration));
    const offline = new OfflineAudioContext(1, frames, 16000);
    const src = offline.createBufferSource();
    src.buffer = decoded;
    src.connect(offline.destination);
    src.start(0);
    const rendered = await offline.startRendering();
    return new Float32Array(rendered.getChannelData(0));
  } finally {
    void ctx.close().catch(() => {});
  }
}

const mb = (bytes: number) => (bytes / 1048576).toFixed(1);

export async function transcribeAudioLocally(
  audio: string,
  options: TranscribeOptions = {},
): Promise<LocalTranscriptionResult> {
  if (!isWhisperDesktop()) throw new Error('Động cơ Whisper Local yêu cầu ứng dụng Fennick Desktop.');
  if (!hasInvoke()) throw new Error('Vantrel API không khả dụng');
  const report = options.onStatusChange ?? (() => {});
  const model: WhisperModelType = options.modelType ?? (await pickBestWhisperModel()) ?? getWhisperModelPreference();
  const language = options.language ?? 'auto';
  const MODEL = model.toUpperCase();

  report('Đang kiểm tra Model Whisper ' + MODEL + ' (Bản cao nhất trên máy)...', 5);
  const status = await checkWhisperModels();
  const exists = status ? Boolean(status[`${model}_exists` as keyof WhisperModelsStatus]) : false;
  if (!exists) {
    const info = WHISPER_MODELS.find((m) => m.type === model)!;
    report('Đang tải Model Whisper ' + MODEL + ' (~' + info.sizeMb + 'MB)...', 10);
    await downloadWhisperModel(model, (p) => {
      report(
        'Đang tải Model ' + MODEL + ': ' + p.percentage + '% (' + mb(p.downloaded_bytes) + 'MB / ' + mb(p.total_bytes) + 'MB)',
        Math.min(80, Math.round(10 + 0.7 * p.percentage)),
      );
    });
  }

  report('Đang giải mã âm thanh sang 16kHz PCM Float32...', 82);
  const samples = await loadAudioAs16kMono(audio);

  const label = WHISPER_LANGUAGES.find((l) => l.code === language)?.label ?? language;
  report('Đang nhận diện giọng nói (' + label + ')...', 90);
  const answer = await invokeCommand<{ language?: string; duration?: number; segments?: RawSegment[] }>(
    'transcribe_whisper_local',
    { pcm: Array.from(samples), language: language === 'auto' ? null : language, modelType: model },
  );
  const segments = postProcessSegments(answer?.segments ?? [], samples);
  report('Hoàn tất nhận diện phụ đề!', 100);
  return { language: answer?.language || 'auto', duration: answer?.duration ?? 0, segments };
}
