// The export's roads in the real studio window (tests/web/export_road_window_test.py,
// bench/export_road_bench.py): a three-scene project with voice and music
// becomes an MP4 through the native session or the in-page encoder.
import { exportVideo, NativeVideoFile, SaveDisk, type ExportOptions } from '@/export';
import { drawFrames, watchedSource, watchSeeking } from './export-video-checks';
import { sceneSpecSample } from './scene-samples';

export const CODE_SCENE = `
import { AbsoluteFill, useCurrentFrame, interpolate } from 'remotion';
export default function Title() {
  const frame = useCurrentFrame();
  const x = interpolate(frame, [0, 30], [0, 200]);
  return (
    <AbsoluteFill style={{ background: '#0F172A' }}>
      <div style={{ position: 'absolute', left: x, top: 200, width: 120, height: 80, background: '#F59E0B' }} />
    </AbsoluteFill>
  );
}`;

// A look that swaps red and blue: plainly visible on the clip's colour.
export function swapLook(): string {
  const rows = ['LUT_3D_SIZE 2'];
  for (let b = 0; b < 2; b++) for (let g = 0; g < 2; g++) for (let r = 0; r < 2; r++) rows.push(`${b} ${g} ${r}`);
  return rows.join('\n');
}

type Internals = { invoke: (cmd: string, args?: unknown, o?: unknown) => Promise<unknown>; convertFileSrc(p: string): string };
const internals = () => (window as unknown as { __VANTREL_INTERNALS__: Internals }).__VANTREL_INTERNALS__;

export interface RoadInput {
  clip: string;
  voice: string;
  music: string;
  outputPath?: string;
  /** Seconds of each scene. */
  sceneSec?: number;
  fps?: number;
  aspectRatio?: string;
  resolution?: string;
  /** The in-page encoder: FFmpeg is reported missing to the engine choice, and with "raw" to the remux too. */
  inPage?: 'remux' | 'raw';
  /** Frames the page draws again for comparison, answered as base64 RGBA. */
  compare?: number[];
}

export function roadOptions(i: RoadInput): ExportOptions {
  const sec = i.sceneSec ?? 1;
  const scenes = [
    { scene_id: 'spec', duration_sec: sec, render_spec: sceneSpecSample() },
    { scene_id: 'code', duration_sec: sec, code: CODE_SCENE },
    { scene_id: 'clip', duration_sec: sec, visual_style: 'clean', video_url: internals().convertFileSrc(i.clip), video_fit_mode: 'fill', lut_custom_data: swapLook(), lut_intensity: 1 },
  ];
  return {
    scenes,
    audioUrl: i.voice,
    bgmUrl: i.music,
    bgmVolume: 0.4,
    aspectRatio: i.aspectRatio ?? '9:16',
    resolution: i.resolution ?? 'original',
    fps: i.fps ?? 10,
    totalDurationSec: 0,
    exportSubtitles: true,
    subtitleMode: 'original',
    captionSegments: [{ id: 1, start: 2 * sec, end: 3 * sec, text: 'Xin chào các bạn' }],
    outputPath: i.outputPath ?? null,
  };
}

function hideFfmpeg(times: number): void {
  const shell = internals();
  const invoke = shell.invoke.bind(shell);
  let hidden = 0;
  shell.invoke = (cmd, args, o) => {
    if (cmd === 'check_ffmpeg_status' && hidden < times) {
      hidden++;
      return Promise.resolve({ available: false, version: '', path: '', is_sidecar: false, supports_videotoolbox: false, supports_libx264: false });
    }
    return invoke(cmd, args, o);
  };
}

/** Frame POST times to the real ingest, each `bytes` long (the page's own fetch, as the export sends them). */
export async function ingestTimes(count: number, width: number, height: number): Promise<number[]> {
  const { startStreamSession, abortStreamSession, STREAM_TOKEN_HEADER } = await import('@/desktop');
  const folder = String(await internals().invoke('get_default_video_dir'));
  const sessionId = 'fen_stream_probe_' + Date.now();
  const started = await startStreamSession({ sessionId, outputFile: folder + '/.fen_temp_stream_opt_probe.mp4', width, height, fps: 30, crf: 14 });
  const headers: Record<string, string> = started.token ? { [STREAM_TOKEN_HEADER]: started.token } : {};
  const body = new Uint8ClampedArray(width * height * 4).fill(128);
  const times: number[] = [];
  try {
    for (let i = 0; i < count; i++) {
      const at = performance.now();
      const r = await fetch('http://127.0.0.1:' + started.port + '/frame', { method: 'POST', body, headers });
      if (!r.ok) throw new Error('HTTP ' + r.status);
      times.push(performance.now() - at);
    }
  } finally {
    await abortStreamSession(sessionId);
  }
  return times;
}

/** What this web view's encoders offer. */
export async function encoderSupport(width: number, height: number): Promise<Record<string, unknown>> {
  const limited = <T,>(p: Promise<T>) => Promise.race([p, new Promise<null>((r) => setTimeout(() => r(null), 3000))]).catch((e) => String(e));
  const out: Record<string, unknown> = { videoEncoder: typeof VideoEncoder, audioEncoder: typeof AudioEncoder, mediaRecorder: typeof MediaRecorder };
  if (typeof VideoDecoder !== 'undefined') await limited(VideoDecoder.isConfigSupported({ codec: 'avc1.640028' }));
  if (typeof VideoEncoder !== 'undefined') {
    for (const codec of ['avc1.640028', 'avc1.42001f', 'vp8', 'vp09.00.10.08', 'av01.0.04M.08']) {
      const a = await limited(VideoEncoder.isConfigSupported({ codec, width, height, bitrate: 4_000_000, framerate: 30 }));
      out[codec] = a && typeof a === 'object' ? a.supported : a;
    }
  }
  if (typeof AudioEncoder !== 'undefined') {
    for (const codec of ['mp4a.40.2', 'opus']) {
      const a = await limited(AudioEncoder.isConfigSupported({ codec, numberOfChannels: 2, sampleRate: 48000, bitrate: 128_000 }));
      out[codec] = a && typeof a === 'object' ? a.supported : a;
    }
  }
  if (typeof MediaRecorder !== 'undefined') {
    for (const t of ['video/mp4;codecs=avc1', 'video/mp4', 'video/webm;codecs=vp8,opus', 'video/webm']) out[t] = MediaRecorder.isTypeSupported(t);
  }
  return out;
}

/** Exports the road's project; answers what the page saw and, when asked, frames drawn again. */
export async function runExportRoad(i: RoadInput) {
  const o = roadOptions(i);
  const statuses: string[] = [];
  if (i.inPage) hideFfmpeg(i.inPage === 'raw' ? 2 : 1);
  const watch = watchSeeking();
  const source = watchedSource(watch.arm);
  const started = performance.now();
  const blob = await exportVideo({ ...o, onProgress: (_p, s) => (statuses.push(s), console.log('[road] ' + s)) }, source);
  const seconds = (performance.now() - started) / 1000;
  const saved = await SaveDisk(blob, i.inPage ? 'InPage-' + i.inPage + '.mp4' : 'Road.mp4');
  const size = /\((\d+)x(\d+)\)\.\.\.$/.exec(statuses.find((s) => s.startsWith('Bắt đầu kết xuất MP4')) ?? '');
  const width = Number(size?.[1] ?? 0);
  const height = Number(size?.[2] ?? 0);
  return {
    native: blob instanceof NativeVideoFile,
    bytes: blob.size,
    saved,
    statuses,
    width,
    height,
    seconds,
    /** The video scene's frames came from a sequential decoder, with no element sought during the frame loop. */
    reader: source.readerStats(),
    seeks: watch.count(),
    // drawn again by seeking the video element, the export's old road
    frames: i.compare?.length ? (await drawFrames(o, width, height, i.compare, false)).frames : [],
  };
}

