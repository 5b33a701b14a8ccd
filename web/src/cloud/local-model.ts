// When this machine's model could not be had and the cloud could not be
// reached either, the user learns that, not the web view's bare "Load failed".
import { LANGUAGE_STORAGE_KEY, initialIsVietnamese } from '@/i18n/language';

export class LocalModelError extends Error {
  readonly vi: string;
  readonly en: string;
  constructor(vi: string, en: string) {
    super(pageIsVietnamese() ? vi : en);
    this.name = 'LocalModelError';
    this.vi = vi;
    this.en = en;
  }
}

function pageIsVietnamese(): boolean {
  try {
    return initialIsVietnamese(localStorage.getItem(LANGUAGE_STORAGE_KEY), navigator.language);
  } catch {
    return true;
  }
}

/** A fetch that never got an answer (WebKit "Load failed", Chromium "Failed to fetch"). */
export function isUnreachable(e: unknown): boolean {
  return e instanceof TypeError;
}

const DOWNLOAD = /download|curl|mirror|resolve|connect|timed? ?out|tải|mạng/i;

/**
 * The error to show when the local run of `model` failed with `local` and the
 * cloud then failed with `cloud`: a model that could not be downloaded is
 * named with the network hint; any other local failure keeps its own text.
 */
export function localThenCloudError(model: string, local: unknown, cloud: unknown): unknown {
  if (!isUnreachable(cloud) || local === undefined) return cloud;
  const text = local instanceof Error ? local.message : String(local ?? '');
  if (DOWNLOAD.test(text)) {
    return new LocalModelError(
      `Không thể tải mô hình ${model}. Vui lòng kiểm tra kết nối mạng và thử lại.`,
      `Failed to download the ${model} model. Please check your network connection.`,
    );
  }
  return new LocalModelError(`Không thể chạy ${model} trên máy: ${text}`, `Could not run ${model} on this machine: ${text}`);
}
