// Isolating the voice of an audio file before recognition: centre channel,
// band filters, a soft gate, and a 16 kHz mono WAV for the recogniser.
import { encodeWavBlob } from '@/export/wav';

const RATE_OUT = 16_000;

interface Biquad {
  b0: number;
  b1: number;
  b2: number;
  a1: number;
  a2: number;
}

function coefficients(kind: 'highpass' | 'lowpass' | 'peaking', f: number, q: number, rate: number, gainDb = 0): Biquad {
  const w = (2 * Math.PI * f) / rate;
  const cos = Math.cos(w);
  const alpha = Math.sin(w) / (2 * q);
  let b0: number, b1: number, b2: number, a0: number, a1: number, a2: number;
  if (kind === 'highpass') {
    b0 = (1 + cos) / 2; b1 = -(1 + cos); b2 = (1 + cos) / 2;
    a0 = 1 + alpha; a1 = -2 * cos; a2 = 1 - alpha;
  } else if (kind === 'lowpass') {
    b0 = (1 - cos) / 2; b1 = 1 - cos; b2 = (1 - cos) / 2;
    a0 = 1 + alpha; a1 = -2 * cos; a2 = 1 - alpha;
  } else {
    const A = Math.pow(10, gainDb / 40);
    b0 = 1 + alpha * A; b1 = -2 * cos; b2 = 1 - alpha * A;
    a0 = 1 + alpha / A; a1 = -2 * cos; a2 = 1 - alpha / A;
  }
  return { b0: b0 / a0, b1: b1 / a0, b2: b2 / a0, a1: a1 / a0, a2: a2 / a0 };
}

function runBiquad(x: Float32Array, c: Biquad): void {
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (let i = 0; i < x.length; i++) {
    const x0 = x[i]!;
    const y0 = c.b0 * x0 + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1; x1 = x0; y2 = y1; y1 = y0;
    x[i] = y0;
  }
}

/**
 * The gate: a centred window of W samples. The running sum starts over the
 * samples 0…H−1, the part of the first window that lies at or after sample 0,
 * so every sample enters the sum once.
 */
export function gate(x: Float32Array, rate: number): void {
  const W = Math.max(1, Math.round(0.035 * rate));
  const H = Math.floor(W / 2);
  const n = x.length;
  let sum = 0;
  for (let i = 0; i < Math.min(H, n); i++) sum += x[i]! * x[i]!;
  let gain = 1;
  const input = Float32Array.from(x);
  for (let e = 0; e < n; e++) {
    if (e + H < n) sum += input[e + H]! * input[e + H]!;
    if (e >= H) sum -= input[e - H]! * input[e - H]!;
    const rms = Math.sqrt(Math.max(0, sum / W));
    const target = rms > 0.015 ? 1 : Math.max(0.02, rms / 0.015);
    gain += (target - gain) * 0.05;
    x[e] = input[e]! * gain;
  }
}

export function resample16k(x: Float32Array, rate: number): Float32Array {
  if (rate === RATE_OUT) return x;
  const ratio = rate / RATE_OUT;
  const count = Math.round(x.length / ratio);
  const out = new Float32Array(count);
  for (let k = 0; k < count; k++) {
    const pos = k * ratio;
    const i = Math.floor(pos);
    const frac = pos - i;
    const a = x[Math.min(i, x.length - 1)]!;
    const b = x[Math.min(i + 1, x.length - 1)]!;
    out[k] = a * (1 - frac) + b * frac;
  }
  return out;
}

export interface VocalFilterOptions {
  offsetSec?: number;
  durationSec?: number;
}

/** The voice of `url` as an object URL of a 16 kHz mono WAV; the input URL when anything fails. */
export async function audioVocalFilter(url: string, options: VocalFilterOptions = {}): Promise<string> {
  try {
    const r = await fetch(url);
    if (!r.ok) throw new Error('Không thể tải file audio để xử lý lọc vocal');
    const Ctx = (globalThis as unknown as { OfflineAudioContext?: typeof OfflineAudioContext; AudioContext?: typeof AudioContext });
    if (!Ctx.OfflineAudioContext && !Ctx.AudioContext) return url;
    const bytes = await r.arrayBuffer();
    const ctx = Ctx.OfflineAudioContext ? new Ctx.OfflineAudioContext(1, 1, 48_000) : new Ctx.AudioContext!();
    const audio = await ctx.decodeAudioData(bytes);
    if ('close' in ctx && typeof ctx.close === 'function') void ctx.close().catch(() => undefined);
    const rate = audio.sampleRate;
    const count = audio.length;
    const offset = Math.max(0, options.offsetSec ?? 0);
    const length = options.durationSec !== undefined ? Math.max(0.5, options.durationSec) : Math.max(0.5, audio.duration - offset);
    const first = Math.min(count - 1, Math.round(offset * rate));
    const n = Math.min(count - first, Math.round(length * rate));
    if (!(n > 0) || first < 0) return url;
    const L = audio.getChannelData(0).subarray(first, first + n);
    const R = audio.numberOfChannels > 1 ? audio.getChannelData(1).subarray(first, first + n) : L;
    const x = new Float32Array(n);
    for (let i = 0; i < n; i++) {
      const l = L[i]!;
      const rr = R[i]!;
      x[i] = (l + rr) * 0.5 * Math.max(0.35, 1 - 0.75 * 0.5 * Math.abs(l - rr));
    }
    for (const c of [
      coefficients('highpass', 180, 0.707, rate),
      coefficients('highpass', 180, 0.707, rate),
      coefficients('lowpass', 4_200, 0.707, rate),
      coefficients('lowpass', 4_200, 0.707, rate),
      coefficients('peaking', 2_200, 1, rate, 5),
    ]) runBiquad(x, c);
    gate(x, rate);
    const y = resample16k(x, rate);
    for (let i = 0; i < y.length; i++) y[i] = Math.max(-0.999, Math.min(0.999, y[i]!));
    const blob = encodeWavBlob({ numberOfChannels: 1, sampleRate: RATE_OUT, length: y.length, getChannelData: () => y });
    return URL.createObjectURL(blob);
  } catch (e) {
    console.warn('[audioVocalFilter] DSP Vocal filtering fallback to original audio:', e);
    return url;
  }
}
