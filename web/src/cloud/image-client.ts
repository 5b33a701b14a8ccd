// The image generation and editing API: form requests with the current
// account's token (no waiting, no refresh), generation bounded at 240 s.
import { localThenCloudError } from './local-model';
import { isDesktopApp } from '@/desktop/shell';
import { currentIdToken, getServiceUrl, answerError, readJson } from './client';

type Json = Record<string, unknown>;
type Field = string | number | boolean | Blob | undefined | null | (string | Blob)[];

const GENERATION_TIMEOUT_MS = 240_000;
const TIMEOUT_TEXT = 'Quá thời gian tạo ảnh (240s)';

export interface ImageResult {
  image_url: string;
  file_id: string;
  prompt_used: string;
  aspect_ratio: string;
  [key: string]: unknown;
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

function formOf(fields: Record<string, Field>): FormData {
  const form = new FormData();
  for (const [k, v] of Object.entries(fields)) {
    if (v === undefined || v === null || v === '') continue;
    for (const one of Array.isArray(v) ? v : [v]) form.append(k, one instanceof Blob ? one : String(one));
  }
  return form;
}

function apiRoot(): string {
  // the image API lives beside "/api/…" of the built address
  return getServiceUrl().replace(/\/api\/?$/, '');
}

async function call(method: string, path: string, fallback: string, form?: FormData, timed = false): Promise<Json> {
  const token = await currentIdToken();
  const controller = timed ? new AbortController() : null;
  const timer = controller ? setTimeout(() => controller.abort(), GENERATION_TIMEOUT_MS) : null;
  try {
    const r = await fetch(apiRoot() + path, {
      method,
      body: form,
      headers: token ? { Authorization: 'Bearer ' + token } : {},
      signal: controller?.signal,
    });
    const answer = await readJson(r);
    if (!r.ok) throw new Error(answerError(answer, fallback));
    return answer && typeof answer === 'object' ? (answer as Json) : {};
  } catch (e) {
    if (controller?.signal.aborted) throw new Error(TIMEOUT_TEXT);
    throw e;
  } finally {
    if (timer) clearTimeout(timer);
  }
}

function normalise(answer: Json, mainText: unknown, aspect: unknown): ImageResult {
  return {
    ...answer,
    image_url: str(answer.file_url) || str(answer.image_url) || str(answer.url),
    file_id: str(answer.file_id) || str(answer.id),
    prompt_used: str(answer.prompt_used) || str(mainText),
    aspect_ratio: str(answer.aspect_ratio) || str(aspect),
  };
}

async function generate(path: string, fallback: string, fields: Record<string, Field>, main: unknown, aspect: unknown) {
  return normalise(await call('POST', path, fallback, formOf(fields), true), main, aspect);
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

const G = '/api/v1/images/generate/';
const E = '/api/v1/images/edit/';
const S = '/api/v1/images/sessions';
const id = (v: string) => encodeURIComponent(v);

export const ImageApiClient = {
  generatePhotorealistic: (p: { prompt: string; aspect_ratio?: string; lighting?: string; camera_angle?: string; negative_prompt?: string }) =>
    generate(G + 'photorealistic', 'Lỗi tạo ảnh Photorealistic', p, p.prompt, p.aspect_ratio),
  generateStylized: (p: { prompt: string; style_preset?: string; aspect_ratio?: string; sticker_mode?: boolean; negative_prompt?: string }) =>
    generate(G + 'stylized', 'Lỗi tạo ảnh Stylized', p, p.prompt, p.aspect_ratio),
  generateLogo: (p: { brand_name: string; tagline?: string; industry?: string; style?: string; color_palette?: string; visual_elements?: string; aspect_ratio?: string }) =>
    generate(G + 'logo', 'Lỗi tạo Logo', { ...p, industry: p.industry || 'Technology' }, p.brand_name, p.aspect_ratio),
  generateBackground: (p: { theme: string; color_mood?: string; minimalist_mode?: boolean; negative_space_position?: string; aspect_ratio?: string }) =>
    generate(G + 'background', 'Lỗi tạo Background', p, p.theme, p.aspect_ratio),
  generateMockup: (p: { scene_description: string; placement_type?: string; aspect_ratio?: string }) =>
    generate(G + 'mockup', 'Lỗi tạo Mockup', p, p.scene_description, p.aspect_ratio),
  generateSequential: (p: { story_script: string; panel_count?: number; style?: string; aspect_ratio?: string }) =>
    generate(G + 'sequential', 'Lỗi tạo Sequential Art', p, p.story_script, p.aspect_ratio),
  editStyleTransfer: (p: { image: Blob; target_style: string; strength?: number; preserve_structure?: boolean; aspect_ratio?: string; negative_prompt?: string }) =>
    generate(E + 'style-transfer', 'Lỗi chuyển phong cách ảnh', p, p.target_style, p.aspect_ratio),
  editObjectEdit: (p: { image: Blob; target_object: string; modification: string; preserve_background?: boolean; aspect_ratio?: string; negative_prompt?: string }) =>
    generate(E + 'object-edit', 'Lỗi chỉnh sửa đối tượng ảnh', p, p.modification, p.aspect_ratio),
  editInpainting: (p: { image: Blob; mask?: Blob; prompt: string; action?: string; blend_mode?: string; aspect_ratio?: string; negative_prompt?: string }) =>
    generate(E + 'inpainting', 'Lỗi inpainting ảnh', p, p.prompt, p.aspect_ratio),
  editComposition: (p: { base_image: Blob; overlay_images?: Blob[]; prompt: string; composition_style?: string; lighting_adjustment?: string; aspect_ratio?: string; negative_prompt?: string }) =>
    generate(E + 'composition', 'Lỗi ghép ảnh composition', p, p.prompt, p.aspect_ratio || '1:1'),

  async removeBackground(p: { image: Blob; prompt?: string; aspect_ratio?: string }): Promise<Json> {
    let local: unknown;
    if (isDesktopApp()) {
      try {
        const { invokeCommand } = await import('@/desktop/shell');
        const dataUrl = await readAsDataUrl(p.image);
        const answer = await invokeCommand<{ cutout_url?: string }>('remove_background_local', { imageInput: dataUrl });
        if (answer?.cutout_url) return { cutout_url: answer.cutout_url, is_local: true };
        throw new Error('no cut-out in the answer');
      } catch (e) {
        local = e;
        console.warn('[ImageApiClient] local cut-out failed, using the cloud:', e instanceof Error ? e.message : e);
      }
    }
    const answer = await call('POST', E + 'remove-bg', 'Lỗi tách nền ảnh', formOf(p), true).catch((e: unknown) => {
      throw localThenCloudError('u2netp', local, e);
    });
    const url = str(answer.cutout_url) || str(answer.file_url) || str(answer.image_url) || str(answer.url);
    return { cutout_url: url, original_url: answer.original_url, is_local: false };
  },

  createSession: (title = 'New Session') => call('POST', S, 'Lỗi tạo session', formOf({ title })),
  listSessions: () => call('GET', S, 'Lỗi lấy danh sách session'),
  getSession: (sessionId: string) => call('GET', S + '/' + id(sessionId), 'Lỗi lấy session'),
  uploadSessionReferences: (sessionId: string, files: Blob[], role?: string) =>
    call('POST', S + '/' + id(sessionId) + '/references', 'Lỗi upload ảnh tham chiếu', formOf({ files, role })),
  generateInSession: (
    sessionId: string,
    p: { prompt: string; aspect_ratio?: string; negative_prompt?: string; extra_images?: Blob[]; extra_role?: string },
  ) => generate(S + '/' + id(sessionId) + '/generate', 'Lỗi tạo ảnh trong session', p, p.prompt, p.aspect_ratio),
  deleteSessionImage: (sessionId: string, imageId: string) =>
    call('DELETE', S + '/' + id(sessionId) + '/images/' + id(imageId), 'Lỗi xóa ảnh'),
  deleteSession: (sessionId: string) => call('DELETE', S + '/' + id(sessionId), 'Lỗi xóa session'),
};
