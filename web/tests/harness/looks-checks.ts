// Page-side checks of the look pipeline and the frame reader, shared by the
// Chromium tests and the real WebKitGTK window (bundled into each).
import { LutWebGLRenderer, parseCubeLut, recipeCubeTextForTests, type ParsedLut } from './looks-entry';
import { SequentialFrameReader } from '@/video/sequential-frame-reader';
import { WebCodecsDemuxer } from '@/video/webcodecs-demuxer';

const W = 48;
const H = 32;

/** A cube text whose entry at (r, g, b) is f(r, g, b), all in 0..1. */
export function cubeText(n: number, f: (r: number, g: number, b: number) => [number, number, number]): string {
  const lines = [`LUT_3D_SIZE ${n}`];
  for (let b = 0; b < n; b++)
    for (let g = 0; g < n; g++)
      for (let r = 0; r < n; r++) lines.push(f(r / (n - 1), g / (n - 1), b / (n - 1)).map((v) => v.toFixed(6)).join(' '));
  return lines.join('\n');
}

/** A colourful source picture: ramps in red and green, blue in bands. */
export function sourceCanvas(): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = W;
  c.height = H;
  const ctx = c.getContext('2d')!;
  const img = ctx.createImageData(W, H);
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const o = (y * W + x) * 4;
      img.data[o] = Math.round((x / (W - 1)) * 255);
      img.data[o + 1] = Math.round((y / (H - 1)) * 255);
      img.data[o + 2] = ((x >> 3) * 51 + (y >> 3) * 37) % 256;
      img.data[o + 3] = 255;
    }
  ctx.putImageData(img, 0, 0);
  return c;
}

function sourcePixels(c: HTMLCanvasElement): Uint8ClampedArray {
  return c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
}

/** The renderer's pixels, top row first. */
function readBack(r: LutWebGLRenderer, webgl1: boolean): Uint8Array {
  const canvas = r.getCanvas();
  const gl = canvas.getContext(webgl1 ? 'webgl' : 'webgl2') as WebGLRenderingContext;
  const w = canvas.width;
  const h = canvas.height;
  const raw = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, raw);
  const out = new Uint8Array(raw.length);
  for (let y = 0; y < h; y++) out.set(raw.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
  return out;
}

function maxDiff(a: ArrayLike<number>, b: ArrayLike<number>, map: (v: number) => number = (v) => v): number {
  let m = 0;
  for (let i = 0; i < a.length; i++) {
    if (i % 4 === 3) continue;
    m = Math.max(m, Math.abs(a[i]! - map(b[i]!)));
  }
  return m;
}

function makeRenderer(webgl1: boolean): LutWebGLRenderer {
  const canvas = document.createElement('canvas');
  // A canvas that already has a WebGL1 context has no WebGL2 one: the renderer takes the strip path.
  if (webgl1) canvas.getContext('webgl', { preserveDrawingBuffer: true, antialias: false, premultipliedAlpha: false, alpha: false });
  return new LutWebGLRenderer(W, H, canvas, true);
}

const waitFor = (target: EventTarget, name: string) => new Promise<void>((r) => target.addEventListener(name, () => r(), { once: true }));

export interface GpuReport {
  webgl2: boolean;
  webgl1Fallback: boolean;
  identityAtZero: number;
  noTable: number;
  invertAtOne: number;
  stripVsCube: number;
  cubeLookChangesPicture: number;
  greyEffectSpread: number;
  mirrorEffectChanges: number;
  /** A plain draw after the effects: each set of features has its own program, and going back must not keep the last one. */
  plainAfterEffects: number;
  skinNoEffectAtZero: number;
  tooLarge3D: string;
  tooLargeStrip: string;
  lost: { readyWhileLost: boolean; renderError: string; readyAfter: boolean; invertAfter: number } | null;
}

function spread(px: Uint8Array): number {
  let m = 0;
  for (let i = 0; i < px.length; i += 4) m = Math.max(m, Math.max(px[i]!, px[i + 1]!, px[i + 2]!) - Math.min(px[i]!, px[i + 1]!, px[i + 2]!));
  return m;
}

export async function runGpuChecks(): Promise<GpuReport> {
  const src = sourceCanvas();
  const srcPx = sourcePixels(src);
  const invert = parseCubeLut(cubeText(17, (r, g, b) => [1 - r, 1 - g, 1 - b]), 'invert');
  const look: ParsedLut = parseCubeLut(recipeCubeTextForTests('Cinematic_Teal_LUT_Studio_Orange'), 'teal');

  const r2 = makeRenderer(false);
  const r1 = makeRenderer(true);
  const draw = (r: LutWebGLRenderer, webgl1: boolean, intensity: number, options = {}) => {
    r.render(src, intensity, W, H, { forceTextureUpload: true, ...options });
    return readBack(r, webgl1);
  };

  const noTable = maxDiff(draw(r2, false, 1), srcPx);
  r2.uploadLut(invert);
  const identityAtZero = maxDiff(draw(r2, false, 0), srcPx);
  const skinNoEffectAtZero = maxDiff(draw(r2, false, 0, { protectSkinTone: true, skinToneIntensity: 1 }), srcPx);
  const invertAtOne = maxDiff(draw(r2, false, 1), srcPx, (v) => 255 - v);

  r2.uploadLut(look);
  r1.uploadLut(look);
  const cube = draw(r2, false, 1);
  const strip = draw(r1, true, 1);
  const stripVsCube = maxDiff(cube, strip);
  const cubeLookChangesPicture = maxDiff(cube, srcPx);

  r2.uploadLut(null);
  const grey = draw(r2, false, 0, { effectId: 'grayscale_underlayer_push' });
  const mirrored = draw(r2, false, 0, { effectType: 19 });
  const plainAfterEffects = maxDiff(draw(r2, false, 0), srcPx);

  let tooLarge3D = '';
  let tooLargeStrip = '';
  const gl2 = r2.getCanvas().getContext('webgl2')!;
  const limit3d = gl2.getParameter(gl2.MAX_3D_TEXTURE_SIZE) as number;
  const fake = (n: number) => ({ size: n, stripWidth: n * n, stripHeight: n, title: '', data: new Float32Array(4), lut3DData: new Uint8Array(4), uint8Data: new Uint8Array(4) });
  try {
    r2.uploadLut(fake(limit3d + 1));
  } catch (e) {
    tooLarge3D = String((e as Error).message);
  }
  try {
    r1.uploadLut(fake(256));
  } catch (e) {
    tooLargeStrip = String((e as Error).message);
  }

  let lost: GpuReport['lost'] = null;
  r2.uploadLut(invert);
  const ext = gl2.getExtension('WEBGL_lose_context');
  if (ext) {
    const canvas = r2.getCanvas();
    const gone = waitFor(canvas, 'webglcontextlost');
    ext.loseContext();
    await gone;
    // restoring is allowed only once the lost event's dispatch has finished
    await new Promise((r) => setTimeout(r, 0));
    const readyWhileLost = r2.isReady();
    let renderError = '';
    try {
      r2.render(src, 1, W, H, { forceTextureUpload: true });
    } catch (e) {
      renderError = String((e as Error).message);
    }
    const back = waitFor(canvas, 'webglcontextrestored');
    ext.restoreContext();
    await back;
    lost = { readyWhileLost, renderError, readyAfter: r2.isReady(), invertAfter: maxDiff(draw(r2, false, 1), srcPx, (v) => 255 - v) };
  }

  const report: GpuReport = {
    webgl2: r2.usesWebGL2,
    webgl1Fallback: !r1.usesWebGL2 && r1.isReady(),
    identityAtZero,
    noTable,
    invertAtOne,
    stripVsCube,
    cubeLookChangesPicture,
    greyEffectSpread: spread(grey),
    mirrorEffectChanges: maxDiff(mirrored, srcPx),
    plainAfterEffects,
    skinNoEffectAtZero,
    tooLarge3D,
    tooLargeStrip,
    lost,
  };
  r1.destroy();
  r2.destroy();
  return report;
}

export interface ReaderReport {
  ok: boolean;
  width: number;
  height: number;
  answered: number[];
  inOrder: boolean;
  at50000: number | null;
  closedBefore50000: boolean;
  maxOpen: number;
  openAfterDispose: number;
  made: number;
}

/** Reads every frame of a 30 fps file in time order, counting frames made and closed. */
export async function runReaderCheck(url: string): Promise<ReaderReport> {
  const open = new Set<VideoFrame>();
  let made = 0;
  let maxOpen = 0;
  const Real = window.VideoDecoder;
  const realClose = VideoFrame.prototype.close;
  VideoFrame.prototype.close = function (this: VideoFrame) {
    open.delete(this);
    realClose.call(this);
  };
  class Counting extends Real {
    constructor(init: VideoDecoderInit) {
      super({
        ...init,
        output: (f: VideoFrame) => {
          made++;
          open.add(f);
          maxOpen = Math.max(maxOpen, open.size);
          init.output(f);
        },
      });
    }
  }
  (window as unknown as { VideoDecoder: unknown }).VideoDecoder = Counting;
  const reader = new SequentialFrameReader();
  try {
    // Timestamps count from the file's first presentation time (B-frames shift it).
    const probe = new WebCodecsDemuxer();
    await probe.loadFromUrl(url);
    const base = Math.min(...probe.getSamples().map((s) => s.pts));
    const ok = await reader.init(url);
    const info = reader.getTrackInfo();
    const answered: number[] = [];
    // A busy machine decodes slower than the reader's short wait: ask again until the
    // frame due at `t` (one at or after `due`) is there, as a slow export would.
    const ask = async (t: number, due: number) => {
      let f: VideoFrame | null = null;
      for (let i = 0; i < 200; i++) {
        f = await reader.getFrameForTimeUs(base + t);
        if (f && f.timestamp >= base + due) break;
        await new Promise((r) => setTimeout(r, 10));
      }
      return f;
    };
    const f0 = await ask(0, 0);
    if (f0) answered.push(f0.timestamp - base);
    const first = f0;
    const f50 = await ask(50000, 33333);
    const at50000 = f50 ? f50.timestamp - base : null;
    const closedBefore50000 = !!first && !open.has(first);
    for (let k = 2; k < 60; k++) {
      const t = Math.round((k * 1e6) / 30);
      // due: a frame within one frame interval before t (the last one at or before t)
      const f = await ask(t, t - 33334);
      if (f) answered.push(f.timestamp - base);
    }
    let inOrder = true;
    for (let i = 1; i < answered.length; i++) if (answered[i]! < answered[i - 1]!) inOrder = false;
    reader.dispose();
    return {
      ok,
      width: info?.width ?? 0,
      height: info?.height ?? 0,
      answered,
      inOrder,
      at50000,
      closedBefore50000,
      maxOpen,
      openAfterDispose: open.size,
      made,
    };
  } finally {
    (window as unknown as { VideoDecoder: unknown }).VideoDecoder = Real;
    VideoFrame.prototype.close = realClose;
  }
}
