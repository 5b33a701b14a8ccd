// The editorial scene format "vox-scene-v1": a declarative scene drawn frame by frame on a canvas.

export const SCENE_SPEC_VERSION = 'vox-scene-v1';

export type Rect = [number, number, number, number];
export type RegionName = 'hero' | 'context' | 'title' | 'explanation';
export type Composition = 'center' | 'hero_left' | 'hero_right' | 'dossier';
export type Primitive =
  | 'trace'
  | 'arrow'
  | 'counter'
  | 'connections'
  | 'stamp'
  | 'growth'
  | 'halo'
  | 'frame'
  | 'underline';
export type ExitDirection = 'horizontal' | 'diagonal' | 'none';

export const COMPOSITIONS: readonly Composition[] = ['center', 'hero_left', 'hero_right', 'dossier'];
export const PRIMITIVES: readonly Primitive[] = [
  'trace',
  'arrow',
  'counter',
  'connections',
  'stamp',
  'growth',
  'halo',
  'frame',
  'underline',
];
export const EXIT_DIRECTIONS: readonly ExitDirection[] = ['horizontal', 'diagonal', 'none'];
export const REGIONS: readonly RegionName[] = ['hero', 'context', 'title', 'explanation'];

export interface SceneSpecAsset {
  id: string;
  url: string;
  role?: 'hero' | 'context' | string;
  region?: 'hero' | 'context' | string;
  [key: string]: unknown;
}

export interface MotionSystem {
  id: string;
  primitive: Primitive;
  start_frame: number;
  end_frame: number;
  exit_frame?: number;
  anchor?: RegionName | string;
  params?: Record<string, unknown>;
  [key: string]: unknown;
}

export interface SceneSpec {
  version: typeof SCENE_SPEC_VERSION;
  identity: {
    scene_id: string;
    scene_index: number;
    total_scenes: number;
    content_hash: string;
    spec_revision: number;
    [key: string]: unknown;
  };
  clock: {
    fps: number;
    duration_frames: number;
    duration_sec: number;
    motion_seed: string;
    timing_ratios: { short_factor?: number; delay_sec?: number; context_enter_sec?: number; [key: string]: unknown };
    [key: string]: unknown;
  };
  design: {
    width: number;
    height: number;
    aspect_ratio: '9:16' | '16:9' | string;
    composition: Composition;
    colors: { ink: string; accent: string; paper: string; pattern?: string; patternSize?: string; [key: string]: unknown };
    [key: string]: unknown;
  };
  layout: {
    hero: Rect;
    context: Rect;
    title: Rect;
    explanation: Rect;
    align?: 'left' | 'center' | 'right' | string;
    [key: string]: unknown;
  };
  assets: SceneSpecAsset[];
  text: {
    kicker?: string;
    headline?: string;
    support?: string;
    headline_font_size?: number;
    support_font_size?: number;
    align?: string;
    [key: string]: unknown;
  };
  motion: { version?: string; metaphor?: string; systems: MotionSystem[]; [key: string]: unknown };
  exit: { direction: ExitDirection; start_sec: number; travel_sec: number; [key: string]: unknown };
  [key: string]: unknown;
}

export type SceneSpecValidation = { valid: true; spec: SceneSpec } | { valid: false; error: string };

export interface RouteDecision {
  route: 'direct_canvas' | 'dom_compatibility';
  reason: string;
  spec?: SceneSpec;
}

export interface ImageSlot {
  id: string;
  role: string;
  url: string;
  index: number;
}
