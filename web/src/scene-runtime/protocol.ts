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

/** A picture or video the frame shows but cannot read back (its origin is opaque): the page may hand it over. */
export interface SceneMediaRequest {
  kind: 'image' | 'video';
  /** The element's address as the frame loads it. */
  url: string;
  /** For a video, the time it is meant to show (seconds). */
  sec: number;
}

/** The page's answer to a media request: a bitmap it made, or null (the media stays out). */
export type SceneMediaProvider = (req: SceneMediaRequest) => Promise<ImageBitmap | null>;

export type HostMessage =
  | { type: 'load'; code: string; config: FrameSceneConfig }
  | { type: 'frame'; frame: number; isPlaying: boolean; props?: Record<string, unknown>; seq: number }
  | { type: 'capture'; id: number; frame: number; props?: Record<string, unknown> }
  | { type: 'model'; id: number; ok: boolean; bytes?: ArrayBuffer; error?: string }
  | { type: 'media'; id: number; bitmap?: ImageBitmap };

export type FrameMessage =
  | { type: 'ready' }
  | { type: 'loaded'; ok: boolean }
  | { type: 'drawn'; seq: number }
  | { type: 'captured'; id: number; bitmap?: ImageBitmap; error?: string }
  | { type: 'warn'; text: string }
  | { type: 'model'; id: number; url: string }
  | ({ type: 'media'; id: number } & SceneMediaRequest);

/** Warnings the frame forwards to the page's console (the texts of the scene runtime only). */
export const FORWARDED_WARNINGS = [
  'Dynamic scene code evaluation fallback:',
  'Evaluated component render error, falling back to ModularRenderer:',
  '[DynamicSceneErrorBoundary] Error rendering scene ',
];
