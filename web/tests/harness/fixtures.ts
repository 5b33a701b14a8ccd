// Media fixtures made at test time with the system FFmpeg.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const RECIPES: Record<string, string[]> = {
  // 2 s of test pattern (320x240, 25 fps) with a 440 Hz stereo tone at 44.1 kHz
  'tone.mp4': [
    '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=25:duration=2',
    '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=2',
    '-ac', '2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
  ],
  // mono tones of exact lengths for the mixer (WAV decodes to its exact length)
  'beep-2s.wav': ['-f', 'lavfi', '-i', 'sine=frequency=660:sample_rate=22050:duration=2', '-c:a', 'pcm_s16le'],
  'tone-10s.wav': ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=22050:duration=10', '-c:a', 'pcm_s16le'],
  'tone-9.9s.wav': ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=22050:duration=9.9', '-c:a', 'pcm_s16le'],
  // 12 s of a small test pattern, no sound (longer than the intro's skip delay)
  'long.mp4': ['-f', 'lavfi', '-i', 'testsrc=size=64x64:rate=5:duration=12', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  // 2 s of test pattern, 320x240 at 30 fps, H.264 without B-frames reordering surprises
  'pattern30.mp4': ['-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=30:duration=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  // the same pattern with its colours tagged (BT.709, limited range), so that every decoder converts it alike,
  // and a key frame every 10 frames
  'pattern30-bt709.mp4': [
    '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=30:duration=2', '-vf', 'scale=out_color_matrix=bt709:out_range=tv',
    '-c:v', 'libx264', '-g', '10', '-pix_fmt', 'yuv420p', '-colorspace', 'bt709', '-color_primaries', 'bt709', '-color_trc', 'bt709', '-color_range', 'tv',
  ],
  // the same pattern in WebM (VP8): plays in a video element, not an MP4 for the demuxer
  'pattern30.webm': ['-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=30:duration=2', '-c:v', 'libvpx', '-b:v', '1M'],
  // audio only, in an MP4 container
  'tone.m4a': ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=1', '-c:a', 'aac'],
  // vocal filter inputs: 2 s of a stereo 48 kHz tone; 50 ms of a loud 1 kHz tone before 2 s of quiet noise; the noise alone
  'stereo-48k.wav': ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=2', '-ac', '2', '-c:a', 'pcm_s16le'],
  'burst-noise.wav': [
    '-f', 'lavfi', '-i', 'sine=frequency=1000:sample_rate=48000:duration=0.05',
    '-f', 'lavfi', '-i', 'anoisesrc=color=white:amplitude=0.004:sample_rate=48000:duration=2:seed=7',
    '-filter_complex', '[0:a][1:a]concat=n=2:v=0:a=1', '-ac', '1', '-c:a', 'pcm_s16le',
  ],
  'noise.wav': ['-f', 'lavfi', '-i', 'anoisesrc=color=white:amplitude=0.004:sample_rate=48000:duration=2.05:seed=7', '-ac', '1', '-c:a', 'pcm_s16le'],
  'tone.mp3': ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=1', '-ac', '2', '-c:a', 'libmp3lame', '-b:a', '128k'],
  // a video without any audio stream
  'silent.mp4': ['-f', 'lavfi', '-i', 'testsrc=size=160x120:rate=10:duration=1', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  // 4 s of 64x64 colour, one colour a second (red, green, blue, yellow), silent until a 440 Hz tone from 3 s
  'colours-4s.mp4': [
    '-f', 'lavfi', '-i',
    'color=c=red:s=64x64:r=30:d=1[a];color=c=lime:s=64x64:r=30:d=1[b];color=c=blue:s=64x64:r=30:d=1[c];color=c=yellow:s=64x64:r=30:d=1[d];[a][b][c][d]concat=n=4:v=1:a=0',
    '-f', 'lavfi', '-i', 'aevalsrc=exprs=if(gte(t\\,3)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=4',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
  ],
  // the same four colours, each second with its own tone: 300, 500, 700 and 900 Hz
  'steps-4s.mp4': [
    '-f', 'lavfi', '-i',
    'color=c=red:s=64x64:r=30:d=1[a];color=c=lime:s=64x64:r=30:d=1[b];color=c=blue:s=64x64:r=30:d=1[c];color=c=yellow:s=64x64:r=30:d=1[d];[a][b][c][d]concat=n=4:v=1:a=0',
    '-f', 'lavfi', '-i', 'aevalsrc=exprs=0.5*sin(2*PI*(300+200*floor(t))*t):s=48000:d=4',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
  ],
  // 1 s of blue in the format of the two above (64x64, 30 fps, mono 48 kHz AAC): a merge's order shows in its colours
  'blue-1s.mp4': [
    '-f', 'lavfi', '-i', 'color=c=blue:s=64x64:r=30:d=1', '-f', 'lavfi', '-i', 'aevalsrc=exprs=0:s=48000:d=1',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
  ],
  // small clips of 6 s and 10 s, for the brand-intro wizard's length checks
  'clip-6s.mp4': ['-f', 'lavfi', '-i', 'testsrc=size=64x64:rate=5:duration=6', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  'clip-10s.mp4': ['-f', 'lavfi', '-i', 'testsrc=size=64x64:rate=5:duration=10', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  // 2 s of 320x240 in four quadrants (red, lime / blue, yellow), 25 fps, with a 440 Hz stereo tone:
  // a crop's offset shows in which colours it keeps
  'quads.mp4': [
    '-f', 'lavfi', '-i',
    'color=c=red:s=320x240:r=25:d=2,drawbox=x=160:y=0:w=160:h=120:color=lime:t=fill,drawbox=x=0:y=120:w=160:h=120:color=blue:t=fill,drawbox=x=160:y=120:w=160:h=120:color=yellow:t=fill',
    '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=2',
    '-ac', '2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
  ],
  // 2 s of solid red, 64x64 at 30 fps: a look's change to it shows in any pixel
  'red-2s.mp4': ['-f', 'lavfi', '-i', 'color=c=red:s=64x64:r=30:d=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  // a 320x240 picture in four quadrants (red, lime / blue, yellow): a crop's focal point shows in which colours it keeps
  'quads.png': [
    '-f', 'lavfi', '-i',
    'color=c=red:s=320x240,drawbox=x=160:y=0:w=160:h=120:color=lime:t=fill,drawbox=x=0:y=120:w=160:h=120:color=blue:t=fill,drawbox=x=160:y=120:w=160:h=120:color=yellow:t=fill',
    '-frames:v', '1', '-pix_fmt', 'rgb24',
  ],
  // a 100x100 pure green picture
  'green.png': ['-f', 'lavfi', '-i', 'color=c=0x00FF00:size=100x100', '-frames:v', '1', '-pix_fmt', 'rgb24'],
  // one frame of the test pattern, for scenes that show a picture
  'pattern.png': ['-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=1', '-frames:v', '1', '-pix_fmt', 'rgb24'],
};

export type FixtureName = keyof typeof RECIPES & string;

export interface Fixtures {
  dir: string;
  path(name: FixtureName): string;
  remove(): void;
}

export function makeFixtures(names: FixtureName[]): Fixtures {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-fixtures-'));
  for (const name of names) {
    execFileSync('ffmpeg', ['-y', '-nostats', '-loglevel', 'error', ...RECIPES[name]!, path.join(dir, name)], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  }
  return {
    dir,
    path: (name) => path.join(dir, name),
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}
