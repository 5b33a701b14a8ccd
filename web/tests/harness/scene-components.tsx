// Spec canvases under a stand-in playback clock, for component tests.
import { useEffect } from 'react';
import { TimingContext } from '@/playback/context';
import { MotionSceneCanvas } from '@/scene-spec/MotionSceneCanvas';
import type { SceneSpec } from '@/scene-spec';
import { ScenePreviewStage } from '@/scene-runtime';
import { RemotionPlayerProvider, useRemotion } from '@/playback/provider';
import { BrandIntroScene } from '@/style-scenes/BrandIntroScene';

export function MotionSceneAtClock({ spec, frame, fps }: { spec: SceneSpec; frame: number; fps: number }) {
  const timing = { frame, fps, durationInFrames: 600, width: 1080, height: 1920, startFrame: 0, compositionDurationInFrames: 600 };
  return (
    <TimingContext.Provider value={timing}>
      <div style={{ width: 270, height: 480 }}>
        <MotionSceneCanvas spec={spec} scale={0.25} />
      </div>
    </TimingContext.Provider>
  );
}

/** The studio's scene layer at a fixed frame, in a box of the given size. */
export function ScenePreviewAtClock({
  scenes,
  frame,
  visualStyle,
  width = 180,
  height = 320,
  compWidth = 1080,
  compHeight = 1920,
  durationInFrames = 120,
}: {
  scenes: Record<string, unknown>[];
  frame: number;
  visualStyle?: string;
  width?: number;
  height?: number;
  compWidth?: number;
  compHeight?: number;
  durationInFrames?: number;
}) {
  const timing = { frame, fps: 30, durationInFrames, width: compWidth, height: compHeight, startFrame: 0, compositionDurationInFrames: durationInFrames };
  return (
    <TimingContext.Provider value={timing}>
      <div data-testid="stage" style={{ position: 'relative', width, height, overflow: 'hidden' }}>
        <ScenePreviewStage scenes={scenes} visualStyle={visualStyle} />
      </div>
    </TimingContext.Provider>
  );
}

function EngineOnWindow() {
  const engine = useRemotion();
  useEffect(() => {
    (window as unknown as { engine: unknown }).engine = engine;
  }, [engine]);
  return null;
}

/** The brand intro on the real playback provider; its engine is kept on `window.engine`. */
export function BrandIntroOnPlayer({ scene, durationInFrames = 1500 }: { scene: Record<string, unknown>; durationInFrames?: number }) {
  return (
    <RemotionPlayerProvider fps={30} durationInFrames={durationInFrames}>
      <EngineOnWindow />
      <div data-testid="stage" style={{ position: 'relative', width: 270, height: 480, overflow: 'hidden' }}>
        <BrandIntroScene scene={scene} />
      </div>
    </RemotionPlayerProvider>
  );
}
