// Page-side checks and figures of the transition renderer for the real studio
// window (tests/web/transitions_window_test.py, bench/transitions_bench.py).
import { TransitionCatalog } from '@/transitions/catalog';
import { TRANSITION_VERTEX_SHADER, wrapGlTransitionSource } from '@/transitions/glsl';
import { TransitionBodies } from '@/transitions/bodies';
import { TransitionRenderer } from '@/transitions/transition-renderer';

/** Ids whose wrapped body does not compile or link, per context kind. */
export function compileAll(): Record<string, string[] | null> {
  const out: Record<string, string[] | null> = {};
  for (const kind of ['webgl', 'webgl2'] as const) {
    const gl = document.createElement('canvas').getContext(kind) as WebGLRenderingContext | null;
    if (!gl) {
      out[kind] = null;
      continue;
    }
    const shader = (type: number, text: string) => {
      const s = gl.createShader(type)!;
      gl.shaderSource(s, text);
      gl.compileShader(s);
      return s;
    };
    const vertex = shader(gl.VERTEX_SHADER, TRANSITION_VERTEX_SHADER);
    const failed: string[] = [];
    for (const e of TransitionCatalog) {
      const frag = shader(gl.FRAGMENT_SHADER, wrapGlTransitionSource(TransitionBodies[e.id]));
      const p = gl.createProgram()!;
      gl.attachShader(p, vertex);
      gl.attachShader(p, frag);
      gl.linkProgram(p);
      if (!gl.getShaderParameter(frag, gl.COMPILE_STATUS) || !gl.getProgramParameter(p, gl.LINK_STATUS)) {
        failed.push(e.id + ': ' + (gl.getShaderInfoLog(frag) || gl.getProgramInfoLog(p)));
      }
      gl.deleteProgram(p);
      gl.deleteShader(frag);
    }
    out[kind] = failed;
  }
  return out;
}

function solid(top: string, bottom: string, w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d')!;
  g.fillStyle = top;
  g.fillRect(0, 0, w, h / 2);
  g.fillStyle = bottom;
  g.fillRect(0, h / 2, w, h / 2);
  return c;
}

function pixel(gl: WebGLRenderingContext, x: number, yFromTop: number): number[] {
  const px = new Uint8Array(4);
  gl.readPixels(x, gl.drawingBufferHeight - 1 - yFromTop, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
  return Array.from(px.slice(0, 3));
}

/** Top and bottom pixels at progress 0 and the middle at 1, for a few bodies. */
export function endPixels(ids: string[]): Record<string, { top0: number[]; bottom0: number[]; mid1: number[] }> {
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const r = new TransitionRenderer(canvas);
  r.setImage('from', solid('#ff0000', '#00ff00', 64, 64));
  r.setImage('to', solid('#0000ff', '#0000ff', 64, 64));
  const gl = canvas.getContext('webgl') as WebGLRenderingContext;
  const out: Record<string, { top0: number[]; bottom0: number[]; mid1: number[] }> = {};
  for (const id of ids) {
    r.setBody(TransitionBodies[id]);
    r.draw(0, 64, 64);
    const top0 = pixel(gl, 32, 6);
    const bottom0 = pixel(gl, 32, 57);
    r.draw(1, 64, 64);
    out[id] = { top0, bottom0, mid1: pixel(gl, 32, 32) };
  }
  r.destroy();
  return out;
}

/** Transition frames per second at 1080x1920, one pixel read back per frame so each is really drawn. */
export function transitionFps(ids: string[], frames = 30): Record<string, number> {
  const canvas = document.createElement('canvas');
  canvas.width = 1080;
  canvas.height = 1920;
  const r = new TransitionRenderer(canvas);
  r.setImage('from', solid('#ff7e5f', '#6a3093', 1080, 1920));
  r.setImage('to', solid('#0f9b8e', '#0b3d91', 1080, 1920));
  const gl = canvas.getContext('webgl') as WebGLRenderingContext;
  const out: Record<string, number> = {};
  for (const id of ids) {
    r.setBody(TransitionBodies[id]);
    r.draw(0.5, 1080, 1920);
    pixel(gl, 0, 0);
    const t = performance.now();
    for (let i = 0; i < frames; i++) {
      r.draw(i / frames, 1080, 1920);
      pixel(gl, 540, 960);
    }
    out[id] = (frames * 1000) / (performance.now() - t);
  }
  r.destroy();
  return out;
}
