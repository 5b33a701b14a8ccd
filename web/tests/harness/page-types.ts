// What the harness page offers to `page.evaluate` callbacks.
import type * as desktop from '@/desktop';
import type { StudioNotificationStore } from '@/notifications/notification-store';
import type * as project from '@/project';

export type PageWindow = Window & {
  fennick: typeof desktop;
  fennickFrame: { StudioNotificationStore: typeof StudioNotificationStore };
};
export type ProjectPageWindow = Window & { fennickProject: typeof project };
export type TranscriptionPageWindow = Window & { fennickTranscription: typeof import('@/transcription') };
export type PlaybackPageWindow = Window & {
  fennickPlayback: typeof import('@/playback') & {
    createElement: typeof import('react').createElement;
    createRoot: typeof import('react-dom/client').createRoot;
    Profiler: typeof import('react').Profiler;
  };
};
export type KokoroPageWindow = Window & { fennickKokoro: typeof import('@/speech/kokoro') };
export type LooksPageWindow = Window & {
  fennickLooks: typeof import('@/looks');
  fennickVideo: typeof import('@/video');
  fennickReact?: {
    mount(el: HTMLElement, props: Record<string, unknown>): void;
    unmount(): void;
  };
};
export type LooksChecksWindow = Window & { fennickLooksChecks: typeof import('./looks-checks') };
export type ScenesPageWindow = Window & {
  fennickScenes: { sceneSpec: typeof import('@/scene-spec'); finance: typeof import('@/finance') };
};
export type ExportFramesWindow = Window & {
  fennickExportFrames: typeof import('@/export/frames') & { createElement: typeof import('react').createElement };
};
export type SceneRuntimeWindow = Window & {
  fennickSceneRuntime: typeof import('@/scene-runtime');
  fennickSceneChecks: typeof import('./scene-checks');
};
export type CaptionsPageWindow = Window & {
  fennickCaptions: {
    captions: typeof import('@/captions');
    checks: typeof import('./caption-checks');
    createElement: typeof import('react').createElement;
    createRoot: typeof import('react-dom/client').createRoot;
  };
};

export type ExportPageWindow = Window & { fennickExport: typeof import('@/export'); fennick: typeof desktop };
export type SpeechPageWindow = Window & {
  fennickSpeech: typeof import('@/speech');
  fennickSpeechChecks: typeof import('./speech-checks');
};
export type MusicWindow = ExportFramesWindow & {
  fennickMusic: typeof import('@/music/prepare') & typeof import('@/music/project') & typeof import('@/music/master') & typeof import('@/music/draw') & typeof import('@/music/analysis');
};
