// The values the style panels compute before they write: scene speed, colour
// text, blend opacity, display time, gradient card height, subtitle values,
// tone-curve points and element ids.
import type { CurvePoint } from '@/looks/color-adjust';
import { walkTalkChunks, keyWordIndex } from '@/captions/walk-talk';
import type { TimedWord } from '@/captions/segments';
import type { ElementAnimation, ElementPatch, ElementStyle, ScenePatch, StudioElement, StudioScene } from './types';
import { languageFlag, languageLabel } from '@/studio/timeline/languageFlag';

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
export const round2 = (v: number) => Math.round(v * 100) / 100;
export const round1 = (v: number) => Math.round(v * 10) / 10;

// ---- speed

/** The scene's own length before any speed change: kept, else the video's, else the scene's (150 frames without one). */
export function sceneOriginalSec(scene: StudioScene): number {
  const frames = num(scene.duration_frames);
  return (
    num(scene.orig_duration_sec) ?? num(scene.video_orig_duration) ?? num(scene.duration_sec) ?? (frames !== undefined ? frames / 30 : 150 / 30)
  );
}

/** The fields a speed change writes; the original length stays so that going back restores it. */
export function speedPatch(scene: StudioScene, rate: number): ScenePatch {
  const r = clamp(Number.isFinite(rate) ? rate : 1, 0.1, 100);
  const o = sceneOriginalSec(scene);
  const sec = round2(o / r);
  return { video_speed: r, orig_duration_sec: o, duration_sec: sec, duration_frames: Math.max(1, Math.round(30 * sec)) };
}

// ---- colour fields

const HEX = /^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$/;

export function isNoColour(v: unknown): boolean {
  if (typeof v !== 'string') return true;
  const s = v.trim().toLowerCase().replace(/\s+/g, '');
  return s === '' || s === 'transparent' || s === 'none' || s === 'rgba(0,0,0,0)';
}

/** Typed colour text as shown (at most 7 characters, "#" in front). */
export function colourDraft(typed: string): string {
  const t = typed.trim();
  const withHash = t === '' ? '' : t.startsWith('#') ? t : '#' + t;
  return withHash.slice(0, 7);
}

/** The colour a typed text applies, or null while it is not a complete hex colour. */
export function typedColour(typed: string): string | null {
  const d = colourDraft(typed);
  return HEX.test(d) ? d : null;
}

export function isHexColour(v: unknown): v is string {
  return typeof v === 'string' && HEX.test(v);
}

// ---- blend and opacity

export const TEXT_BLEND_MODES: ReadonlyArray<readonly [string, number | null]> = [
  ['normal', null], ['luminosity', 0.95], ['screen', 0.95], ['overlay', 0.9], ['multiply', 0.88], ['color-burn', 0.88], ['soft-light', 0.9], ['difference', 0.95],
];
export const PICTURE_BLEND_MODES = ['normal', 'multiply', 'screen', 'overlay', 'soft-light'];

export function elementOpacity(el: StudioElement): number {
  return num(el.opacity) ?? num(el.style?.opacity) ?? 1;
}

/** A text blend choice: darkening modes at full opacity drop to 0.88 so the text stays readable. */
export function textBlendPatch(el: StudioElement, mode: string): ElementPatch {
  let opacity = elementOpacity(el);
  if ((mode === 'multiply' || mode === 'color-burn') && opacity === 1) opacity = 0.88;
  return { opacity, style: { ...el.style, mixBlendMode: mode, blendMode: mode, opacity } };
}

// ---- display time

export function displayDuration(sceneSec: number | undefined): number {
  return Math.max(1, num(sceneSec) ?? 15);
}

export function elementSpan(el: StudioElement, d: number): { start: number; end: number } {
  return { start: num(el.start_sec) ?? 0, end: num(el.end_sec) ?? d };
}

export function startRange(d: number): [number, number] {
  return [0, Math.max(0.5, d - 0.2)];
}
export function endRange(d: number, start: number): [number, number] {
  return [Math.min(d - 0.2, start + 0.2), d];
}

/** A new start pushes the end to at least start + 0.2. */
export function withStart(el: StudioElement, d: number, start: number): { start_sec: number; end_sec: number } {
  const [lo, hi] = startRange(d);
  const s = round1(clamp(start, lo, hi));
  const { end } = elementSpan(el, d);
  return { start_sec: s, end_sec: round1(Math.max(end, s + 0.2)) };
}

/** A new end pulls the start to at most end - 0.2. */
export function withEnd(el: StudioElement, d: number, end: number): { start_sec: number; end_sec: number } {
  const { start } = elementSpan(el, d);
  const [lo, hi] = endRange(d, start);
  const e = round1(clamp(end, lo, hi));
  return { start_sec: round1(Math.max(0, Math.min(start, e - 0.2))), end_sec: e };
}

// ---- gradient card

/** A height change keeps the card's bottom edge where it is. */
export function gradientHeightPatch(el: StudioElement, height: number): ElementPatch {
  const old = num(el.style?.gradientHeightPercent) ?? 35;
  const h = clamp(height, 10, 85);
  const y = round1(clamp((num(el.y) ?? 85) - (h - old) / 2, 0, 100));
  return { y, style: { ...el.style, gradientHeightPercent: h } };
}

// ---- subtitles

/** The scattered preset wants a narrow column: a wide or unset width becomes 40. */
export function presetWidth(preset: string, width: number | undefined): number | undefined {
  if (preset === 'random_size_scatter' && (width === undefined || width >= 80)) return 40;
  return undefined;
}

export function subtitleVertical(value: unknown, translated: boolean): number {
  let v: number;
  if (typeof value === 'number' && Number.isFinite(value)) v = value;
  else if (value === 'top') v = translated ? 20 : 12;
  else if (value === 'middle') v = 50;
  else if (value === 'bottom') v = translated ? 88 : 82;
  else if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) v = Number(value);
  else v = translated ? 88 : 82;
  return clamp(v, 5, 95);
}

export function languageBadge(code: string | undefined, translated: boolean): { flag: string; name: string } {
  if (!code) return { flag: '🌐', name: translated ? 'Dịch' : 'Gốc' };
  return { flag: languageFlag(code), name: languageLabel(code.toLowerCase()) };
}

export type SubtitleColourMode = 'mirror-glass' | 'dynamic' | 'see-through' | 'gradient' | 'solid' | 'glass';

export function subtitleColourMode(highlight: string, blend: string, glass: boolean): SubtitleColourMode {
  const h = (highlight || '').toLowerCase();
  if (h === 'mirror-glass' || blend === 'mirror-glass') return 'mirror-glass';
  if (h === 'dynamic' || h === 'auto' || h === 'multi') return 'dynamic';
  if (glass) return 'glass';
  if (blend && blend !== 'normal') return 'see-through';
  if (h.includes('gradient')) return 'gradient';
  return 'solid';
}

/** The colours and direction of a gradient highlight text. */
export function readGradient(text: string): { colors: [string, string]; direction: string } {
  const found = text.match(/#[0-9a-f]{3,8}\b|rgba?\([^)]*\)/gi) ?? [];
  const dir = ['to right', 'to left', 'to bottom', 'to top', '45deg', '135deg'].find((d) => text.includes(d)) ?? '135deg';
  return { colors: [found[0] ?? '#FF512F', found[1] ?? '#DD2476'], direction: dir };
}

// ---- per-word accents

export interface AccentRow {
  segmentId: string;
  start: number;
  end: number;
  words: string[];
  accent: string;
  /** 1-based position of the accented word within its segment. */
  accentIndex: number;
  layout: number;
  current?: string;
}

interface SegmentLike {
  id?: unknown;
  segmentId?: unknown;
  _id?: unknown;
  start?: unknown;
  end?: unknown;
  text?: unknown;
  words?: unknown;
  highlightColor?: unknown;
}

function sceneLength(s: StudioScene): number {
  const d = num(s.duration_sec);
  if (d !== undefined) return d;
  const frames = num(s.duration_frames) ?? 150;
  return frames / 30 || 5;
}

function sceneSegments(scenes: StudioScene[]): SegmentLike[] {
  let cursor = 0;
  return scenes.map((s, i) => {
    const text = [s.voice_transcript, s.text, s.headline, s.summary_text, s.title].find((v) => typeof v === 'string' && v.trim()) ?? '';
    const start = num(s.start_sec) ?? cursor;
    const length = num(s.duration_sec) ?? (num(s.duration_frames) !== undefined ? num(s.duration_frames)! / 30 : 5);
    const end = num(s.end_sec) ?? start + length;
    cursor = end;
    return { id: 'scene_' + String(s.scene_id ?? i), start, end, text };
  });
}

function segmentWords(seg: SegmentLike): TimedWord[] {
  const start = num(seg.start) ?? 0;
  const end = num(seg.end) ?? start;
  if (Array.isArray(seg.words) && seg.words.length) {
    return seg.words.map((w: Record<string, unknown>) => ({
      word: String(w.word ?? w.text ?? '').trim(),
      start: num(w.start) ?? start,
      end: num(w.end) ?? end,
    }));
  }
  const words = String(seg.text ?? '').split(/\s+/).filter(Boolean);
  const step = words.length ? (end - start) / words.length : 0;
  return words.map((word, i) => ({ word, start: start + i * step, end: start + (i + 1) * step }));
}

export function segmentIdOf(seg: SegmentLike, index: number): string {
  const id = [seg.id, seg.segmentId, seg._id].find((v) => (typeof v === 'string' && v) || typeof v === 'number');
  return id !== undefined ? String(id) : 'cap_' + index;
}

/** The accented word of every chunk of the segments that overlap the active scene. */
export function accentRows(segments: SegmentLike[] | undefined, scenes: StudioScene[], activeSceneId: unknown): AccentRow[] {
  const all: SegmentLike[] = segments && segments.length ? segments : sceneSegments(scenes);
  let index = scenes.findIndex((s) => s.scene_id === activeSceneId);
  if (index < 0) index = 0;
  let from = 0;
  for (let i = 0; i < index; i++) from += sceneLength(scenes[i]!);
  const to = from + (scenes[index] ? sceneLength(scenes[index]!) : 0);
  const near = all
    .map((seg, i) => ({ seg, i }))
    .filter(({ seg }) => (num(seg.end) ?? 0) >= from - 0.2 && (num(seg.start) ?? 0) <= to + 0.2);
  const chosen = near.length ? near : all.map((seg, i) => ({ seg, i }));
  const rows: AccentRow[] = [];
  for (const { seg, i } of chosen) {
    const words = segmentWords(seg).filter((w) => w.word);
    let offset = 0;
    for (const chunk of walkTalkChunks(words)) {
      const k = keyWordIndex(chunk);
      rows.push({
        segmentId: segmentIdOf(seg, i),
        start: chunk.start,
        end: chunk.end,
        words: chunk.words.map((w) => w.word),
        accent: chunk.words[k]!.word,
        accentIndex: offset + k + 1,
        layout: chunk.layout,
        current: typeof seg.highlightColor === 'string' ? seg.highlightColor : undefined,
      });
      offset += chunk.words.length;
    }
  }
  return rows;
}

// ---- tone curves

const GRAB_DISTANCE = 18;
export const MAX_CURVE_POINTS = 6;

export const curvePos = (v: number) => clamp(Math.round(v), 0, 255);

export function sortedPoints(points: CurvePoint[]): CurvePoint[] {
  return [...points].sort((a, b) => a.x - b.x);
}

/** A press grabs the nearest point within reach, else inserts one while the channel has room. */
export function pressCurve(points: CurvePoint[], at: CurvePoint): { points: CurvePoint[]; grabbed: number | null } {
  const p = { x: curvePos(at.x), y: curvePos(at.y) };
  let best = -1;
  let bestD = Infinity;
  points.forEach((q, i) => {
    const d = Math.hypot(q.x - p.x, q.y - p.y);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  });
  if (best >= 0 && bestD <= GRAB_DISTANCE) return { points, grabbed: best };
  if (points.length >= MAX_CURVE_POINTS) return { points, grabbed: null };
  const next = sortedPoints([...points, p]);
  return { points: next, grabbed: next.indexOf(p) };
}

/** Dragging: the ends keep x 0 and 255; the grabbed point stays grabbed when the sort moves it past another. */
export function dragCurve(points: CurvePoint[], grabbed: number, at: CurvePoint): { points: CurvePoint[]; grabbed: number } {
  const last = points.length - 1;
  const x = grabbed === 0 ? 0 : grabbed === last ? 255 : curvePos(at.x);
  const moved = { x, y: curvePos(at.y) };
  const next = points.map((q, i) => (i === grabbed ? moved : q));
  if (grabbed === 0 || grabbed === last) return { points: next, grabbed };
  const sorted = sortedPoints(next);
  return { points: sorted, grabbed: sorted.indexOf(moved) };
}

/** A double-click removes an inner point; the ends stay. */
export function removeCurvePoint(points: CurvePoint[], index: number): CurvePoint[] {
  if (index <= 0 || index >= points.length - 1) return points;
  return points.filter((_, i) => i !== index);
}

/** The cubic path through the points on a 256 grid drawn in `size` px, y upwards. */
export function curvePath(points: CurvePoint[], size: number): string {
  const s = size / 255;
  const P = (q: CurvePoint) => [q.x * s, size - q.y * s] as const;
  if (!points.length) return '';
  const [x0, y0] = P(points[0]!);
  let d = `M ${x0} ${y0}`;
  for (let i = 0; i < points.length - 1; i++) {
    const p0 = points[i - 1] ?? points[i]!;
    const p1 = points[i]!;
    const p2 = points[i + 1]!;
    const p3 = points[i + 2] ?? p2;
    const c1 = { x: p1.x + (p2.x - p0.x) / 6, y: p1.y + (p2.y - p0.y) / 6 };
    const c2 = { x: p2.x - (p3.x - p1.x) / 6, y: p2.y - (p3.y - p1.y) / 6 };
    const [a, b] = P(c1);
    const [c, e] = P(c2);
    const [f, g] = P(p2);
    d += ` C ${a} ${b} ${c} ${e} ${f} ${g}`;
  }
  return d;
}

// ---- ids and animation

/** An id from the time in ms, with a suffix when the scene already holds it. */
export function uniqueElementId(prefix: string, elements: ReadonlyArray<{ id?: unknown }> | undefined, now = Date.now()): string {
  const taken = new Set((elements ?? []).map((e) => e.id));
  const base = prefix + now;
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(base + '_' + n)) n++;
  return base + '_' + n;
}

export function readAnimation(el: StudioElement): ElementAnimation {
  const a = el.animation ?? (el.style?.animation as ElementAnimation | undefined) ?? el.animation_config;
  return a && typeof a === 'object' ? a : {};
}

export type AnimationTab = 'in' | 'out' | 'loop';

/** One animation change: the whole animation overlaid with the part, and a nonce that replays it on the stage. */
export function animationPatch(el: StudioElement, tab: AnimationTab, part: Record<string, unknown>, now = Date.now()): ElementPatch {
  const current = readAnimation(el);
  const animation: ElementAnimation = { ...current, [tab]: { ...(current[tab] ?? {}), ...part } };
  const style: ElementStyle = { ...el.style, animation, _previewAnimNonce: now, _previewAnimType: tab };
  return { animation, _previewAnimNonce: now, _previewAnimType: tab, style };
}

export function isPictureElement(el: StudioElement): boolean {
  if (el.type === 'brand_icon' || el.type === 'image') return true;
  return el.type === 'sticker' && typeof el.content === 'string' && /^(http|data:|blob:|\/)/.test(el.content);
}
