// The export's roads in the real studio window (tests/web/export_road_window_test.py,
// bench/export_road_bench.py): a three-scene project with voice and music
// becomes an MP4 through the native session or the in-page encoder.
import { compositorFrameSource, exportOmissions, exportVideo, NativeVideoFile, SaveDisk, type ExportOptions } from '@/export';
import { HeadlessExport } from '@/export/frames';
import { LutWebGLRenderer } from '@/looks';
import { SceneVideoReaders } from '@/export/scene-video-readers';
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

type Internals = { invoke: (cmd: string, args?: unknown, o?: unknown) => Promise<unknown>; convertFileSrc(p: string): string; streamFrameCommand?: string };
const internals = () => (window as unknown as { __VANTREL_INTERNALS__: Internals }).__VANTREL_INTERNALS__;

export interface RoadInput {
  clip: string;
  voice: string;
  music: string;
  outputPath?: string;
  /** Seconds of each scene. */
  sceneSec?: number;
  /** The video scene's in-point in its clip. */
  clipStartSec?: number;
  fps?: number;
  aspectRatio?: string;
  resolution?: string;
  /** The in-page encoder: FFmpeg is reported missing to the engine choice, and with "raw" to the remux too. */
  inPage?: 'remux' | 'raw';
  /** Frames the page draws again for comparison, answered as base64 RGBA. */
  compare?: number[];
  /** Time each step of a frame (drawing, read-back, POST, VideoFrame, encode) for the benchmark. */
  split?: boolean;
  /** The voice's bytes are held back until the first frame is drawn (at most a minute). */
  holdVoice?: boolean;
}

export interface FrameSplit {
  frames: number;
  /** Milliseconds in all, per step; `setup` is what comes before the first frame, `loop` the whole frame loop, `finish` what follows it. */
  setup: number;
  loop: number;
  draw: number;
  /** Inside `draw`: the look's pass over the video frame. */
  look: number;
  /** Inside `draw`: the code scene's frame from its isolated frame. */
  code: number;
  readBack: number;
  post: number;
  videoFrame: number;
  encode: number;
  finish: number;
  /** Drawing per scene, by its id: frames and milliseconds. */
  byScene: Record<string, { frames: number; draw: number }>;
  /** Milliseconds in the drawing's own steps, by name. */
  steps: Record<string, number>;
}

/** Wraps the steps of the frame loop in timers (the benchmark's time split); `stop` puts everything back. */
function splitTimers(source: { draw: (f: never) => unknown }, started: number) {
  const t: FrameSplit = { frames: 0, setup: 0, loop: 0, draw: 0, look: 0, code: 0, readBack: 0, post: 0, videoFrame: 0, encode: 0, finish: 0, byScene: {}, steps: {} };
  const step = (name: string, ms: number) => (t.steps[name] = (t.steps[name] ?? 0) + ms);
  const undo: Array<() => void> = [];
  /** Times every call of `owner[name]` (until the promise it answers settles) into `record`. */
  const timed = (owner: object, name: string, record: (ms: number, args: unknown[]) => void) => {
    const o = owner as Record<string, (...a: unknown[]) => unknown>;
    const f = o[name]!;
    o[name] = function (this: unknown, ...a: unknown[]) {
      const s = performance.now();
      const done = () => record(performance.now() - s, a);
      let out: unknown;
      try {
        out = f.apply(this, a);
      } catch (e) {
        done();
        throw e;
      }
      if (out instanceof Promise) return out.finally(done);
      done();
      return out;
    };
    undo.push(() => (o[name] = f));
  };
  const lut = LutWebGLRenderer.prototype;
  timed(lut, 'render', (ms) => (t.look += ms));
  timed(HeadlessExport.prototype, 'renderFrameToCanvas', (ms) => (t.code += ms));
  const proto = CanvasRenderingContext2D.prototype;
  timed(proto, 'getImageData', (ms) => (t.readBack += ms));
  timed(proto, 'drawImage', (ms, [src]) => {
    const kind = typeof VideoFrame !== 'undefined' && src instanceof VideoFrame ? 'VideoFrame' : src instanceof HTMLCanvasElement ? 'canvas ' + src.width : (src as object).constructor.name;
    step('drawImage(' + kind + ')', ms);
  });
  timed(proto, 'putImageData', (ms) => step('putImageData', ms));
  timed(lut, 'readPixelsTopDown', (ms) => step('readPixelsTopDown', ms));
  timed(SceneVideoReaders.prototype, 'frameAt', (ms) => step(t.steps['frameAt'] === undefined ? 'frameAt' : 'frameAt after the first', ms));
  for (const GL of [WebGLRenderingContext, typeof WebGL2RenderingContext !== 'undefined' ? WebGL2RenderingContext : null]) {
    if (GL) for (const name of ['texImage2D', 'finish', 'readPixels', 'drawArrays']) timed(GL.prototype, name, (ms) => step('gl.' + name, ms));
  }
  const fetchFn = window.fetch;
  window.fetch = async function (input: RequestInfo | URL, init?: RequestInit) {
    if (!String(input).endsWith('/frame')) return fetchFn(input, init);
    const s = performance.now();
    try {
      return await fetchFn(input, init);
    } finally {
      t.post += performance.now() - s;
    }
  };
  undo.push(() => (window.fetch = fetchFn));
  // the Linux window's road: frames handed to the shell's frame command
  const shell = internals();
  const invoke = shell.invoke;
  shell.invoke = async function (cmd, args, o) {
    if (cmd !== shell.streamFrameCommand) return invoke.call(shell, cmd, args, o);
    const s = performance.now();
    try {
      return await invoke.call(shell, cmd, args, o);
    } finally {
      t.post += performance.now() - s;
    }
  };
  undo.push(() => (shell.invoke = invoke));
  if (typeof VideoFrame !== 'undefined') {
    const VF = window.VideoFrame;
    window.VideoFrame = new Proxy(VF, {
      construct(target, args) {
        const s = performance.now();
        const f = Reflect.construct(target, args);
        t.videoFrame += performance.now() - s;
        return f;
      },
    });
    undo.push(() => (window.VideoFrame = VF));
    timed(VideoEncoder.prototype, 'encode', (ms) => (t.encode += ms));
  }
  const draw = source.draw;
  let first = 0;
  let last = 0;
  source.draw = async function (this: unknown, f: never) {
    const s = performance.now();
    if (!first) first = s;
    await draw.call(this, f);
    last = performance.now();
    t.draw += last - s;
    t.frames++;
    const id = String((f as { active?: { scene?: { scene_id?: unknown } } | null }).active?.scene?.scene_id ?? 'none');
    const b = (t.byScene[id] ??= { frames: 0, draw: 0 });
    b.frames++;
    b.draw += last - s;
  } as never;
  return {
    /** Ends the loop's figures at the progress line that follows it. */
    loopEnded: () => {
      if (!t.loop && first) t.loop = performance.now() - first;
    },
    stop: (end: number) => {
      if (first) t.setup = first - started;
      if (!t.loop && first) t.loop = last - first;
      t.finish = end - first - t.loop;
      for (const u of undo.reverse()) u();
      return t;
    },
  };
}

export function roadOptions(i: RoadInput): ExportOptions {
  const sec = i.sceneSec ?? 1;
  const scenes = [
    { scene_id: 'spec', duration_sec: sec, render_spec: sceneSpecSample() },
    { scene_id: 'code', duration_sec: sec, code: CODE_SCENE },
    { scene_id: 'clip', duration_sec: sec, visual_style: 'clean', video_url: internals().convertFileSrc(i.clip), video_fit_mode: 'fill', lut_custom_data: swapLook(), lut_intensity: 1, ...(i.clipStartSec ? { video_start_sec: i.clipStartSec } : {}) },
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

/** Frame POST times to the real ingest (the page's own fetch): whole frames, or in parts as the export sends them. */
export async function ingestTimes(count: number, width: number, height: number, inParts = false): Promise<number[]> {
  const { startStreamSession, abortStreamSession, postStreamFrameInParts, STREAM_TOKEN_HEADER } = await import('@/desktop');
  const folder = String(await internals().invoke('get_default_video_dir'));
  const sessionId = 'fen_stream_probe_' + Date.now();
  const started = await startStreamSession({ sessionId, outputFile: folder + '/.fen_temp_stream_opt_probe.mp4', width, height, fps: 30, crf: 14 });
  const headers: Record<string, string> = started.token ? { [STREAM_TOKEN_HEADER]: started.token } : {};
  const body = new Uint8ClampedArray(width * height * 4).fill(128);
  const times: number[] = [];
  try {
    for (let i = 0; i < count; i++) {
      const at = performance.now();
      const url = 'http://127.0.0.1:' + started.port + '/frame';
      if (inParts) {
        await postStreamFrameInParts(url, body, headers);
      } else {
        const r = await fetch(url, { method: 'POST', body, headers });
        if (!r.ok) throw new Error('HTTP ' + r.status);
      }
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

/** Counts the frames handed to the shell's frame command (the Linux window's road) from now on, and their sizes. */
function countHandedFrames(): () => { frames: number; sizes: number[] } {
  const shell = internals();
  const invoke = shell.invoke;
  let handed = 0;
  const sizes = new Set<number>();
  shell.invoke = (cmd, args, o) => {
    if (cmd === shell.streamFrameCommand) {
      handed++;
      sizes.add((args as Uint8Array).byteLength);
    }
    return invoke.call(shell, cmd, args, o);
  };
  return () => {
    shell.invoke = invoke;
    return { frames: handed, sizes: [...sizes] };
  };
}

/** Holds back the page's fetches of `file` until `drawn` is called, or for a minute. */
function holdUntilDrawn(file: string) {
  const name = file.split('/').pop()!;
  const fetchFn = window.fetch;
  let release: () => void = () => {};
  const gate = new Promise<'drawn' | 'timeout'>((resolve) => {
    release = () => resolve('drawn');
    setTimeout(() => resolve('timeout'), 60_000);
  });
  let answered: 'drawn' | 'timeout' | null = null;
  void gate.then((why) => (answered = why));
  let held = 0;
  window.fetch = async function (input: RequestInfo | URL, init?: RequestInit) {
    if (decodeURIComponent(String(input)).endsWith('/' + name)) {
      held++;
      await gate;
    }
    return fetchFn(input, init);
  };
  return {
    drawn: () => release(),
    released: () => held > 0 && answered === 'drawn',
    stop: () => {
      window.fetch = fetchFn;
    },
  };
}

/** Exports the road's project; answers what the page saw and, when asked, frames drawn again. */
export async function runExportRoad(i: RoadInput) {
  const o = roadOptions(i);
  const statuses: string[] = [];
  /** Milliseconds from the start at which each status first showed. */
  const statusTimes: [number, string][] = [];
  if (i.inPage) hideFfmpeg(i.inPage === 'raw' ? 2 : 1);
  const handed = countHandedFrames();
  const watch = watchSeeking();
  const hold = i.holdVoice ? holdUntilDrawn(i.voice) : null;
  const source = watchedSource(() => {
    watch.arm();
    hold?.drawn();
  });
  const started = performance.now();
  const timers = i.split ? splitTimers(source, started) : null;
  let blob: Blob;
  let split: FrameSplit | null = null;
  try {
    blob = await exportVideo(
      {
        ...o,
        onProgress: (p, s) => {
          if (!statuses.includes(s)) statusTimes.push([Math.round(performance.now() - started), s]);
          statuses.push(s);
          console.log('[road] ' + s);
          if (p === 96) timers?.loopEnded();
        },
      },
      source,
    );
  } finally {
    split = timers?.stop(performance.now()) ?? null;
    hold?.stop();
  }
  const { frames: framesHanded, sizes: handedSizes } = handed();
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
    statusTimes,
    width,
    height,
    seconds,
    /** The video scene's frames came from a sequential decoder, with no element sought during the frame loop. */
    reader: source.readerStats(),
    seeks: watch.count(),
    split,
    /** Frames that went to the session through the shell's frame command rather than the ingest's HTTP server. */
    framesHanded,
    /** The byte sizes of those frames. */
    handedSizes,
    /** With `holdVoice`: the voice was answered because a frame was drawn, not because the minute ran out. */
    voiceHeldUntilDrawn: hold?.released() ?? null,
    // drawn again by seeking the video element, the export's old road
    frames: i.compare?.length ? (await drawFrames(o, width, height, i.compare, false)).frames : [],
  };
}


// A code scene showing a project picture (top half) and a project clip (bottom half).
export function ownMediaScene(pictureUrl: string, clipUrl: string): string {
  return `
import { AbsoluteFill, SynchronizedVideoScenePlayer } from 'remotion';
export default function Own() {
  return (
    <AbsoluteFill style={{ background: '#000000' }}>
      <img src="${pictureUrl}" style={{ position: 'absolute', left: 0, top: 0, width: 360, height: 320 }} />
      <div style={{ position: 'absolute', left: 0, top: 320, width: 360, height: 320 }}>
        <SynchronizedVideoScenePlayer videoUrl="${clipUrl}" muted style={{ objectFit: 'fill' }} />
      </div>
    </AbsoluteFill>
  );
}`;
}

export interface MediaExportInput {
  /** "own": a code scene with a project picture and clip; "clip": a video scene of `clip`. */
  kind: 'own' | 'clip';
  picture?: string;
  clip: string;
  outputPath: string;
  sceneSec?: number;
  /** The preloader's limit for a scene video (the remote limit). */
  videoTimeoutMs?: number;
  /** The clip scene's `video_speed`. */
  videoSpeed?: number;
}

/** Exports one scene of the studio's own media through the native session; answers the statuses and the saved file. */
export async function runMediaExport(i: MediaExportInput) {
  const clipUrl = internals().convertFileSrc(i.clip);
  const sec = i.sceneSec ?? 0.5;
  const scene =
    i.kind === 'own'
      ? { scene_id: 'own', duration_sec: sec, code: ownMediaScene(internals().convertFileSrc(i.picture ?? ''), clipUrl) }
      : { scene_id: 'clip', duration_sec: sec, visual_style: 'clean', video_url: clipUrl, video_fit_mode: 'fill', ...(i.videoSpeed ? { video_speed: i.videoSpeed } : {}) };
  const statuses: string[] = [];
  const source = compositorFrameSource({ preload: { videoTimeoutMs: i.videoTimeoutMs ?? 1000 } });
  const started = performance.now();
  const blob = await exportVideo(
    { scenes: [scene], aspectRatio: '9:16', resolution: 'original', fps: 10, totalDurationSec: 0, exportSubtitles: false, outputPath: i.outputPath, onProgress: (_p, s) => statuses.push(s) },
    source,
  );
  const saved = await SaveDisk(blob, 'Media.mp4');
  return { native: blob instanceof NativeVideoFile, saved, statuses, omissions: exportOmissions(blob), reader: source.readerStats(), seconds: (performance.now() - started) / 1000 };
}

/**
 * Frames larger than one request part, streamed as the native road sends them
 * (in parts) into a real session writing `outputFile`; each frame one grey level.
 */
export async function framesInParts(outputFile: string, width: number, height: number, levels: number[]): Promise<string> {
  const { startStreamSession, finishStreamSession, postStreamFrameInParts, STREAM_TOKEN_HEADER } = await import('@/desktop');
  const sessionId = 'fen_stream_parts_' + Date.now();
  const started = await startStreamSession({ sessionId, outputFile, width, height, fps: 10, crf: 14 });
  const headers: Record<string, string> = started.token ? { [STREAM_TOKEN_HEADER]: started.token } : {};
  const frame = new Uint8ClampedArray(width * height * 4);
  for (const level of levels) {
    frame.fill(level);
    // the frame's last rows differ, so a part out of place shows
    frame.fill(255 - level, frame.length - width * 4 * 8);
    await postStreamFrameInParts('http://127.0.0.1:' + started.port + '/frame', frame, headers);
  }
  return finishStreamSession(sessionId);
}

/**
 * Starts the web view's audio decoder and answers its first video decoder
 * query (about 0.8 s and 0.7 s the first time in a process), so the roads
 * the benchmark compares are measured alike, whichever runs first.
 */
export async function warmDecoders(): Promise<number> {
  const started = performance.now();
  const { encodeWavBytes } = await import('@/export/wav');
  const ctx = new OfflineAudioContext(2, 4800, 48_000);
  const silence = ctx.createBuffer(2, 4800, 48_000);
  await ctx.decodeAudioData(new Uint8Array(encodeWavBytes(silence)).buffer);
  if (typeof VideoDecoder !== 'undefined') await VideoDecoder.isConfigSupported({ codec: 'avc1.640028', codedWidth: 1080, codedHeight: 1920, hardwareAcceleration: 'prefer-hardware' });
  return performance.now() - started;
}
