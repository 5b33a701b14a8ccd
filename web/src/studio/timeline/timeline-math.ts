// Geometry and gesture limits of the timeline: snapping, drags, trims, zoom
// and lane packing. Pure, so the drag code only applies them.
import { clamp } from '@/captions/segments';
import { round2 } from '@/transcription/segments';

export const PX_PER_SEC = 85;
export const PX_PER_SEC_NARROW = 45;
export const MIN_ZOOM = 0.15;
export const MAX_ZOOM = 3.5;
export const MIN_ITEM_SEC = 0.2;
export const SNAP_SEC = 0.05;
/** Longest clip a lane takes when the item names no limit. */
export const LANE_MAX_SEC = 600;

export const snap = (sec: number): number => round2(Math.round(sec / SNAP_SEC) * SNAP_SEC);

/** A body drag: the item's new start, kept so the whole item stays on the timeline. */
export function dragItemStart(startAtPress: number, dx: number, scale: number, total: number, duration: number): number {
  return clamp(snap(startAtPress + dx / scale), 0, Math.max(0, round2(total - duration)));
}

export function itemMaxDuration(opts: { maxDuration?: number; videoLane: boolean; total: number; start: number }): number {
  if (typeof opts.maxDuration === 'number' && opts.maxDuration > 0) return opts.maxDuration;
  return opts.videoLane ? LANE_MAX_SEC : Math.max(opts.total - opts.start, LANE_MAX_SEC);
}

/** A right-edge drag: the new duration. */
export function trimRightDuration(durationAtPress: number, dx: number, scale: number, maxDuration: number): number {
  return clamp(snap(durationAtPress + dx / scale), MIN_ITEM_SEC, maxDuration);
}

/** A left-edge drag: the end stays, the start moves. */
export function trimLeft(startAtPress: number, end: number, dx: number, scale: number): { start: number; duration: number } {
  const start = clamp(snap(startAtPress + dx / scale), 0, Math.max(0, round2(end - MIN_ITEM_SEC)));
  return { start, duration: Math.max(MIN_ITEM_SEC, round2(end - start)) };
}

/** The zoom that fits the whole project into the visible width. */
export function fitZoom(visibleWidth: number, totalSec: number, pxPerSec = PX_PER_SEC): number {
  if (!(visibleWidth > 0) || !(totalSec > 0)) return 0.5;
  return clamp(round2(Math.max(300, visibleWidth - 32) / totalSec / pxPerSec), MIN_ZOOM, MAX_ZOOM);
}

export const clampZoom = (zoom: number): number => clamp(round2(zoom), MIN_ZOOM, MAX_ZOOM);

export const rulerStepSec = (zoom: number): number => (zoom < 0.8 ? 2 : 1);

/** A click in the track area: the time under the pointer. */
export function seekTimeAt(x: number, scale: number, total: number): number {
  return clamp(snap(x / scale), 0, Math.max(0, total));
}

export interface LaneItem {
  start: number;
  end: number;
}

/**
 * Lane of each item, in order: the first lane whose last item ends no later
 * than 0.05 s after the item's start.
 */
export function packLanes(items: LaneItem[]): number[] {
  const laneEnds: number[] = [];
  return items.map((it) => {
    let lane = laneEnds.findIndex((end) => end <= it.start + SNAP_SEC);
    if (lane < 0) lane = laneEnds.length;
    laneEnds[lane] = it.end;
    return lane;
  });
}

/** Parses a number typed into a field; anything else is no value. */
export function parseFiniteInput(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const n = Number(text.replace(',', '.'));
  return Number.isFinite(n) ? n : undefined;
}

/** The item dialog's start field: the end stays. */
export function dialogStart(start: number, end: number): { start: number; duration: number } {
  const s = round2(clamp(start, 0, Math.max(0, end - MIN_ITEM_SEC)));
  return { start: s, duration: round2(Math.max(MIN_ITEM_SEC, end - s)) };
}

/** The item dialog's end field: the start stays. */
export function dialogEnd(start: number, end: number): { start: number; duration: number } {
  return { start: round2(start), duration: round2(Math.max(MIN_ITEM_SEC, end - start)) };
}

export interface WaveBar {
  x: number;
  y: number;
  height: number;
  accent: boolean;
}

/** 32-bit string hash (hash × 31 + code), the seed of an item's waveform. */
export function waveSeed(id: string): number {
  let hash = 0;
  for (let i = 0; i < id.length; i++) hash = (Math.imul(hash, 31) + id.charCodeAt(i)) | 0;
  return hash;
}

/** The bars of a clip's decorative waveform: the same id always draws the same bars. */
export function waveformBars(width: number, height: number, id: string): WaveBar[] {
  const n = Math.max(6, Math.floor(width / 4));
  const seed = waveSeed(id);
  const full = Math.max(0, height - 14);
  return Array.from({ length: n }, (_, i) => {
    const k = clamp(0.42 + 0.35 * Math.sin(0.18 * i + seed) + 0.25 * Math.cos(0.42 * i) + 0.35 * Math.abs(Math.sin(seed + 997 * i)), 0.18, 0.95);
    const h = full * k;
    return { x: i * 4, y: (height - h) / 2, height: h, accent: i % 8 === 0 };
  });
}
