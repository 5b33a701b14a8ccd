'use client';
// The video toolbox: pick a tool, pick the video(s), set the options and run
// one FFmpeg job through the desktop wrappers.
import { useEffect, useMemo, useRef, useState, type ChangeEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { Modal } from '@/ui/Modal';
import { useLanguage } from '@/app-frame/AppProvider';
import {
  compressResizeVideo, convertToGif, cropVideo, defaultVideoDir, emptyFile, errorText, extractAudioTrack, invokeCommand,
  isDesktopApp, mergeVideos, saveFileInSlices, toAssetUrl, trimVideo,
} from '@/desktop';
import { saveProjectLocal, type MotionProject } from '@/project';
import {
  RATIOS, centered, estimateSize, resizedFromCorner, fittedBox, lastComponent, movedBox, outputName, projectAspect, ratioInfo, sourceCopyName,
  toolCall, trimEnd as nextTrimEnd, trimStart as nextTrimStart, typedNumber, videoFrame, withHeight, withPosition, withWidth,
  type AudioFormat, type Box, type Corner, type CompressionId, type FitMode, type RatioId, type ResolutionId, type ToolId,
} from './rules';
import { TOOLS, toolInfo } from './tools';

export interface VideoToolsProps {
  isOpen: boolean;
  onClose: () => void;
  onOpenInStudio?: (project: MotionProject) => void;
}

interface Clip {
  id: string;
  file?: File;
  name: string;
  sizeBytes: number;
  durationSec: number;
  width: number;
  height: number;
  previewUrl: string;
  localDiskPath: string;
}

const VIDEO_EXTENSIONS = ['mp4', 'mov', 'webm', 'mkv', 'avi', 'm4v', 'flv', 'wmv'];
const NO_SOURCE: [string, string] = ['Không tìm thấy đường dẫn tệp video nguồn.', 'Source video path not found.'];

// Two picks in one millisecond must not share a copy name.
let lastStamp = 0;
function stamp(): number {
  lastStamp = Math.max(nowMs(), lastStamp + 1);
  return lastStamp;
}

const fix2 = (v: number) => v.toFixed(2);
const nowMs = () => Date.now();

export function VideoTools({ isOpen, onClose, onOpenInStudio }: VideoToolsProps) {
  const { t, isVietnamese } = useLanguage();
  const [step, setStep] = useState<1 | 2 | 3>(1);
  const [tool, setTool] = useState<ToolId>('crop');
  const [clips, setClips] = useState<Clip[]>([]);
  const [current, setCurrent] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [muted, setMuted] = useState(false);
  const [position, setPosition] = useState(0);
  const [duration, setDuration] = useState(0);
  const [start, setStart] = useState(0);
  const [end, setEnd] = useState(0);
  const [fitMode, setFitMode] = useState<FitMode>('letterbox');
  const [ratio, setRatio] = useState<RatioId>('9:16');
  const [locked, setLocked] = useState(true);
  const [grid, setGrid] = useState(true);
  const [box, setBox] = useState<Box>({ x: 0, y: 0, width: 1920, height: 1080 });
  const [resolution, setResolution] = useState<ResolutionId>('original');
  const [compression, setCompression] = useState<CompressionId>('balanced');
  const [mute, setMute] = useState(false);
  const [gifFps, setGifFps] = useState(15);
  const [audioFormat, setAudioFormat] = useState<AudioFormat>('mp3');
  const [bitrate, setBitrate] = useState('320k');
  const [processing, setProcessing] = useState(false);
  const [percent, setPercent] = useState(0);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const copies = useRef<string[]>([]);
  const busy = useRef(false);
  const cleanupAfterExport = useRef(false);
  const input = useRef<HTMLInputElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  const pictureRef = useRef<HTMLDivElement>(null);

  const clip: Clip | undefined = clips[current];
  const frame = videoFrame(clip?.width, clip?.height);

  useEffect(() => {
    if (!isOpen) return;
    setStep(1);
    setClips([]);
    setCurrent(0);
    setPlaying(false);
    setResult(null);
    setError(null);
  }, [isOpen]);

  // Object URLs live as long as the clip list holds them.
  useEffect(() => () => clips.forEach((c) => c.previewUrl.startsWith('blob:') && URL.revokeObjectURL(c.previewUrl)), [clips]);

  const emptyCopies = async () => {
    if (!isDesktopApp()) return;
    const list = copies.current;
    copies.current = [];
    try {
      await Promise.all(list.map(emptyFile));
    } catch (e) {
      console.warn('[VideoTools] Cleanup temp files failed:', e);
    }
  };

  const close = () => {
    // FFmpeg may still read a copy: empty the copies once the export ends.
    if (busy.current) cleanupAfterExport.current = true;
    else void emptyCopies();
    onClose();
  };

  const makeCopy = async (file: File): Promise<string> => {
    const dir = await defaultVideoDir('.');
    const path = dir.replace(/[/\\]$/, '') + '/' + sourceCopyName(stamp(), file.name);
    await saveFileInSlices(path, file);
    copies.current.push(path);
    return path;
  };

  const addClips = (added: Clip[]) => {
    if (added.length === 0) return;
    if (tool === 'merge') setClips((list) => [...list, ...added]);
    else {
      setClips(added.slice(0, 1));
      setCurrent(0);
    }
    setStep(3);
  };

  const pick = async () => {
    if (isDesktopApp()) {
      try {
        const answer = await invokeCommand<string | string[] | null>('plugin:dialog|open', {
          options: { multiple: tool === 'merge', filters: [{ name: 'Video Files', extensions: VIDEO_EXTENSIONS }] },
        });
        const paths = (Array.isArray(answer) ? answer : answer ? [answer] : []).filter((p) => typeof p === 'string' && p);
        if (paths.length > 0) {
          const ms = nowMs();
          addClips(
            paths.map((p, i) => ({
              id: `vid_native_${ms}_${i}`,
              name: lastComponent(p) || `Video ${i + 1}`,
              sizeBytes: 0,
              durationSec: 0,
              width: 1920,
              height: 1080,
              previewUrl: 'asset://localhost/' + encodeURIComponent(p),
              localDiskPath: p,
            })),
          );
          return;
        }
      } catch (e) {
        console.warn('[VideoTools] Native file dialog failed, falling back to input:', e);
      }
    }
    input.current?.click();
  };

  const onInput = async (e: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(e.target.files ?? []);
    e.target.value = '';
    const ms = nowMs();
    const added: Clip[] = [];
    for (const [i, file] of files.entries()) {
      if (!file.type.startsWith('video/')) continue;
      let localDiskPath = '';
      if (isDesktopApp()) {
        try {
          localDiskPath = await makeCopy(file);
        } catch (err) {
          console.warn('[VideoTools] Failed to save video to temp disk:', err);
        }
      }
      if (!localDiskPath) localDiskPath = (file as File & { path?: string }).path ?? '';
      added.push({
        id: `vid_${ms}_${i}`,
        file,
        name: file.name || `Video ${i + 1}`,
        sizeBytes: file.size,
        durationSec: 0,
        width: 1920,
        height: 1080,
        previewUrl: URL.createObjectURL(file),
        localDiskPath,
      });
    }
    addClips(added);
  };

  const onMetadata = () => {
    const v = video.current;
    if (!v) return;
    const d = Number.isFinite(v.duration) && v.duration > 0 ? v.duration : 0;
    const f = videoFrame(v.videoWidth, v.videoHeight);
    setClips((list) => list.map((c, i) => (i === current ? { ...c, durationSec: d, width: f.width, height: f.height } : c)));
    setDuration(d);
    setStart(0);
    setEnd(d || 10);
    setBox(fittedBox(f, ratio));
  };

  const seek = (s: number) => {
    const v = video.current;
    const to = Math.max(0, Math.min(duration || 0, s));
    if (v) v.currentTime = to;
    setPosition(to);
  };

  const onTime = () => {
    const v = video.current;
    if (!v) return;
    if (tool === 'trim' && end > start && v.currentTime >= end) {
      v.currentTime = start;
      setPosition(start);
      return;
    }
    setPosition(v.currentTime);
  };

  const togglePlay = () => {
    const v = video.current;
    if (!v) return;
    if (v.paused) void v.play().then(() => setPlaying(true)).catch(() => setPlaying(false));
    else {
      v.pause();
      setPlaying(false);
    }
  };

  const setTrimStart = (value: number) => {
    const s = nextTrimStart(value, end);
    setStart(s);
    seek(s);
  };
  const setTrimEnd = (value: number) => {
    const e = nextTrimEnd(value, start, duration);
    setEnd(e);
    seek(e);
  };

  const barTime = (bar: Element | null, clientX: number) => {
    const r = bar?.getBoundingClientRect();
    if (!r || r.width === 0) return 0;
    return Math.max(0, Math.min(1, (clientX - r.left) / r.width)) * duration;
  };

  // The playhead and the trim handles follow the pointer along the bar.
  const dragOnBar = (e: ReactPointerEvent, which: 'start' | 'end' | 'playhead') => {
    e.preventDefault();
    e.stopPropagation();
    const set = which === 'start' ? setTrimStart : which === 'end' ? setTrimEnd : seek;
    const bar = e.currentTarget.parentElement;
    const moveTo = (ev: PointerEvent) => set(barTime(bar, ev.clientX));
    const up = () => {
      window.removeEventListener('pointermove', moveTo);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', moveTo);
    window.addEventListener('pointerup', up);
  };

  const chooseRatio = (id: RatioId) => {
    setRatio(id);
    setLocked(id !== 'free');
    setBox(fittedBox(frame, id));
  };

  // Drag of the crop box (move) or one of its edges, in video pixels.
  const drag = (e: ReactPointerEvent, kind: 'move' | 'left' | 'right' | 'top' | 'bottom' | Corner) => {
    e.preventDefault();
    e.stopPropagation();
    const shown = pictureRef.current?.getBoundingClientRect();
    if (!shown || shown.width === 0) return;
    const sx = frame.width / shown.width;
    const sy = frame.height / shown.height;
    const from = { x: e.clientX, y: e.clientY, box };
    const isEdge = kind === 'left' || kind === 'right' || kind === 'top' || kind === 'bottom';
    if (isEdge) {
      setRatio('free');
      setLocked(false);
    }
    const moveTo = (ev: PointerEvent) => {
      const dx = (ev.clientX - from.x) * sx;
      const dy = (ev.clientY - from.y) * sy;
      const b = from.box;
      if (kind === 'move') return setBox(movedBox(b, frame, dx, dy));
      if (!isEdge) return setBox(resizedFromCorner(b, frame, kind, dx, dy, ratio, locked));
      const right = b.x + b.width;
      const bottom = b.y + b.height;
      if (kind === 'left') {
        const x = Math.round(Math.max(0, Math.min(right - 40, b.x + dx)));
        setBox({ ...b, x, width: right - x });
      } else if (kind === 'right') setBox({ ...b, width: Math.round(Math.max(40, Math.min(frame.width - b.x, b.width + dx))) });
      else if (kind === 'top') {
        const y = Math.round(Math.max(0, Math.min(bottom - 40, b.y + dy)));
        setBox({ ...b, y, height: bottom - y });
      } else setBox({ ...b, height: Math.round(Math.max(40, Math.min(frame.height - b.y, b.height + dy))) });
    };
    const up = () => {
      window.removeEventListener('pointermove', moveTo);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', moveTo);
    window.addEventListener('pointerup', up);
  };

  const estimate = useMemo(
    () =>
      estimateSize(
        clip
          ? { tool, sizeBytes: clip.sizeBytes, clipDuration: clip.durationSec, previewDuration: duration, trimStart: start, trimEnd: end, resolution, compression, mute, audioFormat }
          : null,
      ),
    [clip, tool, duration, start, end, resolution, compression, mute, audioFormat],
  );

  const sourceOf = async (c: Clip | undefined): Promise<string> => {
    if (!c) return '';
    if (c.localDiskPath) return c.localDiskPath;
    if (c.file && isDesktopApp()) return makeCopy(c.file);
    return '';
  };

  const runExport = async () => {
    if (busy.current || (!clip && clips.length === 0)) return;
    busy.current = true;
    setProcessing(true);
    setPercent(10);
    setResult(null);
    setError(null);
    try {
      const dir = (await defaultVideoDir('.')).replace(/[/\\]$/, '');
      const ms = nowMs();
      const source = await sourceOf(clip);
      if (!source) throw new Error(t(...NO_SOURCE));
      setPercent(30);
      const output = dir + '/' + outputName(tool, ms, audioFormat);
      const call = toolCall({ tool, fitMode, ratio, box, frame, trimStart: start, trimEnd: end, resolution, compression, mute, gifFps, audioFormat, bitrate });
      switch (call.fn) {
        case 'cropVideo':
          await cropVideo(source, output, call.x, call.y, call.width, call.height);
          break;
        case 'compressResizeVideo':
          await compressResizeVideo(source, output, call.filter, call.quality, call.mute);
          break;
        case 'trimVideo':
          await trimVideo(source, output, call.start, call.end);
          break;
        case 'mergeVideos': {
          const paths: string[] = [];
          for (const c of clips) paths.push(c.localDiskPath || (await sourceOf(c)));
          await mergeVideos(paths, output);
          break;
        }
        case 'convertToGif':
          await convertToGif(source, output, call.fps, call.width);
          break;
        case 'extractAudioTrack':
          await extractAudioTrack(source, output, call.format, call.bitrate);
          break;
      }
      setPercent(100);
      setResult(output);
    } catch (e) {
      console.error('[VideoTools] Export failed:', e);
      setError(errorText(e));
    } finally {
      setProcessing(false);
      busy.current = false;
      if (cleanupAfterExport.current) {
        cleanupAfterExport.current = false;
        void emptyCopies();
      }
    }
  };

  const reveal = async () => {
    if (!result) return;
    try {
      await invokeCommand('show_in_folder', { filePath: result });
    } catch (e) {
      console.warn('Failed to reveal file:', e);
    }
  };

  const openInStudio = async () => {
    if (!clip && !result) return;
    let path = result ?? clip?.localDiskPath ?? '';
    if (!path && clip?.file && isDesktopApp()) {
      try {
        path = await makeCopy(clip.file);
      } catch (e) {
        console.warn('[VideoTools] Failed to save video to managed storage:', e);
      }
    }
    const name = result ? lastComponent(result) || 'video.mp4' : clip?.name || 'video.mp4';
    const d = duration > 0 ? duration : end > start ? end - start : 5;
    const length = Math.round(Math.max(0.5, d) * 100) / 100;
    const shape = box.width > 0 && box.height > 0 ? box : clip ? { width: clip.width, height: clip.height } : { width: 1920, height: 1080 };
    let mediaUrl = clip?.previewUrl ?? '';
    if (isDesktopApp() && path) {
      try {
        mediaUrl = toAssetUrl(path);
      } catch (e) {
        console.warn('[VideoTools] Asset URL failed:', e);
      }
    }
    const ms = nowMs();
    const now = new Date().toISOString();
    const cover = clip?.previewUrl || mediaUrl;
    const project = {
      project_id: `proj_tools_${ms}`,
      title: name.replace(/\.[^.]*$/, '') + ' (Fennick Edit)',
      prompt: 'Video edit from Video Tools',
      aspect_ratio: projectAspect(ratio, shape),
      visual_style: 'custom_empty',
      language_code: isVietnamese ? 'vi' : 'en',
      status: 'ready',
      duration_sec: length,
      cover_image_url: cover,
      thumbnail_url: cover,
      scenes: [
        {
          id: `scene_${ms}_1`, scene_id: '1', order: 1, title: t('Phân cảnh 1', 'Scene 1'),
          script: t('Video nhập từ Video Tools', 'Video imported from Video Tools'), visual_description: name,
          visual_style: 'custom_empty', template_type: 'custom_empty', mediaUrl, video_url: mediaUrl, mp4_url: mediaUrl,
          local_media_path: path, local_video_path: path, cover_image_url: cover, thumbnail_url: cover,
          duration_sec: length, start_sec: 0, end_sec: length, start_frame: 0, duration_frames: Math.round(30 * length),
          start_time_sec: 0, text_overlays: [], stickers: [], badges: [], actions: [], elements: [], bg_music_url: '',
        },
      ],
      created_at: now,
      updated_at: now,
    } as unknown as MotionProject;
    try {
      await saveProjectLocal(project.project_id as string, project);
    } catch (e) {
      console.warn('[VideoTools] Failed to save project locally:', e);
    }
    copies.current = copies.current.filter((p) => p !== path);
    close();
    onOpenInStudio?.(project);
  };

  const info = toolInfo(tool);
  const chip = (n: 1 | 2 | 3, label: string) => (
    <span className={`rounded-full px-3 py-1 text-xs ${step === n ? 'bg-indigo-500 text-white' : step > n ? 'bg-indigo-500/30 text-indigo-100' : 'bg-white/5 text-white/50'}`}>
      {label}
    </span>
  );
  const button = (active: boolean) =>
    `rounded-lg border px-3 py-2 text-xs transition ${active ? 'border-indigo-400 bg-indigo-500/20 text-white' : 'border-white/10 bg-white/5 text-white/70 hover:bg-white/10'}`;

  const numberField = (label: string, value: number, onValue: (v: string) => void, max: number, stepBy = 2) => (
    <label className="flex flex-col gap-1 text-xs text-white/70">
      {label}
      <input type="number" step={stepBy} min={0} max={max} value={value} onChange={(e) => onValue(e.target.value)} className="rounded bg-black/40 px-2 py-1 text-white" />
    </label>
  );

  const letterboxed = tool === 'crop' && fitMode === 'letterbox' && ratio !== 'free';
  const lb = ratioInfo(ratio).letterbox;

  return (
    <Modal isOpen={isOpen} onClose={close} fullScreen labelledBy="video-tools-title">
      <div className="flex h-full w-full flex-col bg-zinc-950 text-white">
        <header className="flex items-center gap-3 border-b border-white/10 px-5 py-3">
          {step > 1 && (
            <button type="button" aria-label={t('Quay lại', 'Back')} onClick={() => setStep((s) => (s === 3 ? 2 : 1))} className="rounded-lg bg-white/5 px-3 py-1.5 text-sm hover:bg-white/10">
              ←
            </button>
          )}
          <div className="min-w-0 flex-1">
            <h2 id="video-tools-title" className="flex items-center gap-2 text-lg font-semibold">
              Video Tools
              <span className="rounded-full bg-emerald-500/20 px-2 py-0.5 text-[11px] text-emerald-300">{t('Miễn phí & Tốc độ cao', 'Free & Fast')}</span>
            </h2>
            <p className="text-xs text-white/60">
              {step === 1
                ? t('Bước 1: Chọn loại công cụ xử lý video', 'Step 1: Choose video processing tool')
                : step === 2
                  ? t('Bước 2: Tải lên hoặc chọn tệp video từ thiết bị', 'Step 2: Upload or select video file')
                  : t('Bước 3: Tùy chỉnh thông số & Xuất kết quả', 'Step 3: Customize settings & Export')}
            </p>
          </div>
          <div className="hidden gap-2 md:flex">
            {chip(1, t('1. Chọn công cụ', '1. Select Tool'))}
            {chip(2, t('2. Chọn Video', '2. Select Video'))}
            {chip(3, t('3. Xử lý & Xuất', '3. Edit & Export'))}
          </div>
          <button type="button" aria-label={t('Đóng', 'Close')} onClick={close} className="rounded-lg bg-white/5 px-3 py-1.5 text-sm hover:bg-white/10">
            ✕
          </button>
        </header>

        <input ref={input} type="file" accept="video/*" multiple={tool === 'merge'} className="hidden" data-testid="video-tools-input" onChange={(e) => void onInput(e)} />

        {step === 1 && (
          <section className="flex-1 overflow-auto p-6">
            <h3 className="text-xl font-semibold">{t('Bạn muốn làm gì với Video của mình?', 'What do you want to do with your Video?')}</h3>
            <p className="mb-5 text-sm text-white/60">{t('Sáu công cụ FFmpeg chạy ngay trên máy của bạn.', 'Six FFmpeg tools that run right on your machine.')}</p>
            <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
              {TOOLS.map((x) => (
                <button
                  key={x.id}
                  type="button"
                  onClick={() => {
                    setTool(x.id);
                    setStep(2);
                  }}
                  className="flex flex-col gap-2 rounded-2xl border border-white/10 bg-white/5 p-4 text-left hover:border-indigo-400"
                >
                  <span className={`flex h-10 w-10 items-center justify-center rounded-xl bg-gradient-to-br text-xl ${x.gradient}`}>{x.icon}</span>
                  <span className="w-fit rounded-full bg-white/10 px-2 py-0.5 text-[11px]">{t(...x.badge)}</span>
                  <span className="font-semibold">{t(...x.title)}</span>
                  <span className="text-xs text-white/60">{t(...x.description)}</span>
                  <span className="text-xs text-indigo-300">{t('Sử dụng ngay', 'Get started')}</span>
                </button>
              ))}
            </div>
          </section>
        )}

        {step === 2 && (
          <section className="flex flex-1 flex-col items-center justify-center gap-3 p-6">
            <p className="text-sm text-indigo-300">{t(...info.title)}</p>
            <h3 className="text-xl font-semibold">{t('Tải lên hoặc chọn Video cần xử lý', 'Upload or select Video to process')}</h3>
            <p className="text-sm text-white/60">
              {tool === 'merge'
                ? t('Chọn từ 2 đến 10 video clip để ghép lại với nhau.', 'Select 2 to 10 video clips to stitch together.')
                : t('Hỗ trợ định dạng MP4, MOV, WebM, MKV với dung lượng không giới hạn.', 'Supports MP4, MOV, WebM, MKV files with unlimited file size.')}
            </p>
            <div
              role="button"
              tabIndex={0}
              data-testid="video-tools-zone"
              onClick={() => void pick()}
              onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && void pick()}
              className="flex w-full max-w-xl cursor-pointer flex-col items-center gap-2 rounded-2xl border-2 border-dashed border-white/20 p-10 text-center hover:border-indigo-400"
            >
              <span className="text-sm">{t('Kéo thả video vào đây hoặc Duyệt từ máy tính', 'Drag & drop video here or Browse from device')}</span>
              <span className="text-xs text-white/50">{t('Tất cả các định dạng video phổ biến (MP4, MOV, WEBM...)', 'All popular video formats (MP4, MOV, WEBM...)')}</span>
              <span className="mt-2 rounded-lg bg-indigo-500 px-4 py-2 text-sm">{t('Chọn tệp video', 'Browse Video')}</span>
            </div>
          </section>
        )}

        {step === 3 && (
          <section className="flex min-h-0 flex-1 flex-col gap-4 overflow-auto p-4 lg:flex-row">
            <div className="flex min-w-0 flex-1 flex-col gap-3">
              <div className="relative flex h-[55vh] items-center justify-center overflow-hidden rounded-2xl bg-black">
                {!clip ? (
                  <span className="text-white/50">{t('Chưa có video', 'No video selected')}</span>
                ) : (
                  <div
                    className="relative flex h-full items-center justify-center"
                    style={letterboxed && lb ? { aspectRatio: `${lb.width} / ${lb.height}`, height: '92%', background: '#000', outline: '1px solid rgba(255,255,255,0.2)' } : undefined}
                  >
                    <div ref={pictureRef} className="relative max-h-full max-w-full">
                      <video
                        key={clip.id}
                        ref={video}
                        src={clip.previewUrl}
                        muted={muted}
                        playsInline
                        data-testid="video-tools-preview"
                        onLoadedMetadata={onMetadata}
                        onTimeUpdate={onTime}
                        onPause={() => setPlaying(false)}
                        onPlay={() => setPlaying(true)}
                        onClick={tool === 'crop' && !letterboxed ? undefined : togglePlay}
                        className="block max-h-[50vh] max-w-full"
                      />
                      {tool === 'crop' && !letterboxed && (
                        <div
                          data-testid="crop-box"
                          onPointerDown={(e) => drag(e, 'move')}
                          className="absolute cursor-move border-2 border-white"
                          style={{
                            left: `${(box.x / frame.width) * 100}%`,
                            top: `${(box.y / frame.height) * 100}%`,
                            width: `${(box.width / frame.width) * 100}%`,
                            height: `${(box.height / frame.height) * 100}%`,
                            boxShadow: '0 0 0 9999px rgba(0,0,0,0.55)',
                          }}
                        >
                          {grid && (
                            <div className="pointer-events-none absolute inset-0 grid grid-cols-3 grid-rows-3">
                              {Array.from({ length: 9 }, (_, i) => (
                                <span key={i} className="border border-white/25" />
                              ))}
                            </div>
                          )}
                          {(['left', 'right', 'top', 'bottom'] as const).map((side) => (
                            <span
                              key={side}
                              data-testid={`crop-edge-${side}`}
                              onPointerDown={(e) => drag(e, side)}
                              className={`absolute h-3 w-3 rounded-sm bg-white ${
                                side === 'left' ? 'left-0 top-1/2 -translate-x-1/2 -translate-y-1/2 cursor-ew-resize'
                                  : side === 'right' ? 'right-0 top-1/2 -translate-y-1/2 translate-x-1/2 cursor-ew-resize'
                                    : side === 'top' ? 'left-1/2 top-0 -translate-x-1/2 -translate-y-1/2 cursor-ns-resize'
                                      : 'bottom-0 left-1/2 -translate-x-1/2 translate-y-1/2 cursor-ns-resize'
                              }`}
                            />
                          ))}
                          {(['top-left', 'top-right', 'bottom-left', 'bottom-right'] as const).map((corner) => (
                            <span
                              key={corner}
                              data-testid={`crop-corner-${corner}`}
                              onPointerDown={(e) => drag(e, corner)}
                              className={`absolute h-3.5 w-3.5 rounded-full border-2 border-white bg-indigo-500 ${corner.startsWith('top') ? 'top-0 -translate-y-1/2' : 'bottom-0 translate-y-1/2'} ${
                                corner.endsWith('left') ? 'left-0 -translate-x-1/2' : 'right-0 translate-x-1/2'
                              } ${corner === 'top-left' || corner === 'bottom-right' ? 'cursor-nwse-resize' : 'cursor-nesw-resize'}`}
                            />
                          ))}
                          <span className="absolute left-1 top-1 rounded bg-black/70 px-1.5 py-0.5 text-[11px]">
                            {Math.round(box.width)} × {Math.round(box.height)} px · {ratio === 'free' ? t('Tự do', 'Free') : ratio}
                          </span>
                        </div>
                      )}
                    </div>
                    {letterboxed && (
                      <span className="absolute bottom-2 left-2 rounded bg-black/70 px-2 py-0.5 text-[11px]">{ratio.toUpperCase()} (Đệm đen trên/dưới)</span>
                    )}
                  </div>
                )}
              </div>

              <div className="flex flex-wrap items-center gap-2 text-xs">
                <input
                  type="range"
                  aria-label={t('Vị trí', 'Position')}
                  min={0}
                  max={duration || 100}
                  step={0.05}
                  value={position}
                  onChange={(e) => seek(Number(e.target.value))}
                  className="w-full"
                />
                <button type="button" className={button(false)} onClick={togglePlay}>{playing ? '❚❚' : '▶'}</button>
                <button type="button" className={button(false)} onClick={() => seek(position - 1)}>-1s</button>
                <button type="button" className={button(false)} onClick={() => seek(position + 1)}>+1s</button>
                <button type="button" className={button(muted)} onClick={() => setMuted((m) => !m)}>{muted ? '🔇' : '🔊'}</button>
                <span data-testid="video-tools-clock">{fix2(position)}s / {fix2(duration)}s</span>
                <span className="truncate text-white/60">{clip?.name || 'video.mp4'}</span>
              </div>

              <div className="rounded-xl bg-white/5 p-3 text-xs">
                <p className="mb-2 font-semibold">
                  {tool === 'trim' ? t('Thanh kéo vùng chọn (Trim In/Out Range)', 'Trim In/Out Timeline Range') : t('Thanh thời gian Video', 'Timeline Scrubber')}
                  {tool === 'trim' && <span className="ml-2 text-indigo-300">{t('Đã chọn', 'Selected')}: {fix2(Math.max(0.01, end - start))}s</span>}
                </p>
                <div
                  className="relative h-8 cursor-pointer rounded bg-white/10"
                  onClick={(e) => seek(barTime(e.currentTarget, e.clientX))}
                >
                  {tool === 'trim' && duration > 0 && (
                    <div className="absolute inset-y-0 bg-indigo-500/30" style={{ left: `${(start / duration) * 100}%`, width: `${((end - start) / duration) * 100}%` }} />
                  )}
                  {tool === 'trim' && duration > 0 && (
                    <>
                    {/* above the playhead, which sits on the start handle at 0 */}
                    <span
                      title={`Start: ${fix2(start)}s`}
                      onClick={(e) => e.stopPropagation()}
                      onPointerDown={(e) => dragOnBar(e, 'start')}
                      className="absolute inset-y-0 z-10 w-2 -translate-x-1/2 cursor-ew-resize rounded bg-indigo-400"
                      style={{ left: `${(start / duration) * 100}%` }}
                    />
                    <span
                      title={`End: ${fix2(end)}s`}
                      onClick={(e) => e.stopPropagation()}
                      onPointerDown={(e) => dragOnBar(e, 'end')}
                      className="absolute inset-y-0 z-10 w-2 -translate-x-1/2 cursor-ew-resize rounded bg-indigo-400"
                      style={{ left: `${(end / duration) * 100}%` }}
                    />
                    </>
                  )}
                  <div
                    onClick={(e) => e.stopPropagation()}
                    onPointerDown={(e) => dragOnBar(e, 'playhead')}
                    className="absolute inset-y-0 w-1 -translate-x-1/2 cursor-grab bg-red-500"
                    style={{ left: `${duration > 0 ? (position / duration) * 100 : 0}%` }}
                  />
                </div>
                {tool === 'trim' && (
                  <div className="mt-2 flex flex-wrap gap-4">
                    <span>
                      Bắt đầu: {fix2(start)}s{' '}
                      <button type="button" title="Đặt mốc bắt đầu tại vị trí kim hiện tại" className="text-indigo-300" onClick={() => setTrimStart(position)}>[Gán = Hiện tại]</button>
                    </span>
                    <span>
                      Kết thúc: {fix2(end)}s{' '}
                      <button type="button" title="Đặt mốc kết thúc tại vị trí kim hiện tại" className="text-indigo-300" onClick={() => setTrimEnd(position)}>[Gán = Hiện tại]</button>
                    </span>
                  </div>
                )}
              </div>

              {tool === 'merge' && (
                <div className="rounded-xl bg-white/5 p-3 text-xs">
                  <div className="mb-2 flex items-center justify-between">
                    <span className="font-semibold">{t('Danh sách clip ghép', 'Clips to Merge')} ({clips.length})</span>
                    <button type="button" className={button(false)} onClick={() => void pick()}>{t('Thêm clip', 'Add clip')}</button>
                  </div>
                  <div className="flex flex-wrap gap-2" data-testid="merge-list">
                    {clips.map((c, i) => (
                      <span key={c.id} className={`flex items-center gap-1 rounded-lg px-2 py-1 ${i === current ? 'bg-indigo-500/30' : 'bg-white/10'}`}>
                        <button type="button" onClick={() => setCurrent(i)}>{i + 1}. {c.name}</button>
                        {clips.length > 1 && (
                          <button
                            type="button"
                            aria-label={t('Xoá', 'Remove') + ' ' + c.name}
                            onClick={() => {
                              setClips((list) => list.filter((_, k) => k !== i));
                              setCurrent(0);
                            }}
                          >
                            ✕
                          </button>
                        )}
                      </span>
                    ))}
                  </div>
                </div>
              )}
            </div>

            <aside className="flex w-full shrink-0 flex-col gap-3 rounded-2xl bg-white/5 p-4 text-sm lg:w-96">
              <h3 className="flex items-center justify-between font-semibold">
                {t('Tùy chọn xử lý', 'Settings & Options')}
                <span className="text-xs text-indigo-300">{tool.toUpperCase()}</span>
              </h3>

              {tool === 'crop' && (
                <div className="flex flex-col gap-3">
                  <p className="text-xs text-white/60">{t('Chế độ hiển thị khung hình', 'Display & Fit Mode')}</p>
                  <div className="grid grid-cols-2 gap-2">
                    <button type="button" className={button(fitMode === 'letterbox')} onClick={() => setFitMode('letterbox')}>
                      {t('Vừa khung (Đệm đen)', 'Fit (Letterbox)')}
                      <span className="block text-[10px] text-white/50">{t('Giữ trọn video, trên dưới màu đen', 'Keep full video, black bars')}</span>
                    </button>
                    <button type="button" className={button(fitMode === 'crop')} onClick={() => setFitMode('crop')}>
                      {t('Cắt xén (Crop Fill)', 'Crop & Fill')}
                      <span className="block text-[10px] text-white/50">{t('Kéo chọn vùng cần cắt', 'Custom crop box selection')}</span>
                    </button>
                  </div>
                  <p className="text-xs text-white/60">{t('Tỷ lệ khung hình đích', 'Target Aspect Ratio')}</p>
                  <div className="flex flex-wrap gap-2">
                    {RATIOS.filter((r) => r.id !== 'free' || fitMode === 'crop').map((r) => (
                      <button key={r.id} type="button" className={button(ratio === r.id)} onClick={() => chooseRatio(r.id)}>
                        {t(r.vi, r.en)}
                      </button>
                    ))}
                  </div>
                  {fitMode === 'crop' && (
                    <>
                      <button type="button" title={t('Bật/tắt lưới bố cục 3x3', 'Toggle 3x3 Grid')} className={button(grid)} onClick={() => setGrid((g) => !g)}>3x3 Grid</button>
                      <div className="flex items-center justify-between text-xs text-white/60">
                        {t('Kích thước cắt tay (px)', 'Manual Dimensions (px)')}
                        <button type="button" title={t('Khóa/mở khóa tỷ lệ chiều rộng và chiều cao', 'Lock/Unlock aspect ratio')} className={button(locked)} onClick={() => setLocked((l) => !l)}>
                          {locked ? t('Khóa tỷ lệ', 'Locked') : t('Mở khóa', 'Unlocked')}
                        </button>
                      </div>
                      <div className="grid grid-cols-2 gap-2">
                        <div className="flex items-end gap-1">
                          <button type="button" className={button(false)} onClick={() => setBox(withWidth(box, frame, box.width - 20, ratio, locked))}>-20</button>
                          {numberField(t('Chiều rộng (W)', 'Width (W)'), box.width, (v) => setBox(withWidth(box, frame, typedNumber(v, 40), ratio, locked)), clip?.width || 3840)}
                          <button type="button" className={button(false)} onClick={() => setBox(withWidth(box, frame, box.width + 20, ratio, locked))}>+20</button>
                        </div>
                        <div className="flex items-end gap-1">
                          <button type="button" className={button(false)} onClick={() => setBox(withHeight(box, frame, box.height - 20, ratio, locked))}>-20</button>
                          {numberField(t('Chiều cao (H)', 'Height (H)'), box.height, (v) => setBox(withHeight(box, frame, typedNumber(v, 40), ratio, locked)), clip?.height || 2160)}
                          <button type="button" className={button(false)} onClick={() => setBox(withHeight(box, frame, box.height + 20, ratio, locked))}>+20</button>
                        </div>
                        {numberField(t('Tọa độ X (Trái)', 'Position X (Left)'), box.x, (v) => setBox(withPosition(box, frame, 'x', typedNumber(v, 0))), frame.width - box.width, 1)}
                        {numberField(t('Tọa độ Y (Trên)', 'Position Y (Top)'), box.y, (v) => setBox(withPosition(box, frame, 'y', typedNumber(v, 0))), frame.height - box.height, 1)}
                      </div>
                      <p className="text-xs text-white/60">{t('Căn chỉnh nhanh', 'Quick Alignment')}</p>
                      <div className="grid grid-cols-2 gap-2">
                        <button type="button" className={button(false)} onClick={() => setBox(centered(box, frame, 'x'))}>{t('Căn giữa ngang', 'Center X')}</button>
                        <button type="button" className={button(false)} onClick={() => setBox(centered(box, frame, 'y'))}>{t('Căn giữa dọc', 'Center Y')}</button>
                        <button type="button" className={button(false)} onClick={() => setBox(centered(box, frame, 'both'))}>{t('Căn chính giữa', 'Center Both')}</button>
                        <button
                          type="button"
                          className={button(false)}
                          onClick={() => {
                            setBox(fittedBox(frame, 'free'));
                            setRatio('free');
                            setLocked(false);
                          }}
                        >
                          {t('Toàn màn hình', 'Reset Full')}
                        </button>
                      </div>
                    </>
                  )}
                  <p className="text-xs text-white/60">
                    {t('Kích thước video gốc:', 'Original Size:')} {frame.width} × {frame.height} px
                    <br />
                    {t('Kích thước sau khi xén:', 'Output Size:')} {letterboxed && lb ? `${lb.width} × ${lb.height}` : `${box.width} × ${box.height}`} px
                  </p>
                </div>
              )}

              {tool === 'trim' && (
                <div className="flex flex-col gap-3 text-xs">
                  {(
                    [
                      ['start', t('Giây bắt đầu (Start Time)', 'Start Time'), start],
                      ['end', t('Giây kết thúc (End Time)', 'End Time'), end],
                    ] as const
                  ).map(([which, label, value]) => (
                    <div key={which} className="flex flex-col gap-1">
                      <span className="flex items-center justify-between text-white/70">
                        {label}
                        <button type="button" className="text-indigo-300" onClick={() => (which === 'start' ? setTrimStart(position) : setTrimEnd(position))}>
                          {t('Lấy mốc hiện tại', 'Set to Current')} ({fix2(position)}s)
                        </button>
                      </span>
                      <div className="flex items-center gap-1">
                        <button
                          type="button"
                          className={button(false)}
                          onClick={() => (which === 'start' ? setTrimStart(Math.max(0, start - 0.5)) : setTrimEnd(Math.max(start + 0.1, end - 0.5)))}
                        >
                          -0.5s
                        </button>
                        <input
                          type="number"
                          aria-label={label}
                          step={0.1}
                          min={0}
                          max={which === 'end' ? duration || 9999 : undefined}
                          value={value}
                          onChange={(e) => {
                            const v = parseFloat(e.target.value);
                            if (!Number.isFinite(v)) return;
                            if (which === 'start' && v < end) setTrimStart(v);
                            if (which === 'end' && v > start) setTrimEnd(v);
                          }}
                          className="w-24 rounded bg-black/40 px-2 py-1 text-white"
                        />
                        <button
                          type="button"
                          className={button(false)}
                          onClick={() => (which === 'start' ? setTrimStart(Math.min(end - 0.1, start + 0.5)) : setTrimEnd(Math.min(duration, end + 0.5)))}
                        >
                          +0.5s
                        </button>
                      </div>
                    </div>
                  ))}
                </div>
              )}

              {tool === 'resize' && (
                <div className="flex flex-col gap-2 text-xs">
                  <p className="text-white/60">{t('Độ phân giải đầu ra', 'Target Resolution')}</p>
                  <div className="grid grid-cols-2 gap-2">
                    {(
                      [
                        ['original', 'Kích thước gốc'],
                        ['4k', '4K UHD (2160p)'],
                        ['1080p', 'Full HD (1080p)'],
                        ['720p', 'HD (720p)'],
                      ] as const
                    ).map(([id, label]) => (
                      <button key={id} type="button" className={button(resolution === id)} onClick={() => setResolution(id)}>{label}</button>
                    ))}
                  </div>
                  <p className="flex justify-between text-white/60">
                    {t('Mức độ nén dung lượng', 'Compression Quality')}
                    <span className="text-indigo-300">{compression.toUpperCase()}</span>
                  </p>
                  <div className="grid grid-cols-3 gap-2">
                    {(
                      [
                        ['high', t('Chất lượng cao', 'High Quality')],
                        ['balanced', t('Cân bằng', 'Balanced')],
                        ['small', t('Nén tối đa', 'Max Compress')],
                      ] as const
                    ).map(([id, label]) => (
                      <button key={id} type="button" className={button(compression === id)} onClick={() => setCompression(id)}>{label}</button>
                    ))}
                  </div>
                  <label className="flex items-center gap-2">
                    <input type="checkbox" checked={mute} onChange={(e) => setMute(e.target.checked)} />
                    {t('Tắt tiếng video (Mute Audio)', 'Mute Video Audio')}
                  </label>
                </div>
              )}

              {tool === 'gif' && (
                <div className="flex flex-col gap-2 text-xs">
                  <p className="text-white/60">{t('Tốc độ khung hình GIF', 'GIF Frame Rate')}</p>
                  <div className="grid grid-cols-3 gap-2">
                    {[10, 15, 24].map((f) => (
                      <button key={f} type="button" className={button(gifFps === f)} onClick={() => setGifFps(f)}>{f} FPS</button>
                    ))}
                  </div>
                </div>
              )}

              {tool === 'audio' && (
                <div className="flex flex-col gap-2 text-xs">
                  <p className="text-white/60">{t('Định dạng âm thanh đầu ra', 'Audio Output Format')}</p>
                  <div className="grid grid-cols-3 gap-2">
                    {(
                      [
                        ['mp3', 'MP3', '320kbps Studio'],
                        ['wav', 'WAV', 'Lossless PCM'],
                        ['aac', 'AAC', 'Apple M4A'],
                      ] as const
                    ).map(([id, label, note]) => (
                      <button key={id} type="button" className={button(audioFormat === id)} onClick={() => setAudioFormat(id)}>
                        {label}
                        <span className="block text-[10px] text-white/50">{note}</span>
                      </button>
                    ))}
                  </div>
                  {audioFormat === 'mp3' && (
                    <>
                      <p className="flex justify-between text-white/60">
                        {t('Tốc độ bit (Bitrate)', 'Bitrate Quality')}
                        <span className="text-indigo-300">{bitrate}</span>
                      </p>
                      <div className="grid grid-cols-4 gap-2">
                        {['320k', '256k', '192k', '128k'].map((b) => (
                          <button key={b} type="button" className={button(bitrate === b)} onClick={() => setBitrate(b)}>{b}</button>
                        ))}
                      </div>
                    </>
                  )}
                </div>
              )}

              <div className="rounded-xl bg-black/30 p-3 text-xs" data-testid="video-tools-estimate">
                <p className="mb-1 text-white/60">{t('Dung lượng ước tính', 'Estimated File Size')}</p>
                <p>
                  {t('Gốc', 'Original')} {estimate.sourceMb.toFixed(1)} MB → {t('Đầu ra', 'Target')} {estimate.targetMb.toFixed(1)} MB ({estimate.changePercent}%)
                </p>
              </div>

              {processing && (
                <div className="rounded-xl bg-indigo-500/10 p-3 text-xs" data-testid="video-tools-progress">
                  <p>{t('Đang xử lý Native FFmpeg...', 'Processing Native FFmpeg...')} {percent}%</p>
                  <div className="mt-2 h-1.5 rounded bg-white/10">
                    <div className="h-full rounded bg-indigo-400" style={{ width: `${percent}%` }} />
                  </div>
                </div>
              )}
              {result && !processing && (
                <div className="rounded-xl bg-emerald-500/10 p-3 text-xs" data-testid="video-tools-result">
                  <p className="font-semibold text-emerald-300">{t('Đã xuất tệp thành công!', 'File exported successfully!')}</p>
                  <p className="break-all text-white/70">{result}</p>
                  <button type="button" className="mt-2 text-emerald-300 underline" onClick={() => void reveal()}>{t('Mở trong thư mục (Finder)', 'Show in Folder')}</button>
                </div>
              )}
              {error && !processing && (
                <div className="rounded-xl bg-red-500/10 p-3 text-xs" role="alert" data-testid="video-tools-error">
                  <p className="font-semibold text-red-300">{t('Lỗi xử lý', 'Export Error')}</p>
                  <p className="line-clamp-3 text-white/70">{error}</p>
                </div>
              )}

              <button type="button" disabled={processing} onClick={() => void runExport()} className="rounded-xl bg-indigo-500 px-4 py-2.5 font-semibold disabled:opacity-50">
                {t('Xuất & Tải về', 'Export & Download')}
              </button>
              <button type="button" onClick={() => void openInStudio()} className="rounded-xl border border-white/15 px-4 py-2.5">
                {t('Mở trong Fennick Studio', 'Open in Fennick Studio')}
              </button>

              <div className="mt-2 flex flex-col gap-1">
                <p className="text-xs text-white/60">{t('Chuyển nhanh công cụ (Quick Actions)', 'Quick Actions Explorer')}</p>
                {TOOLS.map((x) => (
                  <button key={x.id} type="button" aria-pressed={tool === x.id} className={`${button(tool === x.id)} flex items-center gap-2 text-left`} onClick={() => setTool(x.id)}>
                    <span>{x.icon}</span>
                    <span className="flex-1">{t(...x.title)}</span>
                    <span className="text-[10px] text-white/50">{t(...x.badge)}</span>
                  </button>
                ))}
              </div>
            </aside>
          </section>
        )}
      </div>
    </Modal>
  );
}

export default VideoTools;
