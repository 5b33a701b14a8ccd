// WebAudio extraction and thumbnails in Chromium, on clips made by FFmpeg.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { PageWindow } from '../harness/page-types';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone.mp4', 'silent.mp4'] });
});
afterAll(() => h?.close());

describe('extractAudioFromVideo outside the desktop', () => {
  it('resamples a stereo 44.1 kHz tone to a 16 kHz mono WAV', async () => {
    const { page, errors } = await h.open();
    const results = await page.evaluate(async (url) => {
      const { fennick } = window as unknown as PageWindow;
      const fromUrl = await fennick.extractAudioFromVideo(url);
      const fromBlob = await fennick.extractAudioFromVideo(await (await fetch(url)).blob());
      return Promise.all(
        [fromUrl, fromBlob].map(async (r) => {
          const v = new DataView(await r.blob.arrayBuffer());
          const frames = (v.byteLength - 44) / 2;
          let crossings = 0;
          for (let i = 1; i < frames; i++) {
            const a = v.getInt16(44 + 2 * (i - 1), true);
            const b = v.getInt16(44 + 2 * i, true);
            if (a < 0 !== b < 0) crossings++;
          }
          return {
            riff: String.fromCharCode(v.getUint8(0), v.getUint8(1), v.getUint8(2), v.getUint8(3)),
            channels: v.getUint16(22, true),
            rate: v.getUint32(24, true),
            dataLength: v.getUint32(40, true),
            frames,
            crossings,
            type: r.blob.type,
            isObjectUrl: r.audioUrl.startsWith('blob:'),
            answer: { durationSec: r.durationSec, sampleRate: r.sampleRate, channels: r.channels },
          };
        }),
      );
    }, h.fixtureUrl('tone.mp4'));
    for (const r of results) {
      expect(r).toMatchObject({ riff: 'RIFF', channels: 1, rate: 16000, type: 'audio/wav', isObjectUrl: true });
      expect(r.answer).toEqual({ durationSec: expect.closeTo(2, 1), sampleRate: 16000, channels: 1 });
      expect(r.dataLength).toBe(r.frames * 2);
      expect(r.frames).toBeGreaterThan(31000);
      // a 440 Hz tone crosses zero about 880 times a second
      expect(r.crossings / (r.frames / 16000)).toBeGreaterThan(860);
      expect(r.crossings / (r.frames / 16000)).toBeLessThan(900);
    }
    expect(errors).toEqual([]);
  });

  it.each([
    ['a video without sound', 'silent.mp4', /^Không thể giải mã âm thanh từ video này\./],
    ['a missing file', 'nothing.mp4', /^Không thể tải tệp video \(Mã lỗi 404\)$/],
  ])('fails with its text for %s', async (_name, file, text) => {
    const { page } = await h.open();
    const message = await page.evaluate(
      (url) => (window as unknown as PageWindow).fennick.extractAudioFromVideo(url).then(() => 'resolved', (e: Error) => e.message),
      `${h.server.origin}/fixtures/${file}`,
    );
    expect(message).toMatch(text);
  });

  it('names an expired blob URL', async () => {
    const { page } = await h.open();
    const message = await page.evaluate(async () => {
      const url = URL.createObjectURL(new Blob([new Uint8Array(8)]));
      URL.revokeObjectURL(url);
      return (window as unknown as PageWindow).fennick.extractAudioFromVideo(url).then(() => 'resolved', (e: Error) => e.message);
    });
    expect(message).toMatch(/^Tệp video cục bộ đã hết hạn bộ nhớ tạm/);
  });
});

describe('captureVideoThumbnail', () => {
  it('draws a JPEG of the video, and answers an empty one for a broken source', async () => {
    const { page } = await h.open();
    const [good, broken] = await page.evaluate(
      async ([url, bad]) => {
        const { fennick } = window as unknown as PageWindow;
        return Promise.all([fennick.captureVideoThumbnail(url!), fennick.captureVideoThumbnail(bad!)]);
      },
      [h.fixtureUrl('tone.mp4'), `${h.server.origin}/fixtures/nothing.mp4`],
    );
    expect(good).toMatchObject({ width: 320, height: 240, duration: expect.closeTo(2, 1) });
    expect(good.dataUrl).toMatch(/^data:image\/jpeg;base64,/);
    expect(broken).toEqual({ dataUrl: '', width: 0, height: 0, duration: 0 });
  });
});
