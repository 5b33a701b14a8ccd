// The isolated scene frame's own script: its own React, three.js and scene
// API. It runs in a sandboxed frame without the page's origin (no storage, no
// command bridge, no script network), evaluates the scene code the page sends
// over a private channel, draws it at the frame the page's clock sends, and
// hands back bitmaps for the export.
import * as React from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { TimingContext } from '@/playback/context';
import type { TimingContextValue } from '@/playback/context';
import { AbsoluteFill, Sequence, interpolate, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { DynamicSceneErrorBoundary } from '../DynamicSceneErrorBoundary';
import { evaluateSceneCode, type SceneComponent } from '../evaluate';
import { FORWARDED_WARNINGS, FRAME_INIT, type FrameMessage, type FrameSceneConfig, type HostMessage, type SceneMediaRequest } from '../protocol';
import { captureElement, readsBack } from './capture';
import { EditorialLayerRenderer } from './editorial';
import { FramePlayingContext, intendedTimes, SynchronizedVideoScenePlayer, useFrameMediaSync } from './video-player';

let port: MessagePort | null = null;
const send = (m: FrameMessage, transfer: Transferable[] = []) => port?.postMessage(m, transfer);

// Our own warnings reach the page's console; the scene's own logs stay here.
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  warn(...args);
  const first = typeof args[0] === 'string' ? args[0] : '';
  if (FORWARDED_WARNINGS.some((p) => first.startsWith(p))) {
    send({ type: 'warn', text: args.map((a) => (typeof a === 'string' ? a : String(a))).join(' ').slice(0, 8000) });
  }
};

// Models come through the page: the frame itself may not open connections.
let modelSeq = 0;
const modelWaits = new Map<number, { resolve: (b: ArrayBuffer) => void; reject: (e: Error) => void }>();
function requestModel(url: string): Promise<ArrayBuffer> {
  const id = ++modelSeq;
  return new Promise((resolve, reject) => {
    modelWaits.set(id, { resolve, reject });
    send({ type: 'model', id, url: new URL(url, document.baseURI).href });
  });
}

class HostGLTFLoader extends GLTFLoader {
  load(url: string, onLoad: (g: unknown) => void, _onProgress?: unknown, onError?: (e: unknown) => void) {
    const base = this.resourcePath || this.path || THREE.LoaderUtils.extractUrlBase(url);
    requestModel((this.path || '') + url)
      .then((bytes) => this.parse(bytes, base, onLoad, onError))
      .catch((e: unknown) => (onError ? onError(e) : console.error(e)));
  }
}

// Media this frame shows but cannot read back (its origin is opaque) come from the page as bitmaps.
const MEDIA_LIMIT_MS = 30_000;
let mediaSeq = 0;
const mediaWaits = new Map<number, (b: ImageBitmap | null) => void>();
function requestMedia(req: SceneMediaRequest): Promise<ImageBitmap | null> {
  const id = ++mediaSeq;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      mediaWaits.delete(id);
      resolve(null);
    }, MEDIA_LIMIT_MS);
    mediaWaits.set(id, (b) => {
      clearTimeout(timer);
      resolve(b);
    });
    send({ type: 'media', id, ...req });
  });
}

// a picture's bitmap while its address stays the same
const handedPictures = new Map<string, Promise<ImageBitmap | null>>();

/** Bitmaps from the page for the scene's media the frame cannot read itself; `release` closes the video frames. */
async function handedMedia(el: HTMLElement): Promise<{ map: Map<Element, ImageBitmap>; release: () => void }> {
  const map = new Map<Element, ImageBitmap>();
  const frames: ImageBitmap[] = [];
  for (const m of el.querySelectorAll('img, video')) {
    const media = m as HTMLImageElement | HTMLVideoElement;
    const url = media.currentSrc || media.src;
    if (!url || /^(data|blob):/i.test(url) || readsBack(media)) continue;
    if (media instanceof HTMLImageElement) {
      let p = handedPictures.get(url);
      if (!p) {
        if (handedPictures.size > 64) handedPictures.clear();
        handedPictures.set(url, (p = requestMedia({ kind: 'image', url, sec: 0 })));
      }
      const b = await p;
      if (b) map.set(media, b);
    } else {
      const b = await requestMedia({ kind: 'video', url, sec: intendedTimes.get(media) ?? media.currentTime });
      if (b) {
        map.set(media, b);
        frames.push(b);
      }
    }
  }
  return { map, release: () => frames.forEach((b) => b.close()) };
}

interface SceneState {
  config: FrameSceneConfig;
  component: SceneComponent | null;
  frame: number;
  isPlaying: boolean;
  props: Record<string, unknown>;
}

let state: SceneState | null = null;
const RemotionSnapshot = React.createContext<Record<string, unknown>>({});

function useRemotion() {
  return React.useContext(RemotionSnapshot);
}

function apiFor() {
  return {
    React,
    interpolate: interpolate as never,
    spring: spring as never,
    useCurrentFrame,
    useVideoConfig,
    useRemotion,
    Sequence: Sequence as never,
    AbsoluteFill: AbsoluteFill as never,
    three: { namespace: THREE as unknown as Record<string, unknown>, GLTFLoader: HostGLTFLoader },
    SynchronizedVideoScenePlayer: SynchronizedVideoScenePlayer as never,
    useSceneMediaSync: useFrameMediaSync as never,
  };
}

const mount = document.createElement('div');
document.body.style.margin = '0';
document.body.style.overflow = 'hidden';
document.body.style.background = 'transparent';
document.body.appendChild(mount);
const root = createRoot(mount);
let stage: HTMLDivElement | null = null;
const editorial = new EditorialLayerRenderer();

function Scene({ s }: { s: SceneState }) {
  const { config } = s;
  const timing: TimingContextValue = {
    frame: s.frame,
    fps: config.fps,
    durationInFrames: config.durationInFrames,
    width: config.width,
    height: config.height,
    startFrame: 0,
    compositionDurationInFrames: config.durationInFrames,
  };
  const remotion = React.useMemo(
    () => ({
      bgColor: config.bgColor,
      isPlaying: s.isPlaying,
      videoAudioVolume: config.videoAudioVolume ?? 1,
      isVideoAudioMuted: config.isVideoAudioMuted ?? false,
      audioMixerEngine: null,
      hookVideoUrl: config.hookVideoUrl ?? undefined,
      videoUrl: config.videoUrl ?? undefined,
    }),
    [config, s.isPlaying],
  );
  const C = s.component;
  return (
    <div
      ref={(el) => {
        stage = el;
      }}
      style={{ position: 'relative', width: config.width, height: config.height, overflow: 'hidden' }}
    >
      <TimingContext.Provider value={timing}>
        <FramePlayingContext.Provider value={s.isPlaying}>
          <RemotionSnapshot.Provider value={remotion}>
            <DynamicSceneErrorBoundary sceneId={config.sceneId}>{C ? <C {...s.props} /> : null}</DynamicSceneErrorBoundary>
          </RemotionSnapshot.Provider>
        </FramePlayingContext.Provider>
      </TimingContext.Provider>
    </div>
  );
}

function draw() {
  if (!state) return;
  const s = { ...state };
  flushSync(() => root.render(<Scene s={s} />));
}

const nextTask = () => new Promise<void>((r) => setTimeout(r, 0));

async function settle(el: HTMLElement) {
  // pictures first, then one task for effects that draw after layout
  const pending = [...el.querySelectorAll('img')].filter((i) => !i.complete);
  if (pending.length) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([
      Promise.all(pending.map((i) => i.decode().catch(() => {}))),
      new Promise((r) => (timer = setTimeout(r, 3000))),
    ]);
    clearTimeout(timer);
  }
  await nextTask();
}

async function editorialBitmap(el: HTMLElement, width: number, height: number): Promise<ImageBitmap> {
  try {
    await document.fonts?.ready;
  } catch {
    /* fonts are a nicety */
  }
  const root = el.firstElementChild;
  if (!(root instanceof HTMLElement)) throw new Error('no scene root');
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  await editorial.draw(canvas.getContext('2d')!, root, width, height);
  return createImageBitmap(canvas);
}

async function onHostMessage(m: HostMessage) {
  switch (m.type) {
    case 'load': {
      const config = m.config;
      // the scene's own background behind whatever it draws (or fails to draw)
      document.documentElement.style.background = typeof config.bgColor === 'string' ? config.bgColor : '';
      const component = evaluateSceneCode(m.code, apiFor());
      editorial.reset();
      state = { config, component, frame: state?.frame ?? 0, isPlaying: false, props: state?.props ?? {} };
      draw();
      send({ type: 'loaded', ok: component !== null });
      return;
    }
    case 'frame': {
      if (!state) return;
      state = { ...state, frame: m.frame, isPlaying: m.isPlaying, props: m.props ?? state.props };
      draw();
      send({ type: 'drawn', seq: m.seq });
      return;
    }
    case 'capture': {
      if (!state) return send({ type: 'captured', id: m.id, error: 'no scene' });
      state = { ...state, frame: m.frame, isPlaying: false, props: m.props ?? state.props };
      try {
        draw();
        if (!stage) throw new Error('no stage');
        await settle(stage);
        const { width, height } = state.config;
        let bitmap: ImageBitmap;
        if (state.props.editorialLayers) bitmap = await editorialBitmap(stage, width, height);
        else {
          const given = await handedMedia(stage);
          try {
            bitmap = await captureElement(stage, width, height, state.config.captureRoad === 'inline' ? 'inline' : 'layered', given.map);
          } finally {
            given.release();
          }
        }
        send({ type: 'captured', id: m.id, bitmap }, [bitmap]);
      } catch (e) {
        send({ type: 'captured', id: m.id, error: String((e as Error)?.message ?? e) });
      }
      return;
    }
    case 'media': {
      const wait = mediaWaits.get(m.id);
      mediaWaits.delete(m.id);
      wait?.(typeof ImageBitmap !== 'undefined' && m.bitmap instanceof ImageBitmap ? m.bitmap : null);
      return;
    }
    case 'model': {
      const wait = modelWaits.get(m.id);
      modelWaits.delete(m.id);
      if (!wait) return;
      if (m.ok && m.bytes instanceof ArrayBuffer) wait.resolve(m.bytes);
      else wait.reject(new Error(m.error ?? 'model not loaded'));
      return;
    }
  }
}

// The page hands over its private channel once; later window messages are not ours.
window.addEventListener('message', function adopt(e: MessageEvent) {
  if (port || e.source !== window.parent || (e.data as { type?: unknown })?.type !== FRAME_INIT) return;
  const p = e.ports[0];
  if (!p) return;
  port = p;
  window.removeEventListener('message', adopt);
  p.onmessage = (ev: MessageEvent<HostMessage>) => void onHostMessage(ev.data);
  send({ type: 'ready' });
});
