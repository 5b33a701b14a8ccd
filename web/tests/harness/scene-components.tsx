// Spec canvases under a stand-in playback clock, for component tests.
import { TimingContext } from '@/playback/context';
import { MotionSceneCanvas } from '@/scene-spec/MotionSceneCanvas';
import type { SceneSpec } from '@/scene-spec';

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
