'use client';
// The timing helpers scene code is written against.
import { useContext, useMemo } from 'react';
import type { CSSProperties, HTMLAttributes, ReactNode } from 'react';
import { DEFAULT_VIDEO_CONFIG, RemotionContext, TimingContext } from './context';

export type ExtrapolateType = 'clamp' | 'extend';

export interface InterpolateOptions {
  extrapolateLeft?: ExtrapolateType;
  extrapolateRight?: ExtrapolateType;
}

function mix(value: number, a: number, b: number, outA: number, outB: number): number {
  const width = b - a;
  return outA + ((value - a) / (width === 0 ? 1 : width)) * (outB - outA);
}

/**
 * Piecewise-linear map of `value` from `inputRange` to `outputRange`. Outside the
 * range the value is clamped, or with "extend" continued along the nearest segment.
 */
export function interpolate(
  value: number,
  inputRange: readonly number[],
  outputRange: readonly number[],
  options: InterpolateOptions = {},
): number {
  const n = Math.min(inputRange.length, outputRange.length);
  if (n < 2) return outputRange[0] ?? 0;
  const first = inputRange[0]!;
  const last = inputRange[n - 1]!;
  const rising = last >= first;
  const beforeFirst = rising ? value < first : value > first;
  const afterLast = rising ? value > last : value < last;
  if (beforeFirst) {
    if (options.extrapolateLeft !== 'extend') return outputRange[0]!;
    return mix(value, first, inputRange[1]!, outputRange[0]!, outputRange[1]!);
  }
  if (afterLast) {
    if (options.extrapolateRight !== 'extend') return outputRange[n - 1]!;
    return mix(value, inputRange[n - 2]!, last, outputRange[n - 2]!, outputRange[n - 1]!);
  }
  for (let i = 0; i < n - 1; i++) {
    const a = inputRange[i]!;
    const b = inputRange[i + 1]!;
    if (value >= Math.min(a, b) && value <= Math.max(a, b)) {
      return mix(value, a, b, outputRange[i]!, outputRange[i + 1]!);
    }
  }
  return outputRange[n - 1]!;
}

export interface SpringConfig {
  damping?: number;
  stiffness?: number;
  mass?: number;
}

/** A damped spring from 0 towards 1 at `frame`, clamped to [0, 1.5]. */
export function spring({ frame, fps, config = {} }: { frame: number; fps?: number; config?: SpringConfig }): number {
  const rate = fps && fps > 0 ? fps : DEFAULT_VIDEO_CONFIG.fps;
  const t = frame / rate;
  if (!(t > 0)) return 0;
  const damping = config.damping ?? 10;
  const stiffness = config.stiffness ?? 100;
  const mass = config.mass ?? 1;
  const w = Math.sqrt(stiffness / mass);
  const z = damping / (2 * Math.sqrt(stiffness * mass));
  let x: number;
  if (z < 1) {
    const wd = w * Math.sqrt(1 - z * z);
    x = 1 - Math.exp(-z * w * t) * (Math.cos(wd * t) + (z / Math.sqrt(1 - z * z)) * Math.sin(wd * t));
  } else {
    x = 1 - (1 + w * t) * Math.exp(-w * t);
  }
  return Math.min(1.5, Math.max(0, x));
}

/** The current frame of the innermost sequence (0 outside a provider). */
export function useCurrentFrame(): number {
  return useContext(TimingContext)?.frame ?? 0;
}

export interface VideoConfig {
  fps: number;
  durationInFrames: number;
  width: number;
  height: number;
}

export function useVideoConfig(): VideoConfig {
  const timing = useContext(TimingContext);
  if (!timing) return { ...DEFAULT_VIDEO_CONFIG };
  return { fps: timing.fps, durationInFrames: timing.durationInFrames, width: timing.width, height: timing.height };
}

export interface SequenceProps {
  from?: number;
  durationInFrames?: number;
  children?: ReactNode;
  style?: CSSProperties;
  className?: string;
}

/** Shows its children while the frame lies in [from, from + durationInFrames), with a frame counted from `from`. */
export function Sequence({ from = 0, durationInFrames = Infinity, children, style, className }: SequenceProps) {
  const timing = useContext(TimingContext);
  const engine = useContext(RemotionContext);
  const frame = timing?.frame ?? 0;
  const visible = frame >= from && frame < from + durationInFrames;
  const localFrame = frame - from;
  const nestedTiming = useMemo(
    () => ({
      frame: localFrame,
      fps: timing?.fps ?? DEFAULT_VIDEO_CONFIG.fps,
      durationInFrames,
      width: timing?.width ?? DEFAULT_VIDEO_CONFIG.width,
      height: timing?.height ?? DEFAULT_VIDEO_CONFIG.height,
      startFrame: (timing?.startFrame ?? 0) + from,
      compositionDurationInFrames: timing?.compositionDurationInFrames ?? DEFAULT_VIDEO_CONFIG.durationInFrames,
    }),
    [localFrame, durationInFrames, from, timing],
  );
  const nestedEngine = useMemo(
    () => (engine ? { ...engine, frame: localFrame, durationInFrames } : null),
    [engine, localFrame, durationInFrames],
  );
  const body = (
    <div
      className={className}
      style={{
        position: 'absolute',
        inset: 0,
        ...style,
        display: visible ? 'block' : 'none',
        pointerEvents: visible ? 'auto' : 'none',
      }}
    >
      <TimingContext.Provider value={nestedTiming}>{children}</TimingContext.Provider>
    </div>
  );
  return nestedEngine ? <RemotionContext.Provider value={nestedEngine}>{body}</RemotionContext.Provider> : body;
}

export type AbsoluteFillProps = HTMLAttributes<HTMLDivElement>;

/** A layer filling its parent, laid out as a column. */
export function AbsoluteFill({ style, ...rest }: AbsoluteFillProps) {
  return (
    <div
      {...rest}
      style={{
        position: 'absolute',
        top: 0,
        left: 0,
        right: 0,
        bottom: 0,
        width: '100%',
        height: '100%',
        display: 'flex',
        flexDirection: 'column',
        ...style,
      }}
    />
  );
}
