// Our own background music: a track synthesised from its tempo, category and
// seed (kick on every beat, snare and hats, a bass line and chords), no samples.
// Shared by the catalogue's audio script and the tests that need songs.
import { spawn } from 'node:child_process';

const PROGRESSIONS = [
  [0, 5, 3, 4],
  [0, 3, 4, 4],
  [5, 3, 0, 4],
  [0, 4, 5, 3],
];
// scale degrees of a major key, in semitones
const MAJOR = [0, 2, 4, 5, 7, 9, 11];

function rng(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 4294967296;
  };
}

const hz = (midi) => 440 * Math.pow(2, (midi - 69) / 12);

/**
 * Mono samples of a track: `bpm` beats a minute for `seconds`, the kick on each beat.
 * `category` shapes the mix ("relax" soft, "future-bass" bright, "songs" between).
 */
export function synthTrack({ bpm, category = 'future-bass', seed = 1, seconds, rate = 44100 }) {
  const n = Math.max(1, Math.round(seconds * rate));
  const out = new Float32Array(n);
  const rand = rng(seed);
  const beat = 60 / bpm;
  const bar = 4 * beat;
  const root = 45 + Math.floor(rand() * 7);
  const prog = PROGRESSIONS[Math.floor(rand() * PROGRESSIONS.length)];
  const soft = category === 'relax';
  const bright = category === 'future-bass';
  const kickGain = soft ? 0.5 : 0.8;
  const padGain = soft ? 0.09 : 0.06;
  const noise = rng(seed ^ 0x9e3779b9);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const inBeat = t % beat;
    const beatNo = Math.floor(t / beat);
    // kick: a falling sine burst on every beat
    const kf = 50 + 90 * Math.exp(-inBeat * 30);
    let v = kickGain * Math.sin(2 * Math.PI * kf * inBeat) * Math.exp(-inBeat * 9);
    // snare on beats 2 and 4, hats on the off-beats
    const nz = noise() * 2 - 1;
    if (beatNo % 2 === 1 && !soft) v += 0.25 * nz * Math.exp(-inBeat * 22);
    const half = (t + beat / 2) % beat;
    if (bright || category === 'songs') v += 0.05 * nz * Math.exp(-half * 90);
    // chords and bass follow the bar's degree
    const deg = prog[Math.floor(t / bar) % prog.length];
    const base = root + MAJOR[deg];
    const third = root + MAJOR[(deg + 2) % 7] + (deg + 2 >= 7 ? 12 : 0);
    const fifth = root + MAJOR[(deg + 4) % 7] + (deg + 4 >= 7 ? 12 : 0);
    for (const m of [base + 12, third + 12, fifth + 12]) v += padGain * Math.sin(2 * Math.PI * hz(m) * t);
    v += 0.18 * Math.sin(2 * Math.PI * hz(base - 12) * t) * (0.6 + 0.4 * Math.exp(-inBeat * 4));
    out[i] = Math.max(-1, Math.min(1, v * 0.8));
  }
  return out;
}

/** Encodes mono float samples with FFmpeg into `file` (its extension picks the format: .mp3, .wav). */
export function encodeSamples(samples, rate, file, ffmpeg = process.env.FFMPEG || 'ffmpeg') {
  return new Promise((resolve, reject) => {
    const codec = file.endsWith('.mp3') ? ['-c:a', 'libmp3lame', '-b:a', '96k'] : [];
    const p = spawn(ffmpeg, ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'f32le', '-ar', String(rate), '-ac', '1', '-i', 'pipe:0', ...codec, file], {
      stdio: ['pipe', 'ignore', 'pipe'],
    });
    let err = '';
    p.stderr.on('data', (d) => (err += d));
    p.on('error', reject);
    p.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`ffmpeg failed for ${file}: ${err}`))));
    p.stdin.end(Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength));
  });
}
