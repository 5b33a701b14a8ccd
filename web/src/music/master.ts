// The music video's master: the song ducked under its cues, the synthesised
// cues laid over it, rendered offline at 48 kHz and written as WAV.
import { encodeWavBlob } from '@/export/wav';
import { duckingFactor, fnv1a32, lcgNoise } from './plan';
import type { SfxCue } from './types';

export const MASTER_RATE = 48000;
export const MASTER_FILE_NAME = 'music-master.wav';

/** A cue's mono samples at 48 kHz. */
export function synthesizeCue(cue: SfxCue, rate = MASTER_RATE): Float32Array<ArrayBuffer> {
  const n = Math.max(1, Math.round(cue.durationSec * rate));
  const out = new Float32Array(n);
  const noise = lcgNoise(fnv1a32(cue.id));
  const drop = cue.event === 'chorus.drop_impact';
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const p = i / n;
    const env = Math.min(1, t / 0.008) * Math.pow(1 - p, 3);
    const v = drop ? 0.7 * Math.sin(2 * Math.PI * (80 * t - 25 * t * t)) + 0.12 * noise() : noise() * Math.sin(Math.PI * p) * 0.45;
    out[i] = v * env;
  }
  return out;
}


export async function renderMusicMaster(decoded: AudioBuffer, cues: SfxCue[]): Promise<{ blob: Blob; buffer: AudioBuffer }> {
  const length = Math.ceil(MASTER_RATE * decoded.duration);
  const ctx = new OfflineAudioContext(2, length, MASTER_RATE);
  const song = ctx.createBufferSource();
  song.buffer = decoded;
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0.8 * duckingFactor(cues, 0), 0);
  const frames = Math.ceil(decoded.duration * 60);
  for (let f = 1; f <= frames; f++) gain.gain.linearRampToValueAtTime(0.8 * duckingFactor(cues, f), f / 60);
  song.connect(gain).connect(ctx.destination);
  song.start(0);
  for (const cue of cues) {
    const data = synthesizeCue(cue);
    const buf = ctx.createBuffer(1, data.length, MASTER_RATE);
    buf.copyToChannel(data, 0);
    const src = ctx.createBufferSource();
    src.buffer = buf;
    const g = ctx.createGain();
    g.gain.value = Math.pow(10, cue.gainDb / 20);
    src.connect(g).connect(ctx.destination);
    src.start(cue.startSec);
  }
  const out = await ctx.startRendering();
  let peak = 0;
  for (let c = 0; c < out.numberOfChannels; c++) {
    const d = out.getChannelData(c);
    for (let i = 0; i < d.length; i++) peak = Math.max(peak, Math.abs(d[i]!));
  }
  if (peak > 0.98) {
    const k = peak / 0.98;
    for (let c = 0; c < out.numberOfChannels; c++) {
      const d = out.getChannelData(c);
      for (let i = 0; i < d.length; i++) d[i] = d[i]! / k;
    }
  }
  return { blob: encodeWavBlob(out), buffer: out };
}
