import { describe, expect, it, vi } from 'vitest';
import { parseFfmpegBanner, probeVideoMetadata } from '@/desktop';
import { installFakeShell } from './fake-shell';

const H264_LINE =
  '  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 1920x1080 [SAR 1:1 DAR 16:9], 5000 kb/s, 29.97 fps, 29.97 tbr, 30k tbn (default)';

describe('parseFfmpegBanner', () => {
  it.each([
    {
      name: 'duration, fps, codec and size from the first video stream',
      banner: `Input #0, mov,mp4, from 'a.mp4':\n  Duration: 00:01:02.50, start: 0.000000, bitrate: 5000 kb/s\n${H264_LINE}`,
      want: { durationSec: 62.5, fps: 29.97, totalFrames: 1873, width: 1920, height: 1080, codec: 'h264' },
    },
    {
      name: 'tbr when there is no fps value',
      banner: '  Duration: 00:00:04.00, start: 0\n  Stream #0:0: Video: vp9, yuv420p, 640x360, 25 tbr, 1k tbn',
      want: { durationSec: 4, fps: 25, totalFrames: 100, width: 640, height: 360, codec: 'vp9' },
    },
    {
      name: 'neither fps nor tbr gives no frames',
      banner: '  Duration: 01:00:00.1234, start: 0\n  Stream #0:0: Video: mjpeg, yuvj420p, 320x240',
      want: { durationSec: 3600.123, fps: 0, totalFrames: 0, width: 320, height: 240, codec: 'mjpeg' },
    },
    {
      // commas inside the pixel format break the stream pattern; the fallbacks still find both
      name: 'size and codec from the fallback patterns',
      banner:
        '  Duration: 00:00:10.00\n  Stream #0:0: Video: hevc (Main), yuv420p(tv, bt709, progressive), 3840x2160, 60 fps',
      want: { durationSec: 10, fps: 60, totalFrames: 600, width: 3840, height: 2160, codec: 'hevc' },
    },
    {
      name: 'missing fields',
      banner: 'a.mp3: Invalid data found when processing input',
      want: { durationSec: 0, fps: 0, totalFrames: 0, width: 0, height: 0, codec: 'unknown' },
    },
  ])('$name', ({ banner, want }) => {
    expect(parseFfmpegBanner(banner)).toEqual(want);
  });
});

describe('probeVideoMetadata', () => {
  it('is null outside the desktop and for an empty value', async () => {
    expect(await probeVideoMetadata('/Users/a/b.mp4')).toBeNull();
    installFakeShell({});
    expect(await probeVideoMetadata('')).toBeNull();
  });

  it('runs ffmpeg -i on the path behind an asset URL', async () => {
    const shell = installFakeShell({
      run_ffmpeg_command: { success: false, stdout: '', stderr: `Duration: 00:00:02.00,\n${H264_LINE}`, exit_code: 1 },
    });
    const meta = await probeVideoMetadata('asset://localhost/Users/a%20b/clip.mp4');
    expect(shell.calls).toEqual([{ cmd: 'run_ffmpeg_command', args: { args: ['-i', '/Users/a b/clip.mp4'] } }]);
    expect(meta).toMatchObject({ path: '/Users/a b/clip.mp4', durationSec: 2, totalFrames: 60, codec: 'h264' });
  });

  it('answers null with a warning when the command fails', async () => {
    installFakeShell({ run_ffmpeg_command: () => Promise.reject('Lỗi thực thi lệnh FFmpeg: x') });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await probeVideoMetadata('/tmp/x.mp4')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[probeVideoMetadata] Failed to probe video:', 'Lỗi thực thi lệnh FFmpeg: x');
  });
});
