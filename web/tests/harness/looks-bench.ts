// Page-side figures for bench/looks_bench.py (the real studio window).
import { parseCubeLut } from '@/looks/cube-parser';
import { parseCubeLutAsync } from '@/looks/cube-worker';
import { recipeCubeText } from '@/looks/lut-recipes';
import { LutWebGLRenderer } from '@/looks/LutWebGLRenderer';
import { SequentialFrameReader } from '@/video/sequential-frame-reader';
import { WebCodecsDemuxer } from '@/video/webcodecs-demuxer';

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
}

export async function parseFigures(repeat = 7): Promise<{ mainMs: number; workerMs: number }> {
  const text = recipeCubeText('Cinematic_Teal_LUT_Studio_Orange');
  const main: number[] = [];
  const worker: number[] = [];
  await parseCubeLutAsync(text, 'warm-up');
  for (let i = 0; i < repeat; i++) {
    let t = performance.now();
    parseCubeLut(text, 'x');
    main.push(performance.now() - t);
    t = performance.now();
    await parseCubeLutAsync(text, 'x');
    worker.push(performance.now() - t);
  }
  return { mainMs: median(main), workerMs: median(worker) };
}

export function drawFigures(frames = 60): { fps: number; webgl2: boolean } {
  const src = document.createElement('canvas');
  src.width = 1080;
  src.height = 1920;
  const ctx = src.getContext('2d')!;
  const g = ctx.createLinearGradient(0, 0, 1080, 1920);
  g.addColorStop(0, '#1a6');
  g.addColorStop(1, '#e84');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 1080, 1920);
  const r = new LutWebGLRenderer(1080, 1920, undefined, true);
  r.uploadLut(parseCubeLut(recipeCubeText('Cinematic_Teal_LUT_Studio_Orange'), 'teal'));
  const draw = () =>
    r.render(src, 0.85, 1080, 1920, { forceTextureUpload: true, waitForGpu: true, protectSkinTone: true, colorAdjust: { contrast: 10 } });
  draw();
  const t = performance.now();
  for (let i = 0; i < frames; i++) draw();
  const fps = (frames * 1000) / (performance.now() - t);
  const webgl2 = r.usesWebGL2;
  r.destroy();
  return { fps, webgl2 };
}

export async function readerFigures(path: string): Promise<{ fps: number; frames: number }> {
  const probe = new WebCodecsDemuxer();
  await probe.loadFromUrl(path);
  const samples = probe.getSamples();
  const base = Math.min(...samples.map((s) => s.pts));
  const step = samples.length > 1 ? samples[1]!.duration : 33333;
  const reader = new SequentialFrameReader();
  if (!(await reader.init(path))) throw new Error('reader init failed');
  const t = performance.now();
  let frames = 0;
  for (let k = 0; k < samples.length; k++) {
    const due = base + k * step;
    for (let i = 0; i < 1000; i++) {
      const f = await reader.getFrameForTimeUs(due);
      if (f && f.timestamp >= due - step / 2) break;
    }
    frames++;
  }
  const fps = (frames * 1000) / (performance.now() - t);
  reader.dispose();
  return { fps, frames };
}
