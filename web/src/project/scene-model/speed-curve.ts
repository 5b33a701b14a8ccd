// Speed curves: a scene's clip runs through its source at a rate that changes over the
// scene, the source time remapped as `video_speed` maps it, ending where the plain speed ends.
import { text, type Json } from './values';

export const SPEED_CURVES = ['none', 'hero', 'bullet', 'montage', 'flash_in', 'flash_out'] as const;
export type SpeedCurve = (typeof SPEED_CURVES)[number];

export function speedCurveOf(raw: Json): SpeedCurve {
  const c = text(raw.speed_curve);
  return c && (SPEED_CURVES as readonly string[]).includes(c) ? (c as SpeedCurve) : 'none';
}

const TAU = 2 * Math.PI;
const flashOut = (u: number) => 0.5 * u + 0.5 * u ** 3;

/** The share of the clip's span shown by the share `u` of the scene (rising from 0 to 1). */
export function curvedProgress(curve: SpeedCurve, u: number): number {
  const x = Math.min(1, Math.max(0, u));
  switch (curve) {
    case 'hero': // fast, slow in the middle, fast
      return x + (0.6 * Math.sin(TAU * x)) / TAU;
    case 'bullet': // nearly still in the middle
      return x + (0.9 * Math.sin(TAU * x)) / TAU;
    case 'montage': // four pulses
      return x + (0.6 * Math.sin(4 * TAU * x)) / (4 * TAU);
    case 'flash_in': // bursts at the start, settles
      return 1 - flashOut(1 - x);
    case 'flash_out': // steady, bursts at the end
      return flashOut(x);
    default:
      return x;
  }
}

/** The rate at the share `u` of the scene, relative to the plain speed. */
export function curvedRate(curve: SpeedCurve, u: number): number {
  const e = 1e-3;
  const a = Math.max(0, u - e);
  const b = Math.min(1, u + e);
  return b > a ? (curvedProgress(curve, b) - curvedProgress(curve, a)) / (b - a) : 1;
}

/** Source time of the clip at `localSec` into a scene of `sceneSec`: the in-point plus the speed's span, remapped. */
export function sourceTimeAt(v: { videoInSec: number; videoSpeed: number; speedCurve: SpeedCurve }, localSec: number, sceneSec: number): number {
  if (v.speedCurve === 'none' || !(sceneSec > 0)) return v.videoInSec + localSec * v.videoSpeed;
  return v.videoInSec + v.videoSpeed * sceneSec * curvedProgress(v.speedCurve, localSec / sceneSec);
}
