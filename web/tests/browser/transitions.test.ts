// Transition bodies and the shader canvas in Chromium: every body compiles, the
// canvas shows the from picture at 0 and the to picture at 1, falls back to the
// crossfade, and keeps one context.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

/**
 * Opens the harness page with counting spies on the WebGL calls the canvas makes,
 * and two pictures: "from" red on top and green below, "to" blue.
 */
async function openCanvasPage(): Promise<OpenedPage> {
  const opened = await h.open();
  await opened.page.evaluate(async () => {
    const w = window as unknown as Json;
    const counts: Record<string, number> = { getContext: 0, compileFragment: 0, link: 0, imageUploads: 0 };
    w.glCounts = counts;
    const P = WebGLRenderingContext.prototype;
    const wrap = (name: string, count: (self: WebGLRenderingContext, args: unknown[]) => void) => {
      const real = (P as unknown as Json)[name];
      (P as unknown as Json)[name] = function (this: WebGLRenderingContext, ...args: unknown[]) {
        count(this, args);
        return real.apply(this, args);
      };
    };
    const shaderTypes = new WeakMap<object, number>();
    wrap('createShader', () => {});
    const realCreate = P.createShader;
    P.createShader = function (type: number) {
      const s = realCreate.call(this, type);
      if (s) shaderTypes.set(s, type);
      return s;
    };
    wrap('compileShader', (self, [s]) => {
      if (shaderTypes.get(s as object) === self.FRAGMENT_SHADER) counts.compileFragment!++;
    });
    wrap('linkProgram', (_s, [p]) => {
      counts.link!++;
      w.lastProgram = p;
    });
    wrap('texImage2D', (_s, args) => {
      if (args.length === 6) counts.imageUploads!++;
    });
    const realGet = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, ...args: unknown[]) {
      if (this.closest('#fennick-mount')) counts.getContext!++;
      return (realGet as (...a: unknown[]) => unknown).apply(this, args);
    } as typeof realGet;
    const picture = (paint: (c: CanvasRenderingContext2D) => void) => {
      const c = document.createElement('canvas');
      c.width = 64;
      c.height = 64;
      paint(c.getContext('2d')!);
      return c.toDataURL('image/png');
    };
    w.fromPic = picture((c) => {
      c.fillStyle = '#ff0000';
      c.fillRect(0, 0, 64, 32);
      c.fillStyle = '#00ff00';
      c.fillRect(0, 32, 64, 32);
    });
    w.toPic = picture((c) => {
      c.fillStyle = '#0000ff';
      c.fillRect(0, 0, 64, 64);
    });
    w.toPic2 = picture((c) => {
      c.fillStyle = '#ffff00';
      c.fillRect(0, 0, 64, 64);
    });
    // The mounted canvas's pixel at (x, y) as fractions of its size, read through a 2D copy.
    w.pixelAt = (fx: number, fy: number) => {
      const gl = document.querySelector('#fennick-mount canvas') as HTMLCanvasElement | null;
      if (!gl) return null;
      const c = document.createElement('canvas');
      c.width = gl.width;
      c.height = gl.height;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(gl, 0, 0);
      return Array.from(ctx.getImageData(Math.floor(fx * (gl.width - 1)), Math.floor(fy * (gl.height - 1)), 1, 1).data);
    };
  });
  return opened;
}

async function mount(page: OpenedPage['page'], props: Json) {
  await page.evaluate((p) => {
    const w = window as unknown as Json;
    w.fennickMount.mount('GlslTransitionCanvas', { fromImage: w.fromPic, toImage: w.toPic, width: 64, height: 64, ...p });
  }, props);
}

async function update(page: OpenedPage['page'], props: Json) {
  await page.evaluate((p) => (window as unknown as Json).fennickMount.update(p), props);
}

/** Waits until the pixel at (fx, fy) is within 3 of the colour, then returns it. */
async function waitPixel(page: OpenedPage['page'], fx: number, fy: number, rgb: number[]): Promise<number[]> {
  try {
    await page.waitForFunction(
      ([x, y, want]) => {
        const p = (window as unknown as Json).pixelAt(x, y) as number[] | null;
        return !!p && want!.every((v: number, i: number) => Math.abs(p[i]! - v) <= 3);
      },
      [fx, fy, rgb] as const,
      { timeout: 10_000 },
    );
  } catch {
    // fall through: the caller's expectation shows the pixel found
  }
  return (await page.evaluate(([x, y]) => (window as unknown as Json).pixelAt(x, y), [fx, fy] as const)).slice(0, 3);
}

const bodyOf = (page: OpenedPage['page'], id: string) =>
  page.evaluate((i) => (window as unknown as Json).fennickTransitions.TransitionBodies[i] as string, id);

describe('transition bodies', () => {
  it('all 125 compile and link in WebGL1 and in WebGL2', async () => {
    const { page, errors } = await h.open();
    const r = await page.evaluate(() => {
      const T = (window as unknown as Json).fennickTransitions;
      const failures: string[] = [];
      const counts: Record<string, number> = {};
      for (const kind of ['webgl', 'webgl2'] as const) {
        const gl = document.createElement('canvas').getContext(kind) as WebGLRenderingContext | null;
        if (!gl) {
          failures.push(kind + ': no context');
          continue;
        }
        const shader = (type: number, text: string) => {
          const s = gl.createShader(type)!;
          gl.shaderSource(s, text);
          gl.compileShader(s);
          return s;
        };
        const vertex = shader(gl.VERTEX_SHADER, T.TRANSITION_VERTEX_SHADER);
        counts[kind] = 0;
        for (const e of T.TransitionCatalog) {
          const frag = shader(gl.FRAGMENT_SHADER, T.wrapGlTransitionSource(T.TransitionBodies[e.id]));
          const p = gl.createProgram()!;
          gl.attachShader(p, vertex);
          gl.attachShader(p, frag);
          gl.linkProgram(p);
          if (!gl.getShaderParameter(frag, gl.COMPILE_STATUS)) failures.push(`${kind} ${e.id}: ${gl.getShaderInfoLog(frag)}`);
          else if (!gl.getProgramParameter(p, gl.LINK_STATUS)) failures.push(`${kind} ${e.id}: ${gl.getProgramInfoLog(p)}`);
          else counts[kind]++;
          gl.deleteProgram(p);
          gl.deleteShader(frag);
        }
      }
      return { failures, counts };
    });
    expect(r.failures).toEqual([]);
    expect(r.counts).toEqual({ webgl: 125, webgl2: 125 });
    expect(errors).toEqual([]);
  });
});

describe('GlslTransitionCanvas', () => {
  it('shows the from picture upright at progress 0 and the to picture at 1', async () => {
    const { page, errors } = await openCanvasPage();
    // bodies that leave the pictures untouched at both ends, the crossfade, and ones with their own precision line
    for (const id of ['fade', 'wipeLeft', 'Directional', 'cube', 'AdvancedMosaic', 'dissolve', 'perlin', '']) {
      const body = id ? await bodyOf(page, id) : '';
      await mount(page, { glslSource: body, progress: 0 });
      expect(await waitPixel(page, 0.5, 0.1, [255, 0, 0]), `${id} @0 top`).toEqual([255, 0, 0]);
      expect(await waitPixel(page, 0.5, 0.9, [0, 255, 0]), `${id} @0 bottom`).toEqual([0, 255, 0]);
      await update(page, { progress: 1 });
      expect(await waitPixel(page, 0.5, 0.5, [0, 0, 255]), `${id} @1`).toEqual([0, 0, 255]);
      await update(page, { progress: 7 }); // clamped to 1
      expect(await waitPixel(page, 0.5, 0.5, [0, 0, 255]), `${id} @7`).toEqual([0, 0, 255]);
    }
    expect(errors).toEqual([]);
  });

  it('sets parameter uniforms from the declaration comments', async () => {
    const { page } = await openCanvasPage();
    const read = async (id: string, names: string[]) => {
      const links = await page.evaluate(() => (window as unknown as Json).glCounts.link as number);
      await mount(page, { glslSource: await bodyOf(page, id), progress: 0.3 });
      await page.waitForFunction((n) => (window as unknown as Json).glCounts.link > n, links);
      return page.evaluate((ns) => {
        const w = window as unknown as Json;
        const canvas = document.querySelector('#fennick-mount canvas') as HTMLCanvasElement;
        const gl = canvas.getContext('webgl')!;
        return ns.map((n) => {
          const v = gl.getUniform(w.lastProgram, gl.getUniformLocation(w.lastProgram, n)!);
          return typeof v === 'number' ? v : Array.from(v as Float32Array);
        });
      }, names);
    };
    expect(await read('AdvancedMosaic', ['pixelSize'])).toEqual([50]);
    expect(await read('Bounce', ['bounces', 'shadow_colour'])).toEqual([3, [0, 0, 0, 0.6].map((v) => Math.fround(v))]);
  });

  it('falls back to the crossfade with a warning when a body does not compile', async () => {
    const { page, console: lines } = await openCanvasPage();
    await mount(page, { glslSource: 'vec4 transition(vec2 uv) { return nothing_here; }', progress: 0.5 });
    const mid = await waitPixel(page, 0.5, 0.1, [128, 0, 128]);
    mid.forEach((v: number, i: number) => expect(Math.abs(v - [128, 0, 128][i]!)).toBeLessThanOrEqual(3));
    expect(lines.filter((l) => l.startsWith('GLSL Shader compile error, falling back:'))).toHaveLength(1);
  });

  it('keeps one context, compiles only when the body changes and uploads only changed pictures', async () => {
    const { page, errors } = await openCanvasPage();
    const counts = () => page.evaluate(() => ({ ...(window as unknown as Json).glCounts }));
    const fade = await bodyOf(page, 'fade');
    await mount(page, { glslSource: fade, progress: 0 });
    await waitPixel(page, 0.5, 0.1, [255, 0, 0]);
    expect(await counts()).toEqual({ getContext: 1, compileFragment: 1, link: 1, imageUploads: 2 });
    for (const p of [0.2, 0.4, 0.6, 0.8]) await update(page, { progress: p, width: 64, height: 64 });
    await update(page, { progress: 1 });
    await waitPixel(page, 0.5, 0.5, [0, 0, 255]);
    expect(await counts()).toEqual({ getContext: 1, compileFragment: 1, link: 1, imageUploads: 2 });
    await update(page, { glslSource: await bodyOf(page, 'wipeRight') });
    await update(page, { toImage: await page.evaluate(() => (window as unknown as Json).toPic2) });
    await waitPixel(page, 0.5, 0.5, [255, 255, 0]);
    expect(await counts()).toEqual({ getContext: 1, compileFragment: 2, link: 2, imageUploads: 3 });
    expect(errors).toEqual([]);
  });
});

describe('the preview stage overlay', () => {
  it('draws the active transition row and the waveform bars', async () => {
    const scenes = [
      { start_sec: 0, duration_sec: 2, image_url: 'data:,' },
      { start_sec: 2, duration_sec: 2 },
    ];
    const spans = [
      { start: 0, end: 2 },
      { start: 2, end: 4 },
    ];
    const items = [
      { id: 'fx_trans_1', startTime: 1.5, endTime: 2, duration: 0.5, shaderName: 'fade' },
      { id: 'fx_1', effectId: 'audio_waveform', startTime: 3, endTime: 4, duration: 1 },
    ];
    const m = await h.mount('TransitionStageOverlay', { items, scenes, spans, currentTime: 1.75, width: 64, height: 64 });
    const { page } = m;
    await expect.poll(() => page.locator('#fennick-mount canvas').count()).toBe(1);
    expect(await page.getByTestId('waveform-overlay').count()).toBe(0);
    await m.update({ currentTime: 3.5, currentFrame: 17 });
    await expect.poll(() => page.locator('#fennick-mount canvas').count()).toBe(0);
    const heights = await page.locator('[data-bar]').evaluateAll((els) => els.map((e) => (e as HTMLElement).style.height));
    const want = await page.evaluate(() =>
      ((window as unknown as Json).fennickTransitions.waveformBars(17) as { height: number }[]).map((b) => b.height + 'px'),
    );
    expect(heights).toEqual(want);
    expect(heights).toHaveLength(34);
    await m.update({ currentTime: 1.9 });
    await expect.poll(() => page.locator('#fennick-mount canvas').count()).toBe(1);
    await m.update({ visualStyle: 'vox_collage' });
    await expect.poll(() => page.locator('#fennick-mount canvas').count()).toBe(0);
    expect(m.errors).toEqual([]);
  });
});
