// Native frames as 4:2:0 planes: ours against FFmpeg's own conversion of the
// same picture into the encoder's form (BT.709, studio range).
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { i420Bytes, rgbaToI420 } from '@/export/planes';

/** Gradients, flat blocks and hard edges; or one flat colour. */
function picture(width: number, height: number, flat?: [number, number, number]): Uint8ClampedArray {
  const px = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const block = ((x >> 4) + (y >> 4)) % 3;
      px[i] = flat ? flat[0] : block === 0 ? 255 : (x * 255) / (width - 1);
      px[i + 1] = flat ? flat[1] : block === 1 ? 0 : (y * 255) / (height - 1);
      px[i + 2] = flat ? flat[2] : block === 2 ? 40 : 128;
      px[i + 3] = 255;
    }
  return px;
}

function ffmpegPlanes(rgba: Uint8ClampedArray, width: number, height: number): Uint8Array {
  return execFileSync(
    'ffmpeg',
    ['-v', 'error', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-s', `${width}x${height}`, '-i', 'pipe:0',
     '-vf', 'scale=out_color_matrix=bt709:out_range=tv,format=yuv420p', '-f', 'rawvideo', 'pipe:1'],
    { input: rgba, maxBuffer: 64 * 1024 * 1024 },
  );
}

function compare(rgba: Uint8ClampedArray, width: number, height: number) {
  const ours = new Uint8Array(i420Bytes(width, height));
  rgbaToI420(rgba, width, height, ours);
  const theirs = ffmpegPlanes(rgba, width, height);
  expect(ours.length).toBe(theirs.length);
  const area = width * height;
  let worstY = 0;
  let worstC = 0;
  let meanC = 0;
  for (let i = 0; i < ours.length; i++) {
    const d = Math.abs(ours[i]! - theirs[i]!);
    if (i < area) worstY = Math.max(worstY, d);
    else {
      worstC = Math.max(worstC, d);
      meanC += d / (ours.length - area);
    }
  }
  return { worstY, worstC, meanC };
}

describe('rgbaToI420', () => {
  it.each([
    [0, 0, 0],
    [255, 255, 255],
    [255, 0, 0],
    [0, 255, 0],
    [0, 0, 255],
    [200, 60, 30],
    [20, 180, 240],
  ] as [number, number, number][])('gives a flat %i,%i,%i as FFmpeg does', (r, g, b) => {
    const d = compare(picture(16, 16, [r, g, b]), 16, 16);
    // rounding alone
    expect(Math.max(d.worstY, d.worstC)).toBeLessThanOrEqual(1);
  });

  it('matches FFmpeg on a 1080x1920 picture with edges', () => {
    const d = compare(picture(1080, 1920), 1080, 1920);
    expect(d.worstY).toBeLessThanOrEqual(1);
    // FFmpeg filters chroma over more than the 2x2 block: hard edges differ a little
    expect(d.meanC).toBeLessThan(1.5);
  });
});
