// The maker's cloud API as one service object. Every operation answers the
// parsed answer or throws the answer's `detail`, else `message`, else its own
// fixed text. Local-only projects never reach the cloud.
import { localThenCloudError } from './local-model';
import { isDesktopApp } from '@/desktop/shell';
import { deleteProjectLocal, saveProjectLocal } from '@/project/storage';
import { listLocalOnlyProjects, loadLocalOnlyProject, mergeProjectPage } from '@/project/localOnly';
import type { MotionProject } from '@/project/types';
import type { TranscribeOptions } from '@/transcription/whisper-local';
import { writeCache, readCache } from './cache-store';
import { loadedAccountSource } from './auth-link';
import { answerError, authenticatedFetch, getApiBaseUrl, getAuthHeaders, readJson } from './client';
import { randomBase36 } from './random';
import { slideEndpoints } from './slides';
import { uploadMedia, uploadTempMedia } from './uploads';

type Json = Record<string, unknown>;
export type JobProgress = (percent: number, statusText: string) => void;

const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export const CLONED_VOICES_KEY = 'fennick_custom_cloned_voices';
export const PROJECT_CACHE_PREFIX = 'fennick_project_cache_';
export const GLOBAL_PROJECTS_KEY = 'fennick_cached_projects_global';
export const USER_TEMPLATES_KEY = 'fennick_user_templates';

const url = (path: string) => getApiBaseUrl() + path;

function currentUserId(): string | null {
  return loadedAccountSource()?.currentUser?.uid ?? null;
}

async function request(method: string, path: string, body: unknown, fallback: string): Promise<Json> {
  const init: RequestInit = { method };
  if (body instanceof FormData) init.body = body;
  else if (body !== undefined) init.body = JSON.stringify(body);
  const r = await authenticatedFetch(url(path), init, body instanceof FormData);
  const answer = await readJson(r);
  if (!r.ok) throw new Error(answerError(answer, fallback));
  return rec(answer);
}

const post = (path: string, body: unknown, fallback: string) => request('POST', path, body ?? {}, fallback);
const get = (path: string, fallback: string) => request('GET', path, undefined, fallback);

function query(params: Record<string, unknown>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== null && v !== '') q.set(k, String(v));
  const s = q.toString();
  return s ? '?' + s : '';
}

/** Polls an audio job; the three-minute limit is 120 polls 1.5 s apart. */
async function pollAudioJob(jobId: string, onProgress?: JobProgress, polls = 120, everyMs = 1_500): Promise<unknown> {
  for (let n = 0; n < polls; n++) {
    await sleep(everyMs);
    const r = await authenticatedFetch(url('/api/ai/motion/audio-job/' + encodeURIComponent(jobId)));
    const job = rec(await readJson(r));
    if (!r.ok) throw new Error(answerError(job, 'Lỗi kiểm tra tiến trình âm thanh'));
    if (typeof job.progress === 'number') onProgress?.(job.progress, str(job.status_text) || 'Đang tạo giọng đọc AI...');
    if (job.status === 'completed' && job.result !== undefined && job.result !== null) return job.result;
    if (job.status === 'failed') throw new Error(str(job.error) || 'Tiến trình tạo giọng đọc AI thất bại');
  }
  throw new Error('Quá thời gian chờ tạo giọng đọc AI (timeout sau 3 phút). Vui lòng thử lại.');
}

function stripUnsentMedia(changes: Json): Json {
  const out: Json = { ...changes };
  const local = (v: unknown) => typeof v === 'string' && (v.startsWith('blob:') || v.startsWith('data:'));
  if (local(out.audio_url)) delete out.audio_url;
  if (Array.isArray(out.scenes)) {
    out.scenes = out.scenes.map((s) => {
      const scene = { ...rec(s) };
      if (local(scene.video_url)) delete scene.video_url;
      delete scene._rawFile;
      delete scene._isUploading;
      return scene;
    });
  }
  return out;
}

const EXPORT_OPTION_KEYS = [
  'swap_speakers', 'aspect_ratio', 'show_scene_cards', 'show_whisper_subs', 'force_rerender', 'audio_url',
  'master_volume', 'voice_volume', 'voice_start_sec', 'voice_duration_sec', 'bgm_url', 'bgm_volume',
  'bgm_start_sec', 'bgm_duration_sec', 'bgm_offset_sec', 'video_audio_volume', 'is_video_audio_muted',
  'active_audio_mode', 'optimized_audio_url', 'duration_sec', 'language_code', 'resolution', 'studio_config',
  'timeline_effects', 'visual_style', 'caption_segments', 'whisper_original_segments',
  'whisper_translated_segments', 'whisper_active_mode', 'subtitle_mode', 'caption_preset_style',
  'caption_font_size', 'subs_pos_y', 'caption_font_family', 'caption_text_color', 'caption_highlight_color',
  'trans_caption_preset_style', 'trans_caption_font_size', 'trans_subs_pos_y', 'trans_caption_font_family',
  'trans_caption_text_color', 'trans_caption_highlight_color',
] as const;

function announce(name: 'fennick_template_saved' | 'fennick_template_deleted', detail: unknown): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(name, { detail }));
}

function localTemplates(): Json[] {
  const list = readCache(USER_TEMPLATES_KEY);
  return Array.isArray(list) ? list.map(rec) : [];
}

function templateTime(t: Json): string {
  return str(t.updated_at) || str(t.created_at);
}

export interface CaptionResult {
  success: boolean;
  language?: string;
  duration?: number;
  segments?: unknown[];
  [key: string]: unknown;
}

/** What a screen with its own model choice and status line gives the local recogniser. */
export type LocalCaptionOptions = Pick<TranscribeOptions, 'modelType' | 'onStatusChange'>;

async function transcribeLocally(audio: string | Blob, language: string, options: LocalCaptionOptions = {}): Promise<CaptionResult | { failed: unknown } | null> {
  if (!isDesktopApp()) return null;
  const objectUrl = audio instanceof Blob ? URL.createObjectURL(audio) : null;
  try {
    const { transcribeAudioLocally } = await import('@/transcription/whisper-local');
    const r = await transcribeAudioLocally(objectUrl ?? (audio as string), { ...options, language: language || 'auto' });
    if (r.segments && r.segments.length) return { success: true, language: r.language, duration: r.duration, segments: r.segments };
  } catch (e) {
    console.warn('[FennickService] local transcription failed, using the cloud:', e instanceof Error ? e.message : e);
    return { failed: e };
  } finally {
    if (objectUrl) URL.revokeObjectURL(objectUrl);
  }
  return null;
}

export const fennickService = {
  async getClonedVoices(): Promise<unknown[]> {
    try {
      const answer = await get('/api/ai/audio/voice-clone/list', '');
      const voices = Array.isArray(answer.voices) ? answer.voices : [];
      if (voices.length) writeCache(CLONED_VOICES_KEY, voices);
      return voices;
    } catch {
      return [];
    }
  },

  draftScript: (params: Json) => post('/api/ai/motion/draft-script', params, 'Lỗi soạn kịch bản AI'),

  translateVoxLocalization: (items: unknown, sourceLanguage: string, targetLanguage: string) =>
    post(
      '/api/ai/motion/vox/localization/translate',
      { items, source_language: sourceLanguage, target_language: targetLanguage },
      'Không dịch được script bằng DeepSeek',
    ),

  async generateScriptAndAudio(params: Json, onProgress?: JobProgress): Promise<unknown> {
    const answer = await post('/api/ai/motion/generate-script-audio', params, 'Lỗi tạo giọng đọc AI');
    if (answer.audio_url) return answer;
    const jobId = str(answer.job_id);
    if (!jobId) throw new Error(str(answer.detail) || 'Không nhận được mã tiến trình âm thanh từ máy chủ');
    return pollAudioJob(jobId, onProgress);
  },

  getDialogueJobStatus: (jobId: string) =>
    get('/api/ai/motion/dialogue-job/' + encodeURIComponent(jobId), 'Lỗi kiểm tra tiến trình âm thanh'),

  async generateDialogueAudio(params: Json, onProgress?: JobProgress): Promise<unknown> {
    const answer = await post('/api/ai/motion/generate-dialogue-audio', params, 'Lỗi khởi tạo âm thanh hội thoại');
    if (answer.audio_url && answer.script) return answer;
    const jobId = str(answer.job_id);
    if (!jobId) throw new Error(str(answer.detail) || 'Lỗi khởi tạo âm thanh hội thoại');
    onProgress?.(5, 'Đang chuẩn bị tiến trình thu âm...');
    for (let n = 1; n <= 300; n++) {
      await sleep(2_000);
      const job = await fennickService.getDialogueJobStatus(jobId);
      if (job.status === 'completed' && job.result) {
        onProgress?.(100, 'Hoàn tất tạo âm thanh đối thoại!');
        return job.result;
      }
      if (job.status === 'failed') throw new Error(str(job.error) || 'Tiến trình thu âm thất bại');
      const progress = typeof job.progress === 'number' ? job.progress : Math.min(95, 5 + 2 * n);
      const text = str(job.status_text) || 'Đang thu âm... (' + job.current_turn + '/' + job.total_turns + ')';
      onProgress?.(progress, text);
    }
    throw new Error('Quá thời gian chờ xử lý âm thanh đối thoại');
  },

  getImageProviders: () => get('/api/ai/motion/image-providers', 'Không tải được nhà cung cấp ảnh'),
  generatePodcastImage: (params: Json) => post('/api/ai/motion/generate-podcast-image', params, 'Lỗi tạo ảnh Podcast Studio AI'),
  uploadMedia,
  uploadTempMedia,

  optimizeAudio(input: FormData | { audio_url: string; speed_factor?: number; pitch_semitones?: number; highpass_freq?: number }) {
    let form: FormData;
    if (input instanceof FormData) form = input;
    else {
      form = new FormData();
      form.append('audio_url', input.audio_url);
      if (input.speed_factor !== undefined) form.append('speed_factor', String(input.speed_factor));
      if (input.pitch_semitones !== undefined) form.append('pitch_semitones', String(input.pitch_semitones));
      if (input.highpass_freq !== undefined) form.append('highpass_freq', String(input.highpass_freq));
    }
    return post('/api/ai/motion/optimize-audio', form, 'Lỗi tối ưu âm thanh');
  },

  async generateScenes(params: Json): Promise<Json> {
    const r = await authenticatedFetch(url('/api/ai/motion/generate-scenes'), { method: 'POST', body: JSON.stringify(params) });
    let answer: unknown;
    try {
      answer = await r.json();
    } catch {
      throw new Error('Mất kết nối đến server');
    }
    if (!r.ok) throw new Error(answerError(answer, 'Lỗi phân cảnh hoạt họa'));
    return rec(answer);
  },

  async getProject(id: string): Promise<Json> {
    const local = await loadLocalOnlyProject(id, currentUserId());
    if (local) return { success: true, project: local };
    try {
      const r = await authenticatedFetch(url('/api/ai/motion/project/' + encodeURIComponent(id)));
      const answer = rec(await readJson(r));
      if (r.ok && answer.project) {
        writeCache(PROJECT_CACHE_PREFIX + id, answer.project);
        return answer;
      }
    } catch (e) {
      console.warn('[FennickService] project read failed, trying the stored copy:', e instanceof Error ? e.message : e);
    }
    const stored = rec(readCache(PROJECT_CACHE_PREFIX + id));
    if (stored.project_id === id || stored.id === id) return { success: true, project: stored, from_cache: true };
    const global = readCache(GLOBAL_PROJECTS_KEY);
    const hit = Array.isArray(global) ? global.map(rec).find((p) => p.project_id === id || p.id === id) : undefined;
    if (hit) return { success: true, project: hit, from_cache: true };
    throw new Error('Không thể tải dự án từ máy chủ hoặc bộ nhớ tạm.');
  },

  async listProjects(limit = 10, offset = 0, includeFullScenes = false): Promise<Json> {
    const local = await listLocalOnlyProjects(currentUserId());
    const L = local.length;
    const inWindow = Math.max(0, Math.min(L, offset + limit) - Math.min(L, offset));
    const cloudLimit = Math.max(1, limit - inWindow);
    const cloudOffset = Math.max(0, offset - L);
    const path = '/api/ai/motion/projects' + query({ limit: cloudLimit, offset: cloudOffset, include_full_scenes: includeFullScenes });
    if (!L) {
      const r = await authenticatedFetch(url(path));
      if (!r.ok) return { success: false, projects: [], total: 0 };
      return rec(await readJson(r));
    }
    let cloud: Json | null = null;
    try {
      const r = await authenticatedFetch(url(path));
      if (r.ok) cloud = rec(await readJson(r));
    } catch (e) {
      console.warn('[FennickService] cloud list unreachable, local projects only:', e instanceof Error ? e.message : e);
    }
    if (!cloud) {
      const projects = local.slice(offset, offset + limit);
      return { success: true, projects, total: L, has_more: offset + projects.length < L };
    }
    const cloudProjects = Array.isArray(cloud.projects) ? cloud.projects : [];
    const projects = mergeProjectPage(local, cloudProjects, offset, limit);
    const total = L + (typeof cloud.total === 'number' ? cloud.total : cloudProjects.length);
    return { ...cloud, success: true, projects, total, has_more: offset + projects.length < total };
  },

  async updateProject(id: string, changes: Json): Promise<Json> {
    const local = await loadLocalOnlyProject(id, currentUserId());
    if (local) {
      const doc = { ...local, ...changes, project_id: id, local_only: true } as MotionProject;
      if (!(await saveProjectLocal(id, doc))) throw new Error('Không thể lưu dự án cục bộ.');
      return { success: true, project: doc };
    }
    const r = await authenticatedFetch(url('/api/ai/motion/project/' + encodeURIComponent(id)), {
      method: 'PATCH',
      body: JSON.stringify(stripUnsentMedia(changes)),
    });
    let answer: unknown;
    try {
      answer = await r.json();
    } catch {
      if (!r.ok) throw new Error('Lỗi cập nhật dự án (Mã lỗi ' + r.status + ')');
      throw new Error('Không nhận được phản hồi từ máy chủ khi lưu dự án');
    }
    if (!r.ok) throw new Error(answerError(answer, 'Lỗi cập nhật dự án (Mã lỗi ' + r.status + ')'));
    return rec(answer);
  },

  async deleteProject(id: string): Promise<Json> {
    const local = await loadLocalOnlyProject(id, currentUserId()).catch(() => null);
    try {
      await deleteProjectLocal(id);
    } catch (e) {
      console.warn('[FennickService] local delete failed:', e instanceof Error ? e.message : e);
    }
    if (local) return { success: true };
    try {
      const r = await authenticatedFetch(url('/api/ai/motion/project/' + encodeURIComponent(id)), { method: 'DELETE' });
      if (!r.ok && r.status !== 404) console.warn('[FennickService] cloud delete answered', r.status);
    } catch (e) {
      console.warn('[FennickService] cloud delete failed:', e instanceof Error ? e.message : e);
    }
    return { success: true };
  },

  async exportMP4(id: string, scenes: unknown[], options: Json = {}): Promise<Json> {
    if (await loadLocalOnlyProject(id, currentUserId())) throw new Error('Dự án chỉ lưu trên máy. Hãy dùng xuất MP4 cục bộ.');
    const body: Json = { project_id: id, scenes };
    for (const key of EXPORT_OPTION_KEYS) if (options[key] !== undefined) body[key] = options[key];
    body.resolution = options.resolution ?? '1080p';
    body.whisper_active_mode = options.whisper_active_mode ?? options.subtitle_mode;
    return post('/api/ai/motion/export-mp4', body, 'Lỗi xuất video MP4');
  },

  async checkExportStatus(jobId: string): Promise<Json> {
    const r = await authenticatedFetch(url('/api/ai/motion/export-status/' + encodeURIComponent(jobId)));
    const answer = rec(await readJson(r));
    if (!r.ok) return { status: 'failed', error: answer.detail };
    return answer;
  },
  pollExportStatus: (jobId: string) => fennickService.checkExportStatus(jobId),

  redesignSceneImage: (params: Json) => post('/api/ai/motion/redesign-scene-image', params, 'Lỗi tái tạo hình ảnh'),
  summarizeNews: (params: Json) => post('/api/ai/motion/summarize-news', params, 'Lỗi tóm tắt tin tức'),
  generateVeoAdsAnimation: (params: Json) =>
    post('/api/ai/motion/veo-animate-ads', params, 'Không tạo được hoạt ảnh quảng cáo bằng AI. Vui lòng thử lại.'),
  extendVeoVideo: (params: Json) => post('/api/ai/motion/extend-video', params, 'Lỗi nối dài video với AI'),

  async getTemplates(style?: string, category?: string): Promise<Json> {
    try {
      return await get('/api/ai/motion/templates' + query({ style, category }), '');
    } catch {
      return { success: false, templates: [], total: 0 };
    }
  },

  async saveUserTemplate(template: Json): Promise<{ success: boolean; template: Json; error?: string }> {
    const now = new Date().toISOString();
    const record: Json = { ...template, id: str(template.id) || 'utemp_' + Date.now() + '_' + randomBase36(5), created_at: now, updated_at: now };
    const list = localTemplates().filter((t) => t.id !== record.id);
    const heldLocally = writeCache(USER_TEMPLATES_KEY, [record, ...list]);
    announce('fennick_template_saved', record);
    try {
      const answer = await post('/api/ai/motion/templates/user', record, 'Lỗi lưu mẫu');
      const saved = answer.template ? rec(answer.template) : record;
      announce('fennick_template_saved', saved);
      return { success: true, template: saved };
    } catch (e) {
      const why = e instanceof Error ? e.message : String(e);
      // a template neither the local list nor the cloud holds is not saved
      if (!heldLocally) return { success: false, template: record, error: why };
      console.warn('[FennickService] template kept locally only:', why);
      return { success: true, template: record };
    }
  },

  async getUserTemplates(): Promise<Json[]> {
    const local = localTemplates();
    try {
      const r = await authenticatedFetch(url('/api/ai/motion/templates/user' + query({ _t: Date.now() })), {
        headers: { 'Cache-Control': 'no-cache, no-store, must-revalidate', Pragma: 'no-cache' },
      });
      const answer = rec(await readJson(r));
      if (!r.ok || !Array.isArray(answer.templates)) return local;
      const cloud = answer.templates.map(rec);
      const ids = new Set(cloud.map((t) => t.id));
      const missing = local.filter((t) => !ids.has(t.id));
      for (const t of missing) void post('/api/ai/motion/templates/user', t, '').catch(() => {});
      const union = [...cloud, ...missing].sort((a, b) => (templateTime(a) < templateTime(b) ? 1 : templateTime(a) > templateTime(b) ? -1 : 0));
      writeCache(USER_TEMPLATES_KEY, union);
      return union;
    } catch {
      return local;
    }
  },

  async deleteUserTemplate(id: string): Promise<{ success: true }> {
    writeCache(USER_TEMPLATES_KEY, localTemplates().filter((t) => t.id !== id));
    announce('fennick_template_deleted', { id });
    try {
      await authenticatedFetch(url('/api/ai/motion/templates/user/' + encodeURIComponent(id)), { method: 'DELETE' });
    } catch {
      /* the local list is what the user sees */
    }
    return { success: true };
  },

  async editFinancialDesign(params: Json): Promise<Json> {
    const r = await fetch(url('/api/ai/motion/financial/edit-design'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(await getAuthHeaders()) },
      body: JSON.stringify(params),
      credentials: 'include',
    });
    const answer = await readJson(r);
    if (!r.ok) throw new Error(answerError(answer, 'Không sửa được thiết kế Finance'));
    return rec(answer);
  },

  async editScienceExplainerCode(params: Json): Promise<Json> {
    const r = await authenticatedFetch(url('/api/ai/motion/science-explainer/edit-code'), { method: 'POST', body: JSON.stringify(params) });
    const answer = rec(await readJson(r));
    if (!r.ok) throw new Error(str(answer.message) || str(answer.detail) || 'Không thể chỉnh sửa code bằng AI.');
    return answer;
  },

  applyScienceExplainerVersion: (projectId: string, sceneId: string, versionId: string) =>
    post(
      '/api/ai/motion/science-explainer/apply-version',
      { project_id: projectId, scene_id: sceneId, version_id: versionId },
      'Không thể áp dụng phiên bản này.',
    ),

  async getScienceExplainerVersions(sceneId: string, projectId?: string): Promise<unknown[]> {
    try {
      const answer = await get('/api/ai/motion/science-explainer/versions' + query({ project_id: projectId, scene_id: sceneId }), '');
      return Array.isArray(answer.version_history) ? answer.version_history : [];
    } catch {
      return [];
    }
  },

  transcribeAudio: (audio: string | Blob, language = 'vi') => fennickService.transcribeCaptions(audio, language),

  async transcribeCaptions(audio: string | Blob, language = 'vi', local: LocalCaptionOptions = {}): Promise<CaptionResult> {
    const mine = await transcribeLocally(audio, language, local);
    if (mine && !('failed' in mine)) return mine;
    const cloud = async (): Promise<CaptionResult> => {
      if (audio instanceof Blob) return fennickService.transcribeCaptionFile(audio, language);
      if (audio.startsWith('blob:') || audio.startsWith('data:')) {
        return fennickService.transcribeCaptionFile(await (await fetch(audio)).blob(), language);
      }
      return (await post(
        '/api/ai/motion/transcribe-caption',
        { audio_url: audio, language: language || 'vi' },
        'Lỗi nhận diện phụ đề từ âm thanh',
      )) as CaptionResult;
    };
    return cloud().catch((e: unknown) => {
      throw localThenCloudError('Whisper', mine?.failed, e);
    });
  },

  async transcribeCaptionFile(file: Blob, language = 'vi'): Promise<CaptionResult> {
    const form = new FormData();
    form.append('file', file, 'audio_extract.wav');
    form.append('language', language);
    return (await post('/api/ai/motion/transcribe-caption-file', form, 'Lỗi nhận diện phụ đề từ tệp âm thanh')) as CaptionResult;
  },

  translateCaptions: (segments: unknown[], targetLanguage: string, sourceLanguage?: string) =>
    post(
      '/api/ai/motion/translate-caption',
      { segments, target_language: targetLanguage, source_language: sourceLanguage },
      'Lỗi dịch phụ đề bằng AI dịch',
    ),

  saveModernMotionProject: (params: Json) => post('/api/ai/motion/modern-motion/save-project', { params }, 'Lỗi lưu dự án Modern Motion'),
  exportModernMotionMp4: (projectId: string) =>
    post('/api/ai/motion/modern-motion/export-mp4', { project_id: projectId }, 'Lỗi khởi động render MP4'),
  getModernMotionExportStatus: (jobId: string) =>
    get('/api/ai/motion/modern-motion/export-status/' + encodeURIComponent(jobId), 'Lỗi kiểm tra trạng thái render'),

  async listModernMotionProjects(): Promise<Json> {
    try {
      return await get('/api/ai/motion/modern-motion/projects', '');
    } catch {
      return { success: true, projects: [] };
    }
  },

  // a slide module's animation, its module and the two slide tools
  getSlideAnimation: slideEndpoints.getSlide,
  getSlideModule: slideEndpoints.getModule,
  syncLanguageTimeline: slideEndpoints.syncLanguageTimeline,
  regenerateSlideScene: slideEndpoints.regenerateScene,

  getDubbingLanguages: () => get('/api/ai/motion/dubbing/languages', 'Không thể lấy danh sách ngôn ngữ lồng tiếng'),
  generateDubbedTrack: (params: Json) => post('/api/ai/motion/dubbing/generate-track', params, 'Không thể tạo âm thanh lồng tiếng AI'),
};

export const __testing = { pollAudioJob };
