// Plugs the music-video frame into the export's style renderers.
import { setMusicVideoFrameDrawer } from '@/export/frames/styles';
import { drawMusicVideoFrame, mvTimelineFrame } from './draw';
import { musicVideoFontsReady } from './fonts';
import type { MvPlanScene, SongAnalysis } from './types';

// the export hands frames counted from the scene's start; the drawing takes timeline frames
setMusicVideoFrameDrawer(async (ctx, scene, frame, f) => {
  await musicVideoFontsReady();
  const mv = scene.mv_scene as MvPlanScene;
  drawMusicVideoFrame(ctx, mv, scene.audio_analysis as SongAnalysis, mvTimelineFrame(mv, frame, 60), f.width, f.height);
});

export const MUSIC_VIDEO_DRAWER_READY = true;
