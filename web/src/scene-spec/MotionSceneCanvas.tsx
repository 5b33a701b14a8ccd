'use client';
// A spec scene drawn on a canvas of its design size; frame state is computed per frame, the rest once.
import { useContext, useEffect, useRef, useState, type CSSProperties } from 'react';
import { TimingContext } from '@/playback/context';
import { sceneSpecFrameState } from './frame-state';
import { prepareSceneSpec, releasePreparedScene, type PreparedScene } from './prepare';
import { SceneSpecRenderer } from './renderer';
import type { SceneSpec } from './types';

export interface MotionSceneCanvasProps {
  spec: SceneSpec;
  frame?: number;
  fps?: number;
  scale?: number;
  style?: CSSProperties;
  className?: string;
}

export function MotionSceneCanvas({ spec, frame, fps, scale = 1, style, className }: MotionSceneCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [prepared, setPrepared] = useState<PreparedScene | null>(null);
  const width = Number(spec.design.width);
  const height = Number(spec.design.height);
  // by default the playback clock drives the canvas (frame and rate of the innermost sequence)
  const timing = useContext(TimingContext);
  const currentFrame = frame ?? timing?.frame ?? 0;
  const currentFps = fps ?? timing?.fps ?? (Number(spec.clock.fps) || 30);

  useEffect(() => {
    let live = true;
    let mine: PreparedScene | null = null;
    prepareSceneSpec(spec).then(
      (p) => {
        if (!live) {
          releasePreparedScene(p);
          return;
        }
        mine = p;
        setPrepared(p);
      },
      (e: unknown) => console.error('[MotionSceneCanvas] Failed to prepare scene:', e),
    );
    return () => {
      live = false;
      releasePreparedScene(mine);
    };
  }, [spec]);

  useEffect(() => {
    const ctx = canvasRef.current?.getContext('2d');
    if (!ctx || !prepared || prepared.spec !== spec || prepared.released) return;
    SceneSpecRenderer.renderFrame(ctx, prepared, sceneSpecFrameState(spec, currentFrame, currentFps));
  }, [prepared, spec, currentFrame, currentFps]);

  return (
    <canvas
      ref={canvasRef}
      width={width}
      height={height}
      className={className}
      data-scene-canvas="spec"
      style={{
        width: width * scale,
        height: height * scale,
        maxWidth: '100%',
        maxHeight: '100%',
        objectFit: 'contain',
        display: 'block',
        margin: '0 auto',
        ...style,
      }}
    />
  );
}
