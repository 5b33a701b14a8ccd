// Page wrappers of the native media commands, with their answers outside the desktop.
import { errorText, invokeCommand, isDesktopApp, toBytes } from './shell';

export interface FFmpegStatus {
  available: boolean;
  version: string;
  path: string;
  is_sidecar: boolean;
  supports_videotoolbox: boolean;
  supports_libx264: boolean;
}

export interface FFmpegResult {
  success: boolean;
  stdout: string;
  stderr: string;
  exit_code: number | null;
}

export interface StreamSessionOptions {
  sessionId: string;
  outputFile: string;
  width: number;
  height: number;
  fps: number;
  crf?: number;
  audioFile?: string | null;
  sourceVideo?: string | null;
  videoTrimStart?: number | null;
  videoTrimDuration?: number | null;
  lutPath?: string | null;
  /** Where the finished file is moved by the core, so it never crosses the page. */
  finalFile?: string | null;
  /** The folder of the file must exist and an existing file is never replaced. */
  keepExistingFile?: boolean;
  /** How frames arrive: RGBA (the default), or BT.709 studio-range 4:2:0 planes (not over a source video). */
  pixelFormat?: 'rgba' | 'yuv420p';
}

/** Answer of `ffmpeg_start_stream_session`; `token` must accompany every frame. */
export interface StartStreamResult {
  session_id: string;
  port: number;
  token?: string;
}

export const NATIVE_ONLY_TEXT = 'Chức năng chỉ khả dụng trên Desktop.';
export const NATIVE_FFMPEG_ONLY_TEXT = 'Chức năng Native FFmpeg chỉ khả dụng trên ứng dụng Fennick Desktop.';
export const DESKTOP_ONLY_TEXT = 'Chỉ hỗ trợ trên Fennick Desktop.';

/** The frame header that proves a POST comes from the page that started the session. */
export const STREAM_TOKEN_HEADER = 'x-fennick-token';
/** Marks a request holding part of a frame; its value is the part's byte offset in the frame. */
export const STREAM_FRAME_PART_HEADER = 'x-fennick-frame-part';
/** Names the session of a frame handed to the shell's frame command. */
export const STREAM_SESSION_HEADER = 'x-fennick-session';
// The web view copies a request body over and over while it sends it: four
// 2 MiB bodies cost it about a third of the time of one 8 MB frame.
const STREAM_FRAME_PART_BYTES = 2 * 1024 * 1024;

function outsideStatus(): FFmpegStatus {
  return {
    available: false,
    version: '',
    path: '',
    is_sidecar: false,
    supports_videotoolbox: false,
    supports_libx264: false,
  };
}

function requireDesktop(text: string): void {
  if (!isDesktopApp()) throw new Error(text);
}

export async function checkFfmpegStatus(): Promise<FFmpegStatus> {
  if (!isDesktopApp()) return outsideStatus();
  try {
    return await invokeCommand<FFmpegStatus>('check_ffmpeg_status');
  } catch (e) {
    console.warn('[FFmpeg] Failed to check status:', e);
    return outsideStatus();
  }
}

export async function readNativeFileBytes(path: string): Promise<Uint8Array<ArrayBuffer>> {
  requireDesktop(NATIVE_ONLY_TEXT);
  return toBytes(await invokeCommand('read_file_bytes', { filePath: path }));
}

export async function runFfmpegCommand(args: string[]): Promise<FFmpegResult> {
  requireDesktop(NATIVE_FFMPEG_ONLY_TEXT);
  return invokeCommand<FFmpegResult>('run_ffmpeg_command', { args });
}

// Frame tokens of the running sessions, by port and by session id.
const streamTokens = new Map<number, string>();
const streamPorts = new Map<string, number>();

function forgetSession(sessionId: string): void {
  const port = streamPorts.get(sessionId);
  if (port !== undefined) streamTokens.delete(port);
  streamPorts.delete(sessionId);
}

export async function startStreamSession(options: StreamSessionOptions): Promise<StartStreamResult> {
  requireDesktop(NATIVE_FFMPEG_ONLY_TEXT);
  const result = await invokeCommand<StartStreamResult>('ffmpeg_start_stream_session', {
    sessionId: options.sessionId,
    outputFile: options.outputFile,
    width: options.width,
    height: options.height,
    fps: options.fps,
    crf: options.crf,
    audioFile: options.audioFile,
    sourceVideo: options.sourceVideo,
    videoTrimStart: options.videoTrimStart,
    videoTrimDuration: options.videoTrimDuration,
    lutPath: options.lutPath,
    finalFile: options.finalFile,
    keepExistingFile: options.keepExistingFile,
    pixelFormat: options.pixelFormat,
  });
  if (result && typeof result.port === 'number') {
    streamPorts.set(options.sessionId, result.port);
    if (typeof result.token === 'string' && result.token) streamTokens.set(result.port, result.token);
  }
  return result;
}

/**
 * POSTs one frame's bytes to the session's ingest server; answers the
 * milliseconds the request took. The token defaults to the one the session's
 * start answered for this port.
 */
export async function pushStreamFrame(port: number, body: BodyInit, token?: string): Promise<number> {
  const started = performance.now();
  const frameToken = token ?? streamTokens.get(port);
  const headers: Record<string, string> = {};
  if (frameToken) headers[STREAM_TOKEN_HEADER] = frameToken;
  await fetch('http://127.0.0.1:' + port + '/frame', { method: 'POST', body, headers });
  return Math.round(performance.now() - started);
}

/**
 * POSTs one frame's bytes to the ingest at `url` in parts, one after the
 * other; fails on the first part the ingest refuses.
 */
export async function postStreamFrameInParts(url: string, bytes: Uint8Array<ArrayBuffer> | Uint8ClampedArray<ArrayBuffer>, headers: Record<string, string>): Promise<void> {
  for (let at = 0; at < bytes.length; at += STREAM_FRAME_PART_BYTES) {
    const body = bytes.subarray(at, Math.min(bytes.length, at + STREAM_FRAME_PART_BYTES));
    const r = await fetch(url, { method: 'POST', body, headers: { ...headers, [STREAM_FRAME_PART_HEADER]: String(at) } });
    if (!r.ok) throw new Error('Khung hình bị từ chối (HTTP ' + r.status + ')');
  }
}

function streamFrameCommand(): string | null {
  const command = typeof window === 'undefined' ? undefined : window.__VANTREL_INTERNALS__?.streamFrameCommand;
  return typeof command === 'string' && command ? command : null;
}

/**
 * Sends one frame of the session to its ingest. In the Linux window the shell
 * takes the bytes itself over the page's own scheme: a fetch to the ingest's
 * HTTP server goes through the web view's network process, which copies the
 * body over and over (an 8 MB frame cost about twice as long, even in parts).
 * Elsewhere the frame goes to `url` in parts. Fails when the frame is refused.
 */
export async function postStreamFrame(
  url: string,
  sessionId: string,
  bytes: Uint8Array<ArrayBuffer> | Uint8ClampedArray<ArrayBuffer>,
  headers: Record<string, string>,
): Promise<void> {
  const command = streamFrameCommand();
  if (!command) return postStreamFrameInParts(url, bytes, headers);
  const body = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  try {
    await invokeCommand(command, body, { headers: { ...headers, [STREAM_SESSION_HEADER]: sessionId } });
  } catch (e) {
    throw new Error(errorText(e));
  }
}

export async function finishStreamSession(sessionId: string): Promise<string> {
  requireDesktop(NATIVE_FFMPEG_ONLY_TEXT);
  try {
    return await invokeCommand<string>('ffmpeg_finish_stream_session', { sessionId });
  } finally {
    forgetSession(sessionId);
  }
}

export async function abortStreamSession(sessionId: string): Promise<void> {
  if (!isDesktopApp()) return;
  forgetSession(sessionId);
  try {
    await invokeCommand('ffmpeg_abort_stream_session', { sessionId });
  } catch {
    // an abort is best effort
  }
}

export async function cropVideo(
  inputPath: string,
  outputPath: string,
  x: number,
  y: number,
  width: number,
  height: number,
): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_crop_video', {
    inputPath,
    outputPath,
    x: Math.round(x),
    y: Math.round(y),
    width: Math.round(width),
    height: Math.round(height),
  });
}

export async function trimVideo(inputPath: string, outputPath: string, startSec: number, endSec: number): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_trim_video', { inputPath, outputPath, startSec, endSec });
}

export async function compressResizeVideo(
  inputPath: string,
  outputPath: string,
  scaleFilter?: string | null,
  crf = 23,
  isMuted = false,
): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_compress_resize_video', {
    inputPath,
    outputPath,
    scaleFilter: scaleFilter ? scaleFilter : null,
    crf,
    isMuted,
  });
}

export async function mergeVideos(inputPaths: string[], outputPath: string): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_merge_videos', { inputPaths, outputPath });
}

export async function convertToGif(inputPath: string, outputPath: string, fps = 15, width?: number | null): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_convert_to_gif', {
    inputPath,
    outputPath,
    fps,
    scaleWidth: width === undefined || width === null ? null : Math.round(width),
  });
}

export async function extractAudioTrack(
  inputPath: string,
  outputPath: string,
  format = 'mp3',
  bitrate = '320k',
): Promise<string> {
  requireDesktop(DESKTOP_ONLY_TEXT);
  return invokeCommand<string>('ffmpeg_extract_audio', { inputPath, outputPath, format, bitrate });
}

export const NativeMediaBridge = {
  checkFfmpegStatus,
  readNativeFileBytes,
  runFfmpegCommand,
  startStreamSession,
  pushStreamFrame,
  postStreamFrameInParts,
  postStreamFrame,
  finishStreamSession,
  abortStreamSession,
  cropVideo,
  trimVideo,
  compressResizeVideo,
  mergeVideos,
  convertToGif,
  extractAudioTrack,
};
