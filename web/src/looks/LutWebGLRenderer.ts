// Draws a frame through the look pipeline on the GPU: WebGL2 with a 3D table
// texture, else WebGL1 with the 2D strip.
import { curveTable, shaderAdjustments, type ColorAdjust, type ToneCurves } from './color-adjust';
import type { ParsedLut } from './cube-parser';
import { effectCodeForId } from './effect-codes';
import { fragmentShader, QUAD_POSITIONS, QUAD_TEX_COORDS, VERTEX_SHADER_WEBGL1, VERTEX_SHADER_WEBGL2, type ShaderFeatures } from './lut-shaders';

export type LutSource = HTMLVideoElement | VideoFrame | HTMLCanvasElement | OffscreenCanvas | HTMLImageElement | ImageBitmap;

export interface LutRenderOptions {
  forceTextureUpload?: boolean;
  sharpness?: number;
  waitForGpu?: boolean;
  debug?: boolean;
  protectSkinTone?: boolean;
  skinToneIntensity?: number;
  effectType?: number;
  effectId?: string;
  time?: number;
  effectProg?: number;
  effectIntensity?: number;
  colorAdjust?: ColorAdjust | null;
  curves?: ToneCurves | null;
}

export const NOT_READY_TEXT = '[LutWebGLRenderer] Cannot render: WebGL pipeline is not initialized or context lost';

type GL = WebGL2RenderingContext | WebGLRenderingContext;

const UNIFORM_NAMES = [
  'u_videoTexture', 'u_lut3DTexture', 'u_lutTexture', 'u_lutSize', 'u_intensity', 'u_texelSize', 'u_sharpness',
  'u_protectSkin', 'u_skinIntensity', 'u_effectType', 'u_time', 'u_effectIntensity', 'u_exposure', 'u_brightness',
  'u_contrast', 'u_saturation', 'u_temperature', 'u_tint', 'u_highlights', 'u_shadows', 'u_vignette', 'u_curveTexture',
] as const;
type UniformName = (typeof UNIFORM_NAMES)[number];
type Uniforms = Partial<Record<UniformName, WebGLUniformLocation | null>>;

const ATTRIBUTES = ['a_position', 'a_texCoord'] as const;

type LutTable = ParsedLut | HTMLCanvasElement;

function isVideoElement(s: unknown): s is HTMLVideoElement {
  return typeof HTMLVideoElement !== 'undefined' && s instanceof HTMLVideoElement;
}

function isVideoFrame(s: unknown): s is VideoFrame {
  return typeof VideoFrame !== 'undefined' && s instanceof VideoFrame;
}

function isCanvasTable(t: unknown): t is HTMLCanvasElement {
  return typeof HTMLCanvasElement !== 'undefined' && t instanceof HTMLCanvasElement;
}

function sourceSize(source: LutSource): [number, number] {
  if (isVideoElement(source)) return [source.videoWidth, source.videoHeight];
  if (isVideoFrame(source)) {
    return [source.displayWidth || source.codedWidth, source.displayHeight || source.codedHeight];
  }
  if (typeof HTMLImageElement !== 'undefined' && source instanceof HTMLImageElement) {
    return [source.naturalWidth || source.width, source.naturalHeight || source.height];
  }
  return [(source as { width: number }).width, (source as { height: number }).height];
}

/** The 3D table bytes (red fastest) of an N² × N strip canvas. */
function stripCanvasToCube(canvas: HTMLCanvasElement, n: number): Uint8Array {
  const w = n * n;
  const copy = document.createElement('canvas');
  copy.width = w;
  copy.height = n;
  const ctx = copy.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('LUT strip canvas cannot be read');
  ctx.drawImage(canvas, 0, 0, w, n);
  const px = ctx.getImageData(0, 0, w, n).data;
  const out = new Uint8Array(n * n * n * 4);
  for (let b = 0; b < n; b++) {
    for (let g = 0; g < n; g++) {
      for (let r = 0; r < n; r++) {
        const src = (g * w + b * n + r) * 4;
        const dst = (r + g * n + b * n * n) * 4;
        out[dst] = px[src]!;
        out[dst + 1] = px[src + 1]!;
        out[dst + 2] = px[src + 2]!;
        out[dst + 3] = 255;
      }
    }
  }
  return out;
}

export class LutWebGLRenderer {
  private readonly canvas: HTMLCanvasElement;
  private readonly preserve: boolean;
  private gl: GL | null = null;
  private isWebGL2 = false;
  private program: WebGLProgram | null = null;
  /** One program per set of shader features, built when first drawn with. */
  private programs = new Map<string, { program: WebGLProgram; uniforms: Uniforms }>();
  private buffers: WebGLBuffer[] = [];
  private videoTexture: WebGLTexture | null = null;
  private lutTexture: WebGLTexture | null = null;
  private placeholder: WebGLTexture | null = null;
  private curveTexture: WebGLTexture | null = null;
  private curveKey = '';
  private uniforms: Uniforms = {};
  private ready = false;
  private destroyed = false;
  /** The table asked for (kept over a context loss) and the one on the GPU. */
  private currentLut: LutTable | null = null;
  private uploadedLut: LutTable | null = null;
  private lutSize = 33;
  private lastVideo: HTMLVideoElement | null = null;
  private lastVideoTime = -1;
  private lastVideoW = 0;
  private lastVideoH = 0;
  private readonly onLost = (e: Event) => {
    e.preventDefault();
    console.warn('[LutWebGLRenderer] ⚠️ WebGL Context lost. Halting render until restored.');
    this.forgetGl();
  };
  private readonly onRestored = () => {
    if (this.destroyed) return;
    this.setup();
    const table = this.currentLut;
    this.currentLut = null;
    if (table) {
      try {
        this.uploadLut(table);
      } catch (e) {
        console.warn('[LutWebGLRenderer] table not restored:', e);
      }
    }
    this.invalidateVideoCache(true);
  };

  constructor(width = 1080, height = 1920, canvas?: HTMLCanvasElement, preserveDrawingBuffer = false) {
    this.canvas = canvas ?? document.createElement('canvas');
    this.canvas.width = width;
    this.canvas.height = height;
    this.preserve = preserveDrawingBuffer;
    this.canvas.addEventListener('webglcontextlost', this.onLost, false);
    this.canvas.addEventListener('webglcontextrestored', this.onRestored, false);
    this.setup();
  }

  /** True when the context is WebGL2 (3D table texture). */
  get usesWebGL2(): boolean {
    return this.isWebGL2;
  }

  isReady(): boolean {
    return this.ready && !!this.gl;
  }

  getCanvas(): HTMLCanvasElement {
    return this.canvas;
  }

  private setup(): void {
    this.ready = false;
    const attrs: WebGLContextAttributes & { colorSpace?: string } = {
      alpha: false,
      depth: false,
      stencil: false,
      premultipliedAlpha: false,
      antialias: false,
      preserveDrawingBuffer: this.preserve,
      powerPreference: 'high-performance',
    };
    let gl: GL | null = null;
    try {
      gl = this.canvas.getContext('webgl2', attrs) as WebGL2RenderingContext | null;
      this.isWebGL2 = !!gl;
      if (!gl) gl = this.canvas.getContext('webgl', attrs) as WebGLRenderingContext | null;
    } catch {
      gl = null;
    }
    if (!gl) {
      console.error('[LutWebGLRenderer] ❌ Neither WebGL2 nor WebGL context supported');
      return;
    }
    this.gl = gl;
    if ('drawingBufferColorSpace' in gl) {
      try {
        (gl as { drawingBufferColorSpace: string }).drawingBufferColorSpace = 'srgb';
      } catch {
        // older engines keep their default, which is sRGB
      }
    }
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);

    // programs are built at their first draw: each is slow to compile under software GL
    this.programs.clear();
    this.program = null;
    // every program binds the attributes to the same locations, so the buffers serve them all
    this.buffers = [];
    [QUAD_POSITIONS, QUAD_TEX_COORDS].forEach((data, loc) => {
      const buffer = gl.createBuffer();
      if (!buffer) return;
      this.buffers.push(buffer);
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
      gl.enableVertexAttribArray(loc);
      gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
    });

    this.videoTexture = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.videoTexture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([0, 0, 0, 255]));

    this.placeholder = this.makePlaceholder(gl);
    this.curveTexture = null;
    this.curveKey = '';
    this.uploadedLut = null;
    this.lutTexture = null;
    this.ready = true;
  }

  private makePlaceholder(gl: GL): WebGLTexture | null {
    const tex = gl.createTexture();
    gl.activeTexture(gl.TEXTURE1);
    const black = new Uint8Array([0, 0, 0, 255]);
    if (this.isWebGL2) {
      const gl2 = gl as WebGL2RenderingContext;
      gl2.bindTexture(gl2.TEXTURE_3D, tex);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_MIN_FILTER, gl2.NEAREST);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_MAG_FILTER, gl2.NEAREST);
      gl2.texImage3D(gl2.TEXTURE_3D, 0, gl2.RGBA8, 1, 1, 1, 0, gl2.RGBA, gl2.UNSIGNED_BYTE, black);
    } else {
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, black);
    }
    gl.activeTexture(gl.TEXTURE0);
    return tex;
  }

  /** Makes the program for these features current, building it the first time; one that does not build stops the renderer. */
  private useFeatures(gl: GL, features: ShaderFeatures): boolean {
    const key = JSON.stringify(features);
    let entry = this.programs.get(key);
    if (!entry) {
      const program = this.buildProgram(gl, features);
      if (!program) {
        this.ready = false;
        return false;
      }
      gl.useProgram(program);
      const uniforms: Uniforms = {};
      for (const name of UNIFORM_NAMES) uniforms[name] = gl.getUniformLocation(program, name);
      gl.uniform1i(uniforms.u_videoTexture ?? null, 0);
      gl.uniform1i((this.isWebGL2 ? uniforms.u_lut3DTexture : uniforms.u_lutTexture) ?? null, 1);
      gl.uniform1i(uniforms.u_curveTexture ?? null, 2);
      entry = { program, uniforms };
      this.programs.set(key, entry);
    }
    if (this.program !== entry.program) gl.useProgram(entry.program);
    this.program = entry.program;
    this.uniforms = entry.uniforms;
    return true;
  }

  private buildProgram(gl: GL, features: ShaderFeatures): WebGLProgram | null {
    const compile = (type: number, text: string) => {
      const shader = gl.createShader(type);
      if (!shader) return null;
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
        console.error('[LutWebGLRenderer] ❌ Shader compile error:', gl.getShaderInfoLog(shader));
        gl.deleteShader(shader);
        return null;
      }
      return shader;
    };
    const vs = compile(gl.VERTEX_SHADER, this.isWebGL2 ? VERTEX_SHADER_WEBGL2 : VERTEX_SHADER_WEBGL1);
    const fs = compile(gl.FRAGMENT_SHADER, fragmentShader(this.isWebGL2, features));
    if (!vs || !fs) return null;
    const program = gl.createProgram();
    if (!program) return null;
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    ATTRIBUTES.forEach((name, loc) => gl.bindAttribLocation(program, loc, name));
    gl.linkProgram(program);
    gl.deleteShader(vs);
    gl.deleteShader(fs);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
      console.error('[LutWebGLRenderer] ❌ Program link failed:', gl.getProgramInfoLog(program));
      gl.deleteProgram(program);
      return null;
    }
    return program;
  }

  private forgetGl(): void {
    this.ready = false;
    this.gl = null;
    this.program = null;
    this.programs.clear();
    this.buffers = [];
    this.videoTexture = null;
    this.lutTexture = null;
    this.placeholder = null;
    this.uploadedLut = null;
    this.uniforms = {};
  }

  /** Makes a parsed table (or a strip canvas) the active table; no table clears it. */
  uploadLut(table?: LutTable | null, size?: number): void {
    const gl = this.gl;
    if (!this.isReady() || !gl) return;
    if (!table) {
      this.currentLut = null;
      if (this.lutTexture) gl.deleteTexture(this.lutTexture);
      this.lutTexture = null;
      this.uploadedLut = null;
      return;
    }
    this.currentLut = table;
    if (this.uploadedLut === table) return;
    let texture: WebGLTexture | null;
    let n: number;
    let cube: Uint8Array | null = null;
    if (isCanvasTable(table) && this.isWebGL2) {
      // The WebGL2 shader reads a 3D table: rebuild one from the strip's pixels.
      n = size || Math.round(Math.cbrt(table.width * table.height));
      cube = stripCanvasToCube(table, n);
    } else {
      n = isCanvasTable(table) ? size || Math.round(Math.cbrt(table.width * table.height)) : table.size;
    }
    if (isCanvasTable(table) && !cube) {
      this.checkStrip(gl, n, table.width);
      texture = this.stripTexture(gl, (target) => gl.texImage2D(target, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, table));
    } else if (this.isWebGL2) {
      const data = cube ?? (table as ParsedLut).lut3DData;
      const gl2 = gl as WebGL2RenderingContext;
      const limit = gl2.getParameter(gl2.MAX_3D_TEXTURE_SIZE) as number;
      // Refuse what the GPU cannot hold rather than draw an empty table.
      if (n > limit) throw new Error(`LUT_3D_SIZE ${n} exceeds this GPU's 3D texture limit of ${limit}`);
      texture = gl2.createTexture();
      gl2.activeTexture(gl2.TEXTURE1);
      gl2.bindTexture(gl2.TEXTURE_3D, texture);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_MIN_FILTER, gl2.LINEAR);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_MAG_FILTER, gl2.LINEAR);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_WRAP_S, gl2.CLAMP_TO_EDGE);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_WRAP_T, gl2.CLAMP_TO_EDGE);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_WRAP_R, gl2.CLAMP_TO_EDGE);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_BASE_LEVEL, 0);
      gl2.texParameteri(gl2.TEXTURE_3D, gl2.TEXTURE_MAX_LEVEL, 0);
      gl2.texImage3D(gl2.TEXTURE_3D, 0, gl2.RGBA8, n, n, n, 0, gl2.RGBA, gl2.UNSIGNED_BYTE, data);
      gl2.activeTexture(gl2.TEXTURE0);
    } else {
      const lut = table as ParsedLut;
      n = size || lut.size;
      this.checkStrip(gl, n, lut.stripWidth);
      texture = this.stripTexture(gl, (target) =>
        gl.texImage2D(target, 0, gl.RGBA, lut.stripWidth, lut.stripHeight, 0, gl.RGBA, gl.UNSIGNED_BYTE, lut.uint8Data),
      );
    }
    const old = this.lutTexture;
    this.lutTexture = texture;
    this.uploadedLut = table;
    this.lutSize = n;
    if (old) gl.deleteTexture(old);
  }

  private checkStrip(gl: GL, n: number, width: number): void {
    const limit = gl.getParameter(gl.MAX_TEXTURE_SIZE) as number;
    if (width > limit || n < 2) throw new Error(`LUT strip of ${width} pixels exceeds this GPU's texture limit of ${limit}`);
  }

  private stripTexture(gl: GL, fill: (target: number) => void): WebGLTexture | null {
    const texture = gl.createTexture();
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    fill(gl.TEXTURE_2D);
    gl.activeTexture(gl.TEXTURE0);
    return texture;
  }

  /** Forgets the last uploaded video time, so the next render uploads the frame again. */
  invalidateVideoCache(resetSize = false): void {
    this.lastVideoTime = -1;
    this.lastVideo = null;
    if (resetSize) {
      this.lastVideoW = 0;
      this.lastVideoH = 0;
    }
  }

  render(source: LutSource, intensity = 0.85, width?: number, height?: number, options: LutRenderOptions = {}): HTMLCanvasElement {
    const gl = this.gl;
    if (!this.isReady() || !gl) throw new Error(NOT_READY_TEXT);
    const force = !!options.forceTextureUpload;
    const video = isVideoElement(source) ? source : null;
    if (video && (!(video.currentSrc || video.src || video.srcObject) || !video.videoWidth || !video.videoHeight || video.readyState < 2)) {
      console.warn('[LutWebGLRenderer] video not ready to draw; frame skipped');
      return this.canvas;
    }
    const [sw, sh] = sourceSize(source);
    const outW = Math.max(1, Math.round(width || sw || this.canvas.width));
    const outH = Math.max(1, Math.round(height || sh || this.canvas.height));
    if (this.canvas.width !== outW) this.canvas.width = outW;
    if (this.canvas.height !== outH) this.canvas.height = outH;

    const effect = options.effectType ?? effectCodeForId(options.effectId);
    let upload = true;
    if (video) {
      const t = video.currentTime;
      upload =
        force ||
        this.lastVideo !== video ||
        Math.abs(t - this.lastVideoTime) >= 0.001 ||
        video.videoWidth !== this.lastVideoW ||
        video.videoHeight !== this.lastVideoH;
    }
    if (!upload && !options.waitForGpu && !(effect > 0)) return this.canvas;

    const clamp01 = (v: number) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));
    const sharpness = clamp01(options.sharpness ?? 0);
    // the curves go through their table, not through the adjustments
    const curves = curveTable(options.curves);
    const a = shaderAdjustments(options.colorAdjust, null);
    const graded = [a.exposure, a.brightness, a.contrast, a.highlights, a.shadows, a.temperature, a.tint, a.saturation].some((v) => Math.abs(v) > 0.001);
    const features: ShaderFeatures = {
      effect: Math.round(effect) | 0,
      sharpen: sharpness > 0.01,
      grade: graded,
      skin: !!options.protectSkinTone,
      vignette: a.vignette > 0.001,
      curves: !!curves,
    };
    if (!this.useFeatures(gl, features)) throw new Error(NOT_READY_TEXT);
    gl.viewport(0, 0, outW, outH);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.videoTexture);
    if (upload) {
      try {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source as TexImageSource);
      } catch (e) {
        console.warn('[LutWebGLRenderer] ⚠️ Video texture upload failed:', e);
        throw e;
      }
      if (video) {
        this.lastVideo = video;
        this.lastVideoTime = video.currentTime;
        this.lastVideoW = video.videoWidth;
        this.lastVideoH = video.videoHeight;
      }
    }
    gl.activeTexture(gl.TEXTURE1);
    const table = this.lutTexture ?? this.placeholder;
    if (this.isWebGL2) gl.bindTexture((gl as WebGL2RenderingContext).TEXTURE_3D, this.lutTexture ? table : this.placeholder);
    else gl.bindTexture(gl.TEXTURE_2D, table);
    if (curves) this.bindCurves(gl, curves);
    gl.activeTexture(gl.TEXTURE0);

    const u = this.uniforms;
    const f1 = (name: UniformName, v: number) => gl.uniform1f(u[name] ?? null, v);
    f1('u_intensity', this.lutTexture ? clamp01(intensity) : 0);
    f1('u_lutSize', this.lutTexture ? this.lutSize : 33);
    gl.uniform2f(u.u_texelSize ?? null, 1 / Math.max(1, outW), 1 / Math.max(1, outH));
    f1('u_sharpness', sharpness);
    f1('u_protectSkin', options.protectSkinTone ? 1 : 0);
    f1('u_skinIntensity', clamp01(options.skinToneIntensity ?? 0.8));
    gl.uniform1i(u.u_effectType ?? null, features.effect);
    const time = options.time ?? (video ? video.currentTime : 0);
    f1('u_time', Number.isFinite(time) ? time : 0);
    f1('u_effectIntensity', options.effectIntensity ?? 1);
    f1('u_exposure', a.exposure);
    f1('u_brightness', a.brightness);
    f1('u_contrast', a.contrast);
    f1('u_saturation', a.saturation);
    f1('u_temperature', a.temperature);
    f1('u_tint', a.tint);
    f1('u_highlights', a.highlights);
    f1('u_shadows', a.shadows);
    f1('u_vignette', a.vignette);

    const started = options.debug ? performance.now() : 0;
    gl.drawArrays(gl.TRIANGLES, 0, 6);
    if (options.waitForGpu) {
      gl.finish();
      if (options.debug) {
        const px = new Uint8Array(4);
        gl.readPixels(Math.floor(outW / 2), Math.floor(outH / 2), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
        console.log('[LutWebGLRenderer] centre pixel', Array.from(px), `${(performance.now() - started).toFixed(2)} ms`);
      }
    }
    return this.canvas;
  }

  /** Binds the curve table to texture unit 2, uploading it when it changed. */
  private bindCurves(gl: GL, table: Uint8Array): void {
    gl.activeTexture(gl.TEXTURE2);
    if (!this.curveTexture) {
      this.curveTexture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, this.curveTexture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      this.curveKey = '';
    } else gl.bindTexture(gl.TEXTURE_2D, this.curveTexture);
    const key = table.join(',');
    if (key !== this.curveKey) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, table);
      this.curveKey = key;
    }
  }

  /** The drawing buffer's pixels into `out`, top row first; `rows` takes the GPU's bottom-up copy. */
  readPixelsTopDown(out: Uint8ClampedArray, rows: Uint8Array): void {
    const gl = this.gl;
    if (!this.isReady() || !gl) throw new Error(NOT_READY_TEXT);
    const w = gl.drawingBufferWidth;
    const h = gl.drawingBufferHeight;
    const stride = w * 4;
    if (out.length !== stride * h || rows.length < stride * h) throw new Error(`[LutWebGLRenderer] pixel buffers do not fit ${w}x${h}`);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rows);
    for (let y = 0; y < h; y++) out.set(rows.subarray((h - 1 - y) * stride, (h - y) * stride), y * stride);
  }

  destroy(): void {
    this.destroyed = true;
    this.canvas.removeEventListener('webglcontextlost', this.onLost, false);
    this.canvas.removeEventListener('webglcontextrestored', this.onRestored, false);
    const gl = this.gl;
    if (gl && !gl.isContextLost()) {
      if (this.videoTexture) gl.deleteTexture(this.videoTexture);
      if (this.lutTexture) gl.deleteTexture(this.lutTexture);
      if (this.placeholder) gl.deleteTexture(this.placeholder);
      if (this.curveTexture) gl.deleteTexture(this.curveTexture);
      for (const b of this.buffers) gl.deleteBuffer(b);
      for (const p of this.programs.values()) gl.deleteProgram(p.program);
    }
    this.currentLut = null;
    this.forgetGl();
  }
}
