// The WebGL1 drawing of one transition body between two pictures, shared by the
// transition canvas, the preview-picture script and the benchmark. One context,
// one buffer and two textures per renderer; a new body compiles a new program.
import { TRANSITION_VERTEX_SHADER, parseBodyParameters, wrapGlTransitionSource, type BodyParameter } from './glsl';

interface GlState {
  gl: WebGLRenderingContext;
  buffer: WebGLBuffer;
  from: WebGLTexture;
  to: WebGLTexture;
  vertex: WebGLShader | null;
  program: WebGLProgram | null;
  params: BodyParameter[];
  paramsSet: boolean;
}

const QUAD = new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]);

function makeTexture(gl: WebGLRenderingContext, rgb: [number, number, number]): WebGLTexture {
  const tex = gl.createTexture()!;
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([...rgb, 255]));
  for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
  for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.LINEAR);
  return tex;
}

function compile(gl: WebGLRenderingContext, type: number, text: string): { shader: WebGLShader | null; log: string } {
  const shader = gl.createShader(type);
  if (!shader) return { shader: null, log: 'no shader object' };
  gl.shaderSource(shader, text);
  gl.compileShader(shader);
  if (gl.getShaderParameter(shader, gl.COMPILE_STATUS)) return { shader, log: '' };
  const log = gl.getShaderInfoLog(shader) ?? '';
  gl.deleteShader(shader);
  return { shader: null, log };
}

function buildProgram(s: GlState, body: string | null | undefined): void {
  const { gl } = s;
  if (s.program) gl.deleteProgram(s.program);
  s.program = null;
  s.paramsSet = false;
  if (!s.vertex) return;
  let source = body;
  let frag = compile(gl, gl.FRAGMENT_SHADER, wrapGlTransitionSource(body));
  if (!frag.shader) {
    console.warn('GLSL Shader compile error, falling back:', frag.log);
    source = null;
    frag = compile(gl, gl.FRAGMENT_SHADER, wrapGlTransitionSource(null));
    if (!frag.shader) return;
  }
  const program = gl.createProgram()!;
  gl.attachShader(program, s.vertex);
  gl.attachShader(program, frag.shader);
  gl.bindAttribLocation(program, 0, 'position');
  gl.linkProgram(program);
  gl.deleteShader(frag.shader);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    console.error('GLSL Program link error:', gl.getProgramInfoLog(program));
    gl.deleteProgram(program);
    return;
  }
  s.program = program;
  s.params = parseBodyParameters(source);
}

function setParams(s: GlState): void {
  const { gl, program } = s;
  for (const p of s.params) {
    const loc = gl.getUniformLocation(program!, p.name);
    if (!loc) continue;
    const v = p.value;
    if (p.type === 'sampler2D') gl.uniform1i(loc, 0);
    else if (!v) continue;
    else if (p.type === 'float') gl.uniform1f(loc, v[0]!);
    else if (p.type === 'int' || p.type === 'bool') gl.uniform1i(loc, v[0]!);
    else if (p.type === 'vec2') gl.uniform2f(loc, v[0]!, v[1]!);
    else if (p.type === 'vec3') gl.uniform3f(loc, v[0]!, v[1]!, v[2]!);
    else if (p.type === 'vec4') gl.uniform4f(loc, v[0]!, v[1]!, v[2]!, v[3]!);
    else if (p.type === 'ivec2') gl.uniform2i(loc, v[0]!, v[1]!);
  }
  s.paramsSet = true;
}

function draw(s: GlState, progress: number, width?: number, height?: number): void {
  const { gl, program } = s;
  if (!program || gl.isContextLost()) return;
  gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
  gl.useProgram(program);
  if (!s.paramsSet) setParams(s);
  const p = Number.isFinite(progress) ? Math.min(1, Math.max(0, progress)) : 0;
  gl.uniform1f(gl.getUniformLocation(program, 'progress'), p);
  gl.uniform1f(gl.getUniformLocation(program, 'ratio'), (width || 1080) / (height || 1920));
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, s.from);
  gl.uniform1i(gl.getUniformLocation(program, 'from'), 0);
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_2D, s.to);
  gl.uniform1i(gl.getUniformLocation(program, 'to'), 1);
  gl.bindBuffer(gl.ARRAY_BUFFER, s.buffer);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.drawArrays(gl.TRIANGLES, 0, 6);
}


export type TransitionSlot = 'from' | 'to';

export class TransitionRenderer {
  private readonly s: GlState | null;

  constructor(canvas: HTMLCanvasElement | OffscreenCanvas) {
    const gl = canvas.getContext('webgl', { preserveDrawingBuffer: true, alpha: true }) as WebGLRenderingContext | null;
    if (!gl) {
      this.s = null;
      return;
    }
    const buffer = gl.createBuffer()!;
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, QUAD, gl.STATIC_DRAW);
    const vertex = compile(gl, gl.VERTEX_SHADER, TRANSITION_VERTEX_SHADER);
    if (!vertex.shader) console.error('GLSL vertex shader compile error:', vertex.log);
    this.s = {
      gl,
      buffer,
      from: makeTexture(gl, [255, 255, 255]),
      to: makeTexture(gl, [56, 189, 248]),
      vertex: vertex.shader,
      program: null,
      params: [],
      paramsSet: false,
    };
  }

  get ready(): boolean {
    return !!this.s && !this.s.gl.isContextLost();
  }

  /** Compiles the wrapped body (the crossfade when it does not compile). */
  setBody(body: string | null | undefined): void {
    if (this.s) buildProgram(this.s, body);
  }

  /** Uploads a picture unflipped into the from or to texture. */
  setImage(slot: TransitionSlot, image: TexImageSource): void {
    const s = this.s;
    if (!s || s.gl.isContextLost()) return;
    const { gl } = s;
    gl.bindTexture(gl.TEXTURE_2D, s[slot]);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
  }

  draw(progress: number, width?: number, height?: number): void {
    if (this.s) draw(this.s, progress, width, height);
  }

  destroy(): void {
    const s = this.s;
    if (!s) return;
    const { gl } = s;
    if (s.program) gl.deleteProgram(s.program);
    if (s.vertex) gl.deleteShader(s.vertex);
    gl.deleteBuffer(s.buffer);
    gl.deleteTexture(s.from);
    gl.deleteTexture(s.to);
  }
}
