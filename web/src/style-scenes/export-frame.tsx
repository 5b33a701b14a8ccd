'use client';
// A built-in style scene as the export draws it off-screen: the preview's own
// component at one frame of its scene, at the composition's design size.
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
  /** Design size of the composition (the preview's stage size). */
  width: number;
  height: number;
  swapSpeakers?: boolean;
  showSceneCards?: boolean;
}

export function StyleSceneFrame({ component, scene, frame, fps, durationInFrames, width, height, swapSpeakers, showSceneCards }: StyleSceneFrameProps) {
  const timing = { frame, fps, durationInFrames, width, height, startFrame: 0, compositionDurationInFrames: durationInFrames };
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
