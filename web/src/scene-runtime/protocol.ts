// Messages between the page and an isolated scene frame. They travel over a
// private MessageChannel handed to the frame once; the page ignores anything
// else the frame's window posts.

export const FRAME_INIT = 'fennick-scene-frame-init';

/** What the scene's timing and `useRemotion` answer inside the frame. */
export interface FrameSceneConfig {
  width: number;
  height: number;
  fps: number;
  durationInFrames: number;
  bgColor: string;
  hookVideoUrl?: string | null;
  videoUrl?: string | null;
  videoAudioVolume?: number;
  isVideoAudioMuted?: boolean;
  sceneId?: string;
  /** "inline": media inlined into the scene's SVG image every frame (the full road, for checks). */
  captureRoad?: 'layered' | 'inline';
}

export type HostMessage =
  | { type: 'load'; code: string; config: FrameSceneConfig }
  | { type: 'frame'; frame: number; isPlaying: boolean; props?: Record<string, unknown>; seq: number }
  | { type: 'capture'; id: number; frame: number; props?: Record<string, unknown> }
  | { type: 'model'; id: number; ok: boolean; bytes?: ArrayBuffer; error?: string };

export type FrameMessage =
  | { type: 'ready' }
  | { type: 'loaded'; ok: boolean }
  | { type: 'drawn'; seq: number }
  | { type: 'captured'; id: number; bitmap?: ImageBitmap; error?: string }
  | { type: 'warn'; text: string }
  | { type: 'model'; id: number; url: string };

/** Warnings the frame forwards to the page's console (the texts of the scene runtime only). */
export const FORWARDED_WARNINGS = [
  'Dynamic scene code evaluation fallback:',
  'Evaluated component render error, falling back to ModularRenderer:',
  '[DynamicSceneErrorBoundary] Error rendering scene ',
];
