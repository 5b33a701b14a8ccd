// Beat and envelope analysis of a song, frame by frame at 60 per second.
import type { SongAnalysis } from './types';

export const ANALYSIS_FPS = 60;
export const AUDIO_LENGTH_ERROR = 'Audio phải dài hơn 0 và tối đa 10 phút.';

/** The one-pole smoothing of an envelope: quick to rise, decaying by `release` a frame. */
export function smoothEnvelope(values: number[], attack = 2, release = 0.82): number[] {
  let r = 0;
  return values.map((v) => {
    if (v > r) r += (v - r) / Math.max(1, attack);
    else {
      r *= release;
      if (r < 0.001) r = 0;
    }
    return Math.round(r * 1000) / 1000;
  });
}

function normalise(env: Float64Array): number[] {
  const sorted = Array.from(env).sort((a, b) => a - b);
  const p = sorted[Math.floor(0.98 * sorted.length)];
  // silence has a 98th percentile of 0: divide by 1 then, as when there is none
  const div = p && p > 0 ? p : 1;
  return Array.from(env, (v) => Math.min(1, v / div));
}

function onsets(env: number[]): number[] {
  const out: number[] = [];
  let last = -Infinity;
  for (let i = 1; i < env.length - 1; i++) {
    const v = env[i]!;
    if (v > 0.45 && v >= env[i - 1]! && v > env[i + 1]!) {
      const t = i / ANALYSIS_FPS;
      if (t - last > 0.12) {
        out.push(Math.round(t * 10000) / 10000);
        last = t;
      }
    }
  }
  return out;
}

// An MP3 of exactly ten minutes decodes a few hundredths longer in some web
// views (encoder padding is kept), which must not refuse it.
const DECODE_PADDING_SEC = 0.1;

export function analyzeSongAudio(samples: Float32Array, sampleRate: number, source: string): SongAnalysis {
  const duration = samples.length / sampleRate;
  if (!(duration > 0) || duration > 600 + DECODE_PADDING_SEC) throw new Error(AUDIO_LENGTH_ERROR);
  const coef = (f: number) => 1 - Math.exp((-2 * Math.PI * f) / sampleRate);
  const [c130, c1500, c5000] = [coef(130), coef(1500), coef(5000)];
  const frames = Math.max(1, Math.ceil(duration * ANALYSIS_FPS));
  const mix = new Float64Array(frames);
  const kick = new Float64Array(frames);
  const snare = new Float64Array(frames);
  let l130 = 0;
  let l1500 = 0;
  let l5000 = 0;
  const per = sampleRate / ANALYSIS_FPS;
  for (let fi = 0; fi < frames; fi++) {
    const a = Math.floor(fi * per);
    const b = Math.min(samples.length, Math.floor((fi + 1) * per));
    let sm = 0;
    let sk = 0;
    let ss = 0;
    for (let i = a; i < b; i++) {
      const x = samples[i]!;
      l130 += c130 * (x - l130);
      l1500 += c1500 * (x - l1500);
      l5000 += c5000 * (x - l5000);
      const hi = l5000 - l1500;
      sm += x * x;
      sk += l130 * l130;
      ss += hi * hi;
    }
    const n = Math.max(1, b - a);
    mix[fi] = Math.sqrt(sm / n);
    kick[fi] = Math.sqrt(sk / n);
    snare[fi] = Math.sqrt(ss / n);
  }
  const envMix = normalise(mix);
  const envKick = normalise(kick);
  const envSnare = normalise(snare);
  const flux = envKick.map((v, i) => (i === 0 ? 0 : Math.max(0, v - envKick[i - 1]!)));
  let bestLag = 30;
  let best = -1;
  for (let lag = 24; lag <= 75; lag++) {
    let sum = 0;
    for (let t = lag; t < flux.length; t++) sum += flux[t]! * flux[t - lag]!;
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  const bpm = best > 0.000001 ? 3600 / bestLag : 0;
  const beats: number[] = [];
  if (bpm > 0) {
    let first = 0;
    for (let i = 0; i < Math.min(flux.length, 2 * bestLag); i++) if (flux[i]! > flux[first]!) first = i;
    for (let t = first / ANALYSIS_FPS; t < duration; t += 60 / bpm) beats.push(Math.round(t * 10000) / 10000);
  }
  return {
    master: source,
    duration,
    bpm,
    beats,
    downbeats: beats.filter((_, i) => i % 4 === 0),
    kicks: onsets(envKick),
    snares: onsets(envSnare),
    env_fps: ANALYSIS_FPS,
    env: { mix: envMix, kick: envKick, snare: envSnare, kick_smoothed: smoothEnvelope(envKick), snare_smoothed: smoothEnvelope(envSnare) },
  };
}
