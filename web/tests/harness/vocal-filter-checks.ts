// The vocal filter run on a file the page reads, and what its WAV holds:
// shared by the Chromium test and the real window.
import { audioVocalFilter } from '@/studio/audio-panel/vocal-filter';

export interface FilterResult {
  same: boolean;
  channels: number;
  rate: number;
  byteRate: number;
  samples: number;
  /** RMS of the samples from `from` to `to` seconds. */
  rms: number;
}

export async function runVocalFilter(url: string, options: { offsetSec?: number; durationSec?: number } = {}, from = 0, to = Infinity): Promise<FilterResult> {
  const out = await audioVocalFilter(url, options);
  if (out === url) return { same: true, channels: 0, rate: 0, byteRate: 0, samples: 0, rms: 0 };
  const bytes = new DataView(await (await fetch(out)).arrayBuffer());
  const rate = bytes.getUint32(24, true);
  const samples = bytes.getUint32(40, true) / 2;
  const a = Math.max(0, Math.round(from * rate));
  const b = Math.min(samples, Math.round(to * rate));
  let sum = 0;
  for (let i = a; i < b; i++) sum += (bytes.getInt16(44 + 2 * i, true) / 32768) ** 2;
  URL.revokeObjectURL(out);
  return { same: false, channels: bytes.getUint16(22, true), rate, byteRate: bytes.getUint32(28, true), samples, rms: Math.sqrt(sum / Math.max(1, b - a)) };
}
