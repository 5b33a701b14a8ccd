// Page-side figures of composed export frames at 1080 x 1920 (Chromium bench and the real studio window).
import { ExportFrameCompositor } from '@/export/frames';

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
  /** A prepared video frame handed in, as with the sequential decoder (video scenes only). */
  preparedFps?: number;
}

/** Composed frames per second for five scene kinds over `frames` frames each (each frame read back, one pixel). */
export async function composeFigures(videoUrl: string, pictureUrl: string, spec: unknown, frames = 60): Promise<ComposeFigure[]> {
  const elements = [
    { type: 'text', content: 'Xin chào các bạn', y: 70, style: { backgroundColor: 'rgba(0,0,0,0.6)', fontSize: 28 }, animation: { in: { type: 'fade' } } },
  ];
  const base = { duration_sec: 10, elements };
  const kinds: [string, Record<string, unknown>][] = [
    ['plain video', { ...base, scene_id: 'plain', visual_style: 'clean', video_url: videoUrl }],
    ['language lesson (video, picture)', { ...base, scene_id: 'lang', visual_style: 'learn_language_video', video_url: videoUrl, bg_image_url: pictureUrl }],
    ['news (video, headline, ticker)', { ...base, scene_id: 'news', visual_style: 'video_news', video_url: videoUrl, headline: 'Giá vàng hôm nay tăng mạnh trên thị trường', show_news_ticker: true, ticker_text: 'Tin nóng' }],
    ['scene spec (canvas)', { ...base, scene_id: 'spec', render_spec: spec }],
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
    const run = async (item: { sc: Record<string, unknown>; start: number; duration: number; index: number }, mediaVid?: CanvasImageSource) => {
      await comp.drawSceneFrame(ctx, { t: 0, item, ...(mediaVid ? { mediaVid } : {}) });
      const started = performance.now();
      for (let f = 1; f <= frames; f++) {
        await comp.drawSceneFrame(ctx, { t: f / 30, item, ...(mediaVid ? { mediaVid } : {}) });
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
        preparedFps = await run(item, frame);
      }
      out.push({ kind: kinds[i]![0], fps: await run(item), ...(preparedFps !== undefined ? { preparedFps } : {}) });
    }
  } finally {
    await comp.dispose();
  }
  return out;
}
