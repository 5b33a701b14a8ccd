// How the canvas draws one overlay element, from the fields the export reads:
// which text renderer, its colours and stroke, the animation clock (with the
// inspector's replay), the gradient card and the vocabulary card.
import type { OverlayElement } from '@/project/types';
import { elementAnimationState, type AnimationDescription, type ElementAnimationState } from '@/export/frames/animation';
import { MIRROR_GLASS_PRESETS } from '@/scene-runtime/MirrorGlassText';

type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const str = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);
const colorsOf = (g: Json): string[] => (Array.isArray(g.colors) ? g.colors.filter((c): c is string => typeof c === 'string' && c !== '') : []);

/** How long the inspector's replay of an animation runs, by wall clock. */
export const REPLAY_MS = 2_200;

export type TextRenderer = 'mirror' | 'blend' | 'block';

export function blendModeOf(el: OverlayElement): string {
  const s = rec(el.style);
  return str(el.blend_mode) ?? str(s.mixBlendMode) ?? str(s.blendMode) ?? 'normal';
}

export function textRenderer(el: OverlayElement): TextRenderer {
  const s = rec(el.style);
  const blend = blendModeOf(el);
  if (s.isMirrorGlass === true || el.is_mirror_glass === true || blend === 'mirror-glass' || s.isSeeThrough === true || el.is_see_through === true) return 'mirror';
  return blend !== 'normal' ? 'blend' : 'block';
}

export interface CanvasTextProps {
  color: string;
  gradientColors?: string[];
  gradientDirection: string;
  blendMode?: string;
  strokeWidth: number;
  strokeColor?: string;
  /** The blend renderer's drawing area (px). */
  area?: { width: number; height: number };
}

function stroke(el: OverlayElement) {
  const s = rec(el.style);
  return {
    width: num(el.stroke_width) ?? num(s.borderWidth) ?? num(s.strokeWidth) ?? 0,
    color: str(el.stroke_color) ?? str(s.borderColor) ?? str(s.strokeColor),
  };
}

const cssDirection = (d: string | undefined) => (!d ? 'horizontal' : /135|45|diag/.test(d) ? 'diagonal' : /bottom|top|vertical/.test(d) ? 'vertical' : 'horizontal');

/** What `MirrorGlassText` is given for a mirror-glass or blend-mode element. */
export function canvasTextProps(el: OverlayElement): CanvasTextProps {
  const s = rec(el.style);
  const g = rec(s.gradient);
  const own = colorsOf(g);
  const st = stroke(el);
  if (textRenderer(el) === 'mirror') {
    const name = str(s.mirrorGlassStyle) ?? str(el.mirror_glass_style) ?? str(s.mirrorGlassPreset);
    const preset = MIRROR_GLASS_PRESETS.find((p) => p.id === name) ?? MIRROR_GLASS_PRESETS[1];
    return {
      color: str(s.color) ?? '#00F2FE',
      gradientColors: own.length >= 2 ? own : preset ? [...preset.colors] : ['#00F2FE', '#0072FF'],
      gradientDirection: cssDirection('135deg'),
      strokeWidth: st.width,
      strokeColor: st.color,
    };
  }
  const fontSize = num(s.fontSize) ?? 24;
  return {
    color: str(s.color) ?? '#FF512F',
    gradientColors: g.enabled && own.length >= 2 ? own : undefined,
    gradientDirection: cssDirection(str(g.direction)),
    blendMode: blendModeOf(el),
    strokeWidth: st.width,
    strokeColor: st.color ?? '#FFFFFF',
    area: { width: Math.max(220, 4 * (num(el.width) ?? 80)), height: Math.max(120, 4 * fontSize) },
  };
}

export function animationOf(el: OverlayElement): AnimationDescription | null {
  const a = el.animation ?? rec(el.style).animation ?? el.animation_config;
  return a && typeof a === 'object' ? (a as AnimationDescription) : null;
}

/** Whether the inspector's replay mark still runs at wall-clock time `nowMs`. */
export function replaying(el: OverlayElement, nowMs: number): boolean {
  const mark = num(el._previewAnimNonce);
  return mark !== undefined && nowMs >= mark && nowMs - mark < REPLAY_MS;
}

/**
 * The animation state at scene time `sceneSec`: the element's own time over
 * its span, or during a replay the wall-clock time since the mark (an "out"
 * replay plays the out part from its start).
 */
export function elementAnimationAt(el: OverlayElement, sceneSec: number, nowMs: number): ElementAnimationState {
  const anim = animationOf(el);
  const start = num(el.start_sec) ?? 0;
  const d = Math.max(0.1, (num(el.end_sec) ?? 99_999) - start);
  if (anim && replaying(el, nowMs)) {
    const elapsed = (nowMs - (el._previewAnimNonce as number)) / 1000;
    if (el._previewAnimType === 'out') {
      const outLen = Math.max(0.05, Math.min(num(rec(anim.out).duration) ?? 0.4, 0.5 * d));
      return elementAnimationState(anim, d - outLen + elapsed, d);
    }
    return elementAnimationState(anim, elapsed, d);
  }
  return elementAnimationState(anim, sceneSec - start, d);
}

/** The typewriter's cut: the first ceil(length × ratio) characters. */
export function typewriterText(text: string, ratio: number): string {
  if (ratio >= 1) return text;
  const chars = Array.from(text);
  return chars.slice(0, Math.ceil(chars.length * Math.max(0, ratio))).join('');
}

/** The element's own opacity (the text renderer applies it for glass and blend texts). */
export function ownOpacity(el: OverlayElement): number {
  return num(el.opacity) ?? num(rec(el.style).opacity) ?? 1;
}

export interface GradientBoxLook {
  widthPercent?: number;
  heightPx: number;
  heightPercent: number;
  stopPercent: number;
  background: string;
  opacity: number;
  label: string;
}

export function gradientBoxLook(el: OverlayElement): GradientBoxLook {
  const s = rec(el.style);
  const heightPercent = num(s.gradientHeightPercent) ?? 35;
  const stopPercent = num(s.gradientStopPercent) ?? 30;
  const color = str(s.gradientColor) ?? str(s.backgroundColor) ?? '#0F172A';
  return {
    widthPercent: num(el.width),
    heightPx: 4.5 * heightPercent,
    heightPercent,
    stopPercent,
    background: `linear-gradient(to top, ${color} 0%, ${color} ${stopPercent}%, transparent 100%)`,
    opacity: num(el.opacity) ?? num(s.gradientOpacity) ?? 0.9,
    label: `Khung Gradient (${heightPercent}% Chiều cao • Đậm ${stopPercent}%)`,
  };
}

export function vocabCardLines(el: OverlayElement): { title: string; rows: string[] } {
  const items = Array.isArray(el.items) ? (el.items as unknown[]).map(rec) : [];
  return {
    title: str(el.content) ?? 'Từ vựng cốt lõi',
    rows: items.map((it) => `• ${String(it.term ?? '')}${str(it.type) ? ` (${it.type as string})` : ''}: ${String(it.meaning ?? '')}`),
  };
}

/** The scene video frame as the preview places it, in stage px before its offsets and zoom. */
export function videoFrameBox(stage: { width: number; height: number }, languageStyle: boolean, heightPercent: number | undefined, aspect: string | undefined) {
  if (languageStyle) {
    const width = Math.min(320, stage.width - 40);
    return { left: (stage.width - width) / 2, top: 48, width, height: (width * 10) / 16 };
  }
  let height: number;
  if (heightPercent !== undefined) height = (stage.height * heightPercent) / 100;
  else {
    const m = /^(\d+(?:\.\d+)?):(\d+(?:\.\d+)?)$/.exec(aspect && aspect !== 'auto' ? aspect : '16:9');
    height = m ? (stage.width * Number(m[2])) / Number(m[1]) : (stage.width * 9) / 16;
  }
  height = Math.min(stage.height, height);
  return { left: 0, top: (stage.height - height) / 2, width: stage.width, height };
}

const signed = (v: number) => (v > 0 ? `+${v}` : String(v));

export function videoFrameLabel(heightPercent: number, x: number, y: number, scale: number): string {
  return `• Cao: ${heightPercent}% • X: ${signed(x)}px, Y: ${signed(y)}px • Zoom: ${Math.round(scale * 100)}%`;
}

export const isLanguageStyle = (s: string) => s === 'learn_language_video' || /^(learn_language|video_subtitle|language_learning)/.test(s);

/** A subtitle box's vertical position: a number, a number as text or a named place, within 5 … 95. */
export function subtitleBoxPosition(v: unknown, which: 'orig' | 'trans'): number {
  if (v === 'top') return which === 'orig' ? 12 : 20;
  if (v === 'middle') return 50;
  if (v === 'bottom') return which === 'orig' ? 82 : 88;
  const k = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return Math.min(95, Math.max(5, typeof k === 'number' && Number.isFinite(k) ? k : which === 'orig' ? 82 : 88));
}
