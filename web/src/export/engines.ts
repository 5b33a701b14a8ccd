// The three encoders behind one small shape: set up, take each frame, finish,
// release. Which one runs is the export's choice (export-video.ts).
import { ArrayBufferTarget, Muxer } from 'mp4-muxer';
import {
  abortStreamSession,
  finishStreamSession,
  invokeCommand,
  runFfmpegCommand,
  saveFileInSlices,
  emptyFile,
  startStreamSession,
  postStreamFrame,
  STREAM_TOKEN_HEADER,
  toBytes,
  type StreamSessionOptions,
} from '@/desktop';
import { startPlaneConverter, type PlaneConverter } from './planes';
import { NativeVideoFile } from './save-disk';
import { MIX_CHANNELS, MIX_SAMPLE_RATE } from './audio-mix';
import { encodeWavBytes } from './wav';

export interface EngineFrame {
  index: number;
  count: number;
  ctx: CanvasRenderingContext2D;
  canvas: HTMLCanvasElement;
}

export interface ExportEngine {
  readonly kind: 'native' | 'webcodecs' | 'mediarecorder';
  output(frame: EngineFrame): Promise<void>;
  /** Waits between frames (the event loop, or real time for the recorder). */
  pace(index: number): Promise<void>;
  finish(onProgress: (percent: number, status: string) => void): Promise<Blob>;
  /** Releases what is still held after a failure; safe to call twice. */
  release(): Promise<void>;
}

export const yieldToLoop = () => new Promise<void>((r) => setTimeout(r, 0));
const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export async function writeWav(path: string, mix: AudioBuffer): Promise<boolean> {
  try {
    await saveFileInSlices(path, new Blob([encodeWavBytes(mix)], { type: 'audio/wav' }));
    return true;
  } catch (e) {
    console.warn('[Export] WAV could not be written, exporting without audio:', e);
    return false;
  }
}

// ---------------------------------------------------------------- native

export interface NativeSetup {
  session: StreamSessionOptions & { finalFile?: string | null; keepExistingFile?: boolean };
  wavPath: string | null;
}

export async function startNativeEngine(setup: NativeSetup): Promise<ExportEngine> {
  const { session, wavPath } = setup;
  const planes: PlaneConverter | null = session.pixelFormat === 'yuv420p' ? await startPlaneConverter() : null;
  let started: Awaited<ReturnType<typeof startStreamSession>>;
  try {
    started = await startStreamSession(session);
  } catch (e) {
    planes?.close();
    throw e;
  }
  const url = 'http://127.0.0.1:' + started.port + '/frame';
  const headers: Record<string, string> = started.token ? { [STREAM_TOKEN_HEADER]: started.token } : {};
  let open = true;
  const empty = async () => {
    await emptyFile(session.outputFile);
    if (wavPath) await emptyFile(wavPath);
  };
  // Frames reach the ingest in order, one at a time: each frame's POST
  // starts once the one before was taken, as soon as its own bytes are ready,
  // while the page draws the next. At most two frames are on their way; a
  // failed POST fails a later frame or the finish.
  const posts: Promise<void>[] = [];
  const taken = async (keep: number) => {
    while (posts.length > keep) await posts.shift();
  };
  return {
    kind: 'native',
    async output({ ctx, canvas }) {
      const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      const bytes = planes ? planes.convert(pixels, canvas.width, canvas.height) : pixels;
      const before = posts[posts.length - 1];
      const p = Promise.all([bytes, before]).then(([b]) => postStreamFrame(url, session.sessionId, b, headers));
      p.catch(() => {});
      posts.push(p);
      await taken(2);
    },
    async pace(index) {
      await yieldToLoop();
      if ((index + 1) % 15 === 0) await yieldToLoop();
    },
    async finish(onProgress) {
      await taken(0);
      planes?.close();
      onProgress(97, '🎬 Native FFmpeg đang hoàn tất mã hóa x264 CRF 14 và mux âm thanh...');
      open = false;
      let path: string;
      try {
        path = await finishStreamSession(session.sessionId);
      } catch (e) {
        await empty();
        throw e;
      }
      if (session.finalFile) {
        if (wavPath) await emptyFile(wavPath);
        return new NativeVideoFile(path);
      }
      const bytes = toBytes(await invokeCommand('read_file_bytes', { filePath: path }));
      await empty();
      return new Blob([bytes], { type: 'video/mp4' });
    },
    async release() {
      if (!open) return;
      open = false;
      await taken(0).catch(() => {});
      planes?.close();
      await abortStreamSession(session.sessionId);
      await empty();
    },
  };
}

// ---------------------------------------------------------------- WebCodecs

export function hasWebCodecs(): boolean {
  return typeof VideoEncoder !== 'undefined' && typeof VideoFrame !== 'undefined';
}

/** A codec query that may never settle in some web views. */
function limited<T>(p: Promise<T>, ms = 3_000): Promise<T | null> {
  return Promise.race([p, sleep(ms).then(() => null)]).catch(() => null);
}

export interface InPageSetup {
  width: number;
  height: number;
  fps: number;
  resolution: string;
  videoBitsPerSecond?: number;
  /**
   * The export's sound, still being mixed while the frames are drawn (the
   * encoder takes it as it comes); null when there is none.
   */
  mix: Promise<AudioBuffer | null>;
  /** Whether a mix may come: the file then gets a sound track. */
  mixExpected: boolean;
  /**
   * Set on the desktop with FFmpeg: the in-page file is remuxed with the WAV;
   * into `finalFile` when given, which is then never read back into the page.
   */
  remux?: { folder: string; ms: number; finalFile?: string } | null;
}

function candidates(s: InPageSetup): VideoEncoderConfig[] {
  const bitrate = s.videoBitsPerSecond ?? (s.resolution === '4k' ? 60_000_000 : 35_000_000);
  const base = { width: s.width, height: s.height, framerate: s.fps, hardwareAcceleration: 'no-preference' as const, avc: { format: 'avc' as const } };
  return [
    { ...base, codec: 'avc1.640033', bitrateMode: 'quantizer' },
    { ...base, codec: 'avc1.640028', bitrateMode: 'quantizer' },
    { ...base, codec: 'avc1.640033', bitrate, bitrateMode: 'constant' },
    { ...base, codec: 'avc1.640028', bitrate, bitrateMode: 'constant' },
  ];
}

async function pickConfig(s: InPageSetup): Promise<VideoEncoderConfig> {
  // Some web views answer no encoder query before a first decoder query.
  if (typeof VideoDecoder !== 'undefined') await limited(VideoDecoder.isConfigSupported({ codec: 'avc1.640028' }));
  const list = candidates(s);
  for (const c of list) {
    const answer = await limited(VideoEncoder.isConfigSupported(c));
    if (answer?.supported) return answer.config ?? c;
  }
  return list[0]!;
}

async function audioEncoderWorks(): Promise<boolean> {
  if (typeof AudioEncoder === 'undefined') return false;
  const answer = await limited(AudioEncoder.isConfigSupported({ codec: 'mp4a.40.2', numberOfChannels: MIX_CHANNELS, sampleRate: MIX_SAMPLE_RATE, bitrate: 256_000 }));
  return !!answer?.supported;
}

async function encodeExportAudio(mix: AudioBuffer, muxer: Muxer<ArrayBufferTarget>): Promise<void> {
  let failure: unknown = null;
  // WebKitGTK's encoder stamps every chunk with the input's start and whole
  // length: such a chunk is re-stamped as one AAC frame after the one before.
  const frameUs = Math.round((1024 / mix.sampleRate) * 1_000_000);
  let last = -Infinity;
  let next = 0;
  const inOrder = (chunk: EncodedAudioChunk): EncodedAudioChunk => {
    const at = chunk.timestamp > last ? chunk.timestamp : next;
    if (at === chunk.timestamp && chunk.duration && chunk.duration <= 2 * frameUs) {
      last = at;
      next = at + chunk.duration;
      return chunk;
    }
    const data = new Uint8Array(chunk.byteLength);
    chunk.copyTo(data);
    last = at;
    next = at + frameUs;
    return new EncodedAudioChunk({ type: chunk.type, timestamp: at, duration: frameUs, data });
  };
  const encoder = new AudioEncoder({ output: (chunk, meta) => muxer.addAudioChunk(inOrder(chunk), meta), error: (e) => (failure = e) });
  encoder.configure({ codec: 'mp4a.40.2', numberOfChannels: mix.numberOfChannels, sampleRate: mix.sampleRate, bitrate: 256_000 });
  const slice = mix.sampleRate * 5;
  for (let at = 0; at < mix.length; at += slice) {
    const frames = Math.min(slice, mix.length - at);
    const planar = new Float32Array(frames * mix.numberOfChannels);
    for (let c = 0; c < mix.numberOfChannels; c++) planar.set(mix.getChannelData(c).subarray(at, at + frames), c * frames);
    const data = new AudioData({ format: 'f32-planar', sampleRate: mix.sampleRate, numberOfFrames: frames, numberOfChannels: mix.numberOfChannels, timestamp: Math.round((at / mix.sampleRate) * 1_000_000), data: planar });
    encoder.encode(data);
    data.close();
  }
  await encoder.flush();
  encoder.close();
  if (failure) throw failure;
}

async function remuxInPageFile(raw: Blob, mix: AudioBuffer | null, remux: NonNullable<InPageSetup['remux']>, onProgress: (p: number, t: string) => void): Promise<Blob> {
  const rawPath = remux.folder + '/.fen_temp_raw_' + remux.ms + '.mp4';
  const wavPath = remux.folder + '/.fen_temp_audio_' + remux.ms + '.wav';
  const tempPath = remux.folder + '/.fen_temp_opt_' + remux.ms + '.mp4';
  const optPath = remux.finalFile || tempPath;
  try {
    await saveFileInSlices(rawPath, raw);
    const withAudio = mix ? await writeWav(wavPath, mix) : false;
    onProgress(98, '⚡ Đang tối ưu container & audio cho QuickTime Player & Apple Media Engine...');
    // With the WAV, its audio replaces the in-page track (FFmpeg would pick the first one); with no mix at all the in-page track is empty.
    const maps = withAudio ? ['-i', wavPath, '-map', '0:v:0', '-map', '1:a:0'] : mix ? [] : ['-map', '0:v:0'];
    const args = ['-y', '-i', rawPath, ...maps, '-c:v', 'copy', ...(withAudio ? ['-c:a', 'aac', '-b:a', '256k', '-shortest'] : []), '-movflags', '+faststart', optPath];
    const run = await runFfmpegCommand(args);
    if (!run.success) throw new Error(run.stderr || 'FFmpeg remux failed');
    if (remux.finalFile) return new NativeVideoFile(remux.finalFile);
    return new Blob([toBytes(await invokeCommand('read_file_bytes', { filePath: optPath }))], { type: 'video/mp4' });
  } catch (e) {
    console.warn('[Export] QuickTime / FFmpeg container remux warning (using raw mp4-muxer blob):', e);
    return raw;
  } finally {
    for (const p of [rawPath, ...(remux.finalFile ? [] : [tempPath]), wavPath]) await emptyFile(p);
  }
}

export async function startWebCodecsEngine(s: InPageSetup): Promise<ExportEngine> {
  const withAudio = s.mixExpected && (await audioEncoderWorks());
  const muxer = new Muxer({
    target: new ArrayBufferTarget(),
    video: { codec: 'avc', width: s.width, height: s.height },
    ...(withAudio ? { audio: { codec: 'aac' as const, numberOfChannels: MIX_CHANNELS, sampleRate: MIX_SAMPLE_RATE } } : {}),
    fastStart: 'in-memory',
    firstTimestampBehavior: 'offset',
  });
  let failure: unknown = null;
  const encoder = new VideoEncoder({ output: (chunk, meta) => muxer.addVideoChunk(chunk, meta), error: (e) => (failure = e) });
  const config = await pickConfig(s);
  encoder.configure(config);
  const quantizer = config.bitrateMode === 'quantizer';
  // the sound is encoded once mixed, beside the frames
  const audioDone = withAudio
    ? s.mix
        .then((mix) => mix && encodeExportAudio(mix, muxer))
        .catch((e) => console.warn('[Export] AAC encoding failed, the file goes without audio:', e))
    : Promise.resolve();
  const frameUs = Math.round(1_000_000 / s.fps);
  return {
    kind: 'webcodecs',
    async output({ index, canvas }) {
      if (failure) throw failure;
      const frame = new VideoFrame(canvas, { timestamp: Math.round((index / s.fps) * 1_000_000), duration: frameUs, displayWidth: s.width, displayHeight: s.height });
      const keyFrame = index % Math.round(2 * s.fps) === 0;
      try {
        encoder.encode(frame, quantizer ? ({ keyFrame, avc: { quantizer: 16 } } as VideoEncoderEncodeOptions) : { keyFrame });
      } finally {
        frame.close();
      }
    },
    async pace(index) {
      if ((index + 1) % 10 === 0) await yieldToLoop();
    },
    async finish(onProgress) {
      onProgress(97, 'Đang ghi cấu trúc moov atom FastStart vào file MP4...');
      await encoder.flush();
      if (failure) throw failure;
      encoder.close();
      await audioDone;
      muxer.finalize();
      const raw = new Blob([muxer.target.buffer], { type: 'video/mp4' });
      return s.remux ? remuxInPageFile(raw, await s.mix, s.remux, onProgress) : raw;
    },
    async release() {
      if (encoder.state !== 'closed') encoder.close();
    },
  };
}

// ---------------------------------------------------------------- MediaRecorder

const RECORDER_TYPES = ['video/mp4;codecs=avc1', 'video/mp4', 'video/webm;codecs=vp9,opus', 'video/webm'];

export function hasMediaRecorder(): boolean {
  return typeof MediaRecorder !== 'undefined';
}

export async function startRecorderEngine(canvas: HTMLCanvasElement, s: InPageSetup, audio: MediaStreamAudioDestinationNode | null, startAudio: () => void): Promise<ExportEngine> {
  const stream = canvas.captureStream(s.fps);
  if (audio && (await s.mix)) for (const track of audio.stream.getAudioTracks()) stream.addTrack(track);
  const type = RECORDER_TYPES.find((t) => MediaRecorder.isTypeSupported(t)) ?? '';
  const recorder = new MediaRecorder(stream, { ...(type ? { mimeType: type } : {}), videoBitsPerSecond: s.videoBitsPerSecond ?? (s.resolution === '4k' ? 20_000_000 : 7_000_000) });
  const chunks: Blob[] = [];
  recorder.ondataavailable = (e) => {
    if (e.data.size) chunks.push(e.data);
  };
  recorder.start(250);
  startAudio();
  const stopped = () =>
    new Promise<void>((resolve) => {
      if (recorder.state === 'inactive') return resolve();
      recorder.onstop = () => resolve();
      recorder.stop();
    });
  return {
    kind: 'mediarecorder',
    async output() {
      /* the capture stream takes the canvas */
    },
    async pace() {
      await sleep(1000 / s.fps);
    },
    async finish() {
      await stopped();
      for (const track of stream.getTracks()) track.stop();
      return new Blob(chunks, { type: type || 'video/webm' });
    },
    async release() {
      await stopped();
      for (const track of stream.getTracks()) track.stop();
    },
  };
}
