// Page-side figures of composed export frames at 1080 x 1920 (Chromium bench and the real studio window).
import { SceneVideoReaders } from '@/export';
import { ExportFrameCompositor } from '@/export/frames';
import { openIsolatedScene } from '@/scene-runtime';
import { THREE_CUBE_SCENE } from './scene-corpus';
import { sceneSpecSample } from './scene-samples';

const CODE_SCENE = `
import { AbsoluteFill, useCurrentFrame, interpolate } from 'remotion';
export default function Title() {
  const frame = useCurrentFrame();
  const x = interpolate(frame, [0, 60], [0, 600]);
  return (
    <AbsoluteFill style={{ background: 'linear-gradient(135deg, #0F172A, #1E3A8A)' }}>
      <div style={{ position: 'absolute', left: x, top: 800, width: 400, height: 200, background: '#F59E0B', borderRadius: 24 }} />
      <h1 style={{ position: 'absolute', top: 200, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 96 }}>Tin nhanh {frame}</h1>
    </AbsoluteFill>
  );
}`;

export interface ComposeFigure {
  kind: string;
  /** The scene's preloaded video sought for every frame (the fallback road). */
  fps: number;
  /** A prepared video frame handed in, the same picture every frame (video scenes only). */
  preparedFps?: number;
  /** Row of the sequential reader: its frames came from the decoder. */
  reader?: boolean;
}

/** Composed frames per second for five scene kinds over `frames` frames each (each frame read back, one pixel). */
export async function composeFigures(videoUrl: string, pictureUrl: string, frames = 60): Promise<ComposeFigure[]> {
  const elements = [
    { type: 'text', content: 'Xin chào các bạn', y: 70, style: { backgroundColor: 'rgba(0,0,0,0.6)', fontSize: 28 }, animation: { in: { type: 'fade' } } },
  ];
  const base = { duration_sec: 10, elements };
  const kinds: [string, Record<string, unknown>][] = [
    ['plain video', { ...base, scene_id: 'plain', visual_style: 'clean', video_url: videoUrl }],
    ['language lesson (video, picture)', { ...base, scene_id: 'lang', visual_style: 'learn_language_video', video_url: videoUrl, bg_image_url: pictureUrl }],
    ['news (video, headline, ticker)', { ...base, scene_id: 'news', visual_style: 'video_news', video_url: videoUrl, headline: 'Giá vàng hôm nay tăng mạnh trên thị trường', show_news_ticker: true, ticker_text: 'Tin nóng' }],
    ['scene spec (canvas)', { ...base, scene_id: 'spec', render_spec: sceneSpecSample() }],
    ['code scene (isolated frame)', { ...base, scene_id: 'code', code: CODE_SCENE }],
  ];
  const scenes = kinds.map(([, sc]) => sc);
  const comp = await ExportFrameCompositor.prepare({ scenes, visualStyle: 'clean' }, { width: 1080, height: 1920, fps: 30, scale: 3 });
  const canvas = document.createElement('canvas');
  canvas.width = 1080;
  canvas.height = 1920;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const out: ComposeFigure[] = [];
  try {
    type Item = { sc: Record<string, unknown>; start: number; duration: number; index: number };
    const run = async (item: Item, media?: (t: number) => Promise<CanvasImageSource | null> | CanvasImageSource) => {
      const draw = async (t: number) => {
        const mediaVid = media ? await media(t) : null;
        await comp.drawSceneFrame(ctx, { t, item, ...(mediaVid ? { mediaVid } : {}) });
      };
      await draw(0);
      const started = performance.now();
      for (let f = 1; f <= frames; f++) {
        await draw(f / 30);
        ctx.getImageData(540, 960, 1, 1);
      }
      return (frames * 1000) / (performance.now() - started);
    };
    for (let i = 0; i < kinds.length; i++) {
      const item = { sc: scenes[i]!, start: 0, duration: 10, index: i };
      const video = comp.sceneVideo(item);
      let preparedFps: number | undefined;
      if (video) {
        const frame = document.createElement('canvas');
        frame.width = video.videoWidth;
        frame.height = video.videoHeight;
        frame.getContext('2d')!.drawImage(video, 0, 0);
        preparedFps = await run(item, () => frame);
      }
      out.push({ kind: kinds[i]![0], fps: await run(item), ...(preparedFps !== undefined ? { preparedFps } : {}) });
    }
    // the export's own road for a video scene: every frame decoded in time order
    const plain = { sc: scenes[0]!, start: 0, duration: 10, index: 0 };
    const at = comp.sceneVideoPlacement(plain, 0);
    const readers = new SceneVideoReaders();
    try {
      if (at) {
        const fps = await run(plain, (t) => readers.frameAt(at.source, t));
        out.push({ kind: 'video scene, sequential reader', fps, reader: readers.stats.frames > 0 && readers.stats.failed === 0 });
      }
    } finally {
      readers.dispose();
    }
  } finally {
    await comp.dispose();
  }
  out.push(...(await styleSceneFigures(pictureUrl, frames)));
  return out;
}

/**
 * Built-in style scenes in a project the stage shows scene by scene: the canvas
 * renderer's row beside the scenes drawn off-screen from their components.
 */
async function styleSceneFigures(pictureUrl: string, frames: number): Promise<ComposeFigure[]> {
  const base = { duration_sec: 10 };
  const kinds: [string, Record<string, unknown>][] = [
    ['strobe teaser (off-screen component)', { ...base, scene_id: 'strobe', visual_style: 'ads_strobe_teaser' }],
    ['dialogue (off-screen component)', { ...base, scene_id: 'dialogue', visual_style: 'dialogue_scene', image_url: pictureUrl, dialogue_turns: [{ speaker: 'A', text: 'Chào bạn, hôm nay thế nào?' }, { speaker: 'B', text: 'Rất tốt, cảm ơn!' }] }],
    ['science explainer (off-screen component)', { ...base, scene_id: 'science', visual_style: 'science_explainer', title: 'Ánh sáng', summary_text: 'Ánh sáng đi nhanh nhất' }],
    ['product ad (off-screen component)', { ...base, scene_id: 'product', visual_style: 'product_ads_motion', image_url: pictureUrl, price_text: '199K' }],
    ['brand intro title (off-screen component)', { ...base, scene_id: 'brand', visual_style: 'apple_modern_motion', hook_text: 'Make Videos Fast', default_params: { title_primary: 'Make Videos Fast', brand_intro_start_frame: 270 } }],
  ];
  const scenes = kinds.map(([, sc]) => sc);
  const comp = await ExportFrameCompositor.prepare({ scenes, visualStyle: 'handdrawn_fast_doodle' }, { width: 1080, height: 1920, fps: 30, scale: 3 });
  const canvas = document.createElement('canvas');
  canvas.width = 1080;
  canvas.height = 1920;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const out: ComposeFigure[] = [];
  try {
    for (let i = 0; i < kinds.length; i++) {
      const item = { sc: scenes[i]!, start: 0, duration: 10, index: i };
      await comp.drawSceneFrame(ctx, { t: 0, item });
      const started = performance.now();
      for (let f = 1; f <= frames; f++) {
        await comp.drawSceneFrame(ctx, { t: f / 30, item });
        ctx.getImageData(540, 960, 1, 1);
      }
      out.push({ kind: kinds[i]![0], fps: (frames * 1000) / (performance.now() - started) });
    }
  } finally {
    await comp.dispose();
  }
  return out;
}

/** Code scenes that draw media inside their isolated frame (the `url` props name the clip and the picture). */
export const CAPTURE_SCENES: [string, string][] = [
  ['DOM only (gradient, box, title)', CODE_SCENE],
  [
    '2D canvas under a title',
    `
import React, { useEffect, useRef } from 'react';
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Bars() {
  const frame = useCurrentFrame();
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = ref.current!.getContext('2d')!;
    ctx.clearRect(0, 0, 1080, 1920);
    for (let i = 0; i < 12; i++) {
      ctx.fillStyle = 'hsl(' + (i * 30 + frame * 4) + ', 80%, 55%)';
      ctx.fillRect(60 + i * 80, 1700 - (i + 1) * 90 - (frame % 30) * 4, 60, (i + 1) * 90);
    }
  });
  return (
    <AbsoluteFill style={{ background: '#0B1020' }}>
      <canvas ref={ref} width={1080} height={1920} style={{ position: 'absolute', inset: 0, width: '100%', height: '100%' }} />
      <h1 style={{ position: 'absolute', top: 200, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 96 }}>Doanh thu {frame}</h1>
    </AbsoluteFill>
  );
}`,
  ],
  [
    'picture under a title',
    `
import { AbsoluteFill, useCurrentFrame, interpolate } from 'remotion';
export default function Photo({ pictureUrl }) {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ background: '#000' }}>
      <img src={pictureUrl} style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', opacity: interpolate(frame, [0, 20], [0.5, 1], { extrapolateRight: 'clamp' }) }} />
      <h1 style={{ position: 'absolute', top: 200, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 96 }}>Ảnh {frame}</h1>
    </AbsoluteFill>
  );
}`,
  ],
  [
    'video under a title',
    `
import { AbsoluteFill, SynchronizedVideoScenePlayer, useCurrentFrame } from 'remotion';
export default function Clip({ clipUrl }) {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ background: '#000' }}>
      <SynchronizedVideoScenePlayer videoUrl={clipUrl} muted />
      <h1 style={{ position: 'absolute', top: 200, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 96 }}>Video {frame}</h1>
    </AbsoluteFill>
  );
}`,
  ],
  ['three.js cube', THREE_CUBE_SCENE],
];

/** Isolated code scene frames per second at 1080 x 1920, each drawn onto a canvas and read back (one pixel). */
export async function captureFigures(videoUrl: string, pictureUrl: string, frames = 30): Promise<{ kind: string; fps: number }[]> {
  const canvas = document.createElement('canvas');
  canvas.width = 1080;
  canvas.height = 1920;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const out: { kind: string; fps: number }[] = [];
  for (const [kind, code] of CAPTURE_SCENES) {
    const handle = await openIsolatedScene(code, { width: 1080, height: 1920, fps: 30 });
    if (!handle) throw new Error('scene did not evaluate: ' + kind);
    try {
      const props = { clipUrl: videoUrl, pictureUrl };
      const draw = async (frame: number) => {
        const b = await handle.renderFrame({ frame, ...props });
        ctx.drawImage(b, 0, 0);
        b.close();
        ctx.getImageData(540, 960, 1, 1);
      };
      await draw(0);
      const started = performance.now();
      for (let f = 1; f <= frames; f++) await draw(f);
      out.push({ kind, fps: (frames * 1000) / (performance.now() - started) });
    } finally {
      handle.dispose();
    }
  }
  return out;
}
