// A long export in the real studio window (bench/export_long_bench.py): many
// scenes (scene specs and a video with a look, one code scene), captions all
// along, voice and looped music, through the native session into a file.
import { exportVideo, type ExportOptions } from '@/export';
import { CODE_SCENE, swapLook } from './export-road';
import { sceneSpecSample } from './scene-samples';

type Internals = { convertFileSrc(p: string): string };
const internals = () => (window as unknown as { __VANTREL_INTERNALS__: Internals }).__VANTREL_INTERNALS__;

export interface LongInput {
  clip: string;
  voice: string;
  music: string;
  outputPath: string;
  minutes: number;
  /** Seconds of each scene spec and video scene. */
  blockSec: number;
  /** Seconds of the one code scene at the start. */
  codeSec: number;
  fps: number;
  /** Video scenes take turns with the scene specs; without, every block is a scene spec. */
  withVideo: boolean;
  /** Called when the progress percent changes. */
  onPercent?: (percent: number) => void;
}

export function longOptions(i: LongInput): ExportOptions {
  const total = i.minutes * 60;
  const scenes: Record<string, unknown>[] = [];
  if (i.codeSec > 0) scenes.push({ scene_id: 'code', duration_sec: i.codeSec, code: CODE_SCENE });
  const look = swapLook();
  for (let at = i.codeSec, n = 0; at < total - 1e-6; at += i.blockSec, n++) {
    const sec = Math.min(i.blockSec, total - at);
    scenes.push(
      n % 2 === 0 || !i.withVideo
        ? { scene_id: 'spec' + n, duration_sec: sec, render_spec: sceneSpecSample() }
        : { scene_id: 'clip' + n, duration_sec: sec, visual_style: 'clean', video_url: internals().convertFileSrc(i.clip), video_fit_mode: 'fill', lut_custom_data: look, lut_intensity: 1 },
    );
  }
  const captionSegments = [];
  for (let s = 0, id = 1; s < total; s += 5, id++) captionSegments.push({ id, start: s, end: Math.min(total, s + 4), text: 'Xin chào các bạn ' + id });
  return {
    scenes,
    audioUrl: i.voice,
    bgmUrl: i.music,
    bgmVolume: 0.4,
    aspectRatio: '9:16',
    resolution: '1080p',
    fps: i.fps,
    totalDurationSec: total,
    exportSubtitles: true,
    subtitleMode: 'original',
    captionSegments,
    outputPath: i.outputPath,
  };
}

export async function runLongExport(i: LongInput) {
  let last = -1;
  const started = performance.now();
  const blob = await exportVideo({
    ...longOptions(i),
    onProgress: (p) => {
      if (p !== last) i.onPercent?.((last = p));
    },
  });
  return { seconds: (performance.now() - started) / 1000, bytes: blob.size, scenes: longOptions(i).scenes?.length ?? 0 };
}
