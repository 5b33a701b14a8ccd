// Page-side checks of the export frames in the real studio window (tests/web/export_frames_window_test.py).
import { ExportFrameCompositor } from '@/export/frames';
import { editorialScene, greenPng } from './editorial-sample';
import { PATIENT_PRELOAD } from './export-video-checks';

const RED_BOX = `
import { AbsoluteFill } from 'remotion';
export default function Red() {
  return <AbsoluteFill style={{ background: '#FFFFFF' }}><div style={{ position: 'absolute', left: 0, top: 0, width: 45, height: 80, background: '#FF0000' }} /></AbsoluteFill>;
}`;

function assetUrl(path: string): string {
  const shell = (window as unknown as { __VANTREL_INTERNALS__?: { convertFileSrc(p: string): string } }).__VANTREL_INTERNALS__;
  return shell ? shell.convertFileSrc(path) : path;
}

/** Draws a local video scene, a language scene over a local picture, a code scene and an editorial one; answers what came out. */
export async function runExportFrameChecks(clipPath: string, picturePath: string) {
  const scenes = [
    { scene_id: 'v', visual_style: 'clean', video_url: assetUrl(clipPath), bg_color: '#0000FF', video_fit_mode: 'fill' },
    { scene_id: 'l', visual_style: 'learn_language_video', bg_image_url: picturePath, video_scale: 0.1 },
    { scene_id: 'c', code: RED_BOX },
    { scene_id: 'e', code: editorialScene(greenPng()) },
  ];
  const comp = await ExportFrameCompositor.prepare({ scenes }, { width: 90, height: 160, fps: 30, scale: 0.25 }, undefined, PATIENT_PRELOAD);
  const canvas = document.createElement('canvas');
  canvas.width = 90;
  canvas.height = 160;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
  const out: Record<string, unknown> = {};
  try {
    out.videoWidth = comp.assets.loadedVideosMap.get('scene_v')?.videoWidth ?? 0;
    out.pictures = comp.assets.loadedBgImagesMap.size / 4;
    await comp.drawSceneFrame(ctx, { t: 0.5, item: { sc: scenes[0]!, start: 0, duration: 2, index: 0 } });
    out.video = at(45, 80);
    await comp.drawSceneFrame(ctx, { t: 0.5, item: { sc: scenes[1]!, start: 0, duration: 2, index: 1 } });
    out.picture = at(5, 150);
    await comp.drawSceneFrame(ctx, { t: 0.5, item: { sc: scenes[2]!, start: 0, duration: 2, index: 2 } });
    out.code = [at(20, 40), at(70, 120)];
    const editorial = { sc: scenes[3]!, start: 0, duration: 2, index: 3 };
    await comp.drawSceneFrame(ctx, { t: 0.2, item: editorial });
    const still = [at(70, 150), at(20, 45), at(40, 45), at(15, 105)];
    // the camera pans 30 px at frame 15
    await comp.drawSceneFrame(ctx, { t: 0.7, item: editorial });
    const panned = [at(20, 45), at(50, 45), at(45, 105)];
    // without its camera group the frame refuses to draw (the generic path would draw it anyway)
    const bare = { scene_id: 'b', code: scenes[3]!.code!.replace('data-camera={CONFIG.direction}', 'data-x="1"') + '\n// data-camera={CONFIG.direction}' };
    const failure = await comp
      .drawSceneFrame(ctx, { t: 0.2, item: { sc: bare, start: 0, duration: 2, index: 4 } })
      .then(() => 'drawn', (e: Error) => e.message);
    out.editorial = { still, panned, failure };
  } catch (e) {
    out.error = String(e);
  } finally {
    await comp.dispose();
  }
  out.videosLeft = document.querySelectorAll('video').length;
  return out;
}
