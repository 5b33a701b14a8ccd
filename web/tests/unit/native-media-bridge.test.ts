import { describe, expect, it, vi } from 'vitest';
import {
  abortStreamSession,
  checkFfmpegStatus,
  compressResizeVideo,
  convertToGif,
  cropVideo,
  extractAudioTrack,
  finishStreamSession,
  isDesktopApp,
  mergeVideos,
  postStreamFrame,
  readNativeFileBytes,
  runFfmpegCommand,
  startStreamSession,
  trimVideo,
} from '@/desktop';
import { installFakeShell } from './fake-shell';

const OUTSIDE_STATUS = {
  available: false,
  version: '',
  path: '',
  is_sidecar: false,
  supports_videotoolbox: false,
  supports_libx264: false,
};
const FFMPEG_ONLY = 'Chức năng Native FFmpeg chỉ khả dụng trên ứng dụng Fennick Desktop.';
const DESKTOP_ONLY = 'Chỉ hỗ trợ trên Fennick Desktop.';
const session = { sessionId: 's1', outputFile: '/tmp/o.mp4', width: 4, height: 2, fps: 30 };

describe('isDesktopApp', () => {
  it('looks for either shell object, present or truthy', () => {
    const w = window as unknown as Record<string, unknown>;
    expect(isDesktopApp()).toBe(false);
    w.__VANTREL__ = undefined; // present as a property
    expect(isDesktopApp()).toBe(true);
    delete w.__VANTREL__;
    installFakeShell({});
    expect(isDesktopApp()).toBe(true);
  });
});

describe('outside the desktop', () => {
  it.each([
    ['readNativeFileBytes', () => readNativeFileBytes('/tmp/a'), 'Chức năng chỉ khả dụng trên Desktop.'],
    ['runFfmpegCommand', () => runFfmpegCommand(['-version']), FFMPEG_ONLY],
    ['startStreamSession', () => startStreamSession(session), FFMPEG_ONLY],
    ['finishStreamSession', () => finishStreamSession('s1'), FFMPEG_ONLY],
    ['cropVideo', () => cropVideo('/a', '/b', 0, 0, 2, 2), DESKTOP_ONLY],
    ['trimVideo', () => trimVideo('/a', '/b', 0, 1), DESKTOP_ONLY],
    ['compressResizeVideo', () => compressResizeVideo('/a', '/b'), DESKTOP_ONLY],
    ['mergeVideos', () => mergeVideos(['/a'], '/b'), DESKTOP_ONLY],
    ['convertToGif', () => convertToGif('/a', '/b'), DESKTOP_ONLY],
    ['extractAudioTrack', () => extractAudioTrack('/a', '/b'), DESKTOP_ONLY],
  ])('%s fails with its text', async (_name, call, text) => {
    await expect(call()).rejects.toThrow(text);
  });

  it('answers the all-false status and aborts without doing anything', async () => {
    expect(await checkFfmpegStatus()).toEqual(OUTSIDE_STATUS);
    await expect(abortStreamSession('s1')).resolves.toBeUndefined();
  });
});

describe('inside the desktop', () => {
  it('sends the documented keys', async () => {
    const shell = installFakeShell({
      ffmpeg_crop_video: 'ok',
      ffmpeg_convert_to_gif: 'ok',
      ffmpeg_compress_resize_video: 'ok',
      ffmpeg_extract_audio: 'ok',
      ffmpeg_start_stream_session: { session_id: 's1', port: 5000, token: 't' },
    });
    await cropVideo('/in.mp4', '/out.mp4', 10.4, 20.6, 99.5, 50.2);
    await convertToGif('/in.mp4', '/out.gif');
    await convertToGif('/in.mp4', '/out.gif', 10, 319.6);
    await compressResizeVideo('/in.mp4', '/out.mp4', '');
    await extractAudioTrack('/in.mp4', '/out.mp3');
    await startStreamSession({ ...session, crf: 18, audioFile: '/tmp/a.wav', lutPath: null });
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['ffmpeg_crop_video', { inputPath: '/in.mp4', outputPath: '/out.mp4', x: 10, y: 21, width: 100, height: 50 }],
      ['ffmpeg_convert_to_gif', { inputPath: '/in.mp4', outputPath: '/out.gif', fps: 15, scaleWidth: null }],
      ['ffmpeg_convert_to_gif', { inputPath: '/in.mp4', outputPath: '/out.gif', fps: 10, scaleWidth: 320 }],
      ['ffmpeg_compress_resize_video', { inputPath: '/in.mp4', outputPath: '/out.mp4', scaleFilter: null, crf: 23, isMuted: false }],
      ['ffmpeg_extract_audio', { inputPath: '/in.mp4', outputPath: '/out.mp3', format: 'mp3', bitrate: '320k' }],
      [
        'ffmpeg_start_stream_session',
        {
          sessionId: 's1', outputFile: '/tmp/o.mp4', width: 4, height: 2, fps: 30, crf: 18, audioFile: '/tmp/a.wav',
          sourceVideo: undefined, videoTrimStart: undefined, videoTrimDuration: undefined, lutPath: null,
        },
      ],
    ]);
  });

  it('passes failure texts through, except for the status check and the abort', async () => {
    installFakeShell({
      ffmpeg_trim_video: () => Promise.reject('File không tồn tại: /in.mp4'),
      check_ffmpeg_status: () => Promise.reject('Không thể chạy FFmpeg: denied'),
      ffmpeg_abort_stream_session: () => Promise.reject('boom'),
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(trimVideo('/in.mp4', '/o.mp4', 1, 2)).rejects.toBe('File không tồn tại: /in.mp4');
    expect(await checkFfmpegStatus()).toEqual(OUTSIDE_STATUS);
    expect(warn).toHaveBeenCalledWith('[FFmpeg] Failed to check status:', 'Không thể chạy FFmpeg: denied');
    await expect(abortStreamSession('s1')).resolves.toBeUndefined();
  });

  it('turns the byte-array answer into a byte buffer', async () => {
    installFakeShell({ read_file_bytes: [0, 1, 255] });
    const bytes = await readNativeFileBytes('/tmp/a');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0, 1, 255]);
  });
});

describe('postStreamFrame', () => {
  const frame = new Uint8ClampedArray(3 * 1024 * 1024).fill(7);
  const headers = { 'x-fennick-token': 't1' };

  it('hands the frame to the shell frame command where the shell has one, with the session named', async () => {
    const shell = installFakeShell({ ffmpeg_push_stream_frame: null });
    (window.__VANTREL_INTERNALS__ as { streamFrameCommand?: string }).streamFrameCommand = 'ffmpeg_push_stream_frame';
    const fetched = vi.fn();
    vi.stubGlobal('fetch', fetched);
    try {
      await postStreamFrame('http://127.0.0.1:9/frame', 's1', frame.subarray(1024), headers);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(fetched).not.toHaveBeenCalled();
    const call = shell.calls[0]!;
    expect(shell.calls).toHaveLength(1);
    expect(call.cmd).toBe('ffmpeg_push_stream_frame');
    const sent = call.args as unknown as Uint8Array;
    expect([sent instanceof Uint8Array, sent.byteOffset, sent.byteLength]).toEqual([true, 1024, frame.length - 1024]);
    expect(call.options).toEqual({ headers: { 'x-fennick-token': 't1', 'x-fennick-session': 's1' } });
  });

  it('fails with the refusal text of the frame command', async () => {
    installFakeShell({ ffmpeg_push_stream_frame: () => Promise.reject('Khung hình bị từ chối: sai mã phiên') });
    (window.__VANTREL_INTERNALS__ as { streamFrameCommand?: string }).streamFrameCommand = 'ffmpeg_push_stream_frame';
    await expect(postStreamFrame('http://127.0.0.1:9/frame', 's1', frame, headers)).rejects.toThrow('Khung hình bị từ chối: sai mã phiên');
  });

  it('posts the frame to the ingest in 2 MiB parts where the shell has no frame command', async () => {
    const shell = installFakeShell({});
    const fetched = vi.fn(async (_url: string, _init: RequestInit) => new Response(null, { status: 200 }));
    vi.stubGlobal('fetch', fetched);
    try {
      await postStreamFrame('http://127.0.0.1:9/frame', 's1', frame, headers);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(shell.calls).toEqual([]);
    expect(fetched.mock.calls.map(([url, init]) => [url, (init.body as Uint8ClampedArray).length, init.headers])).toEqual([
      ['http://127.0.0.1:9/frame', 2 * 1024 * 1024, { 'x-fennick-token': 't1', 'x-fennick-frame-part': '0' }],
      ['http://127.0.0.1:9/frame', 1024 * 1024, { 'x-fennick-token': 't1', 'x-fennick-frame-part': String(2 * 1024 * 1024) }],
    ]);
  });
});
