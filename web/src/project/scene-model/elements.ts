// Overlay elements: one drawing order for the stage and the export, and the 3-D tilt.
import { number, rec, type Json } from './values';

export interface OrderedElement {
  el: Json;
  /** Position in the scene's list (the key of its preloaded picture). */
  index: number;
  /** Stacking position among the drawn elements, bottom first. */
  layer: number;
}

/** Where an element without `zIndex` stacks: above the text library's cards (4 and up). */
export const DEFAULT_Z_INDEX = 25;

/** Elements bottom first: by `zIndex` (absent counts as 25), equal ones in list order. */
export function elementDrawOrder(elements: unknown): OrderedElement[] {
  if (!Array.isArray(elements)) return [];
  return elements
    .map((raw, index) => ({ el: rec(raw), index, z: number(rec(raw).zIndex) ?? DEFAULT_Z_INDEX, ok: !!raw && typeof raw === 'object' }))
    .filter((e) => e.ok)
    .sort((a, b) => a.z - b.z || a.index - b.index)
    .map((e, layer) => ({ el: e.el, index: e.index, layer }));
}

export interface ElementTilt {
  rotationX: number;
  rotationY: number;
  extrude: number;
  perspective: number;
}

export function elementTiltOf(el: Json): ElementTilt {
  return {
    rotationX: number(el.rotationX) ?? 0,
    rotationY: number(el.rotationY) ?? 0,
    extrude: Math.max(0, number(el.extrude3D) ?? 0),
    perspective: Math.max(1, number(el.perspective) ?? 800),
  };
}

/** The CSS transform of the tilt, as the stage draws it. */
export function tiltCss(t: ElementTilt): string {
  return t.rotationX || t.rotationY ? `perspective(${t.perspective}px) rotateX(${t.rotationX}deg) rotateY(${t.rotationY}deg)` : '';
}

/**
 * Where a point (x, y) of the element's plane, relative to its centre, lands after the tilt,
 * projected as CSS projects it (rotateX then rotateY, viewer at `perspective` in front).
 */
export function tiltPoint(t: ElementTilt, x: number, y: number): { x: number; y: number } {
  const ax = (t.rotationX * Math.PI) / 180;
  const ay = (t.rotationY * Math.PI) / 180;
  // CSS applies the rightmost function first: rotateY to the point, then rotateX
  const x1 = x * Math.cos(ay);
  const z1 = -x * Math.sin(ay);
  const y2 = y * Math.cos(ax) - z1 * Math.sin(ax);
  const z2 = y * Math.sin(ax) + z1 * Math.cos(ax);
  const k = t.perspective / (t.perspective - z2);
  return { x: x1 * k, y: y2 * k };
}

/** Line height of element text, in font sizes. */
export const TEXT_LINE_HEIGHT = 1.3;

/**
 * How an element's text breaks: at its `width` (% of the canvas) when it has one;
 * else explicit line breaks stand as they are, and a single line wraps at 90 %.
 */
export function textWrapOf(el: Json, text: string): { wraps: boolean; widthPercent: number } {
  const w = number(el.width);
  if (w !== undefined) return { wraps: true, widthPercent: w };
  return { wraps: !text.includes('\n'), widthPercent: 90 };
}
