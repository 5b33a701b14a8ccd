// Writes the default template media into public/assets/template-media/: the
// brand intro's clips, logo and demo clips, the sample clip, the reference
// intro and the intro music. All ours: FFmpeg's generated patterns and our own
// synthesised music, small (360 × 640, low rate). Files already there are kept.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodeSamples, synthTrack } from './music-synth.mjs';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const out = process.argv[2] ? path.resolve(process.argv[2]) : path.join(web, 'public/assets/template-media');
const ffmpeg = process.env.FFMPEG || 'ffmpeg';
const SIZE = '360x640';

/** A clip of `sec` seconds: a moving pattern tinted `hue` degrees, so clips tell apart. */
function clip(name, sec, pattern, hue) {
  const file = path.join(out, name);
  if (fs.existsSync(file)) return;
  execFileSync(ffmpeg, [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `${pattern}=size=${SIZE}:rate=24:duration=${sec}`,
    '-vf', `hue=h=${hue},format=yuv420p`,
    '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '38', '-g', '48', '-movflags', '+faststart', file,
  ]);
}

fs.mkdirSync(out, { recursive: true });
// the intro plays its main clips on its own clock: clips 2 and 3 run past 39.7 s and 46.3 s
clip('Fennick-Video-phase1-7s.mp4', 8, 'testsrc2', 0);
clip('Fennick_video_phase4.5.mp4', 41, 'testsrc2', 120);
clip('Fennick_Video_Phase6.mp4', 48, 'testsrc2', 240);
const demos = ['cinematic_showcase_demo.mp4', 'science_explainer_rendered_demo2.mp4', 'whiteboard_stream_en_demo.mp4', 'video_animate_image_demo.mp4', 'Fennick_character_animation_stickman_en_demo.mp4'];
demos.forEach((name, i) => clip(name, 10, i % 2 ? 'smptehdbars' : 'testsrc', i * 60));
clip('sample_clip.mp4', 6, 'testsrc2', 200);
clip('modern-motion-reference.mp4', 50.1, 'testsrc2', 30);

const logo = path.join(out, 'iconApp-Orlune-512.png');
if (!fs.existsSync(logo)) {
  // a disc in two tones on a clear ground
  execFileSync(ffmpeg, [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', 'color=c=black@0:size=512x512,format=rgba',
    '-vf', "geq=r='if(lt(hypot(X-256,Y-256),200),if(lt(X,Y),56,250),0)':g='if(lt(hypot(X-256,Y-256),200),if(lt(X,Y),189,120),0)':b='if(lt(hypot(X-256,Y-256),200),if(lt(X,Y),248,60),0)':a='if(lt(hypot(X-256,Y-256),200),255,0)'",
    '-frames:v', '1', logo,
  ]);
}

const music = path.join(out, 'Intro-Music.mp3');
if (!fs.existsSync(music)) await encodeSamples(synthTrack({ bpm: 120, category: 'future-bass', seed: 4242, seconds: 50.1, rate: 44100 }), 44100, music, ffmpeg);
