// The page's one road to the desktop shell. `invoke` and `listen` are looked up
// on `window` at every call, so a test can stand its own shell in place.
import type { InvokeArgs, InvokeOptions, ShellEvent, UnlistenFn } from './shell-types';

type ShellWindow = Window & Record<string, unknown>;

function shellWindow(): ShellWindow | null {
  return typeof window === 'undefined' ? null : (window as unknown as ShellWindow);
}

/** True inside the desktop shell: either shell object is present (as a property or truthy). */
export function isDesktopApp(): boolean {
  const w = shellWindow();
  if (!w) return false;
  return (
    '__VANTREL_INTERNALS__' in w || '__VANTREL__' in w || !!w.__VANTREL_INTERNALS__ || !!w.__VANTREL__
  );
}

const NO_SHELL = 'Không tìm thấy cầu nối lệnh của Fennick Desktop.';

/** Calls a native command; resolves with its answer, rejects with its failure text. */
export function invokeCommand<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const w = shellWindow();
  const internals = w?.__VANTREL_INTERNALS__;
  if (internals && typeof internals.invoke === 'function') return internals.invoke<T>(cmd, args, options);
  const api = w?.__VANTREL__;
  if (api?.core && typeof api.core.invoke === 'function') return api.core.invoke<T>(cmd, args, options);
  return Promise.reject(new Error(NO_SHELL));
}

/** Listens to a native event sent to all windows. */
export function listenEvent<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const w = shellWindow();
  const internals = w?.__VANTREL_INTERNALS__;
  if (internals && typeof internals.listen === 'function') return internals.listen<T>(event, handler);
  const api = w?.__VANTREL__;
  if (api?.event && typeof api.event.listen === 'function') return api.event.listen<T>(event, handler);
  return Promise.reject(new Error(NO_SHELL));
}

/**
 * The asset URL through which the page reads a local file (the shell's own
 * conversion); the path itself outside the shell or when the shell refuses it.
 */
export function toAssetUrl(filePath: string): string {
  const w = shellWindow();
  const internals = w?.__VANTREL_INTERNALS__;
  const api = w?.__VANTREL__;
  try {
    if (internals && typeof internals.convertFileSrc === 'function') return internals.convertFileSrc(filePath);
    if (api?.core && typeof api.core.convertFileSrc === 'function') return api.core.convertFileSrc(filePath);
  } catch {
    /* answer the path below */
  }
  return filePath;
}

/** The text of a failure: native commands reject with a text, page code with an Error. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

/** A byte answer of the bridge (a JSON array of 0..255, or bytes) as a byte buffer. */
export function toBytes(answer: unknown): Uint8Array<ArrayBuffer> {
  if (answer instanceof Uint8Array) return new Uint8Array(answer);
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error('Dữ liệu tệp trả về không hợp lệ.');
}

/** Bytes as the plain array the file commands take. */
export function toByteArray(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}

/**
 * Empties a work file: the page cannot delete, it writes zero bytes, and the
 * core removes a hidden work file emptied this way. Best effort.
 */
export async function emptyFile(path: string): Promise<void> {
  try {
    await invokeCommand('save_video_file_bytes', { filePath: path, data: [] });
  } catch {
    /* best effort */
  }
}

/** The default video folder, or `fallback` when the command fails. */
export async function defaultVideoDir(fallback: string): Promise<string> {
  try {
    const dir = await invokeCommand<string>('get_default_video_dir');
    return typeof dir === 'string' ? dir : fallback;
  } catch {
    return fallback;
  }
}
