// Preparing a spec once: pictures with their shadows, text layout, motif paths and the paper.
import { makeCanvas, context2d, wrapWords, type AnyCanvas } from './canvas';
import { imageAssetCache, type LoadedAsset } from './image-cache';
import type { MotionSystem, Rect, SceneSpec } from './types';
import { toNumber } from './values';

export interface PreparedPicture {
  /** Position in `spec.assets`. */
  assetIndex: number;
  url: string;
  asset: LoadedAsset;
  shadow: AnyCanvas;
  /** Shadow padding on each side, in design pixels. */
  pad: number;
}

export interface TextLine {
  text: string;
  font: string;
  part: 'kicker' | 'headline' | 'support';
  /** Baseline y in design pixels, before the block's offset. */
  baseline: number;
}

export interface PreparedPath {
  points: [number, number][];
  /** Running distance at each point. */
  distances: number[];
  /** Angle of the segment starting at each point. */
  angles: number[];
  length: number;
}

export interface PreparedSystem {
  system: MotionSystem;
  rect: Rect;
  path: PreparedPath | null;
}

export interface PreparedScene {
  spec: SceneSpec;
  width: number;
  height: number;
  u: number;
  pictures: PreparedPicture[];
  lines: TextLine[];
  divider: { x: number; y: number; width: number; height: number };
  align: 'left' | 'center' | 'right';
  systems: PreparedSystem[];
  paper: AnyCanvas;
  released: boolean;
}

export function unitScale(width: number, height: number): number {
  return Math.min(width / 1080, height / 1500);
}

export function anchorRect(spec: SceneSpec, anchor: unknown): Rect {
  const layout = spec.layout;
  const name = anchor === 'hero' || anchor === 'context' || anchor === 'title' ? anchor : 'explanation';
  return layout[name];
}

/** A unit-space point (1000 x 320) mapped onto a rectangle. */
export function mapPoint(rect: Rect, x: unknown, y: unknown): [number, number] {
  const ux = Number.isFinite(toNumber(x)) && x !== undefined && x !== null ? toNumber(x) : 500;
  const uy = Number.isFinite(toNumber(y)) && y !== undefined && y !== null ? toNumber(y) : 160;
  return [rect[0] + (ux * rect[2]) / 1000, rect[1] + (uy * rect[3]) / 320];
}

function preparePath(rect: Rect, raw: unknown): PreparedPath | null {
  if (!Array.isArray(raw)) return null;
  const points = raw
    .filter((p): p is unknown[] => Array.isArray(p) && p.length >= 2)
    .map((p) => mapPoint(rect, p[0], p[1]));
  if (points.length === 0) return null;
  const distances = [0];
  const angles: number[] = [];
  for (let i = 1; i < points.length; i++) {
    const [x0, y0] = points[i - 1]!;
    const [x1, y1] = points[i]!;
    distances.push(distances[i - 1]! + Math.hypot(x1 - x0, y1 - y0));
    angles.push(Math.atan2(y1 - y0, x1 - x0));
  }
  angles.push(angles[angles.length - 1] ?? 0);
  return { points, distances, angles, length: distances[distances.length - 1]! };
}

function alignOf(spec: SceneSpec): 'left' | 'center' | 'right' {
  const a = spec.text.align ?? spec.layout.align;
  return a === 'center' || a === 'right' ? a : 'left';
}

function layoutText(spec: SceneSpec, u: number): Pick<PreparedScene, 'lines' | 'divider'> {
  const [tx, ty, tw] = spec.layout.title;
  const ctx = context2d(makeCanvas(1, 1));
  const lines: TextLine[] = [];
  let y = ty;
  const stack = (part: TextLine['part'], text: unknown, font: string, size: number, lineFactor: number) => {
    const lineHeight = lineFactor * size;
    ctx.font = font;
    const wrapped = typeof text === 'string' ? wrapWords(ctx, text, tw) : [];
    for (const line of wrapped) {
      lines.push({ text: line, font, part, baseline: y + 0.82 * lineHeight });
      y += lineHeight;
    }
    return wrapped.length;
  };
  const kickerSize = Math.round(25 * u);
  const kickerLines = stack('kicker', spec.text.kicker, `700 ${kickerSize}px Georgia, serif`, kickerSize, 1.4);
  if (kickerLines > 0 || (typeof spec.text.kicker === 'string' && spec.text.kicker.trim() !== '')) y += 22 * u;
  const headlineSize = Math.round(toNumber(spec.text.headline_font_size ?? 64) * u) || Math.round(64 * u);
  stack('headline', spec.text.headline, `900 ${headlineSize}px Georgia, serif`, headlineSize, 1.1);
  y += 22 * u;
  const dividerWidth = Math.min(240 * u, tw);
  const dividerHeight = Math.max(3, Math.round(4 * u));
  const align = alignOf(spec);
  const dx = align === 'center' ? tx + (tw - dividerWidth) / 2 : align === 'right' ? tx + tw - dividerWidth : tx;
  const divider = { x: dx, y, width: dividerWidth, height: dividerHeight };
  y += dividerHeight + 22 * u;
  const supportSize = Math.round(toNumber(spec.text.support_font_size ?? 31) * u) || Math.round(31 * u);
  stack('support', spec.text.support, `italic 600 ${supportSize}px Georgia, serif`, supportSize, 1.45);
  return { lines, divider };
}

function makePaper(spec: SceneSpec, width: number, height: number): AnyCanvas {
  const paper = makeCanvas(width, height);
  const ctx = context2d(paper);
  ctx.fillStyle = spec.design.colors.paper;
  ctx.fillRect(0, 0, width, height);
  const pattern = spec.design.colors.pattern;
  if (typeof pattern === 'string' && pattern.includes('grid')) {
    ctx.fillStyle = 'rgba(255, 255, 255, 0.08)';
    for (let x = 0; x < width; x += 24) ctx.fillRect(x, 0, 1, height);
    for (let y = 0; y < height; y += 24) ctx.fillRect(0, y, width, 1);
  }
  return paper;
}

function makeShadow(asset: LoadedAsset, u: number): { shadow: AnyCanvas; pad: number } {
  const pad = Math.ceil(2 * 24 * u + 18 * u);
  const shadow = makeCanvas(asset.width + 2 * pad, asset.height + 2 * pad);
  const ctx = context2d(shadow);
  ctx.shadowColor = 'rgba(0, 0, 0, 0.21)';
  ctx.shadowOffsetY = 18 * u;
  ctx.shadowBlur = 24 * u;
  ctx.drawImage(asset.image, pad, pad, asset.width, asset.height);
  return { shadow, pad };
}

/** Does all costly work of a spec once; the frames then only composite. */
export async function prepareSceneSpec(spec: SceneSpec): Promise<PreparedScene> {
  const width = toNumber(spec.design.width);
  const height = toNumber(spec.design.height);
  const u = unitScale(width, height);
  const pictures: PreparedPicture[] = [];
  const loads = spec.assets.map(async (asset, assetIndex) => {
    const url = asset?.url;
    if (typeof url !== 'string' || url === '') return;
    let loaded: LoadedAsset;
    try {
      loaded = await imageAssetCache.loadSharedImage(url);
    } catch {
      return; // a picture that fails to load is left out
    }
    try {
      pictures.push({ assetIndex, url, asset: loaded, ...makeShadow(loaded, u) });
    } catch {
      imageAssetCache.releaseAsset(url);
    }
  });
  await Promise.all(loads);
  pictures.sort((a, b) => a.assetIndex - b.assetIndex);
  const systems = spec.motion.systems.map((system) => {
    const rect = anchorRect(spec, system.anchor);
    const path =
      system.primitive === 'trace' || system.primitive === 'arrow' ? preparePath(rect, system.params?.points) : null;
    return { system, rect, path };
  });
  return {
    spec,
    width,
    height,
    u,
    pictures,
    ...layoutText(spec, u),
    align: alignOf(spec),
    systems,
    paper: makePaper(spec, width, height),
    released: false,
  };
}

/** Gives the prepared scene's pictures back to the cache (once). */
export function releasePreparedScene(prepared: PreparedScene | null | undefined): void {
  if (!prepared || prepared.released) return;
  prepared.released = true;
  for (const picture of prepared.pictures) imageAssetCache.releaseAsset(picture.url);
}
