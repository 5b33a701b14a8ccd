// The waveform effect's bars: 34 bars whose heights follow the frame number.
export const WAVEFORM_BAR_COUNT = 34;
export const WAVEFORM_BAR_WIDTH = 3;
export const WAVEFORM_BAR_GAP = 3.5;

export interface WaveformBar {
  height: number;
  opacity: number;
}

function weight(i: number): number {
  if (i === 5 || i === 27) return 1;
  if (i === 12 || i === 20) return 0.65;
  return 0.35;
}

export function waveformBars(frame: number): WaveformBar[] {
  const f = Number.isFinite(frame) ? frame : 0;
  return Array.from({ length: WAVEFORM_BAR_COUNT }, (_, i) => {
    const v = Math.abs(Math.sin((13 * i + 0.45 * f) % Math.PI) * Math.cos(0.22 * f + 0.28 * i));
    const height = Math.min(34, Math.max(3, Math.round(4 + 30 * v * weight(i))));
    return { height, opacity: 0.85 + 0.15 * v };
  });
}

/** An effect item draws the waveform when its effect (else its shader) names one. */
export function isWaveformEffect(item: { effectId?: string | null; shaderName?: string | null }): boolean {
  const id = item.effectId || item.shaderName || '';
  return id === 'audio_waveform' || id.includes('waveform');
}
