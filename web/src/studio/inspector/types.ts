// Records the studio's style panels read and write: the overlay element, the
// scene fields of the video and picture tabs, and the props shared by the
// panels and the editor that hosts them.
import type { OverlayElement, ProjectScene } from '@/project/types';

export type ElementKind = 'text' | 'badge' | 'image' | 'brand_icon' | 'sticker' | 'gradient_box' | 'vocab_card';

export interface ElementGradient {
  enabled?: boolean;
  /** Two or three colours. */
  colors?: string[];
  direction?: string;
}

export interface AnimationStep {
  name?: string;
  type?: string;
  /** Seconds. */
  duration?: number;
  easing?: string;
}

export interface LoopStep {
  name?: string;
  type?: string;
  speed?: number;
  amplitude?: number;
}

export interface ElementAnimation {
  in?: AnimationStep;
  out?: AnimationStep;
  loop?: LoopStep;
}

export interface ElementStyle {
  fontSize?: number;
  fontFamily?: string;
  fontWeight?: string | number;
  fontStyle?: string;
  textDecoration?: string;
  textAlign?: 'left' | 'center' | 'right';
  textTransform?: string;
  color?: string;
  backgroundColor?: string;
  padding?: string;
  borderRadius?: number;
  borderWidth?: number;
  borderColor?: string;
  textShadow?: string;
  gradient?: ElementGradient;
  isGlass?: boolean;
  isSeeThrough?: boolean;
  isMirrorGlass?: boolean;
  mixBlendMode?: string;
  blendMode?: string;
  seeThroughOpacity?: number;
  opacity?: number;
  strokeWidth?: number;
  strokeColor?: string;
  gradientColor?: string;
  gradientOpacity?: number;
  gradientHeightPercent?: number;
  gradientStopPercent?: number;
  animation?: ElementAnimation;
  [key: string]: unknown;
}

export interface VocabItem {
  term: string;
  type: string;
  meaning: string;
}

/** One overlay element of a scene's element list (edits and deletes go by `id`). */
export interface StudioElement extends OverlayElement {
  id?: string;
  type?: ElementKind | string;
  content?: string;
  /** Centre, in % of the canvas. */
  x?: number;
  y?: number;
  /** % of the canvas width. */
  width?: number;
  scale?: number;
  rotation?: number;
  rotationX?: number;
  rotationY?: number;
  extrude3D?: number;
  opacity?: number;
  zIndex?: number;
  start_sec?: number;
  end_sec?: number;
  stroke_width?: number;
  stroke_color?: string;
  is_mirror_glass?: boolean;
  is_see_through?: boolean;
  blend_mode?: string;
  items?: VocabItem[];
  animation?: ElementAnimation;
  animation_config?: ElementAnimation;
  style?: ElementStyle;
  _previewAnimNonce?: number;
  _previewAnimType?: string;
}

export type MaskShape = 'none' | 'split' | 'filmstrip' | 'circle' | 'rectangle' | 'heart' | 'star' | 'text' | 'brush' | 'pen';

/** Written by the mask tab; no renderer draws it yet. */
export interface VideoMask {
  shape: MaskShape;
  scale: number;
  x: number;
  y: number;
  rotation: number;
  feather: number;
  round_corners: number;
  inverted: boolean;
}

export type StudioScene = ProjectScene;
/** Scene fields to merge into a scene (the editor keeps the history). */
export type ScenePatch = Record<string, unknown>;
/** Element fields to merge into an element (a `style` here replaces the element's whole style). */
export type ElementPatch = Partial<StudioElement> & Record<string, unknown>;

/** What the inspector shows: an element id or one of the scene's own parts. */
export type SelectedId = string | 'scene_video' | 'scene_image' | 'sub_orig' | 'sub_trans' | null;

export type SubtitleTrack = 'original' | 'translated';
