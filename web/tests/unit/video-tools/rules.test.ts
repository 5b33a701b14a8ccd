import { describe, expect, it } from 'vitest';
import {
  cropArguments, estimateSize, resizedFromCorner, fittedBox, projectAspect, sourceCopyName, toolCall, trimEnd, trimStart, withHeight, withWidth,
  type EstimateInput, type RatioId, type ToolOptions,
} from '@/video-tools/rules';

const HD = { width: 1920, height: 1080 };

describe('crop box', () => {
  it.each<[RatioId, number, number, number, number]>([
    ['free', 0, 0, 1920, 1080],
    ['9:16', 656, 0, 608, 1080],
    ['1:1', 420, 0, 1080, 1080],
    ['16:9', 0, 0, 1920, 1080],
    ['4:5', 528, 0, 864, 1080],
    ['4:3', 240, 0, 1440, 1080],
    ['21:9', 0, 129, 1920, 823],
  ])('the fitted %s box on 1920 × 1080', (ratio, x, y, width, height) => {
    expect(fittedBox(HD, ratio)).toEqual({ x, y, width, height });
  });

  it('keeps each side at least 40 on a tiny frame', () => {
    expect(fittedBox({ width: 30, height: 20 }, '9:16')).toMatchObject({ width: 40, height: 40 });
  });

  it('sends even sides inside the frame', () => {
    expect(cropArguments({ x: 919, y: 517, width: 1001, height: 563 }, HD)).toEqual({ x: 919, y: 517, width: 1000, height: 562 });
    // a box hanging over the right and bottom edges is pulled in, never cut past the frame
    expect(cropArguments({ x: 1900.7, y: 1079, width: 101, height: 41 }, HD)).toEqual({ x: 1820, y: 1040, width: 100, height: 40 });
  });

  it('follows a locked ratio on manual sizes and pulls the box into the frame', () => {
    const box = { x: 1500, y: 900, width: 200, height: 100 };
    expect(withWidth(box, HD, 900, '16:9', true)).toEqual({ width: 900, height: 506, x: 1020, y: 574 });
    expect(withWidth(box, HD, 5000, 'free', false)).toEqual({ width: 1920, height: 100, x: 0, y: 900 });
    expect(withHeight(box, HD, 10, '1:1', true)).toMatchObject({ width: 40, height: 40 });
  });
});

describe('corner drag', () => {
  const box = { x: 400, y: 200, width: 800, height: 450 };
  it.each<[string, Parameters<typeof resizedFromCorner>[2], number, number, RatioId, boolean, object]>([
    ['free bottom-right grows into the frame', 'bottom-right', 5000, 5000, 'free', false, { x: 400, y: 200, width: 1520, height: 880 }],
    ['free top-left keeps the opposite corner and 40 px sides', 'top-left', 5000, 5000, 'free', false, { x: 1160, y: 610, width: 40, height: 40 }],
    ['locked 16:9 follows the width', 'bottom-right', 160, 0, '16:9', true, { x: 400, y: 200, width: 960, height: 540 }],
    ['locked 9:16 past the bottom edge is cut there, width from the height', 'bottom-right', 0, 0, '9:16', true, { x: 400, y: 200, width: 495, height: 880 }],
    ['locked 1:1 from the top-left is cut at the top edge', 'top-left', -400, 0, '1:1', true, { x: 550, y: 0, width: 650, height: 650 }],
  ])('%s', (_, corner, dx, dy, ratio, locked, expected) => {
    expect(resizedFromCorner(box, HD, corner, dx, dy, ratio, locked)).toEqual(expected);
  });
});

describe('trim ends', () => {
  it('stops a start dragged past the end 0.1 s before it, and an end 0.1 s after the start', () => {
    expect(trimStart(9, 5)).toBe(4.9);
    expect(trimStart(-3, 5)).toBe(0);
    expect(trimStart(1.234, 5)).toBe(1.23);
    expect(trimEnd(0, 2, 10)).toBe(2.1);
    expect(trimEnd(99, 2, 10)).toBe(10);
  });
});

const OPTIONS: ToolOptions = {
  tool: 'crop', fitMode: 'letterbox', ratio: '9:16', box: { x: 0, y: 0, width: 1920, height: 1080 }, frame: HD,
  trimStart: 1, trimEnd: 4, resolution: 'original', compression: 'balanced', mute: false, gifFps: 15, audioFormat: 'mp3', bitrate: '320k',
};

describe('wrapper arguments per tool', () => {
  it.each<[string, Partial<ToolOptions>, unknown]>([
    ['letterbox 4:5 pads to 1080 × 1350 in black', { ratio: '4:5' },
      { fn: 'compressResizeVideo', filter: 'scale=1080:1350:force_original_aspect_ratio=decrease,pad=1080:1350:(ow-iw)/2:(oh-ih)/2:black', quality: 18, mute: false }],
    ['letterbox free crops the whole frame', { ratio: 'free' }, { fn: 'cropVideo', x: 0, y: 0, width: 1920, height: 1080 }],
    ['crop mode sends the even box', { fitMode: 'crop', box: { x: 919, y: 517, width: 1001, height: 563 } },
      { fn: 'cropVideo', x: 919, y: 517, width: 1000, height: 562 }],
    ['trim', { tool: 'trim' }, { fn: 'trimVideo', start: 1, end: 4 }],
    ['original + small: the even filter, 28', { tool: 'resize', compression: 'small' },
      { fn: 'compressResizeVideo', filter: 'scale=trunc(iw/2)*2:trunc(ih/2)*2', quality: 28, mute: false }],
    ['720p + high, muted', { tool: 'resize', resolution: '720p', compression: 'high', mute: true },
      { fn: 'compressResizeVideo', filter: 'scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2', quality: 18, mute: true }],
    ['gif at 720 wide', { tool: 'gif', gifFps: 24 }, { fn: 'convertToGif', fps: 24, width: 720 }],
    ['aac keeps the chosen bit rate', { tool: 'audio', audioFormat: 'aac', bitrate: '128k' }, { fn: 'extractAudioTrack', format: 'aac', bitrate: '128k' }],
  ])('%s', (_, change, expected) => {
    expect(toolCall({ ...OPTIONS, ...change })).toEqual(expected);
  });
});

const NATIVE: EstimateInput = {
  tool: 'resize', sizeBytes: 0, clipDuration: 0, previewDuration: 0, trimStart: 0, trimEnd: 0,
  resolution: 'original', compression: 'balanced', mute: false, audioFormat: 'mp3',
};

describe('estimated size', () => {
  it.each<[string, Partial<EstimateInput>, string, string, number]>([
    ['4k + high from a native pick', { resolution: '4k', compression: 'high' }, '45.0', '64.8', 44],
    ['wav', { tool: 'audio', audioFormat: 'wav' }, '45.0', '11.3', -75],
    ['trim of 2 s out of 10 from a 10 MiB file', { tool: 'trim', sizeBytes: 10 * 1048576, clipDuration: 10, trimStart: 3, trimEnd: 5 }, '10.0', '2.0', -80],
    ['never below 0.2 MB', { tool: 'audio', sizeBytes: 1048576 }, '1.0', '0.2', -80],
  ])('%s', (_, change, source, target, percent) => {
    const e = estimateSize({ ...NATIVE, ...change });
    expect([e.sourceMb.toFixed(1), e.targetMb.toFixed(1), e.changePercent]).toEqual([source, target, percent]);
  });

  it('is zero without a clip', () => {
    expect(estimateSize(null)).toEqual({ sourceMb: 0, targetMb: 0, changePercent: 0 });
  });
});

describe('names and project shape', () => {
  it('keeps only safe characters in the source copy name', () => {
    expect(sourceCopyName(7, 'Phim hè ../a(1).mp4')).toBe('fennick_tools_src_7_Phim_h__.._a_1_.mp4');
  });

  it.each<[RatioId, number, number, string]>([
    ['4:5', 1, 1, '9:16'], ['21:9', 1, 1, '16:9'], ['4:3', 1, 1, '16:9'], ['1:1', 9, 1, '1:1'], ['free', 500, 500, '16:9'], ['free', 499, 500, '9:16'],
  ])('%s on a %d × %d shape opens as %s', (ratio, width, height, aspect) => {
    expect(projectAspect(ratio, { width, height })).toBe(aspect);
  });
});
