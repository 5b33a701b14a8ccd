// Runs inside the real studio window (tests/app/playback_window_test.py): a
// provider plays a project of one scene video and a voice-over to its end,
// and every published playhead is sampled against the video element's time.
import { createElement as el } from 'react';
import { createRoot } from 'react-dom/client';
import {
  RemotionPlayerProvider,
  SyncedSceneVideo,
  playbackSnapshotStore,
  useRemotion,
  type RemotionContextValue,
} from '@/playback';

// Given by the test's prelude.
declare const PROJECT: { video: string; voice: string; fps: number; durationInFrames: number };
declare function report(name: string, value: unknown): Promise<void>;
declare function done(): Promise<void>;
declare function on_load(fn: () => Promise<void>): void;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function until(test: () => boolean, ms: number): Promise<boolean> {
  const end = performance.now() + ms;
  while (!test()) {
    if (performance.now() > end) return false;
    await sleep(20);
  }
  return true;
}

on_load(async () => {
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;left:0;top:0;width:270px;height:480px;z-index:2147483647;background:#000';
  document.body.appendChild(host);
  let engine: RemotionContextValue | null = null;
  function Probe() {
    engine = useRemotion();
    return null;
  }
  createRoot(host).render(
    el(
      RemotionPlayerProvider,
      { fps: PROJECT.fps, durationInFrames: PROJECT.durationInFrames, audioSrc: PROJECT.voice },
      el(Probe),
      el(SyncedSceneVideo, { src: PROJECT.video, style: { width: '100%', height: '100%', objectFit: 'cover' } }),
    ),
  );
  const e = () => engine!;
  const video = () => host.querySelector('video')!;
  const ready = await until(
    () =>
      !!engine &&
      !!video() &&
      video().readyState >= 2 &&
      !!e().audioMixerEngine.getBufferTrack('track_voice_main')?.isBufferReady() &&
      // the provider learns the voice's length on a later render than the mixer's buffer
      e().voiceDurationSec !== null,
    // a loaded two-core machine starting several windows at once once took longer than 30 s
    60_000,
  );
  await report('ready', {
    ready,
    videoSrc: video()?.src ?? null,
    videoDuration: video()?.duration ?? null,
    voiceSec: e()?.audioMixerEngine.getBufferTrack('track_voice_main')?.getBuffer()?.duration ?? null,
    voiceDurationSec: e()?.voiceDurationSec ?? null,
  });
  if (!ready) return void done();

  const samples: { sec: number; frame: number; video: number; videoPaused: boolean; videoReady: number; playing: boolean }[] = [];
  const stop = playbackSnapshotStore.subscribe((s) => {
    const v = video();
    samples.push({
      sec: s.currentSec,
      frame: s.frame,
      video: v.currentTime,
      videoPaused: v.paused,
      videoReady: v.readyState,
      playing: s.isPlaying,
    });
  });
  const started = performance.now();
  e().play();
  await until(() => samples.length > 1 && !samples[samples.length - 1]!.playing, 60_000);
  const wallSec = (performance.now() - started) / 1000;
  stop();
  await sleep(100);
  const end = playbackSnapshotStore.getSnapshot();
  await report('samples', samples);
  await report('end', {
    store: end,
    frame: e().frame,
    isPlaying: e().isPlaying,
    clockSec: e().clockManager.getCurrentSec(),
    videoPaused: video().paused,
    wallSec,
  });
  await done();
});
