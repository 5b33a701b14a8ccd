'use client';
// The waveform effect over the preview stage: a dark pill near the bottom with 34 bars.
import { WAVEFORM_BAR_GAP, WAVEFORM_BAR_WIDTH, isWaveformEffect, waveformBars } from './waveform';
import type { TimelineEffectItem } from './placement';

export interface WaveformOverlayProps {
  activeEffects: readonly Partial<TimelineEffectItem>[];
  currentTime: number;
  currentFrame?: number;
  fps?: number;
}

export function WaveformOverlay({ activeEffects, currentTime, currentFrame, fps = 30 }: WaveformOverlayProps) {
  if (!activeEffects.some(isWaveformEffect)) return null;
  const frame = Number.isFinite(currentFrame) ? currentFrame! : Math.round((currentTime || 0) * fps);
  return (
    <div
      data-testid="waveform-overlay"
      className="pointer-events-none absolute inset-x-0 bottom-[8%] z-20 flex justify-center"
    >
      <div className="flex h-12 items-center rounded-full bg-black/50 px-4 backdrop-blur-sm" style={{ gap: WAVEFORM_BAR_GAP }}>
        {waveformBars(frame).map((b, i) => (
          <span
            key={i}
            data-bar={i}
            className="block rounded-full bg-white"
            style={{ width: WAVEFORM_BAR_WIDTH, height: b.height, opacity: b.opacity }}
          />
        ))}
      </div>
    </div>
  );
}
