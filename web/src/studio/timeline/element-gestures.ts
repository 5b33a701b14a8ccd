// What a pointer drag on the canvas does to an element, a subtitle box, the
// scene video or the picture's focal point. dx, dy are the pointer's movement
// in stage pixels; results carry the rounding the document stores.
import { clamp } from '@/captions/segments';
import { round2 } from '@/transcription/segments';

export interface StageSize {
  width: number;
  height: number;
}

export const DEFAULT_STAGE: StageSize = { width: 360, height: 640 };

export type Corner = 'br' | 'tl' | 'tr' | 'bl';
export type Side = 'left' | 'right';

const one = (v: number) => Math.round(v * 10) / 10;

/** Pointer movement along a corner's outward diagonal. */
function cornerAmount(corner: Corner, dx: number, dy: number): number {
  switch (corner) {
    case 'br':
      return dx + dy;
    case 'tl':
      return -dx - dy;
    case 'tr':
      return dx - dy;
    case 'bl':
      return -dx + dy;
  }
}

export function dragElement(start: { x: number; y: number }, dx: number, dy: number, stage: StageSize): { x: number; y: number } {
  return {
    x: one(clamp(start.x + (dx / stage.width) * 100, 2, 98)),
    y: one(clamp(start.y + (dy / stage.height) * 100, 2, 98)),
  };
}

export function cornerScale(start: number, corner: Corner, dx: number, dy: number): number {
  return round2(clamp(start + cornerAmount(corner, dx, dy) / 2 / 100, 0.2, 4));
}

export function sideWidth(start: number, side: Side, dx: number, stage: StageSize): number {
  const d = ((side === 'left' ? -dx : dx) / stage.width) * 200;
  return Math.round(clamp(start + d, 15, 98));
}

/** A gradient box's top or bottom handle: the opposite edge stays put. */
export function gradientEdge(start: { height: number; y: number }, edge: 'top' | 'bottom', dy: number, stage: StageSize): { gradientHeightPercent: number; y: number } {
  const raw = edge === 'top' ? start.height - (dy / stage.height) * 100 : start.height + (dy / stage.height) * 100;
  const height = one(clamp(raw, 10, 85));
  const change = height - start.height;
  const y = one(clamp(start.y + (edge === 'top' ? -change / 2 : change / 2), 2, 98));
  return { gradientHeightPercent: height, y };
}

export function rotationAfter(start: number, dx: number): number {
  return Math.round(start + 0.8 * dx);
}

export function subtitlePosition(start: number, dy: number, stage: StageSize): number {
  return Math.round(clamp(start + (dy / stage.height) * 100, 5, 95));
}

export function subtitleWidth(start: number, side: Side, dx: number, stage: StageSize): number {
  const d = ((side === 'left' ? -dx : dx) / stage.width) * 200;
  return Math.round(clamp(start + d, 40, 98));
}

export function videoOffset(start: { x: number; y: number }, dx: number, dy: number): { x: number; y: number } {
  return { x: Math.round(start.x + dx), y: Math.round(start.y + dy) };
}

export function videoCornerScale(start: number, corner: Corner, dx: number, dy: number): number {
  return round2(clamp(start + cornerAmount(corner, dx, dy) / 2 / 120, 0.4, 3));
}

export function videoSideScale(start: number, side: Side, dx: number): number {
  return round2(clamp(start + (side === 'left' ? -dx : dx) / 120, 0.4, 3));
}

const VIDEO_HEIGHT_BY_ASPECT: Record<string, number> = { '1:1': 56, '4:3': 42, '4:5': 70, '9:16': 100 };

export function defaultVideoHeightPercent(aspect: string | undefined): number {
  return VIDEO_HEIGHT_BY_ASPECT[aspect ?? ''] ?? 35;
}

export function videoHeight(start: number, edge: 'top' | 'bottom', dy: number, stage: StageSize): number {
  const d = ((edge === 'top' ? -dy : dy) / stage.height) * 200;
  return Math.round(clamp(start + d, 10, 100));
}

export function focalPoint(start: { x: number; y: number }, dx: number, dy: number, stage: StageSize): { x: number; y: number } {
  return {
    x: Math.round(clamp(start.x + (dx / stage.width) * 100, 0, 100)),
    y: Math.round(clamp(start.y + (dy / stage.height) * 100, 0, 100)),
  };
}

/** Keeps a context menu's top-left corner inside the given box. */
export function menuPosition(x: number, y: number, box: { minX: number; maxX: number; minY: number; maxY: number }): { x: number; y: number } {
  return { x: clamp(x, box.minX, box.maxX), y: clamp(y, box.minY, box.maxY) };
}
