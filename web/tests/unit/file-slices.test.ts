import { describe, expect, it } from 'vitest';
import { FILE_SLICE_BYTES, saveFileInSlices } from '@/desktop';
import { installFakeShell } from './fake-shell';

const PATH = '/Users/Ánh/Movies/fennick_tools_src_1_a.mp4';

describe('saveFileInSlices', () => {
  it.each([
    ['an empty file: one empty slice', 0, [[0, 0]]],
    ['one byte short of a slice', FILE_SLICE_BYTES - 1, [[0, FILE_SLICE_BYTES - 1]]],
    ['two slices and a short one', 2 * FILE_SLICE_BYTES + 3, [[0, FILE_SLICE_BYTES], [FILE_SLICE_BYTES, FILE_SLICE_BYTES], [2 * FILE_SLICE_BYTES, 3]]],
  ])('%s', async (_, size, expected) => {
    const bytes = new Uint8Array(size).map((_, i) => (i * 7) & 255);
    const written = new Uint8Array(size);
    const shell = installFakeShell({
      save_video_file_bytes: (body, options) => {
        written.set(body as unknown as Uint8Array, Number(options!.headers!['x-offset']));
        return PATH;
      },
    });
    const progress: number[] = [];
    expect(await saveFileInSlices(PATH, new Blob([bytes]), (w) => progress.push(w))).toBe(PATH);
    const headers = shell.calls.map((c) => c.options!.headers!);
    expect(headers.map((h) => [Number(h['x-offset']), shell.calls[headers.indexOf(h)]!.args.byteLength])).toEqual(expected);
    for (const h of headers) {
      expect(decodeURIComponent(h['x-file-path']!)).toBe(PATH);
      expect(h['x-total-size']).toBe(String(size));
    }
    expect(progress).toEqual(expected.map(([o, n]) => o! + n!));
    expect(Buffer.from(written).equals(Buffer.from(bytes))).toBe(true);
  });

  it('stops at the first refused slice with its text', async () => {
    let n = 0;
    const shell = installFakeShell({
      save_video_file_bytes: () => {
        if (++n === 2) throw 'File write error: No space left on device (os error 28)';
        return PATH;
      },
    });
    await expect(saveFileInSlices(PATH, new Blob([new Uint8Array(3 * FILE_SLICE_BYTES)]))).rejects.toBe(
      'File write error: No space left on device (os error 28)',
    );
    expect(shell.calls).toHaveLength(2);
  });
});
