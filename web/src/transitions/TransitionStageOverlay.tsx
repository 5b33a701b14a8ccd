'use client';
// Over the preview stage: each active transition row as a shader canvas, and the waveform effect.
import { useTransitionBodies } from './body-loader';
import { GlslTransitionCanvas } from './GlslTransitionCanvas';
import type { FxScene, Span } from './placement';
import { activeWaveformItems, selectStageTransitions, type StageItem } from './stage';
import { WaveformOverlay } from './WaveformOverlay';

export interface TransitionStageOverlayProps {
  items: readonly StageItem[];
  scenes: readonly FxScene[];
  spans: readonly Span[];
  currentTime: number;
  currentFrame?: number;
  fps?: number;
  visualStyle?: string | null;
  width?: number;
  height?: number;
}

export function TransitionStageOverlay({
  items,
  scenes,
  spans,
  currentTime,
  currentFrame,
  fps = 30,
  visualStyle,
  width = 1080,
  height = 1920,
}: TransitionStageOverlayProps) {
  const bodies = useTransitionBodies();
  const transitions = bodies ? selectStageTransitions({ items, scenes, spans, time: currentTime, visualStyle, bodies }) : [];
  return (
    <>
      {transitions.map((tr) => (
        <GlslTransitionCanvas
          key={tr.row.id}
          fromImage={tr.fromImage}
          toImage={tr.toImage}
          progress={tr.progress}
          glslSource={tr.body}
          width={width}
          height={height}
          className="pointer-events-none absolute inset-0 z-10 h-full w-full"
        />
      ))}
      <WaveformOverlay
        activeEffects={activeWaveformItems(items, currentTime)}
        currentTime={currentTime}
        currentFrame={currentFrame}
        fps={fps}
      />
    </>
  );
}
