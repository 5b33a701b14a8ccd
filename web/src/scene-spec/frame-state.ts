// The state of every element of a spec at one frame: a pure function of (spec, frame, fps).
import { unitScale } from './prepare';
import type { Rect, SceneSpec } from './types';
import { smooth, toNumber } from './values';

export interface PictureState {
  assetIndex: number;
  region: 'hero' | 'context';
  rect: Rect;
  opacity: number;
  offsetY: number;
  /** Degrees. */
  rotation: number;
  scale: number;
}

export interface SystemState {
  id: string;
  visible: boolean;
  progress: number;
}

export interface SceneFrameState {
  frame: number;
  /** Seconds into the scene at the playback rate. */
  time: number;
  visible: boolean;
  camera: { dx: number; dy: number; exit: number };
  pictures: PictureState[];
  text: { kickerOpacity: number; headlineOpacity: number; dividerProgress: number; supportOpacity: number; offsetY: number };
  systems: SystemState[];
}

const positive = (v: unknown): number | null => {
  const n = toNumber(v);
  return Number.isFinite(n) && n > 0 ? n : null;
};
const given = (v: unknown): number | null => {
  if (v === undefined || v === null || v === '') return null;
  const n = toNumber(v);
  return Number.isFinite(n) ? n : null;
};

export function sceneSpecFrameState(spec: SceneSpec, frame: number, fps?: number | null): SceneFrameState {
  const specFps = positive(spec.clock.fps) ?? 30;
  const f = positive(fps) ?? specFps;
  const s = frame / f;
  const width = toNumber(spec.design.width);
  const height = toNumber(spec.design.height);
  const u = unitScale(width, height);
  const durationFrames = toNumber(spec.clock.duration_frames);
  const D = given(spec.clock.duration_sec) ?? durationFrames / specFps;
  const ratios = spec.clock.timing_ratios ?? {};
  const k = given(ratios.short_factor) ?? Math.min(1, durationFrames / specFps / 5);
  const g = toNumber(spec.identity.scene_index) > 1 ? (given(ratios.delay_sec) ?? 0.12 * k) : 0;
  const reveal = (o: number, span = 0.65) => {
    const v = (s - g - o * k) / (span * k);
    return Number.isNaN(v) ? (s - g - o * k >= 0 ? 1 : 0) : smooth(v);
  };

  let exit = 0;
  if (spec.exit.direction !== 'none') {
    const travel = toNumber(spec.exit.travel_sec);
    const v = (s - toNumber(spec.exit.start_sec)) / travel;
    exit = Number.isNaN(v) ? 0 : smooth(v);
  }
  const dx = exit === 0 ? 0 : -(width + 20) * exit;
  const dy = spec.exit.direction === 'diagonal' ? dx : 0;

  const contextEnter = given(ratios.context_enter_sec) ?? Math.min(2.4, 0.3 * D);
  const pictures = spec.assets.map((asset, assetIndex): PictureState => {
    const hero = assetIndex === 0 || asset?.role === 'hero';
    const r = hero ? reveal(0.5, 0.7) : reveal(contextEnter, 0.7);
    return {
      assetIndex,
      region: hero ? 'hero' : 'context',
      rect: hero ? spec.layout.hero : spec.layout.context,
      opacity: r,
      offsetY: 65 * u * (1 - r),
      rotation: hero ? 0 : -4,
      scale: 0.97 + 0.03 * r,
    };
  });

  const lead = reveal(0.05);
  const text = {
    kickerOpacity: lead,
    headlineOpacity: lead,
    dividerProgress: reveal(0.55),
    supportOpacity: reveal(0.7),
    offsetY: 30 * u * (1 - lead),
  };

  const F = (frame * specFps) / f;
  const systems = spec.motion.systems.map((system): SystemState => {
    const start = system.start_frame;
    const exitFrame = given(system.exit_frame);
    const visible = F >= start && (exitFrame === null || F < exitFrame);
    return {
      id: system.id,
      visible,
      progress: smooth((F - start) / Math.max(1, system.end_frame - start)),
    };
  });

  return { frame, time: s, visible: s >= g, camera: { dx, dy, exit }, pictures, text, systems };
}
