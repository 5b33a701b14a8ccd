// Window events and session keys through which the frame hands work to the
// tab pages (a tab reads them when it mounts, or listens while mounted).
import { writeStored } from './web-storage';

export const GO_HOME_EVENT = 'fennick:go-home';
export const OPEN_PROJECT_EVENT = 'fennick:open-project';
export const USE_AUDIO_EVENT = 'fennick:use-audio';

export const OPEN_PROJECT_SESSION_KEY = 'fennick_open_project_id';
export const USE_AUDIO_URL_SESSION_KEY = 'fennick_use_audio_url';
export const USE_AUDIO_NAME_SESSION_KEY = 'fennick_use_audio_name';

export interface OpenProjectDetail {
  projectId: string;
}

export interface UseAudioDetail {
  audioUrl: string;
  audioName: string;
}

/** Leaves the project for the video tab and tells a mounted one at once. */
export function announceOpenProject(projectId: string): void {
  writeStored(OPEN_PROJECT_SESSION_KEY, projectId, 'session');
  window.dispatchEvent(new CustomEvent<OpenProjectDetail>(OPEN_PROJECT_EVENT, { detail: { projectId } }));
}

/** Leaves a library sound for the video tab and tells a mounted one at once. */
export function announceUseAudio(audioUrl: string, audioName: string): void {
  writeStored(USE_AUDIO_URL_SESSION_KEY, audioUrl, 'session');
  writeStored(USE_AUDIO_NAME_SESSION_KEY, audioName, 'session');
  window.dispatchEvent(new CustomEvent<UseAudioDetail>(USE_AUDIO_EVENT, { detail: { audioUrl, audioName } }));
}
