// The brand outro: the logo assembling from its layers, or a plain fade on black.
import { context2d, makeCanvas, type AnyCanvas, type Ctx2D } from '@/scene-spec/canvas';
import type { LoadedAsset } from '@/scene-spec/image-cache';
import { S, drawContained, font, type MediaMap } from './draw';
import type { FinancialScene } from './types';

const RASTER = 512;
const layerCache = new WeakMap<object, AnyCanvas[]>();

/** Splits a logo into its five layers on a 512 x 512 raster (once per picture). */
export function splitLogoLayers(asset: LoadedAsset): AnyCanvas[] {
  const hit = layerCache.get(asset.image);
  if (hit) return hit;
  const source = makeCanvas(RASTER, RASTER);
  const sctx = context2d(source);
  const scale = Math.min(RASTER / asset.width, RASTER / asset.height);
  const dw = asset.width * scale;
  const dh = asset.height * scale;
  sctx.drawImage(asset.image, (RASTER - dw) / 2, (RASTER - dh) / 2, dw, dh);
  const pixels = sctx.getImageData(0, 0, RASTER, RASTER).data;
  const layers = Array.from({ length: 5 }, () => new ImageData(RASTER, RASTER));
  for (let y = 0; y < RASTER; y++) {
    for (let x = 0; x < RASTER; x++) {
      const o = (y * RASTER + x) * 4;
      const r = pixels[o]!, g = pixels[o + 1]!, b = pixels[o + 2]!, a = pixels[o + 3]!;
      const lo = Math.min(r, g, b);
      const hi = Math.max(r, g, b);
      if (a === 0 || lo > 238) continue;
      let layer = -1;
      if (hi - lo < 45 && hi < 200) layer = x < 382 && y < 350 ? 1 : 4;
      else if (hi - lo > 35) layer = y >= 322 && x >= 320 ? (y < 340 ? 2 : 3) : 0;
      if (layer < 0) continue;
      const d = layers[layer]!.data;
      d[o] = r;
      d[o + 1] = g;
      d[o + 2] = b;
      d[o + 3] = a;
    }
  }
  const canvases = layers.map((data) => {
    const c = makeCanvas(RASTER, RASTER);
    context2d(c).putImageData(data, 0, 0);
    return c;
  });
  layerCache.set(asset.image, canvases);
  return canvases;
}

const backgrounds = new Map<string, AnyCanvas>();

/** The glow behind the assembling logo, painted once per page size. */
function assembleBackground(W: number, H: number): AnyCanvas {
  const key = W + 'x' + H;
  let canvas = backgrounds.get(key);
  if (!canvas) {
    canvas = makeCanvas(W, H);
    const ctx = context2d(canvas);
    ctx.fillStyle = '#FFFCFA';
    ctx.fillRect(0, 0, W, H);
    const glow = ctx.createRadialGradient(W / 2, 0.43 * H, 0, W / 2, 0.43 * H, 0.75 * Math.max(W, H));
    glow.addColorStop(0, '#FFEBDF');
    glow.addColorStop(0.46, '#FFF0F8');
    glow.addColorStop(1, '#FFFCFA');
    ctx.fillStyle = glow;
    ctx.fillRect(0, 0, W, H);
    if (backgrounds.size > 8) backgrounds.clear();
    backgrounds.set(key, canvas);
  }
  return canvas;
}

const ARRIVALS: [number, number, number, number][] = [
  [0, 65, 30, 0],
  [0.32, -140, 0, 0],
  [0.7, -180, 0, 0],
  [0.84, -150, 0, 0],
  [1.02, -65, 65, -0.22],
];

export function drawBrandOutro(ctx: Ctx2D, doc: FinancialScene, frame: number, fps: number, media: MediaMap): void {
  const W = doc.width;
  const H = doc.height;
  const t = frame / fps;
  const logo = media.get('brand/logo');
  if (doc.brand_outro_style === 'fennick-assemble-v1') {
    ctx.drawImage(assembleBackground(W, H), 0, 0);
    const d = Math.min(0.63 * W, 0.39 * H);
    const boxX = (W - d) / 2;
    const boxY = 0.43 * H - d / 2;
    const unit = Math.min(W / 1080, H / 1920);
    if (logo) {
      splitLogoLayers(logo).forEach((layer, k) => {
        const [delay, dx, dy, r] = ARRIVALS[k]!;
        const c = S((t - delay) / 0.65);
        if (c <= 0) return;
        ctx.save();
        ctx.globalAlpha = c;
        ctx.translate(boxX + d / 2 + dx * (1 - c) * unit, boxY + d / 2 + dy * (1 - c) * unit);
        ctx.rotate(r * (1 - c));
        const s = 0.94 + 0.06 * c;
        ctx.scale(s, s);
        ctx.drawImage(layer, -d / 2, -d / 2, d, d);
        ctx.restore();
      });
    }
    ctx.save();
    ctx.globalAlpha = S((t - 1.45) / 0.55);
    ctx.fillStyle = '#242028';
    ctx.font = font(600, 40 * unit);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText('by Fennick', W / 2, boxY + 0.91 * d);
    ctx.restore();
    return;
  }
  ctx.fillStyle = '#000000';
  ctx.fillRect(0, 0, W, H);
  ctx.save();
  ctx.globalAlpha = S(t / 0.65);
  const side = Math.min(0.28 * W, 0.23 * H);
  const top = 0.4 * H - side / 2;
  if (logo) drawContained(ctx, logo, (W - side) / 2, top, side, side);
  const name = doc.brand?.name;
  ctx.fillStyle = '#FFFFFF';
  ctx.font = font(700, Math.min(0.065 * W, 72));
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  ctx.fillText(!name || name === 'Fennick' ? 'by Fennick' : name, W / 2, top + side + 42);
  ctx.restore();
}
