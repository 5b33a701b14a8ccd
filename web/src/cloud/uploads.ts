// Uploads through XMLHttpRequest, the only browser road that reports upload
// progress. The Authorization header follows the client's rules, without the
// retry after 401.
import { getApiBaseUrl, getAuthHeaders } from './client';
import { randomBase36 } from './random';

export type UploadProgress = (percent: number, sent: number, total: number) => void;

export const TEMP_WHOLE_MAX_BYTES = 3_145_728;
export const TEMP_SLICE_BYTES = 2_097_152;
const SLICE_TIMEOUT_MS = 60_000;
const SLICE_ATTEMPTS = 3;
const SLICE_RETRY_MS = 1_000;

interface XhrAnswer {
  status: number;
  text: string;
}

type XhrFailure = 'network' | 'timeout';

function send(
  url: string,
  form: FormData,
  headers: Record<string, string>,
  onSent: (sent: number, total: number) => void,
  timeoutMs = 0,
): Promise<XhrAnswer> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url);
    for (const [k, v] of Object.entries(headers)) xhr.setRequestHeader(k, v);
    if (timeoutMs) xhr.timeout = timeoutMs;
    xhr.upload.onprogress = (e) => onSent(e.loaded, e.lengthComputable ? e.total : 0);
    xhr.onload = () => resolve({ status: xhr.status, text: xhr.responseText });
    xhr.onerror = () => reject('network' satisfies XhrFailure);
    xhr.ontimeout = () => reject('timeout' satisfies XhrFailure);
    xhr.send(form);
  });
}

function parse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function detailOf(body: unknown): string {
  const d = body && typeof body === 'object' ? (body as { detail?: unknown }).detail : undefined;
  return typeof d === 'string' ? d : '';
}

/** A percentage of sent over total, 0 while the total is unknown (never NaN). */
export function percentOf(sent: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(99, Math.round((sent / total) * 100));
}

export async function uploadMedia(form: FormData, onProgress?: UploadProgress): Promise<unknown> {
  const headers = await getAuthHeaders();
  let answer: XhrAnswer;
  let last = { sent: 0, total: 0 };
  try {
    answer = await send(getApiBaseUrl() + '/api/ai/motion/upload', form, headers, (sent, total) => {
      last = { sent, total };
      onProgress?.(percentOf(sent, total), sent, total);
    });
  } catch (e) {
    if (e === 'timeout') throw new Error('Tải tệp lên máy chủ quá thời gian chờ (timeout)');
    throw new Error('Lỗi kết nối mạng khi tải tệp lên máy chủ');
  }
  const body = parse(answer.text);
  if (answer.status < 200 || answer.status >= 300) {
    throw new Error(detailOf(body) || 'Lỗi tải tệp lên (Mã lỗi ' + answer.status + ')');
  }
  if (body === undefined) throw new Error('Phản hồi từ máy chủ không hợp lệ');
  onProgress?.(100, last.total || last.sent, last.total || last.sent);
  return body;
}

function fileOf(input: Blob | FormData): { file: Blob; name: string } | null {
  if (input instanceof FormData) {
    const entry = input.get('file') ?? input.get('video');
    if (!(entry instanceof Blob)) return null;
    return { file: entry, name: (entry as File).name || 'video.mp4' };
  }
  return { file: input, name: (input as File).name || 'video.mp4' };
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export async function uploadTempMedia(input: Blob | FormData, onProgress?: UploadProgress): Promise<unknown> {
  const found = fileOf(input);
  if (!found) throw new Error('Không tìm thấy tệp để tải lên');
  const { file, name } = found;
  const headers = await getAuthHeaders();
  const base = getApiBaseUrl();
  const total = file.size;

  if (total <= TEMP_WHOLE_MAX_BYTES) {
    const form = new FormData();
    form.append('file', file, name);
    let answer: XhrAnswer;
    try {
      answer = await send(base + '/api/ai/motion/upload-temp', form, headers, (sent) =>
        onProgress?.(percentOf(sent, total), Math.min(sent, total), total),
      );
    } catch (e) {
      if (e === 'timeout') throw new Error('Tải tệp lên máy chủ quá thời gian chờ (timeout)');
      throw new Error('Lỗi kết nối mạng khi tải tệp lên máy chủ');
    }
    const body = parse(answer.text);
    if (answer.status < 200 || answer.status >= 300) {
      throw new Error(detailOf(body) || 'Lỗi tải tệp tạm (Mã lỗi ' + answer.status + ')');
    }
    if (body === undefined) throw new Error('Phản hồi từ máy chủ không hợp lệ');
    onProgress?.(100, total, total);
    return body;
  }

  const count = Math.ceil(total / TEMP_SLICE_BYTES);
  const uploadId = 'temp_' + Date.now() + '_' + randomBase36(8);
  let last: unknown = null;
  for (let index = 0; index < count; index++) {
    const start = index * TEMP_SLICE_BYTES;
    const slice = file.slice(start, Math.min(total, start + TEMP_SLICE_BYTES));
    const n = index + 1;
    let failure: Error | null = null;
    for (let attempt = 1; attempt <= SLICE_ATTEMPTS; attempt++) {
      const form = new FormData();
      form.append('upload_id', uploadId);
      form.append('chunk_index', String(index));
      form.append('total_chunks', String(count));
      form.append('filename', name);
      form.append('file', slice, name);
      try {
        const answer = await send(
          base + '/api/ai/motion/upload-temp-chunk',
          form,
          headers,
          (sent) => {
            const done = start + Math.min(sent, slice.size);
            onProgress?.(percentOf(done, total), done, total);
          },
          SLICE_TIMEOUT_MS,
        );
        if (answer.status < 200 || answer.status >= 300) {
          failure = new Error('Lỗi tải chunk ' + n + '/' + count + ' (HTTP ' + answer.status + ')');
        } else {
          const body = parse(answer.text);
          if (body === undefined) failure = new Error('Lỗi phản hồi chunk');
          else {
            last = body;
            failure = null;
          }
        }
      } catch (e) {
        failure = new Error(e === 'timeout' ? 'Timeout khi tải chunk ' + n : 'Lỗi kết nối khi tải chunk ' + n);
      }
      if (!failure) break;
      if (attempt < SLICE_ATTEMPTS) await sleep(SLICE_RETRY_MS);
    }
    if (failure) throw failure;
  }
  onProgress?.(100, total, total);
  return last;
}
