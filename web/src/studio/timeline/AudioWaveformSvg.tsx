import { memo } from 'react';
import { waveformBars } from './timeline-math';

/** A clip's decorative waveform, the same for the same id on every draw. */
export const AudioWaveformSvg = memo(function AudioWaveformSvg({ width, height, seedId }: { width: number; height: number; seedId: string }) {
  const bars = waveformBars(width, height, seedId);
  return (
    <svg width={width} height={height} className="pointer-events-none absolute inset-0 opacity-40" aria-hidden data-testid="waveform">
      {bars.map((b, i) => (
        <rect key={i} x={b.x} y={b.y} width={2.2} height={b.height} fill={b.accent ? '#34D399' : '#A7F3D0'} opacity={b.accent ? 0.95 : 0.65} />
      ))}
    </svg>
  );
});
