// The look pipeline's shaders. One body serves both GLSL versions; only the
// texture calls and the table lookup differ.

export const QUAD_POSITIONS = new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]);
// (0, 1) at the bottom left: the source shows upright without a flip on upload.
export const QUAD_TEX_COORDS = new Float32Array([0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0]);

const VERTEX_BODY = `
void main() {
  v_texCoord = a_texCoord;
  gl_Position = vec4(a_position, 0.0, 1.0);
}`;

export const VERTEX_SHADER_WEBGL2 = `#version 300 es
in vec2 a_position;
in vec2 a_texCoord;
out vec2 v_texCoord;${VERTEX_BODY}`;

export const VERTEX_SHADER_WEBGL1 = `attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;${VERTEX_BODY}`;

const UNIFORMS = `
uniform sampler2D u_videoTexture;
uniform float u_lutSize;
uniform float u_intensity;
uniform vec2 u_texelSize;
uniform float u_sharpness;
uniform float u_protectSkin;
uniform float u_skinIntensity;
uniform int u_effectType;
uniform float u_time;
uniform float u_effectIntensity;
uniform float u_exposure;
uniform float u_brightness;
uniform float u_contrast;
uniform float u_saturation;
uniform float u_temperature;
uniform float u_tint;
uniform float u_highlights;
uniform float u_shadows;
uniform float u_vignette;
uniform sampler2D u_curveTexture;
`;

const BODY = `
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float hash(vec2 p) { return fract(sin(p.x * 127.1 + p.y * 311.7) * 43758.5453123); }
vec3 frameAt(vec2 uv) { return TEX(u_videoTexture, uv).rgb; }

vec2 distort(vec2 uv, int e, float s, float t) {
  vec2 d = uv - 0.5;
  float r = length(d);
  if (e == 10) {
    float z = 1.0 + (0.5 + 0.5 * sin(1.5 * t)) * 0.18 * s;
    uv = (uv - 0.5) / z + 0.5;
  } else if (e == 11) {
    uv = 0.5 + normalize(d + 0.0001) * pow(clamp(r / 0.5, 0.0, 2.0), 1.45 + 0.25 * sin(3.0 * t) * s) * 0.5;
  } else if (e == 12) {
    if (r < 0.48) {
      float p = (0.48 - r) / 0.48;
      float a = p * p * 6.28 * sin(2.5 * t) * s;
      float cs = cos(a);
      float sn = sin(a);
      uv = 0.5 + vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
  } else if (e == 13) {
    float k = mix(25.0, 95.0, abs(sin(2.5 * t))) / max(0.2, s);
    uv = floor(uv * k) / k;
  } else if (e == 17) {
    float ring = mod(0.7 * t, 1.2);
    float dr = r - ring;
    if (abs(dr) < 0.1) uv += normalize(d + 0.0001) * dr * (1.0 - pow(abs(dr / 0.1), 0.7)) * 0.35 * s;
  } else if (e == 14) {
    uv.x += sin(22.0 * uv.y + 5.5 * t) * 0.015 * s;
    uv.y += cos(22.0 * uv.x + 5.5 * t) * 0.015 * s;
  } else if (e == 15) {
    float n = hash(vec2(floor(32.0 * uv.y), floor(14.0 * t)));
    if (n > 0.85 - 0.25 * s) uv.x += (n - 0.85) * 0.28 * s;
  } else if (e == 16) {
    float sector = 6.2831853 / 8.0;
    float a = atan(d.y, d.x) + 0.5 * t * s;
    a = abs(mod(a, sector) - sector / 2.0);
    uv = clamp(0.5 + r * vec2(cos(a), sin(a)), 0.0, 1.0);
  } else if (e == 18) {
    vec2 p = 2.0 * uv - 1.0;
    vec2 o = vec2(p.y / 6.0, p.x / 4.0);
    p += p * o * o * s;
    uv = 0.5 * p + 0.5;
  } else if (e == 19) {
    uv = abs(uv - 0.5) * 2.0;
  }
  return uv;
}

vec3 sampleFrame(vec2 uv, int e, float s, float t) {
  if (e == 20 || e == 15) {
    float h = (0.008 + 0.012 * abs(sin(6.0 * t))) * s;
    return vec3(frameAt(uv + vec2(h, 0.0)).r, frameAt(uv).g, frameAt(uv - vec2(h, 0.0)).b);
  }
  if (e == 21) {
    vec3 acc = vec3(0.0);
    for (int i = 0; i < 8; i++) acc += frameAt(uv + (0.5 - uv) * 0.018 * s * float(i));
    return acc / 8.0;
  }
  vec3 c = frameAt(uv);
  if (e == 22) {
    vec2 px = u_texelSize * 2.0;
    vec3 ed = abs(frameAt(uv - vec2(px.x, 0.0)) - frameAt(uv + vec2(px.x, 0.0)))
            + abs(frameAt(uv - vec2(0.0, px.y)) - frameAt(uv + vec2(0.0, px.y)));
    return mix(c, vec3(0.0, 1.0, 0.85) * 1.8, smoothstep(0.12, 0.55, length(ed)) * s);
  }
#if SHARPEN
  if (u_sharpness > 0.01) {
    vec3 up = frameAt(uv - vec2(0.0, u_texelSize.y));
    vec3 down = frameAt(uv + vec2(0.0, u_texelSize.y));
    vec3 left = frameAt(uv - vec2(u_texelSize.x, 0.0));
    vec3 right = frameAt(uv + vec2(u_texelSize.x, 0.0));
    vec3 mn = min(c, min(min(up, down), min(left, right)));
    vec3 mx = max(c, max(max(up, down), max(left, right)));
    vec3 amp = sqrt(clamp(min(mn, 2.0 - mx) / max(mx, vec3(0.001)), 0.0, 1.0));
    vec3 w = amp * (-1.0 / mix(8.0, 5.0, u_sharpness));
    c = clamp((c + (up + down + left + right) * w) / (1.0 + 4.0 * w), 0.0, 1.0);
  }
#endif
  return c;
}

vec3 colorEffect(vec3 c, vec2 uv, int e, float s, float t) {
  float L = luma(c);
  if (e == 30) {
    vec3 heat = clamp(vec3(1.5 - abs(4.0 * L - 3.0), 1.5 - abs(4.0 * L - 2.0), 1.5 - abs(4.0 * L - 1.0)), 0.0, 1.0);
    return mix(c, heat, s);
  }
  if (e == 31) return mix(c, vec3(0.1, 0.95, 0.25) * (L + 0.15 * hash(uv * (t + 1.0))) * (0.85 + 0.15 * sin(650.0 * uv.y)), s);
  if (e == 32) return mix(c, mix(vec3(0.05, 0.0, 0.25), vec3(0.0, 0.95, 1.0), L), s);
  if (e == 36) return mix(c, vec3(L), s);
  if (e == 37) return clamp(c + (hash(uv + fract(17.13 * t)) - 0.5) * 0.22 * s, 0.0, 1.0);
  if (e == 38) {
    vec2 q = (uv - 0.5) * 1.35;
    return c * clamp(1.0 - dot(q, q) * s, 0.0, 1.0);
  }
  if (e == 41) return clamp(c + pow(max(0.0, sin(12.0 * t)), 6.0) * 0.65 * s, 0.0, 1.0);
  if (e == 42) {
    vec3 glow = 0.4 * frameAt(uv) + 0.3 * frameAt(uv + vec2(0.004)) + 0.3 * frameAt(uv - vec2(0.004));
    return clamp(c + vec3(1.0, 0.25, 0.1) * max(0.0, luma(glow) - 0.65) * 1.8 * s, 0.0, 1.0);
  }
  return c;
}

vec3 grade(vec3 c) {
  if (abs(u_exposure) > 0.001) c *= pow(2.0, 1.5 * u_exposure);
  if (abs(u_brightness) > 0.001) c += 0.4 * u_brightness;
  if (abs(u_contrast) > 0.001) {
    float f = u_contrast >= 0.0 ? 1.0 + 1.5 * u_contrast : 1.0 / (1.0 - 1.5 * u_contrast);
    c = (c - 0.5) * f + 0.5;
  }
  if (abs(u_highlights) > 0.001 || abs(u_shadows) > 0.001) {
    float L = luma(c);
    c += 0.3 * u_shadows * clamp(1.0 - 2.0 * L, 0.0, 1.0) + 0.3 * u_highlights * clamp(2.0 * (L - 0.5), 0.0, 1.0);
  }
  if (abs(u_temperature) > 0.001 || abs(u_tint) > 0.001) {
    c.r += 0.22 * u_temperature + 0.11 * u_tint;
    c.g -= 0.22 * u_tint;
    c.b += -0.22 * u_temperature + 0.11 * u_tint;
  }
  if (abs(u_saturation) > 0.001) {
    float l709 = dot(c, vec3(0.2126, 0.7152, 0.0722));
    float f = u_saturation >= 0.0 ? 1.0 + 1.5 * u_saturation : 1.0 + u_saturation;
    c = mix(vec3(l709), c, clamp(f, 0.0, 3.0));
  }
  return clamp(c, 0.0, 1.0);
}

void main() {
  vec2 uv = v_texCoord;
  float s = u_effectIntensity > 0.001 ? u_effectIntensity : 1.0;
  float t = u_time;
  const int e = EFFECT;
  uv = distort(uv, e, s, t);
  vec3 c = sampleFrame(uv, e, s, t);
  c = colorEffect(c, uv, e, s, t);
#if GRADE
  c = grade(c);
#else
  c = clamp(c, 0.0, 1.0);
#endif
#if CURVES
  // the tone curves, one 256-entry table per channel (the master curve folded in)
  vec3 k = clamp(c, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
  c = vec3(TEX(u_curveTexture, vec2(k.r, 0.5)).r, TEX(u_curveTexture, vec2(k.g, 0.5)).g, TEX(u_curveTexture, vec2(k.b, 0.5)).b);
#endif
  vec3 result = c;
  if (u_intensity > 0.001) {
    result = mix(c, lookup(c), u_intensity);
#if SKIN
    if (u_protectSkin > 0.5) {
      float Y = luma(c);
      float cb = -0.1687 * c.r - 0.3313 * c.g + 0.5 * c.b + 0.5;
      float cr = 0.5 * c.r - 0.4187 * c.g - 0.0813 * c.b + 0.5;
      float dist = length(vec2(cb - 0.40, (cr - 0.60) * 0.85));
      float w = clamp((1.0 - smoothstep(0.08, 0.20, dist)) * smoothstep(0.10, 0.28, Y) * (1.0 - smoothstep(0.88, 0.98, Y)), 0.0, 1.0);
      result = mix(result, c, w * u_skinIntensity);
    }
#endif
  }
#if VIGNETTE
  if (u_vignette > 0.001) {
    vec2 q = (v_texCoord - 0.5) * 1.4;
    float m = smoothstep(0.15, 0.75, dot(q, q));
    result *= 1.0 - m * u_vignette * 0.85;
  }
#endif
  OUT_COLOR = vec4(result, 1.0);
}
`;

const FRAGMENT_SHADER_WEBGL2 = `#version 300 es
precision highp float;
precision highp sampler3D;
in vec2 v_texCoord;
out vec4 outColor;
#define TEX texture
#define OUT_COLOR outColor
${UNIFORMS}
uniform sampler3D u_lut3DTexture;
vec3 lookup(vec3 c) {
  vec3 coord = clamp(c, 0.0, 1.0) * ((u_lutSize - 1.0) / u_lutSize) + 0.5 / u_lutSize;
  return texture(u_lut3DTexture, coord).rgb;
}
${BODY}`;

const FRAGMENT_SHADER_WEBGL1 = `precision highp float;
varying vec2 v_texCoord;
#define TEX texture2D
#define OUT_COLOR gl_FragColor
${UNIFORMS}
uniform sampler2D u_lutTexture;
vec3 stripAt(float level, vec3 c) {
  float n = u_lutSize;
  float w = n * n;
  float u = clamp((level * n + 0.5 + c.r * (n - 1.0)) / w, (level * n + 0.501) / w, (level * n + n - 0.501) / w);
  float v = clamp((0.5 + c.g * (n - 1.0)) / n, 0.501 / n, (n - 0.501) / n);
  return texture2D(u_lutTexture, vec2(u, v)).rgb;
}
vec3 lookup(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  float b = c.b * (u_lutSize - 1.0);
  float b0 = floor(b);
  float b1 = min(b0 + 1.0, u_lutSize - 1.0);
  return mix(stripAt(b0, c), stripAt(b1, c), fract(b));
}
${BODY}`;

/** The parts of the fragment shader one draw uses; the others are compiled out. */
export interface ShaderFeatures {
  effect: number;
  sharpen: boolean;
  grade: boolean;
  skin: boolean;
  vignette: boolean;
  curves?: boolean;
}

// Software GL runs every branch a uniform switches off, so each draw gets a
// program without the parts it does not use (about 2.5x cheaper under llvmpipe).
function featureDefines(f: ShaderFeatures): string {
  const flag = (v: boolean) => (v ? '1' : '0');
  return `#define EFFECT ${Math.round(f.effect) | 0}
#define SHARPEN ${flag(f.sharpen)}
#define GRADE ${flag(f.grade)}
#define SKIN ${flag(f.skin)}
#define VIGNETTE ${flag(f.vignette)}
#define CURVES ${flag(!!f.curves)}
`;
}

/** The fragment shader for one set of features. */
export function fragmentShader(webgl2: boolean, features: ShaderFeatures): string {
  return webgl2
    ? FRAGMENT_SHADER_WEBGL2.replace('\n', '\n' + featureDefines(features))
    : featureDefines(features) + FRAGMENT_SHADER_WEBGL1;
}
