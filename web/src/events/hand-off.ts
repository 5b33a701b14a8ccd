// Requests for a screen that may not be mounted yet (open a project, export a
// project, use this audio). The sender leaves the request here and wakes a
// mounted screen; whoever takes it first handles it, once. Open-project and
// use-audio survive a reload of the page (session storage), as before.
import { readStored, writeStored } from '@/app-frame/web-storage';
import { dispatchPageEvent } from './page-events';

export const OPEN_PROJECT_SESSION_KEY = 'fennick_open_project_id';
export const USE_AUDIO_URL_SESSION_KEY = 'fennick_use_audio_url';
export const USE_AUDIO_NAME_SESSION_KEY = 'fennick_use_audio_name';

export interface HandOffMap {
  'open-project': { projectId: string };
  'use-audio': { audioUrl: string; audioName: string };
  'export-project': { payload: unknown };
}

export type HandOffKind = keyof HandOffMap;

const exportQueue: HandOffMap['export-project'][] = [];

function removeStored(key: string): void {
  try {
    window.sessionStorage.removeItem(key);
  } catch {
    /* storage refused: nothing kept there */
  }
}

/** Leaves a request and wakes a mounted screen. A newer open-project or use-audio replaces an older one. */
export function postHandOff<K extends HandOffKind>(kind: K, request: HandOffMap[K]): void {
  if (kind === 'open-project') {
    const { projectId } = request as HandOffMap['open-project'];
    writeStored(OPEN_PROJECT_SESSION_KEY, projectId, 'session');
    dispatchPageEvent('fennick:open-project', { projectId });
  } else if (kind === 'use-audio') {
    const { audioUrl, audioName } = request as HandOffMap['use-audio'];
    writeStored(USE_AUDIO_URL_SESSION_KEY, audioUrl, 'session');
    writeStored(USE_AUDIO_NAME_SESSION_KEY, audioName, 'session');
    dispatchPageEvent('fennick:use-audio', { audioUrl, audioName });
  } else {
    exportQueue.push(request as HandOffMap['export-project']);
    dispatchPageEvent('fennick:export-project', request as HandOffMap['export-project']);
  }
}

/** Takes the waiting requests of a kind (oldest first); they are gone afterwards. */
export function takeHandOff<K extends HandOffKind>(kind: K): HandOffMap[K][] {
  if (kind === 'open-project') {
    const projectId = readStored(OPEN_PROJECT_SESSION_KEY, 'session');
    removeStored(OPEN_PROJECT_SESSION_KEY);
    return (projectId ? [{ projectId }] : []) as HandOffMap[K][];
  }
  if (kind === 'use-audio') {
    const audioUrl = readStored(USE_AUDIO_URL_SESSION_KEY, 'session');
    const audioName = readStored(USE_AUDIO_NAME_SESSION_KEY, 'session') ?? '';
    removeStored(USE_AUDIO_URL_SESSION_KEY);
    removeStored(USE_AUDIO_NAME_SESSION_KEY);
    return (audioUrl ? [{ audioUrl, audioName }] : []) as HandOffMap[K][];
  }
  return exportQueue.splice(0, exportQueue.length) as HandOffMap[K][];
}

/** Whether an export request waits for its screen (it stays until taken). */
export function exportHandOffWaiting(): boolean {
  return exportQueue.length > 0;
}

export const HAND_OFF_EVENT = {
  'open-project': 'fennick:open-project',
  'use-audio': 'fennick:use-audio',
  'export-project': 'fennick:export-project',
} as const satisfies Record<HandOffKind, string>;
