// The canvas painter of the clean presets, shared by the preview canvas and
// the export, and the bilingual focus layout built on it.
import { roundRect } from '@/scene-spec/canvas';
import { measureTextCached } from './measure';
import {
  CAPTION_HOLD_SEC,
  activeCleanSegmentIndex,
  captionText,
  clamp,
  cleanSegmentWords,
  hasCjk,
  segEnd,
  segStart,
  type CaptionSegmentLike,
  type TextTransform,
  type TimedWord,
} from './segments';

export interface CaptionOptions {
  presetStyle?: string;
  fontSize?: number;
  fontFamily?: string;
  fontWeight?: number | string;
  fontStyle?: string;
  textColor?: string;
  highlightColor?: string;
  widthPercent?: number;
  posX?: number;
  textAlign?: 'left' | 'center' | 'right' | string;
  textTransform?: TextTransform | string;
  opacity?: number;
  blendMode?: string;
  isGlass?: boolean;
  glassBlur?: number;
  glassOpacity?: number;
}

/** Where a caption is drawn: the canvas size, the design scale and the vertical centre in percent. */
export interface CaptionPlacement {
  width: number;
  height: number;
  scale: number;
  posY: number;
}

export interface PaintExtras {
  /** Draws every word as not yet spoken (the dim preview of the next line). */
  noWordTiming?: boolean;
}

const DEFAULT_TEXT = '#FFFFFF';
const DEFAULT_HIGHLIGHT = '#FACC15';
const PANEL = '#101827';

const solid = (v: string | undefined, fallback: string) => (!v || v.includes('gradient') ? fallback : v);

function luminance(color: string): number {
  const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (!m) return 0;
  const hex = m[1]!.length === 3 ? [...m[1]!].map((c) => c + c).join('') : m[1]!;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

interface PlacedWord extends TimedWord {
  index: number;
  width: number;
}

/** Greedy lines no wider than `max`; a word wider than a line is cut into runs that fit. */
export function fillLines(ctx: CanvasRenderingContext2D, words: TimedWord[], gap: number, max: number): PlacedWord[][] {
  const lines: PlacedWord[][] = [];
  let line: PlacedWord[] = [];
  let lineWidth = 0;
  words.forEach((w, index) => {
    const width = measureTextCached(ctx, w.word);
    if (width > max && Array.from(w.word).length > 1) {
      if (line.length) lines.push(line);
      line = [];
      lineWidth = 0;
      let run = '';
      for (const ch of Array.from(w.word)) {
        if (run && measureTextCached(ctx, run + ch) > max) {
          lines.push([{ ...w, word: run, index, width: measureTextCached(ctx, run) }]);
          run = ch;
        } else run += ch;
      }
      if (run) lines.push([{ ...w, word: run, index, width: measureTextCached(ctx, run) }]);
      return;
    }
    const next = line.length ? lineWidth + gap + width : width;
    if (line.length && next > max) {
      lines.push(line);
      line = [{ ...w, index, width }];
      lineWidth = width;
    } else {
      line.push({ ...w, index, width });
      lineWidth = next;
    }
  });
  if (line.length) lines.push(line);
  return lines;
}

/** First line of the two shown: the even index at or below the line of the active (or last started) word. */
export function windowStartLine(lines: { start: number; end: number }[][], t: number): number {
  let activeLine = -1;
  let startedLine = 0;
  lines.forEach((line, i) => {
    for (const w of line) {
      if (w.start <= t && t < w.end && activeLine < 0) activeLine = i;
      if (w.start <= t) startedLine = i;
    }
  });
  const at = activeLine >= 0 ? activeLine : startedLine;
  return at - (at % 2);
}

/** Draws one segment with a clean preset at time t. */
export function paintCleanSegment(
  ctx: CanvasRenderingContext2D,
  segment: CaptionSegmentLike,
  t: number,
  options: CaptionOptions,
  place: CaptionPlacement,
  extras: PaintExtras = {},
): void {
  const preset = options.presetStyle ?? 'karaoke_glow';
  const text = captionText(segment);
  if (!text.trim() || t < segStart(segment) || t > segEnd(segment) + CAPTION_HOLD_SEC) return;
  const { scale, width: W, height: H } = place;
  ctx.save();
  ctx.shadowBlur = 0;
  ctx.shadowColor = 'transparent';
  if ('filter' in ctx) ctx.filter = 'none';
  const alpha = clamp(Number.isFinite(options.opacity) ? (options.opacity as number) : 1, 0, 1);
  ctx.globalAlpha = alpha;

  const size = Math.max(10, options.fontSize || 28) * scale;
  const weight = options.fontWeight || 800;
  let family = options.fontFamily || 'Outfit, Inter, sans-serif';
  let italic = options.fontStyle === 'italic';
  if (preset === 'fashion_serif') {
    italic = true;
    if (!/georgia|serif|playfair|times/i.test(family)) family = 'Georgia, serif';
  }
  ctx.font = `${italic ? 'italic ' : ''}${weight} ${size}px ${family}`;
  ctx.textBaseline = 'alphabetic';

  const textColor = solid(segment.textColor ?? options.textColor, DEFAULT_TEXT);
  const highlight = solid(segment.highlightColor ?? segment.highlight_color ?? options.highlightColor, DEFAULT_HIGHLIGHT);

  const cx = (clamp(Number.isFinite(options.posX) ? (options.posX as number) : 50, 5, 95) / 100) * W;
  const boxW = Math.min((clamp(options.widthPercent ?? 88, 20, 96) / 100) * W, 2 * Math.min(cx, W - cx) - 8 * scale);
  const paneled = preset === 'comic_slant' || preset === 'minimal_bar';
  const pad = paneled ? 0.48 * size : 0;
  const textW = Math.max(20 * scale, boxW - 2 * pad);

  const words = cleanSegmentWords(segment, options.textTransform, preset === 'comic_slant');
  let gap = /\s/.test(text.trim()) || !hasCjk(text) ? measureTextCached(ctx, ' ') : 0;
  if (preset === 'pill_badge') gap += 0.42 * size;

  const lines = fillLines(ctx, words, gap, textW);
  const time = extras.noWordTiming ? -Infinity : t;
  const first = extras.noWordTiming ? 0 : windowStartLine(lines, t);
  const shown = lines.slice(first, first + 2);
  const lineH = 1.48 * size;
  const blockH = shown.length * lineH;
  const centreY = clamp((place.posY / 100) * H, 8 * scale + blockH / 2, H - 8 * scale - blockH / 2);
  const top = centreY - blockH / 2;
  const boxLeft = cx - boxW / 2 + pad;
  const boxRight = cx + boxW / 2 - pad;
  const lineWidth = (line: PlacedWord[]) => line.reduce((a, w, i) => a + w.width + (i ? gap : 0), 0);

  if (paneled && shown.length) {
    const panelTop = top - 0.22 * size;
    const panelH = blockH + 0.44 * size;
    const left = cx - boxW / 2;
    ctx.fillStyle = PANEL;
    roundRect(ctx, left, panelTop, boxW, panelH, (preset === 'comic_slant' ? 2 : 6) * scale);
    ctx.fill();
    ctx.fillStyle = highlight;
    ctx.fillRect(left, panelTop, 3 * scale, panelH);
  }

  let gradient: CanvasGradient | null = null;
  if (preset === 'gradient_wave') {
    gradient = ctx.createLinearGradient(boxLeft, 0, boxRight, 0);
    gradient.addColorStop(0, highlight);
    gradient.addColorStop(1, '#A78BFA');
  }

  shown.forEach((line, li) => {
    const w = lineWidth(line);
    let x = options.textAlign === 'left' ? boxLeft : options.textAlign === 'right' ? boxRight - w : cx - w / 2;
    const baseline = top + li * lineH + lineH / 2 + 0.35 * size;
    for (const word of line) {
      const active = word.start <= time && time < word.end;
      const past = time >= word.end;
      const started = time >= word.start;
      let color = active ? highlight : textColor;
      if (preset === 'comic_slant') color = '#FFFFFF';
      else if (preset === 'minimal_bar' && !active) color = '#FFFFFF';
      if (preset === 'pill_badge') {
        if (active) {
          const p = 0.13 * size;
          ctx.fillStyle = highlight;
          roundRect(ctx, x - p, baseline - 0.35 * size - 0.67 * size, word.width + 2 * p, 1.34 * size, 0.28 * size);
          ctx.fill();
          color = luminance(highlight) > 150 ? PANEL : '#FFFFFF';
        } else color = textColor;
      } else if (preset === 'cyberpunk_neon') {
        color = active || past ? highlight : textColor;
        ctx.globalAlpha = active || past ? alpha : alpha * 0.52;
      } else if (preset === 'spring_bounce' || preset === 'fashion_serif') {
        color = textColor;
      }
      if (preset === 'gradient_wave') {
        ctx.globalAlpha = alpha * 0.45;
        ctx.fillStyle = textColor;
        ctx.fillText(word.word, x, baseline);
        if (started) {
          const f = clamp((time - word.start) / Math.max(0.01, word.end - word.start), 0, 1);
          ctx.save();
          ctx.globalAlpha = alpha;
          ctx.beginPath();
          ctx.rect(x, baseline - 1.5 * size, word.width * f, 2.5 * size);
          ctx.clip();
          ctx.fillStyle = gradient!;
          ctx.fillText(word.word, x, baseline);
          ctx.restore();
        }
      } else {
        ctx.fillStyle = color;
        ctx.fillText(word.word, x, baseline);
      }
      if (active && (preset === 'spring_bounce' || preset === 'fashion_serif')) {
        const thick = preset === 'fashion_serif' ? 0.045 * size : Math.max(scale, 0.09 * size);
        ctx.fillStyle = highlight;
        ctx.fillRect(x, baseline + 0.17 * size, word.width, thick);
      }
      ctx.globalAlpha = alpha;
      x += word.width + gap;
    }
  });
  ctx.restore();
}

/** Paints the segment on screen at t from a list (the clean rule). */
export function paintCleanTrack(
  ctx: CanvasRenderingContext2D,
  segments: CaptionSegmentLike[],
  t: number,
  options: CaptionOptions,
  place: CaptionPlacement,
): void {
  const i = activeCleanSegmentIndex(segments, t);
  if (i >= 0) paintCleanSegment(ctx, segments[i]!, t, options, place);
}

export type SubtitleMode = 'original' | 'translated' | 'bilingual' | 'none' | string;

export interface FocusInput {
  original: CaptionSegmentLike[];
  translated: CaptionSegmentLike[];
  mode: SubtitleMode;
  primary: CaptionOptions;
  secondary: CaptionOptions;
  /** Vertical position (percent or word); default 56. */
  position?: unknown;
}

export const FOCUS_PRIMARY_DEFAULTS: CaptionOptions = { fontSize: 22, textColor: '#FFFFFF', highlightColor: '#FACC15' };
export const FOCUS_SECONDARY_DEFAULTS: CaptionOptions = { fontSize: 16, textColor: '#FDE047' };

function matchingTranslation(seg: CaptionSegmentLike, translated: CaptionSegmentLike[]): CaptionSegmentLike | undefined {
  if (seg.id !== undefined && seg.id !== null) {
    const byId = translated.find((s) => s.id === seg.id);
    if (byId) return byId;
  }
  return translated.find((s) => segStart(s) < segEnd(seg) && segEnd(s) > segStart(seg));
}

/** The bilingual focus layout ("Language Focus"), in preview and export alike. */
export function paintBilingualFocus(
  ctx: CanvasRenderingContext2D,
  input: FocusInput,
  t: number,
  place: Omit<CaptionPlacement, 'posY'> & { posY: number },
): void {
  const { scale, height: H } = place;
  const primary = { ...FOCUS_PRIMARY_DEFAULTS, ...strip(input.primary) };
  const secondary = { ...FOCUS_SECONDARY_DEFAULTS, ...strip(input.secondary) };
  const followed = input.mode === 'translated' ? input.translated : input.original;
  const i = activeCleanSegmentIndex(followed, t);
  if (i < 0) return;
  const seg = followed[i]!;
  if (input.mode === 'translated') {
    paintCleanSegment(ctx, seg, t, { ...secondary, presetStyle: 'spring_bounce' }, place);
    return;
  }
  const h = (primary.fontSize || 22) * scale;
  const primaryBlock = 2.96 * h;
  const secondaryBlock = 2.96 * (secondary.fontSize || 16) * scale;
  const gapH = 0.6 * h;
  const bilingual = input.mode === 'bilingual';
  const below = (bilingual ? gapH + secondaryBlock : 0) + 2.1 * h;
  const margin = 8 * scale;
  const wanted = (place.posY / 100) * H;
  const centre = clamp(wanted, margin + primaryBlock / 2, H - margin - below - primaryBlock / 2);
  const at = (y: number) => (y / H) * 100;
  paintCleanSegment(ctx, seg, t, { ...primary, presetStyle: 'spring_bounce' }, { ...place, posY: at(centre) });
  let y = centre + primaryBlock / 2;
  if (bilingual) {
    const tr = matchingTranslation(seg, input.translated);
    if (tr) {
      const timed = { ...tr, start: segStart(seg), end: segEnd(seg), words: undefined };
      paintCleanSegment(ctx, timed, t, { ...secondary, presetStyle: 'fashion_serif' }, { ...place, posY: at(y + gapH + secondaryBlock / 2) });
    }
    y += gapH + secondaryBlock;
  }
  const next = input.original[i + 1];
  if (next && input.mode !== 'translated') {
    const dim = { ...next, start: t, end: t, words: undefined };
    paintCleanSegment(
      ctx,
      dim,
      t,
      {
        ...primary,
        presetStyle: 'karaoke_glow',
        fontSize: 0.72 * (primary.fontSize || 22),
        highlightColor: primary.textColor,
        opacity: 0.38,
      },
      { ...place, posY: at(y + 1.05 * h) },
      { noWordTiming: true },
    );
  }
}

/** Drops unset fields so defaults show through a spread. */
function strip(o: CaptionOptions | undefined): CaptionOptions {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(o ?? {})) if (v !== undefined && v !== null && v !== '') out[k] = v;
  return out as CaptionOptions;
}
