'use client';
// The preview of a music-video scene: its frame drawn on a 1080 × 1920 canvas.
import { useEffect, useRef, useState } from 'react';
import { useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { drawMusicVideoFrame, mvTimelineFrame } from './draw';
import { musicVideoFontsReady } from './fonts';
import type { MvPlanScene, SongAnalysis } from './types';

export const MV_DATA_MISSING_TEXT = 'Project MV cũ thiếu dữ liệu. Hãy tạo lại từ MP3/SRT.';

export function MusicVideoScene({ scene }: { scene: Record<string, unknown> }) {
  const frame = useCurrentFrame();
  const { fps } = useVideoConfig();
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [fontsIn, setFontsIn] = useState(false);
  const mv = scene.mv_scene as MvPlanScene | undefined;
  const analysis = scene.audio_analysis as SongAnalysis | undefined;
  const valid = !!mv && typeof mv === 'object' && !!analysis && typeof analysis === 'object';
  const frames = valid ? mv.durationFrames : 0;
  const local = Math.round((60 * frame) / fps);
  const shown = valid && frame >= 0 && local < frames;

  useEffect(() => {
    let live = true;
    void musicVideoFontsReady().then(() => live && setFontsIn(true));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    if (shown) drawMusicVideoFrame(ctx, mv, analysis, mvTimelineFrame(mv, frame, fps), canvas.width, canvas.height);
  }, [shown, mv, analysis, frame, fps, fontsIn]);

  if (!valid) {
    return (
      <div className="absolute inset-0 flex items-center justify-center bg-slate-950 p-6 text-center text-sm font-semibold text-slate-200">
        {MV_DATA_MISSING_TEXT}
      </div>
    );
  }
  return <canvas ref={canvasRef} data-mv-viewport="" width={1080} height={1920} className="absolute inset-0 h-full w-full object-contain" />;
}
