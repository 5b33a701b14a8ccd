// Writes the default template media into public/assets/template-media/: the
// brand intro's clips, logo and demo clips, the sample clip, the reference
// intro and the intro music; and the template gallery's media: the packaged
// demos, covers, placeholder clip, sample beat and the compact editor's sample
// pictures under public/templates/ and the language-learning backgrounds
// under public/assets/motion-styles/. All
// ours: FFmpeg's generated patterns and gradients and our own synthesised
// music, small (at most 720 × 1280, low rate). Files already there are kept.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodeSamples, synthTrack } from './music-synth.mjs';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const out = process.argv[2] ? path.resolve(process.argv[2]) : path.join(web, 'public/assets/template-media');
// the page's public folder for the gallery's media (a second argument for tests)
const pub = process.argv[3] ? path.resolve(process.argv[3]) : path.join(web, 'public');
const ffmpeg = process.env.FFMPEG || 'ffmpeg';
const SIZE = '360x640';

/** A clip of `sec` seconds: a moving pattern tinted `hue` degrees, so clips tell apart. */
function clip(name, sec, pattern, hue, { dir = out, size = SIZE } = {}) {
  const file = path.join(dir, name);
  if (fs.existsSync(file)) return;
  execFileSync(ffmpeg, [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `${pattern}=size=${size}:rate=24:duration=${sec}`,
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

// ---- the template gallery's media ----

/**
 * A still picture: a two-colour gradient with a soft disc and a band, so
 * pictures of one family tell apart. JPEG or PNG by the name.
 */
function picture(file, size, [c0, c1], accent) {
  if (fs.existsSync(file)) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const [w, h] = size.split('x').map(Number);
  const r = Math.round(Math.min(w, h) * 0.28);
  execFileSync(ffmpeg, [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `gradients=s=${size}:c0=${c0}:c1=${c1}:x0=0:y0=0:x1=${w}:y1=${h}:nb_colors=2:duration=1:rate=1`,
    '-vf', [
      `drawbox=x=0:y=${Math.round(h * 0.7)}:w=${w}:h=${Math.round(h * 0.12)}:color=${accent}@0.55:t=fill`,
      `geq=r='if(lt(hypot(X-${w / 2},Y-${h * 0.38}),${r}),min(255,r(X,Y)+70),r(X,Y))':g='if(lt(hypot(X-${w / 2},Y-${h * 0.38}),${r}),min(255,g(X,Y)+70),g(X,Y))':b='if(lt(hypot(X-${w / 2},Y-${h * 0.38}),${r}),min(255,b(X,Y)+70),b(X,Y))'`,
      'format=yuvj420p',
    ].join(','),
    '-frames:v', '1', ...(file.endsWith('.png') ? [] : ['-q:v', '4']), file,
  ]);
}

const templates = path.join(pub, 'templates');
const styles = path.join(pub, 'assets/motion-styles');
fs.mkdirSync(templates, { recursive: true });

// the four packaged demos the gallery and the dialog play as they are
clip('animation_ads_image_demo.mp4', 6, 'testsrc2', 40, { dir: templates });
clip('animation_ads_image_demo_2.mp4', 6, 'testsrc2', 160, { dir: templates });
clip('cinematic_showcase_demo.mp4', 8, 'smptehdbars', 80, { dir: templates });
clip('strobe_teaser_demo.mp4', 6, 'testsrc', 300, { dir: templates });
// the movie template's placeholder clip (landscape, as a film would be)
clip('placeholder_movie_clip.mp4', 8, 'testsrc2', 210, { dir: templates, size: '640x360' });

// the built-in records' covers
const COVERS = {
  music_video_studio: ['0x1E1B4B', '0xDB2777', '0xFACC15'],
  universal_claude_quantum: ['0x060B18', '0x1D4ED8', '0x7DD3FC'],
  movie_short_subtitle: ['0x0F172A', '0x334155', '0xFFFFFF'],
  video_news_short: ['0x111827', '0x991B1B', '0xFCA5A5'],
  ads_strobe_teaser: ['0x000000', '0x7C3AED', '0xF0ABFC'],
  ads_cinematic_showcase: ['0x1C1917', '0xB45309', '0xFDE68A'],
  dialogue_podcast_studio_en: ['0x0C4A6E', '0x0E7490', '0xA5F3FC'],
  vox_paper_cutout_template: ['0xFAF7EF', '0xD6C7A1', '0x7F1D1D'],
};
for (const [id, [c0, c1, accent]] of Object.entries(COVERS)) picture(path.join(templates, `cover-${id}.jpg`), '360x640', [c0, c1], accent);
picture(path.join(templates, 'cover-animation-ads-image-ios.png'), '360x640', ['0x312E81', '0xF59E0B'], '0xFFFFFF');

// the language-learning backgrounds (also the gallery's fallback cover)
const BACKGROUNDS = {
  english: ['0x1E3A8A', '0x93C5FD', '0xFFFFFF'],
  chinese: ['0x7F1D1D', '0xF87171', '0xFDE047'],
  japanese: ['0xFFF1F2', '0xFB7185', '0xBE123C'],
  korean: ['0x064E3B', '0x6EE7B7', '0xF0FDF4'],
};
for (const [name, [c0, c1, accent]] of Object.entries(BACKGROUNDS)) picture(path.join(styles, `template_${name}_video.jpg`), '720x1280', [c0, c1], accent);

// the compact editor's sample pictures for ads reels that have none
picture(path.join(templates, 'covers/menu-sample.jpg'), '720x1280', ['0x431407', '0xEA580C'], '0xFEF3C7');
picture(path.join(templates, 'covers/product-ads.jpg'), '720x1280', ['0x0F172A', '0x0EA5E9'], '0xF8FAFC');

// the copy templates' default beat
const beat = path.join(templates, 'sample_beat_15s.mp3');
if (!fs.existsSync(beat)) await encodeSamples(synthTrack({ bpm: 128, category: 'future-bass', seed: 1515, seconds: 15, rate: 44100 }), 44100, beat, ffmpeg);
