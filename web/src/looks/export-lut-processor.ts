// Grading of export frames on one offscreen renderer.
import type { ColorAdjust, ToneCurves } from './color-adjust';
import type { ParsedLut } from './cube-parser';
import { CUSTOM_LUT_ID } from './lut-catalog';
import { lutManager } from './lut-manager';
import { LutWebGLRenderer, type LutSource } from './LutWebGLRenderer';

export interface ExportLookScene {
  scene_id?: string | number;
  lut_id?: string;
  lut_enabled?: boolean;
  lut_custom_data?: unknown;
  [key: string]: unknown;
}

/** A scene's look is on when not switched off and it names a table or carries one. */
export function isSceneLookActive(scene: ExportLookScene | null | undefined): boolean {
  if (!scene || scene.lut_enabled === false) return false;
  return !!scene.lut_id || (typeof scene.lut_custom_data === 'string' && scene.lut_custom_data.length > 0);
}

export type PreloadedLuts = Map<string, ParsedLut>;

export async function preloadExportLuts(scenes: readonly ExportLookScene[]): Promise<PreloadedLuts> {
  const map: PreloadedLuts = new Map();
  await Promise.all(
    scenes.map(async (scene, i) => {
      if (!isSceneLookActive(scene)) return;
      const key = scene.scene_id !== undefined && scene.scene_id !== null && scene.scene_id !== '' ? String(scene.scene_id) : String(i);
      const custom = typeof scene.lut_custom_data === 'string' ? scene.lut_custom_data : undefined;
      const id = scene.lut_id || CUSTOM_LUT_ID;
      try {
        const lut = await lutManager().getParsedLut(id, custom);
        if (!lut) throw new Error('not loaded');
        for (const k of [`scene_${key}`, key, `idx_${i}`, String(i)]) map.set(k, lut);
        console.log(`[exportLutProcessor] scene ${key}: LUT ${id} (${lut.size}³)`);
      } catch (e) {
        console.warn(`[exportLutProcessor] scene ${key}: LUT ${id} not loaded:`, e);
      }
    }),
  );
  return map;
}

export function findSceneLut(map: PreloadedLuts, sceneId: string | number | null | undefined, index: number): ParsedLut | undefined {
  const keys: string[] = [];
  if (sceneId !== undefined && sceneId !== null && sceneId !== '') keys.push(`scene_${sceneId}`, String(sceneId));
  keys.push(`idx_${index}`, String(index));
  for (const k of keys) {
    const hit = map.get(k);
    if (hit) return hit;
  }
  return undefined;
}

export type ExportResolution = 'original' | '1080p' | '4k' | string;

export interface ExportEffect {
  effectId?: string;
  effectType?: number;
  time?: number;
  progress?: number;
  intensity?: number;
}

let renderer: LutWebGLRenderer | null = null;
let hiddenCanvas: HTMLCanvasElement | null = null;
let uploaded: ParsedLut | null = null;
let size: [number, number] | null = null;
let copy: { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D; image: ImageData; rows: Uint8Array } | null = null;
let staging: { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null = null;

function exportSourceSize(source: LutSource): [number, number] {
  const s = source as unknown as Record<string, number | undefined>;
  const w = s.displayWidth || s.codedWidth || s.videoWidth || s.width || 0;
  const h = s.displayHeight || s.codedHeight || s.videoHeight || s.height || 0;
  return [w, h];
}

/** The export frame size and sharpening for a source size. */
export function exportTarget(w: number, h: number, resolution: ExportResolution, sharpenBase: number): { width: number; height: number; sharpness: number } {
  let tw = w;
  let th = h;
  let sharpness = 0;
  if (resolution !== 'original') {
    const short = Math.min(w, h);
    const goal = resolution === '4k' ? 2160 : 1080;
    if (short < goal) {
      tw = Math.round((w * goal) / short);
      th = Math.round((h * goal) / short);
    }
    const factor = short > 0 && short < goal ? goal / short : 1;
    sharpness = factor > 1.2 ? Math.min(0.55, sharpenBase) : Math.min(0.2, 0.4 * sharpenBase);
  }
  const even = (v: number) => Math.max(2, Math.floor(v / 2) * 2);
  return { width: even(tw), height: even(th), sharpness };
}

function exportRenderer(width: number, height: number): LutWebGLRenderer {
  if (!renderer) {
    hiddenCanvas = document.createElement('canvas');
    Object.assign(hiddenCanvas.style, {
      position: 'fixed',
      left: '-10000px',
      top: '-10000px',
      width: '1px',
      height: '1px',
      opacity: '0.01',
      pointerEvents: 'none',
    });
    document.body.appendChild(hiddenCanvas);
    renderer = new LutWebGLRenderer(width, height, hiddenCanvas, true);
    size = [width, height];
  } else if (!size || size[0] !== width || size[1] !== height) {
    const c = renderer.getCanvas();
    c.width = width;
    c.height = height;
    renderer.invalidateVideoCache(true);
    size = [width, height];
  }
  return renderer;
}

/** A 2D canvas of that size, kept for reading back. */
function canvas2d(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  return ctx ? { canvas, ctx } : null;
}

const OPAQUE_FORMATS: ReadonlySet<string> = new Set(['I420', 'NV12', 'RGBX', 'BGRX']);

/**
 * A decoded frame drawn into a 2D canvas first: the web view uploads a
 * VideoFrame to a texture about 17 ms slower per 1080x1920 frame than it
 * draws it into a 2D canvas and uploads that, to the same pixels. Frames with
 * alpha go straight up, as the 2D canvas would premultiply them.
 */
function uploadSource(source: LutSource, w: number, h: number): LutSource {
  if (typeof VideoFrame === 'undefined' || !(source instanceof VideoFrame) || !OPAQUE_FORMATS.has(source.format ?? '')) return source;
  if (!staging || staging.canvas.width !== w || staging.canvas.height !== h) {
    const made = canvas2d(w, h);
    if (!made) return source;
    staging = made;
  }
  staging.ctx.drawImage(source, 0, 0, w, h);
  return staging.canvas;
}

/**
 * The graded frame as a 2D canvas. Drawing the GL canvas into the export's
 * canvas costs about 15 ms per 1080x1920 frame under software GL; reading its
 * pixels and putting them into a 2D canvas costs about half, to the same pixels.
 */
function copiedOut(r: LutWebGLRenderer): HTMLCanvasElement {
  const { width, height } = r.getCanvas();
  if (!copy || copy.canvas.width !== width || copy.canvas.height !== height) {
    const made = canvas2d(width, height);
    if (!made) throw new Error('[LUT Export] no 2D canvas for the graded frame');
    copy = { ...made, image: made.ctx.createImageData(width, height), rows: new Uint8Array(width * height * 4) };
  }
  r.readPixelsTopDown(copy.image.data, copy.rows);
  copy.ctx.putImageData(copy.image, 0, 0);
  return copy.canvas;
}

export function renderExportLutFrame(
  source: LutSource,
  lut: ParsedLut | null | undefined,
  intensity = 0.85,
  resolution: ExportResolution = '1080p',
  sharpenBase = 0.5,
  debug = false,
  protectSkin = false,
  skinIntensity = 0.8,
  effect?: ExportEffect | null,
  colorAdjust?: ColorAdjust | null,
  curves?: ToneCurves | null,
): HTMLCanvasElement {
  const [w, h] = exportSourceSize(source);
  if (!w || !h) throw new Error(`[LUT Export] Invalid source dimensions: ${w}x${h}`);
  const target = exportTarget(w, h, resolution, sharpenBase);
  const r = exportRenderer(target.width, target.height);
  if (lut && lut !== uploaded) {
    r.uploadLut(lut);
    uploaded = lut;
  }
  const started = debug ? performance.now() : 0;
  r.render(uploadSource(source, w, h), lut ? intensity : 0, target.width, target.height, {
    forceTextureUpload: true,
    waitForGpu: true,
    sharpness: target.sharpness,
    protectSkinTone: protectSkin,
    skinToneIntensity: skinIntensity,
    ...(effect?.effectType !== undefined ? { effectType: effect.effectType } : { effectId: effect?.effectId }),
    time: effect?.time ?? 0,
    effectProg: effect?.progress ?? 0,
    effectIntensity: effect?.intensity ?? 1,
    colorAdjust: colorAdjust ?? null,
    curves: curves ?? null,
  });
  const canvas = copiedOut(r);
  if (debug) {
    console.log(
      `[Export:Timing] Frame LUT render done in ${(performance.now() - started).toFixed(2)}ms (${w}x${h} -> ${target.width}x${target.height})`,
    );
  }
  return canvas;
}

export function disposeExportLutRenderer(): void {
  hiddenCanvas?.remove();
  hiddenCanvas = null;
  renderer?.destroy();
  renderer = null;
  uploaded = null;
  size = null;
  copy = null;
  staging = null;
}

/** The export's grading functions as one record. */
export const exportLutProcessor = {
  preloadExportLuts,
  renderExportLutFrame,
  disposeExportLutRenderer,
  findSceneLut,
};
