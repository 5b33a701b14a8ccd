// What the export loop asks of the frame drawing. The compositor answers it;
// the plain source below draws simple frames for projects without it.
import type { PlacedScene } from './timing';
import { str, type ExportOptions } from './types';

export interface FrameSetup {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  scale: number;
  fps: number;
  totalSec: number;
  placed: PlacedScene[];
  options: ExportOptions;
  onProgress: (percent: number, status: string) => void;
}

export interface FrameToDraw {
  index: number;
  t: number;
  active: PlacedScene | null;
  /** FFmpeg lays the source video underneath: draw only the overlays, on a transparent canvas. */
  passThrough: boolean;
}

export interface ExportFrameSource {
  /** Loads every asset; may answer the first scene video's own size. */
  prepare(setup: FrameSetup): Promise<{ sourceSize?: { width: number; height: number } } | void>;
  /** The output size changed after `prepare` (the source video's own size). */
  resize?(width: number, height: number, scale: number): void;
  /** False when a scene cannot be drawn (its code yields no renderer). */
  canDraw(scene: PlacedScene): boolean;
  draw(frame: FrameToDraw): Promise<void> | void;
  /** Pauses the loaded videos before the encoders finish. */
  pauseMedia?(): void;
  /** Starts the page's own decoder on the single scene's source (from `fromSec`); true when it draws that video itself. */
  startDecoder?(source: string, fromSec: number): Promise<boolean>;
  /** Closes the code-scene renderers and the decoders: first in the clean-up, before the session. */
  releaseRenderers?(): Promise<void> | void;
  /** The compositor's caches and the colour-look processor: after the encoders and the audio. */
  release(): void;
  /** What the file goes without (a scene's video that never loaded, media a code scene could not hand over), one line each. */
  omissions?(): string[];
}

const PALETTE = ['#1E3A8A', '#065F46', '#7C2D12', '#581C87', '#0F766E'];

/** Each scene as its background colour with its title; black between scenes. */
export function plainFrameSource(): ExportFrameSource {
  let setup: FrameSetup | null = null;
  return {
    async prepare(s) {
      setup = s;
      s.onProgress(15, 'Đang tải tài nguyên...');
    },
    canDraw: () => true,
    draw({ active, passThrough }) {
      const s = setup!;
      const { ctx, width, height } = s;
      if (passThrough) {
        ctx.clearRect(0, 0, width, height);
        return;
      }
      ctx.fillStyle = active ? str(active.scene.bg_color) || PALETTE[active.index % PALETTE.length]! : '#000000';
      ctx.fillRect(0, 0, width, height);
      const title = active ? str(active.scene.title) || str(active.scene.text) : '';
      if (title) {
        ctx.fillStyle = '#FFFFFF';
        ctx.font = `bold ${Math.round(24 * s.scale)}px sans-serif`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(title, width / 2, height / 2);
      }
    },
    release() {
      setup = null;
    },
  };
}
