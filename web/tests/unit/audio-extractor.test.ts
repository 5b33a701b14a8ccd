import { describe, expect, it, vi } from 'vitest';
import { encodeWav, extractAudioFromVideo } from '@/desktop';
import { installFakeShell } from './fake-shell';

// A 16 kHz mono WAV of one second, as FFmpeg would leave it.
const WAV_BYTES = Array.from({ length: 44 + 32000 }, (_, i) => i % 256);

function nativeShell(ffmpegOk = true) {
  return installFakeShell({
    get_default_video_dir: '/Users/an/Movies',
    save_video_file_bytes: (a) => a.filePath,
    run_ffmpeg_command: { success: ffmpegOk, stdout: '', stderr: '', exit_code: ffmpegOk ? 0 : 1 },
    read_file_bytes: WAV_BYTES,
  });
}

describe('extractAudioFromVideo on the desktop', () => {
  it('runs FFmpeg on a local path, writes only the WAV and empties it once read', async () => {
    const shell = nativeShell();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const out = await extractAudioFromVideo('asset://localhost/' + encodeURIComponent('/Users/an/clip 1.mp4'));
    expect(shell.names()).toEqual(['get_default_video_dir', 'run_ffmpeg_command', 'read_file_bytes', 'save_video_file_bytes']);
    const args = shell.calls[1]!.args.args as string[];
    expect(args.slice(0, -1)).toEqual(
      ['-y', '-i', '/Users/an/clip 1.mp4', '-vn', '-acodec', 'pcm_s16le', '-ar', '16000', '-ac', '1'],
    );
    expect(args.at(-1)).toMatch(/^\/Users\/an\/Movies\/\.fen_extracted_audio_\d+\.wav$/);
    expect(shell.calls[2]!.args).toEqual({ filePath: args.at(-1) });
    // emptied, the work file goes (the native side removes an emptied work file)
    expect(shell.calls[3]!.args).toEqual({ filePath: args.at(-1), data: [] });
    expect(out).toMatchObject({ durationSec: 1, sampleRate: 16000, channels: 1 });
    expect(out.blob.type).toBe('audio/wav');
    expect(out.blob.size).toBe(WAV_BYTES.length);
  });

  it('copies a Blob to a hidden temporary input first', async () => {
    const shell = nativeShell();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await extractAudioFromVideo(new Blob([new Uint8Array([1, 2, 3])]), 22050);
    expect(shell.names()).toEqual([
      'get_default_video_dir', 'save_video_file_bytes', 'get_default_video_dir', 'run_ffmpeg_command', 'read_file_bytes',
      'save_video_file_bytes', 'save_video_file_bytes',
    ]);
    const temp = shell.calls[1]!.args;
    expect(temp.filePath).toMatch(/^\/Users\/an\/Movies\/\.fen_temp_extract_\d+_input\.mp4$/);
    expect(temp.data).toEqual([1, 2, 3]);
    const args = shell.calls[3]!.args.args as string[];
    expect(args[2]).toBe(temp.filePath);
    expect(args[7]).toBe('22050');
    expect(shell.calls.slice(5).map((c) => c.args)).toEqual([{ filePath: temp.filePath, data: [] }, { filePath: args.at(-1), data: [] }]);
  });

  it('falls back to WebAudio when FFmpeg does not succeed', async () => {
    nativeShell(false);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // Node has no audio context, so reaching the WebAudio road shows as its text.
    await expect(extractAudioFromVideo('/Users/an/clip.mp4')).rejects.toThrow(
      'Trình duyệt không hỗ trợ Web Audio API để tách âm thanh',
    );
  });

  it('fails with the fetch status outside the desktop', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('nope', { status: 404 }));
    await expect(extractAudioFromVideo('https://cdn.test/v.mp4')).rejects.toThrow('Không thể tải tệp video (Mã lỗi 404)');
  });
});

describe('encodeWav', () => {
  it('writes a 16-bit PCM header and clamped, interleaved samples', async () => {
    const left = Float32Array.from([0, 1, -1, 2]);
    const right = Float32Array.from([0.5, -0.5, -2, 0]);
    const blob = encodeWav({ numberOfChannels: 2, sampleRate: 8000, length: 4, getChannelData: (c) => (c ? right : left) });
    const v = new DataView(await blob.arrayBuffer());
    const text = (o: number) => String.fromCharCode(...new Uint8Array(v.buffer, o, 4));
    expect([text(0), v.getUint32(4, true), text(8), text(12), text(36)]).toEqual(['RIFF', 36 + 16, 'WAVE', 'fmt ', 'data']);
    expect([16, 20, 22, 24, 28, 32, 34, 40].map((o, i) => (i === 1 || i === 2 || i >= 5 && i < 7 ? v.getUint16(o, true) : v.getUint32(o, true))))
      .toEqual([16, 1, 2, 8000, 32000, 4, 16, 16]);
    const samples = Array.from({ length: 8 }, (_, i) => v.getInt16(44 + 2 * i, true));
    expect(samples).toEqual([0, 16383, 32767, -16384, -32768, -32768, 32767, 0]);
  });
});
