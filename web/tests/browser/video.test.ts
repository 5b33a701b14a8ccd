// MP4 demultiplexing and sequential decoding in Chromium on files made by FFmpeg.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import type { LooksChecksWindow, LooksPageWindow } from '../harness/page-types';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['pattern30.mp4', 'tone.m4a'] });
});
afterAll(() => h?.close());

describe('WebCodecsDemuxer', () => {
  it('reads the track and every sample of a 2 s 30 fps file', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(async (url) => {
      const { fennickVideo: V } = window as unknown as LooksPageWindow;
      const d = new V.WebCodecsDemuxer();
      const info = await d.loadFromUrl(url);
      const ready = await d.waitUntilReady();
      const samples = d.getSamples();
      return {
        info: { ...info, description: info.description ? info.description.length : 0 },
        same: ready === info,
        count: samples.length,
        first: samples.slice(0, 2).map((s) => ({ pts: s.pts, duration: s.duration, isSync: s.isSync, bytes: s.data.length > 0 })),
        ptsSorted: samples.map((s) => s.pts).sort((a, b) => a - b).slice(0, 4),
        keyAt1: d.findKeyframeIndexBefore(1),
        at05: d.findSampleIndexAt(0.5),
        after: d.findSampleIndexAt(10),
      };
    }, h.fixtureUrl('pattern30.mp4'));
    expect(r.info).toMatchObject({ width: 320, height: 240, nbSamples: 60 });
    expect(r.info.codec).toMatch(/^avc1\./);
    expect(r.info.durationSec).toBeCloseTo(2, 1);
    expect(r.info.description).toBeGreaterThan(8);
    expect(r.same).toBe(true);
    expect(r.count).toBe(60);
    expect(r.first[0]).toEqual({ pts: expect.any(Number), duration: 33333, isSync: true, bytes: true });
    expect(r.ptsSorted[1]! - r.ptsSorted[0]!).toBeCloseTo(33333, -1);
    expect(r.keyAt1).toBe(0);
    expect(r.after).toBe(59);
    expect(r.at05).toBeGreaterThan(0);
  });

  it.each([
    ['an audio-only file', 'tone.m4a', 'No video track found in MP4 file'],
    ['a missing file', 'nothing.mp4', 'Failed to fetch MP4 video: HTTP 404 Not Found'],
  ])('fails on %s', async (_n, name, text) => {
    const { page } = await h.open();
    const r = await page.evaluate(async (url) => {
      const { fennickVideo: V } = window as unknown as LooksPageWindow;
      const d = new V.WebCodecsDemuxer();
      const load = await d.loadFromUrl(url).then(() => 'loaded', (e: Error) => e.message);
      const ready = await Promise.race([
        d.waitUntilReady().then(() => 'ready', (e: Error) => e.message),
        new Promise((res) => setTimeout(() => res('pending'), 200)),
      ]);
      return { load, ready };
    }, `${h.server.origin}/fixtures/${name}`);
    expect(r.load).toBe(text);
    if (name === 'tone.m4a') expect(r.ready).toBe(text);
  });
});

describe('SequentialFrameReader', () => {
  it('answers frames in time order and closes every frame it passes', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(
      (url) => (window as unknown as LooksChecksWindow).fennickLooksChecks.runReaderCheck(url),
      h.fixtureUrl('pattern30.mp4'),
    );
    expect(r.ok).toBe(true);
    expect([r.width, r.height]).toEqual([320, 240]);
    expect(r.at50000).toBe(33333);
    expect(r.closedBefore50000).toBe(true);
    expect(r.inOrder).toBe(true);
    expect(r.answered[0]).toBe(0);
    expect(r.answered.length).toBeGreaterThanOrEqual(55);
    expect(r.made).toBeGreaterThanOrEqual(59);
    expect(r.maxOpen).toBeLessThanOrEqual(20);
    expect(r.openAfterDispose).toBe(0);
  });

  it('answers none for a decoder that has produced nothing yet, and nothing after dispose', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(async (url) => {
      const { fennickVideo: V } = window as unknown as LooksPageWindow;
      const Real = window.VideoDecoder;
      // a decoder that takes chunks and never hands out a frame
      (window as unknown as { VideoDecoder: unknown }).VideoDecoder = class {
        state = 'unconfigured';
        decodeQueueSize = 0;
        configure() {
          this.state = 'configured';
        }
        decode() {}
        flush() {
          return new Promise(() => {});
        }
        close() {
          this.state = 'closed';
        }
      };
      try {
        const reader = new V.SequentialFrameReader();
        const ok = await reader.init(url);
        const frame = await reader.getFrameForTimeUs(0);
        reader.dispose();
        const after = await reader.getFrameForTimeUs(0);
        return { ok, frame, after, supported: V.SequentialFrameReader.isSupported() };
      } finally {
        window.VideoDecoder = Real;
      }
    }, h.fixtureUrl('pattern30.mp4'));
    expect(r).toEqual({ ok: true, frame: null, after: null, supported: true });
  });
});

describe('proxy swap', () => {
  it('waits for the next pause of a playing element', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(async (url) => {
      const { fennickVideo: V } = window as unknown as LooksPageWindow;
      const v = document.createElement('video');
      v.muted = true;
      v.src = url;
      document.body.appendChild(v);
      await v.play();
      let swapped = 0;
      V.swapWhenPaused(v, () => swapped++);
      await new Promise((res) => setTimeout(res, 300));
      const whilePlaying = swapped;
      v.pause();
      await new Promise((res) => setTimeout(res, 50));
      return { whilePlaying, afterPause: swapped };
    }, h.fixtureUrl('pattern30.mp4'));
    expect(r).toEqual({ whilePlaying: 0, afterPause: 1 });
  });
});
