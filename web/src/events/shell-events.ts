// Events the native core sends to every window: names and payloads in one
// table, and a listener that can be cancelled before the shell has answered.
import { listenEvent } from '@/desktop/shell';
import type { UnlistenFn } from '@/desktop/shell-types';

export interface DownloadProgressPayload {
  downloaded?: number;
  total?: number;
  percent?: number;
  [key: string]: unknown;
}

export interface ShellEventMap {
  'kokoro-download-progress': DownloadProgressPayload;
  'kokoro-download-done': unknown;
  'whisper-download-progress': DownloadProgressPayload;
  'google-auth-result': unknown;
  'google-auth-error': unknown;
  'mcp://open-project': { project_id: string; [key: string]: unknown };
  'mcp://export-project': { project_id: string; [key: string]: unknown };
}

export type ShellEventName = keyof ShellEventMap;

/**
 * Listens to a shell event. The shell answers its unlisten function later; the
 * function answered here may be called at once: the listener is then dropped
 * as soon as the shell's answer arrives, and no event reaches the handler after
 * the call. Outside the desktop (or when listening fails) it does nothing.
 */
export function subscribeShellEvent<K extends ShellEventName>(
  name: K,
  handler: (payload: ShellEventMap[K]) => void,
): UnlistenFn {
  let stopped = false;
  let unlisten: UnlistenFn | null = null;
  listenEvent<ShellEventMap[K]>(name, (event) => {
    if (!stopped) handler(event.payload);
  }).then(
    (fn) => {
      if (stopped) fn();
      else unlisten = fn;
    },
    () => {
      /* no shell, or it refused: nothing to undo */
    },
  );
  return () => {
    if (stopped) return;
    stopped = true;
    unlisten?.();
    unlisten = null;
  };
}
