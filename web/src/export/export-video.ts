// A project becomes an MP4: size and timeline, the audio pre-mix, the engine
// choice, the frame loop, then finishing and cleaning up.
import { checkFfmpegStatus, emptyFile, invokeCommand, isDesktopApp } from '@/desktop';
import { SequentialFrameReader } from '@/video';
import { mixExpected, mixExportAudio } from './audio-mix';
import {
  hasMediaRecorder,
  hasWebCodecs,
  startNativeEngine,
  startRecorderEngine,
  startWebCodecsEngine,
  writeWav,
  type ExportEngine,
} from './engines';
import { compositorFrameSource } from './compositor-source';
import type { ExportFrameSource } from './frame-source';
import {
  isPassThroughCandidate,
  passThroughLutPath,
  passThroughSource,
  passThroughWithdrawn,
  sourceTrim,
} from './pass-through';
import { resolveSubtitleExport } from './subtitles';
import {
  activeSceneAt,
  exportFps,
  exportTotalSec,
  frameCountFor,
  outputSize,
  placeScenes,
  sizeFromSource,
  type PlacedScene,
} from './timing';
import { sceneLabel, type ExportOptions } from './types';

export const NATIVE_MODE = 'Studio Pro (Pure FFmpeg Direct Stream)';
export const BROWSER_MODE = 'Web Browser Fallback';

export function compileFailureText(p: PlacedScene): string {
  return 'Không thể biên dịch code phân cảnh ' + sceneLabel(p.scene, p.index) + '; đã dừng xuất để tránh tạo video trống.';
}

export const DONE_STATUS = '🎉 Kết xuất video MP4 thành công!';

// What a finished export went without, by its result.
const omitted = new WeakMap<Blob, string[]>();

/** The lines naming what the file went without (empty when it holds everything the preview shows). */
export function exportOmissions(blob: Blob): string[] {
  return omitted.get(blob) ?? [];
}

/** The final status: success, and what the file went without. */
export function doneStatus(omissions: string[]): string {
  return omissions.length ? DONE_STATUS + ' ⚠️ ' + omissions.join('; ') : DONE_STATUS;
}

async function videoFolder(): Promise<string> {
  try {
    return (await invokeCommand<string>('get_default_video_dir')) || '.';
  } catch {
    return '.';
  }
}

function progressLine(mode: string, t: number, total: number): string {
  return '[' + mode + '] Đang kết xuất (' + t.toFixed(1) + 's / ' + total.toFixed(1) + 's)...';
}

/** Renders the export; resolves with the MP4 (a file already on disk when `outputPath` was given). */
export async function exportVideo(options: ExportOptions, frameSource: ExportFrameSource = compositorFrameSource()): Promise<Blob> {
  const report = options.onProgress ?? (() => {});
  const subs = resolveSubtitleExport(options);
  const o: ExportOptions = { ...options, ...subs };
  const fps = exportFps(o.fps);
  const resolution = o.resolution ?? '1080p';
  let size = outputSize(resolution, o.aspectRatio ?? '9:16');

  report(5, 'Khởi tạo Canvas 2D và độ phân giải xuất...');
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.style.cssText = 'position:fixed;left:-100000px;top:-100000px;visibility:hidden;pointer-events:none';
  document.body.appendChild(canvas);
  const ctx = canvas.getContext('2d', { alpha: true, willReadFrequently: true });
  if (!ctx) {
    canvas.remove();
    throw new Error('Không thể khởi tạo Canvas 2D');
  }
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';

  let audioCtx: AudioContext | null = null;
  let audioSource: AudioBufferSourceNode | null = null;
  let engine: ExportEngine | null = null;
  let audioStarted = false;
  const stopAudio = () => {
    if (audioSource && audioStarted) {
      try {
        audioSource.stop();
      } catch {
        /* already stopped */
      }
    }
    audioSource = null;
  };

  try {
    report(10, 'Đang giải mã và hòa trộn âm thanh đa luồng (48kHz Hi-Fi)...');
    const placed = placeScenes(o.scenes ?? []);
    const totalSec = exportTotalSec(placed, o.totalDurationSec);
    const count = frameCountFor(totalSec, fps);
    const native = isDesktopApp() && (await checkFfmpegStatus()).available;
    const folder = native ? await videoFolder() : '';
    // The in-page encoder takes the sound once it is mixed, while the frames
    // are drawn; the session and the recorder need it before they start.
    const mixing = mixExportAudio(o, totalSec, native ? folder : undefined).catch((e) => {
      console.warn('[Export] audio mix failed, exporting silently:', e);
      return null;
    });

    const prepared = await frameSource.prepare({ canvas, ctx, width: size.width, height: size.height, scale: size.scale, fps, totalSec, placed, options: o, onProgress: report });
    if (resolution === 'original' && prepared && prepared.sourceSize) {
      size = sizeFromSource(o.aspectRatio ?? '9:16', prepared.sourceSize.width, prepared.sourceSize.height);
      canvas.width = size.width;
      canvas.height = size.height;
      frameSource.resize?.(size.width, size.height, size.scale);
    }

    const mode = native ? NATIVE_MODE : BROWSER_MODE;
    report(25, 'Bắt đầu kết xuất MP4 [' + mode + '] (' + size.width + 'x' + size.height + ')...');
    if (typeof document !== 'undefined' && document.fonts) await document.fonts.ready;

    let passThrough = false;
    if (native) {
      const ms = Date.now();
      const wavPath = folder + '/.fen_temp_audio_' + ms + '.wav';
      const mix = await mixing;
      const wrote = mix ? await writeWav(wavPath, mix) : false;
      const candidate = isPassThroughCandidate(o, placed);
      // With its own decoder the page draws the video (and its look) itself, and FFmpeg gets no source.
      let decoderUsed = false;
      if (candidate && SequentialFrameReader.isSupported() && frameSource.startDecoder) {
        decoderUsed = await frameSource.startDecoder(passThroughSource(o, placed), sourceTrim(placed[0]?.scene).videoTrimStart ?? 0);
      }
      const lutPath = passThroughLutPath(placed, true);
      passThrough = candidate && !passThroughWithdrawn(o, placed, lutPath, decoderUsed) && !decoderUsed;
      try {
        engine = await startNativeEngine({
          wavPath: wrote ? wavPath : null,
          session: {
            sessionId: 'fen_stream_' + ms,
            outputFile: folder + '/.fen_temp_stream_opt_' + ms + '.mp4',
            finalFile: o.outputPath || undefined,
            keepExistingFile: o.outputPath ? !!o.keepExistingFile : undefined,
            width: size.width,
            height: size.height,
            fps,
            crf: o.crf ?? 14,
            audioFile: wrote ? wavPath : undefined,
            // laid over a source video the frames keep their alpha; alone they go as the encoder's planes
            ...(passThrough
              ? { sourceVideo: passThroughSource(o, placed), ...sourceTrim(placed[0]?.scene), lutPath: lutPath || undefined }
              : { pixelFormat: 'yuv420p' as const }),
          },
        });
      } catch (e) {
        // A session that never started leaves no WAV behind either.
        if (wrote) await emptyFile(wavPath);
        throw e;
      }
    } else {
      const inPage = { width: size.width, height: size.height, fps, resolution, videoBitsPerSecond: o.videoBitsPerSecond, mix: mixing, mixExpected: mixExpected(o) };
      if (hasWebCodecs()) {
        // a file that must not replace an existing one is saved as before
        const finalFile = o.outputPath && !o.keepExistingFile ? o.outputPath : undefined;
        const remux = isDesktopApp() ? { folder: await videoFolder(), ms: Date.now(), ...(finalFile ? { finalFile } : {}) } : null;
        engine = await startWebCodecsEngine({ ...inPage, remux: remux && (await checkFfmpegStatus()).available ? remux : null });
      } else if (hasMediaRecorder()) {
        // Only the recorder plays the mix live. A web view without an output
        // device may never settle resume(), so that wait is bounded.
        let destination: MediaStreamAudioDestinationNode | null = null;
        if (typeof AudioContext !== 'undefined') {
          audioCtx = new AudioContext();
          if (audioCtx.state === 'suspended') await Promise.race([audioCtx.resume().catch(() => {}), new Promise((r) => setTimeout(r, 1_000))]);
          destination = audioCtx.createMediaStreamDestination();
          const mix = await mixing;
          if (mix) {
            audioSource = audioCtx.createBufferSource();
            audioSource.buffer = mix;
            audioSource.connect(destination);
          }
        }
        engine = await startRecorderEngine(canvas, inPage, destination, () => {
          audioSource?.start();
          audioStarted = true;
        });
      }
    }
    if (!engine) throw new Error('Không thể khởi tạo bộ xuất video MP4.');

    let checked: PlacedScene | null = null;
    for (let i = 0; i < count; i++) {
      const t = i / fps;
      const active = activeSceneAt(placed, t, fps);
      if (active && active !== checked) {
        if (!frameSource.canDraw(active)) throw new Error(compileFailureText(active));
        checked = active;
      }
      await frameSource.draw({ index: i, t, active, passThrough });
      await engine.output({ index: i, count, ctx, canvas });
      if (i % 30 === 0 || i === count - 1) report(Math.min(95, Math.round(25 + (i / count) * 70)), progressLine(mode, t, totalSec));
      await engine.pace(i);
    }

    frameSource.pauseMedia?.();
    // the decoders hold the source files' samples: free them before the encoders finish
    await frameSource.releaseRenderers?.();
    report(96, 'Đang hoàn tất đóng gói video MP4...');
    const blob = await engine.finish(report);
    engine = null;
    const omissions = frameSource.omissions?.() ?? [];
    for (const line of omissions) console.warn('[Export] ⚠️ ' + line);
    if (omissions.length) omitted.set(blob, omissions);
    report(100, doneStatus(omissions));
    return blob;
  } finally {
    // Failure order: the code-scene renderers and the decoders, the session
    // or encoder or recorder, the audio, the compositor's caches and the
    // look processor, the canvas.
    await Promise.resolve(frameSource.releaseRenderers?.()).catch(() => {});
    if (engine) await (engine as ExportEngine).release().catch(() => {});
    stopAudio();
    if (audioCtx) await audioCtx.close().catch(() => {});
    frameSource.release();
    canvas.remove();
  }
}
