// Page-side figures of composed export frames at 1080 x 1920 (Chromium bench and the real studio window).
import { SceneVideoReaders } from '@/export';
import { ExportFrameCompositor } from '@/export/frames';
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
  return out;
}
