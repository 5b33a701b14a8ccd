'use client';
// A built-in style scene as the export draws it off-screen: the preview's own
// component at one frame of its scene, laid out at the stage's design size.
import { createElement, type ComponentType } from 'react';
import { TimingContext } from '@/playback/context';

export interface StyleSceneFrameProps {
  component: ComponentType<Record<string, unknown>>;
  scene: Record<string, unknown>;
  /** Frame of the scene (0 at its start). */
  frame: number;
  fps: number;
  /** The scene's length in frames. */
  durationInFrames: number;
  /** Layout size (the design size the stage lays scenes out at, CSS pixels). */
  width: number;
  height: number;
  /** The composition's size the scene reads from its timing (1080 x 1920 upright). */
  compositionWidth: number;
  compositionHeight: number;
  swapSpeakers?: boolean;
  showSceneCards?: boolean;
}

export function StyleSceneFrame(p: StyleSceneFrameProps) {
  const { component, scene, frame, fps, durationInFrames, width, height, swapSpeakers, showSceneCards } = p;
  const timing = { frame, fps, durationInFrames, width: p.compositionWidth, height: p.compositionHeight, startFrame: 0, compositionDurationInFrames: durationInFrames };
  return (
    <TimingContext.Provider value={timing}>
      <div data-style-scene-frame="" style={{ position: 'relative', width, height, overflow: 'hidden' }}>
        {createElement(component, {
          scene,
          ...(swapSpeakers !== undefined ? { swapSpeakers } : {}),
          showSceneCards: showSceneCards ?? false,
          // captions are the export's own, drawn after the scene
          showWhisperSubs: false,
        })}
      </div>
    </TimingContext.Provider>
  );
}
