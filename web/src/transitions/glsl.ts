// Wrapping a transition body into a full WebGL1 fragment shader, and reading
// the values its parameter uniforms declare in their comments.

export const DEFAULT_CROSSFADE_BODY = `vec4 transition(vec2 uv) {
  return mix(getFromColor(uv), getToColor(uv), progress);
}
`;

const PRECISION = /precision\s+(?:highp|mediump|lowp)\s+float\s*;/g;

export const TRANSITION_PRELUDE = `#ifdef GL_ES
precision highp float;
#endif
varying vec2 _uv;
uniform sampler2D from;
uniform sampler2D to;
uniform float progress;
uniform float ratio;
vec4 getFromColor(vec2 uv) { return texture2D(from, uv); }
vec4 getToColor(vec2 uv) { return texture2D(to, uv); }
`;

export const TRANSITION_MAIN = `
void main() {
  gl_FragColor = transition(_uv);
}
`;

/** uv (0, 0) is the top-left corner, so unflipped image uploads show upright. */
export const TRANSITION_VERTEX_SHADER = `attribute vec2 position;
varying vec2 _uv;
void main() {
  _uv = 0.5 * (position + 1.0);
  _uv.y = 1.0 - _uv.y;
  gl_Position = vec4(position, 0.0, 1.0);
}
`;

const CONSTANTS: readonly [string, string][] = [
  ['PI', '3.141592653589793'],
  ['PI2', '6.283185307179586'],
  ['M_PI', '3.141592653589793'],
];

/**
 * The constants a body does not define itself: many bodies carry their own PI
 * (as a macro or a const), and a second definition does not compile.
 */
function constantsFor(body: string): string {
  return CONSTANTS.filter(([name]) => !new RegExp('(?:#define\\s+|\\bfloat\\s+)' + name + '\\b').test(body))
    .map(([name, value]) => '#define ' + name + ' ' + value + '\n')
    .join('');
}

export function wrapGlTransitionSource(body?: string | null): string {
  const text = typeof body === 'string' && body.trim() !== '' ? body : DEFAULT_CROSSFADE_BODY;
  const [head, getters] = TRANSITION_PRELUDE.split(/(?=vec4 getFromColor)/) as [string, string];
  return head + constantsFor(text) + getters + text.replace(PRECISION, '') + TRANSITION_MAIN;
}

export type ParamType = 'float' | 'int' | 'bool' | 'vec2' | 'vec3' | 'vec4' | 'ivec2' | 'sampler2D';

export interface BodyParameter {
  name: string;
  type: ParamType;
  /** Components of the declared value; null for a texture or a value that does not parse. */
  value: number[] | null;
}

const SIZES: Record<Exclude<ParamType, 'sampler2D'>, number> = { float: 1, int: 1, bool: 1, vec2: 2, vec3: 3, vec4: 4, ivec2: 2 };
const DECLARATION =
  /uniform\s+(float|int|bool|vec2|vec3|vec4|ivec2|sampler2D)\s+(\w+)\s*;[ \t]*(?:\/\/\s*=\s*([^;\n]*)|\/\*\s*=\s*([\s\S]*?)\*\/)?/g;
const NUMBER = /^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/;

/** A constant of the given type: "5.", "true" (or "1"), "vec2(0.5)" (one value for all), "ivec2(10,10)". */
export function parseParamValue(type: ParamType, text: string): number[] | null {
  if (type === 'sampler2D') return null;
  const s = text.trim();
  if (type === 'bool') return s === 'true' ? [1] : s === 'false' ? [0] : NUMBER.test(s) ? [Number(s) !== 0 ? 1 : 0] : null;
  const size = SIZES[type];
  let parts: string[];
  if (size === 1) parts = [s];
  else {
    const m = new RegExp('^' + type + '\\s*\\(([^)]*)\\)$').exec(s);
    if (!m) return null;
    parts = m[1]!.split(',').map((p) => p.trim());
  }
  if (!parts.every((p) => NUMBER.test(p))) return null;
  let values = parts.map(Number);
  if (values.length === 1 && size > 1) values = Array<number>(size).fill(values[0]!);
  if (values.length !== size) return null;
  return type === 'int' || type === 'ivec2' ? values.map((v) => Math.trunc(v)) : values;
}

/** The body's own uniforms (the wrapper's four are not declared in bodies). */
export function parseBodyParameters(body: string | null | undefined): BodyParameter[] {
  if (typeof body !== 'string') return [];
  const out: BodyParameter[] = [];
  for (const m of body.matchAll(DECLARATION)) {
    const type = m[1] as ParamType;
    const text = m[3] ?? m[4];
    out.push({ name: m[2]!, type, value: text === undefined ? null : parseParamValue(type, text) });
  }
  return out;
}
