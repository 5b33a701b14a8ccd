// What the desktop shell injects into every page of the studio at document
// start. The native side (the web-view shell) and the page both follow these
// shapes; tests stand a fake object of the same shape in the shell's place.

/** Body of a command call: a JSON argument object, or raw bytes (with headers). */
export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Request headers sent with a raw-byte body (for example "x-project-id"). */
  headers?: Record<string, string>;
}

/** An event the native side sent to all windows. */
export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

export interface VantrelInternals {
  /** Calls a named command; resolves with its JSON answer, rejects with its failure text. */
  invoke<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>;
  /** Listens to a native event; resolves with a function that stops listening. */
  listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn>;
  /** The asset URL through which the page reads a local file: "asset://localhost/" + percent-encoded path. */
  convertFileSrc(filePath: string, protocol?: string): string;
  /** The label of the window the page runs in ("main"). */
  metadata: { currentWindow: { label: string } };
  /** The command that takes a stream frame's bytes through the shell itself (the Linux window), where there is one. */
  streamFrameCommand?: string;
}

/** The page API object: the same operations grouped by area. */
export interface VantrelPageApi {
  core: Pick<VantrelInternals, 'invoke' | 'convertFileSrc'>;
  event: Pick<VantrelInternals, 'listen'>;
}

declare global {
  interface Window {
    __VANTREL_INTERNALS__?: VantrelInternals;
    __VANTREL__?: VantrelPageApi;
  }
}
