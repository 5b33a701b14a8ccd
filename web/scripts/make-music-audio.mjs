// Writes the music catalogue's audio files: each row synthesised from its tempo,
// category and seed, cut at its highlight, encoded MP3 by FFmpeg, laid out as
// the static host serves them (<category>/<track id>_<cut>.mp3).
//
//   node scripts/make-music-audio.mjs <output folder> [track id ...]
//
// Without track ids the whole set is written (a long run).
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodeSamples, synthTrack } from './music-synth.mjs';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const RATE = 44100;

/** The catalogue rows, read from the page's own module so both agree. */
export async function catalogTracks() {
  const bundled = await build({
    stdin: { contents: "export { buildMusicCatalog, CUT_KEYS } from './src/music/catalog';", resolveDir: web, loader: 'ts' },
    bundle: true,
    write: false,
    format: 'esm',
    platform: 'node',
    tsconfig: path.join(web, 'tsconfig.json'),
    logLevel: 'silent',
  });
  const mod = await import('data:text/javascript;base64,' + Buffer.from(bundled.outputFiles[0].text).toString('base64'));
  return { tracks: mod.buildMusicCatalog('').tracks, cuts: mod.CUT_KEYS };
}

/** Writes one row's six files under `outDir`; answers their paths. */
export async function writeTrackAudio(track, cuts, outDir) {
  const whole = synthTrack({
    bpm: track.bpm,
    category: track.category,
    seed: parseInt(track.id.replace(/\D/g, ''), 10) * 7919 + track.bpm,
    seconds: track.total_duration_sec,
    rate: RATE,
  });
  const dir = path.join(outDir, track.category);
  fs.mkdirSync(dir, { recursive: true });
  const written = [];
  for (const key of cuts) {
    const seconds = track.durations[key].duration_sec;
    let from = key === 'full' ? 0 : track.highlight_start_sec;
    if (from + seconds > track.total_duration_sec) from = Math.max(0, track.total_duration_sec - seconds);
    const a = Math.round(from * RATE);
    const part = whole.subarray(a, Math.min(whole.length, a + Math.round(seconds * RATE)));
    const file = path.join(dir, `${track.id}_${key}.mp3`);
    await encodeSamples(part, RATE, file);
    written.push(file);
  }
  return written;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [outDir, ...ids] = process.argv.slice(2);
  if (!outDir) {
    console.error('usage: node scripts/make-music-audio.mjs <output folder> [track id ...]');
    process.exit(2);
  }
  const { tracks, cuts } = await catalogTracks();
  const chosen = ids.length > 0 ? tracks.filter((t) => ids.includes(t.id)) : tracks;
  const unknown = ids.filter((id) => !tracks.some((t) => t.id === id));
  if (unknown.length > 0) {
    console.error('unknown track ids: ' + unknown.join(', '));
    process.exit(2);
  }
  for (const [i, t] of chosen.entries()) {
    await writeTrackAudio(t, cuts, outDir);
    console.log(`${i + 1}/${chosen.length} ${t.id}`);
  }
}
