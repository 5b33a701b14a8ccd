// Runs in the browser for make-previews.mjs: draws the two sample pictures and
// renders the frames of one transition body or one effect as RGBA bytes.
import { LutWebGLRenderer } from '@/looks/LutWebGLRenderer';
import { effectCodeForId } from '@/looks/effect-codes';
import { TransitionRenderer } from '@/transitions/transition-renderer';
import { TransitionBodies } from '@/transitions/bodies';
import { isWaveformEffect, waveformBars } from '@/transitions/waveform';

interface Options {
  width: number;
  height: number;
  frames: number;
}

/** A warm evening (sun, hills) and a cool grid city: different enough to show any transition. */
function samplePicture(which: 0 | 1, w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d')!;
  const sky = g.createLinearGradient(0, 0, 0, h);
  if (which === 0) {
    sky.addColorStop(0, '#ff7e5f');
    sky.addColorStop(1, '#6a3093');
    g.fillStyle = sky;
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#ffd86b';
    g.beginPath();
    g.arc(w * 0.68, h * 0.42, h * 0.2, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#2d1b4e';
    g.beginPath();
    g.moveTo(0, h);
    for (let x = 0; x <= w; x += 4) g.lineTo(x, h * (0.72 + 0.1 * Math.sin(x / (w / 6))));
    g.lineTo(w, h);
    g.fill();
  } else {
    sky.addColorStop(0, '#0f9b8e');
    sky.addColorStop(1, '#0b3d91');
    g.fillStyle = sky;
    g.fillRect(0, 0, w, h);
    for (let i = 0; i < 9; i++) {
      const bw = w / 10;
      const bh = h * (0.3 + 0.5 * ((i * 37) % 10) / 10);
      g.fillStyle = i % 2 ? '#e8f1ff' : '#9fd3ff';
      g.fillRect(i * bw * 1.1 + 4, h - bh, bw * 0.8, bh);
    }
  }
  return c;
}

function read(source: HTMLCanvasElement, out: Uint8Array, frame: number, o: Options, overlay?: (g: CanvasRenderingContext2D) => void) {
  const c = document.createElement('canvas');
  c.width = o.width;
  c.height = o.height;
  const g = c.getContext('2d')!;
  g.drawImage(source, 0, 0, o.width, o.height);
  overlay?.(g);
  out.set(g.getImageData(0, 0, o.width, o.height).data, frame * o.width * o.height * 4);
}

/** Progress of frame i: a short hold at each end so the loop reads as from → to. */
function progressAt(i: number, frames: number): number {
  const hold = Math.max(1, Math.round(frames / 8));
  return Math.min(1, Math.max(0, (i - hold) / Math.max(1, frames - 2 * hold - 1)));
}

function toBase64(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export function renderTransition(id: string, o: Options): string {
  const canvas = document.createElement('canvas');
  canvas.width = o.width;
  canvas.height = o.height;
  const r = new TransitionRenderer(canvas);
  r.setImage('from', samplePicture(0, o.width, o.height));
  r.setImage('to', samplePicture(1, o.width, o.height));
  r.setBody(TransitionBodies[id]);
  const out = new Uint8Array(o.width * o.height * 4 * o.frames);
  for (let i = 0; i < o.frames; i++) {
    r.draw(progressAt(i, o.frames), o.width, o.height);
    read(canvas, out, i, o);
  }
  r.destroy();
  return toBase64(out);
}

let lut: LutWebGLRenderer | null = null;

export function renderEffect(id: string, o: Options): string {
  const picture = samplePicture(0, o.width, o.height);
  const out = new Uint8Array(o.width * o.height * 4 * o.frames);
  const code = effectCodeForId(id);
  const waveform = isWaveformEffect({ effectId: id });
  lut ??= new LutWebGLRenderer(o.width, o.height, undefined, true);
  for (let i = 0; i < o.frames; i++) {
    const p = i / Math.max(1, o.frames - 1);
    let frame = picture;
    if (code > 0) frame = lut.render(picture, 0, o.width, o.height, { effectType: code, effectProg: p, time: p * 2, forceTextureUpload: true, waitForGpu: true });
    read(frame, out, i, o, waveform ? (g) => drawBars(g, i * 3, o) : undefined);
  }
  return toBase64(out);
}

function drawBars(g: CanvasRenderingContext2D, frame: number, o: Options) {
  const bars = waveformBars(frame);
  const scale = o.height / 200;
  const width = bars.length * 6.5 * scale;
  const x0 = (o.width - width) / 2;
  const base = o.height * 0.85;
  g.fillStyle = 'rgba(0,0,0,0.5)';
  g.fillRect(x0 - 6 * scale, base - 40 * scale, width + 12 * scale, 44 * scale);
  bars.forEach((b, i) => {
    g.fillStyle = `rgba(255,255,255,${b.opacity})`;
    g.fillRect(x0 + i * 6.5 * scale, base - b.height * scale - 2 * scale, 3 * scale, b.height * scale);
  });
}

export function effectHasCode(id: string): boolean {
  return effectCodeForId(id) > 0 || isWaveformEffect({ effectId: id });
}
