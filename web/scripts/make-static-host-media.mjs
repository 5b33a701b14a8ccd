// Writes stand-ins for the files the page takes from the maker's static file
// host (NEXT_PUBLIC_STATIC_HOST_URL) into a folder that a test serves as that
// host: the advertising styles' four trending beats, the built-in templates'
// eight demo clips, the application icon and the modern-motion soundtrack,
// under the host's template folder. All ours: FFmpeg's generated patterns and
// our own synthesised music, small (360 × 640, a few seconds). Not shipped in
// the page. Files already there are kept.
//
//   node scripts/make-static-host-media.mjs <output folder> [file name ...]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodeSamples, synthTrack } from './music-synth.mjs';

/** The host's folder of the templates' media, as the page asks for it. */
export const TEMPLATE_DIR = 'ai-generated-images/fennick/ddd110f2dc60_templates';

// each beat a tempo and mix of its own, so the four sound apart
const BEATS = {
  'bgm_chill.mp3': { bpm: 84, category: 'relax', seed: 101 },
  'bgm_phonk.mp3': { bpm: 140, category: 'songs', seed: 202 },
  'bgm_luxury.mp3': { bpm: 118, category: 'future-bass', seed: 303 },
  'bgm_cinematic.mp3': { bpm: 96, category: 'songs', seed: 404 },
};
const CLIPS = Object.fromEntries([1, 2, 3, 4, 5, 6, 7, 8].map((n) => [`demo_clip_${n}.mp4`, n]));

/** Every file name this script writes. */
export const STATIC_HOST_FILES = [...Object.keys(BEATS), ...Object.keys(CLIPS), 'fennick_app_icon.png', 'modern_motion_soundtrack.mp3'];

const ffmpeg = () => process.env.FFMPEG || 'ffmpeg';
const run = (args) => execFileSync(ffmpeg(), ['-hide_banner', '-loglevel', 'error', '-y', ...args], { stdio: ['ignore', 'ignore', 'pipe'] });

/** Clip n: a moving pattern tinted by n, with n bars along the top, so clips tell apart. */
function clip(file, n) {
  const bars = Array.from({ length: n }, (_, i) => `drawbox=x=${12 + i * 40}:y=12:w=28:h=28:color=white:t=fill`).join(',');
  run([
    '-f', 'lavfi', '-i', `${n % 2 ? 'testsrc2' : 'smptehdbars'}=size=360x640:rate=24:duration=4`,
    '-vf', `hue=h=${n * 45},${bars},format=yuv420p`,
    '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '36', '-g', '48', '-movflags', '+faststart', file,
  ]);
}

/** A disc in two tones on a clear ground. */
function icon(file) {
  const inside = 'lt(hypot(X-256,Y-256),200)';
  run([
    '-f', 'lavfi', '-i', 'color=c=black@0:size=512x512,format=rgba',
    '-vf', `geq=r='if(${inside},if(lt(X,Y),250,56),0)':g='if(${inside},if(lt(X,Y),120,189),0)':b='if(${inside},if(lt(X,Y),60,248),0)':a='if(${inside},255,0)'`,
    '-frames:v', '1', file,
  ]);
}

/** Writes the files (all, or those named) into `<root>/<template folder>/`; returns their paths. */
export async function writeStaticHostMedia(root, names = STATIC_HOST_FILES) {
  const unknown = names.filter((n) => !STATIC_HOST_FILES.includes(n));
  if (unknown.length) throw new Error('not a static host file: ' + unknown.join(', '));
  const dir = path.join(root, TEMPLATE_DIR);
  fs.mkdirSync(dir, { recursive: true });
  const written = [];
  for (const name of names) {
    const file = path.join(dir, name);
    written.push(file);
    if (fs.existsSync(file)) continue;
    if (BEATS[name]) await encodeSamples(synthTrack({ ...BEATS[name], seconds: 15, rate: 44100 }), 44100, file, ffmpeg());
    else if (CLIPS[name]) clip(file, CLIPS[name]);
    else if (name === 'fennick_app_icon.png') icon(file);
    // as long as the modern-motion suite project it underlies
    else await encodeSamples(synthTrack({ bpm: 124, category: 'future-bass', seed: 5050, seconds: 50.1, rate: 44100 }), 44100, file, ffmpeg());
  }
  return written;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [out, ...names] = process.argv.slice(2);
  if (!out) {
    console.error('usage: node scripts/make-static-host-media.mjs <output folder> [file name ...]');
    process.exit(2);
  }
  for (const file of await writeStaticHostMedia(path.resolve(out), names.length ? names : STATIC_HOST_FILES)) console.log(file);
}
