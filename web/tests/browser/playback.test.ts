// The playback engine in Chromium: a real AudioContext decoding tones made by
// FFmpeg, real video elements, and the provider mounted with React.
import fs from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { PlaybackPageWindow } from '../harness/page-types';
import { Failure, FakeShell } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['beep-2s.wav', 'tone-10s.wav', 'tone-9.9s.wav', 'tone.mp4'] });
});
afterAll(() => h?.close());

/** Records every buffer source start: (when, offset, duration) and the context time of the call. */
async function recordStarts(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { starts: unknown[] };
    w.starts = [];
    const original = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when?: number, offset?: number, duration?: number) {
      w.starts.push({ when, offset, duration, now: this.context.currentTime, bufferSec: this.buffer?.duration });
      return original.call(this, when, offset, duration);
    };
  });
}

describe('AudioMixerEngine', () => {
  it('schedules buffer tracks at the right context times for a start inside and before their window', async () => {
    const { page, errors } = await h.open();
    await recordStarts(page);
    const r = await page.evaluate(async (url) => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const w = window as unknown as { starts: { when: number; offset: number; duration: number; now: number }[] };
      const mixer = new P.AudioMixerEngine();
      // a 2 s beep from 0.5 s into the file, placed at 3 s; a second one cut to 1 s
      mixer.registerTrack({ id: 'sfx', type: 'sfx', src: url, startSec: 3, offsetSec: 0.5 });
      mixer.registerTrack({ id: 'cut', type: 'sfx', src: url, startSec: 3, durationSec: 1 });
      for (let i = 0; i < 200 && !(mixer.getBufferTrack('sfx')?.isBufferReady() && mixer.getBufferTrack('cut')?.isBufferReady()); i++)
        await new Promise((res) => setTimeout(res, 20));
      const out: Record<string, unknown> = { ready: mixer.getBufferTrack('sfx')?.isBufferReady() };
      for (const sec of [1, 3.5, 4.4, 5]) {
        w.starts = [];
        await mixer.playAll(sec);
        out[String(sec)] = w.starts.map((s) => ({ lead: s.when - s.now, offset: s.offset, duration: s.duration }));
        mixer.pauseAll();
      }
      mixer.dispose();
      return out;
    }, h.fixtureUrl('beep-2s.wav'));
    expect(r.ready).toBe(true);
    // The audio clock keeps running between scheduling and the recorded start
    // (a few render quanta on a busy machine): the lead is checked to ±0.05 s,
    // enough to tell "at once" from "in 2 s"; offsets and durations are exact.
    const near = (lead: number, offset: number, duration: number) => ({
      lead: expect.closeTo(lead, 1),
      offset: expect.closeTo(offset, 5),
      duration: expect.closeTo(duration, 5),
    });
    // before the window: both wait 2 s (plus the shared 0.02 s lead) and play from their offsets
    expect(r['1']).toEqual([near(2.02, 0.5, 1.5), near(2.02, 0, 1)]);
    // inside: at once, from where the playhead is
    expect(r['3.5']).toEqual([near(0.02, 1, 1), near(0.02, 0.5, 0.5)]);
    // the cut track is over at 4 s; the other plays its last 0.1 s
    expect(r['4.4']).toEqual([near(0.02, 1.9, 0.1)]);
    expect(r['5']).toEqual([]);
    expect(errors).toEqual([]);
  });

  it('keeps one video element track: a second removes the first and pauses it', async () => {
    const { page, errors } = await h.open();
    const r = await page.evaluate(async ([url, beep]) => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const make = async () => {
        const v = document.createElement('video');
        v.muted = true;
        v.src = url;
        document.body.appendChild(v);
        await new Promise((res) => v.addEventListener('loadeddata', res, { once: true }));
        return v;
      };
      const [a, b] = [await make(), await make()];
      const mixer = new P.AudioMixerEngine();
      mixer.registerTrack({ id: 'scene_video_a', type: 'video', element: a, volume: 0.5 });
      const music = document.createElement('audio');
      music.src = beep;
      mixer.registerTrack({ id: 'music_el', type: 'music', element: music });
      await mixer.playAll(0.5);
      const before = { aPlaying: !a.paused, aTime: a.currentTime };
      mixer.setMasterGain(0.5, false);
      const volume = a.volume;
      mixer.registerTrack({ id: 'scene_video_b', type: 'video', element: b });
      return {
        before,
        volume,
        aPaused: a.paused,
        a: !!mixer.getTrack('scene_video_a'),
        b: !!mixer.getTrack('scene_video_b'),
        other: !!mixer.getTrack('music_el'),
      };
    }, [h.fixtureUrl('tone.mp4'), h.fixtureUrl('beep-2s.wav')] as const);
    expect(r.before.aPlaying).toBe(true);
    // started at 0.5 s; it plays on while the page answers, more so on a busy machine
    expect(r.before.aTime).toBeGreaterThanOrEqual(0.45);
    expect(r.before.aTime).toBeLessThan(1.5);
    expect(r.volume).toBeCloseTo(0.25, 5);
    expect(r).toMatchObject({ aPaused: true, a: false, b: true, other: true });
    expect(errors).toEqual([]);
  });

  it('reads media through the native core in the shell, and fetches when that fails', async () => {
    const beep = fs.readFileSync(h.fixtures.path('beep-2s.wav')).toString('base64');
    const shell = new FakeShell({
      read_file_as_base64: () => 'data:audio/wav;base64,' + beep,
      fetch_url_as_base64: () => new Failure('Không tải được URL'),
    });
    const { page } = await h.open({ shell });
    const r = await page.evaluate(async (url) => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const mixer = new P.AudioMixerEngine();
      const sec = async (u: string) => (await mixer.fetchAndDecodeAudio(u))?.duration ?? null;
      return {
        path: await sec('/tmp/fennick test/voice.wav'),
        asset: await sec('asset://localhost/' + encodeURIComponent('/tmp/other.wav')),
        remote: await sec(url),
        nothing: await sec('undefined'),
      };
    }, h.fixtureUrl('beep-2s.wav'));
    expect(r).toEqual({ path: expect.closeTo(2, 3), asset: expect.closeTo(2, 3), remote: expect.closeTo(2, 3), nothing: null });
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['read_file_as_base64', { filePath: '/tmp/fennick test/voice.wav' }],
      ['read_file_as_base64', { filePath: '/tmp/other.wav' }],
      ['fetch_url_as_base64', { url: h.fixtureUrl('beep-2s.wav') }],
    ]);
  });
});

/** Mounts a provider whose engine value is kept on `window.engine`; answers once mounted. */
async function mountProvider(page: Page, props: Record<string, unknown>) {
  await page.evaluate((p) => {
    const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
    const w = window as unknown as { engine: unknown; probeRenders: number };
    w.probeRenders = 0;
    function Probe() {
      w.engine = P.useRemotion();
      w.probeRenders++;
      return null;
    }
    const root = document.createElement('div');
    document.body.appendChild(root);
    P.createRoot(root).render(P.createElement(P.RemotionPlayerProvider, p, P.createElement(Probe)));
  }, props);
  await page.waitForFunction(() => 'engine' in window);
}

type Engine = ReturnType<PlaybackPageWindow['fennickPlayback']['useRemotion']>;
type EngineWindow = Window & { engine: Engine };

describe('RemotionPlayerProvider', () => {
  it.each([
    { name: 'keeps a given 10.02 s voice when it decodes as 10.00 s', file: 'tone-10s.wav', expected: 10.02 },
    { name: 'takes 9.90 s when the voice decodes as 9.90 s', file: 'tone-9.9s.wav', expected: 9.9 },
  ] as const)('$name', async ({ file, expected }) => {
    const { page, errors } = await h.open();
    await mountProvider(page, { fps: 30, durationInFrames: 0 });
    await page.evaluate(() => (window as unknown as EngineWindow).engine.setVoiceDurationSec(10.02));
    await page.waitForFunction(() => (window as unknown as EngineWindow).engine.voiceDurationSec === 10.02);
    await page.evaluate((url) => (window as unknown as EngineWindow).engine.setAudioSrc(url), h.fixtureUrl(file));
    await page.waitForFunction(
      () => !!(window as unknown as EngineWindow).engine.audioMixerEngine.getBufferTrack('track_voice_main')?.isBufferReady(),
    );
    await page.waitForTimeout(100);
    const r = await page.evaluate(() => {
      const e = (window as unknown as EngineWindow).engine;
      return {
        voice: e.voiceDurationSec,
        frames: e.durationInFrames,
        total: e.clockManager.config.sceneTotalDurationSec,
        ready: e.audioMixerEngine.getBufferTrack('track_voice_main')?.isBufferReady(),
      };
    });
    expect(r.voice).toBeCloseTo(expected, 6);
    // without a composition length, the voice sets it
    expect(r.frames).toBe(Math.round(expected * 30));
    expect(r.total).toBeCloseTo(expected, 6);
    expect(r.ready).toBe(true);
    expect(errors).toEqual([]);
  });

  it('a voice that cannot be decoded stays silent and playback runs to the end', async () => {
    const { page, errors, console: lines } = await h.open();
    await mountProvider(page, { fps: 30, durationInFrames: 15, audioSrc: 'data:audio/mpeg;base64,AAECAwQFBgcICQ==' });
    const r = await page.evaluate(async () => {
      const e = () => (window as unknown as EngineWindow).engine;
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const seen: { frame: number; isPlaying: boolean }[] = [];
      const stop = P.playbackSnapshotStore.subscribe((s) => seen.push({ frame: s.frame, isPlaying: s.isPlaying }));
      e().play();
      const over = () => seen.length > 1 && !seen[seen.length - 1]!.isPlaying;
      for (let i = 0; i < 300 && !over(); i++) await new Promise((res) => setTimeout(res, 20));
      await new Promise((res) => setTimeout(res, 50));
      const frames = seen.map((s) => s.frame);
      const ended = { frame: e().frame, isPlaying: e().isPlaying, last: seen[seen.length - 1], clock: e().clockManager.getCurrentSec() };
      // play at the end starts again from frame 0
      e().play();
      const restart = P.playbackSnapshotStore.getSnapshot();
      e().pause();
      stop();
      return {
        ended,
        restart: { frame: restart.frame, currentSec: restart.currentSec, isPlaying: restart.isPlaying },
        frames,
        ready: e().audioMixerEngine.getBufferTrack('track_voice_main')?.isBufferReady() ?? null,
      };
    });
    expect(r.ended).toEqual({ frame: 15, isPlaying: false, last: { frame: 15, isPlaying: false }, clock: 0.5 });
    expect(r.restart).toEqual({ frame: 0, currentSec: 0, isPlaying: true });
    // the playhead only moved forwards
    expect(r.frames).toEqual([...r.frames].sort((a, b) => a - b));
    expect(r.ready).toBe(false);
    expect(lines.some((l) => l.startsWith('[AudioMixerEngine] Could not load audio'))).toBe(true);
    expect(lines.some((l) => l.startsWith('[PlaybackClockManager] Paused: Composition end reached'))).toBe(true);
    expect(errors).toEqual([]);
  });

  it('useRemotion outside the provider throws its text; the timing helpers answer their defaults', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(async () => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const out: Record<string, unknown> = {};
      function Outside() {
        try {
          P.useRemotion();
        } catch (e) {
          out.error = (e as Error).message;
        }
        out.frame = P.useCurrentFrame();
        out.config = P.useVideoConfig();
        return null;
      }
      const root = document.createElement('div');
      document.body.appendChild(root);
      P.createRoot(root).render(P.createElement(Outside));
      for (let i = 0; i < 50 && !('config' in out); i++) await new Promise((res) => setTimeout(res, 10));
      return out;
    });
    expect(r).toEqual({
      error: 'useRemotion must be used within RemotionPlayerProvider',
      frame: 0,
      config: { fps: 30, durationInFrames: 300, width: 1920, height: 1080 },
    });
  });

  it('sequences show their children in their window with a local frame', async () => {
    const { page } = await h.open();
    await page.evaluate(() => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const el = P.createElement;
      function Label({ name }: { name: string }) {
        const frame = P.useCurrentFrame();
        const config = P.useVideoConfig();
        return el('span', { 'data-name': name }, `${frame}/${config.durationInFrames}/${config.width}x${config.height}`);
      }
      function Probe() {
        (window as unknown as { engine: unknown }).engine = P.useRemotion();
        return null;
      }
      const root = document.createElement('div');
      root.style.cssText = 'position:relative;width:100px;height:100px';
      document.body.appendChild(root);
      P.createRoot(root).render(
        el(
          P.RemotionPlayerProvider,
          { fps: 30, durationInFrames: 90, initialAspectRatio: '16:9' },
          el(Probe),
          el(P.Sequence, { from: 0, durationInFrames: 30 }, el(Label, { name: 'a' })),
          el(P.Sequence, { from: 30, durationInFrames: 60 }, el(Label, { name: 'b' }), el(P.Sequence, { from: 10 }, el(Label, { name: 'c' }))),
        ),
      );
    });
    await page.waitForFunction(() => 'engine' in window);
    const read = () =>
      page.evaluate(() =>
        Object.fromEntries(
          [...document.querySelectorAll('span[data-name]')].map((s) => [
            s.getAttribute('data-name'),
            getComputedStyle(s.parentElement!).display === 'none' ? 'hidden' : s.textContent,
          ]),
        ),
      );
    expect(await read()).toEqual({ a: '0/30/1920x1080', b: 'hidden', c: 'hidden' });
    await page.evaluate(() => (window as unknown as EngineWindow).engine.seekTo(45));
    await page.waitForFunction(() => (window as unknown as EngineWindow).engine.frame === 45);
    expect(await read()).toEqual({ a: 'hidden', b: '15/60/1920x1080', c: '5/Infinity/1920x1080' });
    // seeking is held to the composition
    await page.evaluate(() => (window as unknown as EngineWindow).engine.seekTo(500));
    await page.waitForFunction(() => (window as unknown as EngineWindow).engine.frame === 90);
  });

  it('of two scene videos in sequences, the one on screen holds the video slot', async () => {
    const { page, errors } = await h.open();
    const [a, b] = [h.fixtureUrl('tone.mp4'), h.fixtureUrl('silent.mp4')];
    await page.evaluate(([srcA, srcB]) => {
      const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
      const el = P.createElement;
      function Probe() {
        (window as unknown as { engine: unknown }).engine = P.useRemotion();
        return null;
      }
      const root = document.createElement('div');
      root.style.cssText = 'position:relative;width:100px;height:100px';
      document.body.appendChild(root);
      P.createRoot(root).render(
        el(
          P.RemotionPlayerProvider,
          { fps: 30, durationInFrames: 120 },
          el(Probe),
          el(P.Sequence, { from: 0, durationInFrames: 60 }, el(P.SyncedSceneVideo, { src: srcA })),
          el(P.Sequence, { from: 60, durationInFrames: 60 }, el(P.SyncedSceneVideo, { src: srcB, startOffsetSec: 0.25 })),
        ),
      );
    }, [a, b] as const);
    await page.waitForFunction(() => 'engine' in window);
    const holders = (frame: number) =>
      page.evaluate(
        async ([f, srcA, srcB]) => {
          const e = () => (window as unknown as EngineWindow).engine;
          e().seekTo(f);
          for (let i = 0; i < 100 && e().frame !== f; i++) await new Promise((res) => setTimeout(res, 10));
          await new Promise((res) => setTimeout(res, 50));
          const m = e().audioMixerEngine;
          const track = m.getTrack('scene_video_' + srcB);
          return {
            a: !!m.getTrack('scene_video_' + srcA),
            b: !!track,
            window: track ? [track.startSec, track.durationSec, track.offsetSec] : null,
          };
        },
        [frame, a, b] as const,
      );
    expect(await holders(10)).toEqual({ a: true, b: false, window: null });
    expect(await holders(70)).toEqual({ a: false, b: true, window: [2, 2, 0.25] });
    expect(await holders(20)).toEqual({ a: true, b: false, window: null });
    expect(errors).toEqual([]);
  });
});
