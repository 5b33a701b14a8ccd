// Preview frame rate of a corpus scene: in its isolated frame (page clock ->
// message -> render in the frame -> answer) against the same component
// evaluated and rendered directly in the page. Benchmark use only: the page
// itself never evaluates scene code.
import * as React from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { TimingContext } from '@/playback/context';
import { AbsoluteFill, Sequence, interpolate, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { evaluateSceneCode } from '@/scene-runtime/evaluate';
import { SceneFrameConnection } from '@/scene-runtime/host';
import { SCENE_CORPUS_FOR_BENCH } from './scene-corpus';

async function isolatedFps(code: string, width: number, height: number, frames: number): Promise<number> {
  const iframe = document.createElement('iframe');
  Object.assign(iframe.style, { position: 'fixed', left: '0px', top: '0px', width: `${width}px`, height: `${height}px`, border: '0' });
  const conn = new SceneFrameConnection(iframe);
  document.body.appendChild(iframe);
  try {
    if (!(await conn.load(code, { width, height, fps: 30, durationInFrames: frames, bgColor: '#060B18' }))) throw new Error('no component');
    // as the preview feeds it: the page sends the next frame while the frame draws
    // the previous one (two in flight), every frame drawn, none skipped
    const run = (count: number) =>
      new Promise<void>((resolve) => {
        let sent = 0;
        let drawn = 0;
        conn.events.onDrawn = () => {
          drawn++;
          if (drawn === count) resolve();
          else if (sent < count) conn.show(sent++, true);
        };
        conn.show(sent++, true);
        if (count > 1) conn.show(sent++, true);
      });
    await run(10);
    const t0 = performance.now();
    await run(frames);
    return (frames * 1000) / (performance.now() - t0);
  } finally {
    conn.close();
    iframe.remove();
  }
}

// one task turn, as a message answer gives the isolated loop, so both let the page draw between frames
const yieldTask = () =>
  new Promise<void>((resolve) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => resolve();
    ch.port2.postMessage(0);
  });

async function directFps(code: string, width: number, height: number, frames: number): Promise<number> {
  const C = evaluateSceneCode(code, {
    React,
    interpolate: interpolate as never,
    spring: spring as never,
    useCurrentFrame,
    useVideoConfig,
    useRemotion: () => ({}),
    Sequence: Sequence as never,
    AbsoluteFill: AbsoluteFill as never,
    three: { namespace: THREE as unknown as Record<string, unknown>, GLTFLoader },
  });
  if (!C) throw new Error('no component');
  const host = document.createElement('div');
  Object.assign(host.style, { position: 'fixed', left: '0px', top: '0px', width: `${width}px`, height: `${height}px`, overflow: 'hidden' });
  document.body.appendChild(host);
  const root = createRoot(host);
  const draw = (frame: number) =>
    flushSync(() =>
      root.render(
        React.createElement(
          TimingContext.Provider,
          { value: { frame, fps: 30, durationInFrames: frames, width, height, startFrame: 0, compositionDurationInFrames: frames } },
          React.createElement('div', { style: { position: 'relative', width, height } }, React.createElement(C)),
        ),
      ),
    );
  try {
    for (let f = 0; f < 10; f++) {
      draw(f);
      await yieldTask();
    }
    const t0 = performance.now();
    for (let f = 0; f < frames; f++) {
      draw(f);
      await yieldTask();
    }
    return (frames * 1000) / (performance.now() - t0);
  } finally {
    root.unmount();
    host.remove();
  }
}

/** Median frames per second of each corpus scene, both ways, runs interleaved. */
export async function runSceneBench(frames: number, repeat: number, width = 1080, height = 1920) {
  const median = (v: number[]) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)]!;
  const out: { scene: string; isolated: number; direct: number }[] = [];
  for (const [name, code] of Object.entries(SCENE_CORPUS_FOR_BENCH)) {
    const iso: number[] = [];
    const dir: number[] = [];
    for (let r = 0; r < repeat; r++) {
      iso.push(await isolatedFps(code, width, height, frames));
      dir.push(await directFps(code, width, height, frames));
    }
    out.push({ scene: name, isolated: median(iso), direct: median(dir) });
  }
  return out;
}
