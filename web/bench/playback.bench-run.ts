// Benchmark (not part of `make test`): the provider's play loop in Chromium
// with a scene video, a voice, music and 8 extra tracks. Reports main-thread
// time per animation frame (the loop's own callback plus the React commits it
// causes) and renders per second of the provider and of store subscribers.
//   npm run bench:playback
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';
import type { PlaybackPageWindow } from '../tests/harness/page-types';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone.mp4', 'tone-10s.wav', 'tone-9.9s.wav', 'beep-2s.wav'] });
});
afterAll(() => h?.close());

it('measures the play loop', async () => {
  const { page } = await h.open();
  const urls = {
    video: h.fixtureUrl('tone.mp4'),
    voice: h.fixtureUrl('tone-10s.wav'),
    music: h.fixtureUrl('tone-9.9s.wav'),
    beep: h.fixtureUrl('beep-2s.wav'),
  };
  const result = await page.evaluate(async (u) => {
    const { fennickPlayback: P } = window as unknown as PlaybackPageWindow;
    const el = P.createElement;
    const stats = { providerRenders: 0, providerRendersSameFrame: 0, frameSubscriberRenders: 0, secSubscriberRenders: 0, publishes: 0 };
    // time spent inside animation-frame callbacks (the provider's loop is the only one running)
    const raf = window.requestAnimationFrame.bind(window);
    let frameWork = 0;
    window.requestAnimationFrame = (cb) =>
      raf((t) => {
        const t0 = performance.now();
        cb(t);
        frameWork += performance.now() - t0;
      });
    let engine: ReturnType<typeof P.useRemotion> | null = null;
    let lastProviderFrame = -1;
    function Probe() {
      engine = P.useRemotion();
      stats.providerRenders++;
      if (engine.frame === lastProviderFrame) stats.providerRendersSameFrame++;
      lastProviderFrame = engine.frame;
      return null;
    }
    function FrameLabel() {
      const f = P.usePlaybackSnapshot((s) => s.frame);
      stats.frameSubscriberRenders++;
      return el('span', null, String(f));
    }
    function SecLabel() {
      const s = P.usePlaybackSnapshot((x) => x.currentSec);
      stats.secSubscriberRenders++;
      return el('span', null, s.toFixed(3));
    }
    // React's own render and commit time, counted into the frame it happens in
    const onRender = (_id: string, _phase: string, actualMs: number) => {
      frameWork += actualMs;
    };
    const profiled = (child: unknown) => el(P.Profiler, { id: 'p', onRender }, child as never);
    const extra = Array.from({ length: 8 }, (_, i) => ({ id: 'sfx_' + i, url: u.beep, start_sec: i, duration_sec: 2 }));
    const host = document.createElement('div');
    host.style.cssText = 'position:relative;width:270px;height:480px';
    document.body.appendChild(host);
    // a separate root for the store subscribers, as the timeline is outside the scene tree
    const labels = document.createElement('div');
    document.body.appendChild(labels);
    P.createRoot(labels).render(profiled(el('div', null, el(FrameLabel), el(SecLabel))));
    P.createRoot(host).render(
      profiled(el(
        P.RemotionPlayerProvider,
        { fps: 30, durationInFrames: 300, audioSrc: u.voice, bgmAudioSrc: u.music, customAudioTracks: extra },
        el(Probe),
        el(P.SyncedSceneVideo, { src: u.video, style: { width: '100%', height: '100%' } }),
      )),
    );
    const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
    for (let i = 0; i < 500 && !(engine && host.querySelector('video')!.readyState >= 2); i++) await sleep(20);
    await sleep(1500);
    const stop = P.playbackSnapshotStore.subscribe(() => {
      stats.publishes++;
    });
    // per animation frame: loop callback time plus the React work it triggers before the next frame
    const perFrame: number[] = [];
    let tick = 0;
    const sample = () => {
      perFrame.push(frameWork);
      frameWork = 0;
      if (++tick < 100000) raf(sample);
    };
    const base = { ...stats };
    engine!.play();
    const t0 = performance.now();
    raf(sample);
    await sleep(5000);
    const seconds = (performance.now() - t0) / 1000;
    engine!.pause();
    tick = 100000;
    stop();
    const sorted = perFrame.slice(5).sort((a, b) => a - b);
    const q = (p: number) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]!;
    return {
      seconds,
      animationFrames: perFrame.length,
      loopMsMedian: q(0.5),
      loopMsP95: q(0.95),
      publishesPerSec: stats.publishes / seconds,
      providerRendersPerSec: (stats.providerRenders - base.providerRenders) / seconds,
      providerRendersWithoutNewFrame: stats.providerRendersSameFrame - base.providerRendersSameFrame,
      frameSubscriberRendersPerSec: (stats.frameSubscriberRenders - base.frameSubscriberRenders) / seconds,
      secSubscriberRendersPerSec: (stats.secSubscriberRenders - base.secSubscriberRenders) / seconds,
    };
  }, urls);
  console.log(JSON.stringify(result, null, 2));
  expect(result.animationFrames).toBeGreaterThan(0);
}, 120_000);
