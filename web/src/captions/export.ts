// Caption drawing of one export frame: the clean presets through the same
// canvas painter as the preview, the others through the export's line painter
// and its own lyric layouts.
import { isCleanCaptionPreset } from './catalog';
import { ensureCaptionFonts } from './fonts';
import { measureCacheEpoch, measureTextCached } from './measure';
import { paintBilingualFocus, paintCleanSegment, type CaptionOptions, type SubtitleMode } from './painter';
import {
  activeCleanSegmentIndex,
  applyTransform,
  captionText,
  clamp,
  designWidth,
  horizontalPercent,
  segEnd,
  segStart,
  verticalPercent,
  type CaptionSegmentLike,
  type TimedWord,
} from './segments';
import {
  SCATTER_ALIGN,
  SCATTER_SCALES,
  exportChunk,
  gradientStops,
  keyWordIndex,
  keyWordPaint,
  scatterRows,
  walkTalkChunks,
} from './walk-talk';

export interface ExportCaptionLine extends CaptionOptions {
  /** Vertical position: a percent, "70%", "top", "middle"/"center" or "bottom". */
  position?: unknown;
}

export interface ExportCaptionSettings {
  /** False when subtitles are switched off for this export. */
  enabled?: boolean;
  subtitleMode?: SubtitleMode;
  original?: ExportCaptionLine;
  translated?: ExportCaptionLine;
}

export interface ExportCaptionFrame {
  width: number;
  height: number;
  originalSegments: CaptionSegmentLike[];
  translatedSegments: CaptionSegmentLike[];
}

const ORIGINAL_DEFAULTS: ExportCaptionLine = {
  presetStyle: 'karaoke_glow',
  fontSize: 32,
  textColor: '#FFFFFF',
  highlightColor: '#FBBF24',
  fontFamily: 'Outfit, Inter, sans-serif',
};
const TRANSLATED_DEFAULTS: ExportCaptionLine = {
  presetStyle: 'block_white_on_black',
  fontSize: 24,
  textColor: '#475569',
  highlightColor: '#FBBF24',
  fontFamily: 'Inter, sans-serif',
};

const BLENDS = new Set([
  'multiply', 'screen', 'overlay', 'darken', 'lighten', 'color-dodge', 'color-burn', 'hard-light',
  'soft-light', 'difference', 'exclusion', 'hue', 'saturation', 'color', 'luminosity',
]);

function defined<T extends object>(o: T | undefined): Partial<T> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(o ?? {})) if (v !== undefined && v !== null && v !== '') out[k] = v;
  return out as Partial<T>;
}

/** The caption settings of a project document (its "caption_", "trans_caption_" and position fields). */
export function captionSettingsFromProject(doc: Record<string, unknown>, enabled = true): ExportCaptionSettings {
  const line = (prefix: string, posPrefix: string): ExportCaptionLine => {
    const f = (name: string) => doc[`${prefix}${name}`] as never;
    return {
      presetStyle: f('preset_style'),
      fontSize: f('font_size'),
      fontFamily: f('font_family'),
      fontWeight: f('font_weight'),
      fontStyle: f('font_style'),
      textColor: f('text_color'),
      highlightColor: f('highlight_color'),
      widthPercent: f('width_percent'),
      textAlign: f('text_align'),
      textTransform: f('text_transform'),
      opacity: f('opacity'),
      blendMode: f('blend_mode'),
      isGlass: f('is_glass'),
      glassBlur: f('glass_blur'),
      glassOpacity: f('glass_opacity'),
      posX: doc[`${posPrefix}subs_pos_x`] as never,
      position: doc[`${posPrefix}subs_pos_y`],
    };
  };
  const mode = doc.subtitle_mode as string | undefined;
  return {
    enabled: enabled && mode !== 'off',
    subtitleMode: mode === 'off' ? 'none' : mode,
    original: line('caption_', ''),
    translated: line('trans_caption_', 'trans_'),
  };
}

/** The canvas font texts a frame of these settings draws with (to load them before drawing). */
export function exportCaptionFonts(settings: ExportCaptionSettings): string[] {
  const o = { ...ORIGINAL_DEFAULTS, ...defined(settings.original) };
  const tr = { ...TRANSLATED_DEFAULTS, ...defined(settings.translated) };
  const fonts: string[] = [];
  for (const l of [o, tr])
    for (const w of [400, 600, 700, 800, 900]) {
      fonts.push(`${w} 32px ${l.fontFamily}`);
      fonts.push(`italic ${w} 32px ${l.fontFamily}`);
    }
  fonts.push(`italic 700 32px 'Playfair Display', Georgia, serif`, `900 32px "Montserrat", "Be Vietnam Pro", sans-serif`);
  return fonts;
}

function activeLoose(list: CaptionSegmentLike[], t: number): number {
  return list.findIndex((s) => segStart(s) <= t && t <= segEnd(s) + 0.2);
}

/** Draws the captions of one export frame at time t. */
export function drawExportCaptions(
  ctx: CanvasRenderingContext2D,
  settings: ExportCaptionSettings,
  t: number,
  frame: ExportCaptionFrame,
): void {
  const mode = settings.subtitleMode || 'bilingual';
  if (settings.enabled === false || mode === 'none' || mode === 'off') return;
  const o = { ...ORIGINAL_DEFAULTS, ...defined(settings.original) };
  const tr = { ...TRANSLATED_DEFAULTS, ...defined(settings.translated) };
  const scale = frame.width / designWidth(frame.width, frame.height);
  const base = { width: frame.width, height: frame.height, scale };

  if (o.presetStyle === 'rolling_shadowing') {
    paintBilingualFocus(
      ctx,
      { original: frame.originalSegments, translated: frame.translatedSegments, mode, primary: o, secondary: tr },
      t,
      { ...base, posY: verticalPercent(o.position, 56, true) },
    );
    return;
  }

  const pick = (list: CaptionSegmentLike[], preset: string | undefined) =>
    isCleanCaptionPreset(preset) ? activeCleanSegmentIndex(list, t) : activeLoose(list, t);
  const oi = mode === 'translated' ? -1 : pick(frame.originalSegments, o.presetStyle);
  const ti = mode === 'original' ? -1 : pick(frame.translatedSegments, tr.presetStyle);
  const showsTranslated = ti >= 0;

  if (oi >= 0) {
    const clean = isCleanCaptionPreset(o.presetStyle);
    const line = { ...o, fontWeight: o.fontWeight ?? (clean ? 800 : 'bold'), widthPercent: o.widthPercent ?? 88 };
    drawOne(ctx, frame.originalSegments[oi]!, t, line, { ...base, posY: verticalPercent(o.position, showsTranslated ? 56 : 70, true) }, settings.original?.highlightColor);
  }
  if (ti >= 0) {
    const clean = isCleanCaptionPreset(tr.presetStyle);
    const set = settings.translated?.textColor;
    const color = clean
      ? tr.textColor
      : tr.presetStyle === 'block_black_on_white' || tr.presetStyle === 'clean_black'
        ? '#0F172A'
        : set && set.toUpperCase() !== '#475569'
          ? set
          : '#FFFFFF';
    const line = {
      ...tr,
      textColor: color,
      fontWeight: tr.fontWeight ?? (clean ? 800 : '600'),
      widthPercent: tr.widthPercent ?? o.widthPercent,
      posX: tr.posX ?? o.posX,
    };
    drawOne(ctx, frame.translatedSegments[ti]!, t, line, { ...base, posY: verticalPercent(tr.position, 67, true) }, settings.translated?.highlightColor);
  }
}

interface Place {
  width: number;
  height: number;
  scale: number;
  posY: number;
}

// `chosenHighlight`: the highlight the user set; the walk-and-talk key words
// take the chunk's gradient when there is none, as in the preview.
function drawOne(ctx: CanvasRenderingContext2D, seg: CaptionSegmentLike, t: number, line: ExportCaptionLine, place: Place, chosenHighlight?: string) {
  if (isCleanCaptionPreset(line.presetStyle)) {
    paintCleanSegment(ctx, seg, t, line, place);
    return;
  }
  const preset = line.presetStyle ?? '';
  ctx.save();
  ctx.globalAlpha = clamp(Number.isFinite(line.opacity) ? (line.opacity as number) : 1, 0, 1);
  if (preset !== 'editorial_walk_talk' && line.blendMode && BLENDS.has(line.blendMode))
    ctx.globalCompositeOperation = line.blendMode as GlobalCompositeOperation;
  const size = Math.max(10, line.fontSize || 28) * place.scale * (preset === 'minimal_bar' ? 0.9 : 1);
  const words = exportWords(seg, line.textTransform);
  if (preset === 'news_flash') drawNewsFlash(ctx, words, t, line, size, place);
  else if (preset === 'editorial_walk_talk') drawWalkTalk(ctx, words, t, line, size, place, chosenHighlight);
  else if (preset === 'random_size_scatter') drawScatter(ctx, words, t, line, size, place);
  else if (preset === 'lyric_slide_left') drawSlide(ctx, words, t, line, size, place);
  else drawLines(ctx, words, t, line, size, place);
  ctx.restore();
}

function exportWords(seg: CaptionSegmentLike, transform: string | undefined): TimedWord[] {
  const text = captionText(seg);
  const own = (seg.words ?? []).filter((w) => String(w.word ?? '').trim() && Number.isFinite(w.start) && Number.isFinite(w.end));
  const words: TimedWord[] = own.length
    ? own.map((w) => ({ word: String(w.word).trim(), start: w.start as number, end: w.end as number }))
    : (() => {
        const parts = text.split(/\s+/).filter(Boolean);
        const share = Math.max(0.1, segEnd(seg) - segStart(seg)) / Math.max(1, parts.length);
        return parts.map((word, i) => ({ word, start: segStart(seg) + i * share, end: segStart(seg) + (i + 1) * share }));
      })();
  return words.map((w) => ({ ...w, word: applyTransform(w.word, transform, true) }));
}

const fontOf = (line: ExportCaptionLine, size: number, weight?: number | string, italic = false) =>
  `${italic || line.fontStyle === 'italic' ? 'italic ' : ''}${weight ?? line.fontWeight ?? 'bold'} ${size}px ${line.fontFamily}`;

const isActive = (w: TimedWord, t: number) => w.start <= t && t <= w.end;

function drawNewsFlash(ctx: CanvasRenderingContext2D, words: TimedWord[], t: number, line: ExportCaptionLine, size: number, p: Place) {
  const word = (words.find((w) => isActive(w, t)) ?? words[0])?.word.toUpperCase();
  if (!word) return;
  ctx.font = fontOf(line, 1.35 * size, 900);
  if ('letterSpacing' in ctx) (ctx as unknown as { letterSpacing: string }).letterSpacing = `${2 * p.scale}px`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = line.textColor ?? '#FFFFFF';
  const x = line.posX !== undefined ? (horizontalPercent(line.posX) / 100) * p.width : p.width / 2;
  ctx.fillText(word, x, (p.posY / 100) * p.height);
}

/** How many caption line splits are kept; emptied whole when full. */
export const LINE_SPLIT_LIMIT = 512;
// A segment is split the same way on every frame it shows: the split is kept
// as line lengths, per font, width and words (the words' times are the frame's own).
const splits = new Map<string, number[]>();

export function lineSplitCacheSize(): number {
  return splits.size;
}

/** `splitExportLines`, worked out once per font, width and words. */
export function cachedExportLines(ctx: CanvasRenderingContext2D, words: TimedWord[], limit: number): TimedWord[][] {
  const key = measureCacheEpoch() + '\u0000' + ctx.font + '\u0000' + limit + '\u0000' + words.map((w) => w.word).join('\u0001');
  let lengths = splits.get(key);
  if (!lengths) {
    lengths = splitExportLines(ctx, words, limit).map((l) => l.length);
    if (splits.size >= LINE_SPLIT_LIMIT) splits.clear();
    splits.set(key, lengths);
  }
  const lines: TimedWord[][] = [];
  let at = 0;
  for (const n of lengths) {
    lines.push(words.slice(at, at + n));
    at += n;
  }
  return lines;
}

/** One line when it fits; else the best balanced two-line split that fits; else greedy lines. */
export function splitExportLines(ctx: CanvasRenderingContext2D, words: TimedWord[], limit: number): TimedWord[][] {
  const width = (ws: TimedWord[]) => measureTextCached(ctx, ws.map((w) => w.word).join(' '));
  if (width(words) <= limit) return [words];
  let best: TimedWord[][] | null = null;
  let bestDiff = Infinity;
  for (let i = 1; i < words.length; i++) {
    const a = words.slice(0, i);
    const b = words.slice(i);
    const wa = width(a);
    const wb = width(b);
    if (wa <= limit && wb <= limit && Math.abs(wa - wb) < bestDiff) {
      best = [a, b];
      bestDiff = Math.abs(wa - wb);
    }
  }
  if (best) return best;
  const lines: TimedWord[][] = [];
  let cur: TimedWord[] = [];
  for (const w of words) {
    if (cur.length && width([...cur, w]) > limit) {
      lines.push(cur);
      cur = [];
    }
    cur.push(w);
  }
  if (cur.length) lines.push(cur);
  return lines;
}

/** Where a caption block is centred across the frame: its horizontal position, as the stage places it. */
function centreX(line: ExportCaptionLine, p: Place): number {
  return (horizontalPercent(line.posX) / 100) * p.width;
}

function translucent(color: string, alpha: number): string {
  const m = /^#?([0-9a-f]{6})$/i.exec(color);
  if (!m) return color;
  const n = parseInt(m[1]!, 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${clamp(alpha, 0, 1)})`;
}

function roundRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number) {
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, Math.min(r, w / 2, h / 2));
}

function drawLines(ctx: CanvasRenderingContext2D, words: TimedWord[], t: number, line: ExportCaptionLine, size: number, p: Place) {
  const preset = line.presetStyle ?? '';
  const s = p.scale;
  ctx.font = fontOf(line, size);
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  const limit = ((line.widthPercent ?? 88) / 100) * p.width;
  const lines = cachedExportLines(ctx, words, limit);
  const lineH = 1.35 * size;
  const top = (p.posY / 100) * p.height - (lines.length * lineH) / 2;
  const gap = measureTextCached(ctx, ' ');
  const text = line.textColor ?? '#FFFFFF';
  const highlight = line.highlightColor;
  lines.forEach((ws, li) => {
    const widths = ws.map((w) => measureTextCached(ctx, w.word));
    const total = widths.reduce((a, b) => a + b, 0) + gap * (ws.length - 1);
    const y = top + li * lineH + lineH / 2;
    let x = centreX(line, p) - total / 2;
    const box =
      preset === 'block_white_on_black'
        ? { fill: 'rgba(0, 0, 0, 0.88)', stroke: 'rgba(255, 255, 255, 0.12)', lw: 1 * s }
        : preset === 'block_black_on_white'
          ? { fill: 'rgba(255, 255, 255, 0.96)', stroke: 'rgba(0, 0, 0, 0.08)', lw: 1.5 * s }
          : null;
    if (box) {
      const px = Math.max(16 * s, Math.round(0.65 * size));
      const py = Math.max(6 * s, Math.round(0.24 * size));
      roundRect(ctx, x - px, y - size / 2 - py, total + 2 * px, size + 2 * py, Math.max(8 * s, Math.round(0.3 * size)));
      ctx.fillStyle = box.fill;
      ctx.fill();
      ctx.strokeStyle = box.stroke;
      ctx.lineWidth = box.lw;
      ctx.stroke();
    }
    ws.forEach((w, wi) => {
      const active = isActive(w, t);
      const cxw = x + widths[wi]! / 2;
      if (preset === 'see_through_glass') {
        const k = active ? 1.12 : 1;
        ctx.font = fontOf(line, size * k);
        const ww = measureTextCached(ctx, w.word);
        if (active) {
          const g = ctx.createLinearGradient(cxw - ww / 2, 0, cxw + ww / 2, 0);
          g.addColorStop(0, '#FFE600');
          g.addColorStop(1, highlight || '#FF512F');
          ctx.lineWidth = 2.5 * s;
          ctx.strokeStyle = '#FFFFFF';
          ctx.strokeText(w.word, cxw - ww / 2, y);
          ctx.fillStyle = g;
        } else {
          ctx.lineWidth = 2 * s;
          ctx.strokeStyle = 'rgba(0, 0, 0, 0.5)';
          ctx.strokeText(w.word, cxw - ww / 2, y);
          ctx.fillStyle = text;
        }
        ctx.fillText(w.word, cxw - ww / 2, y);
        ctx.font = fontOf(line, size);
      } else {
        let color = text;
        if (preset === 'clean_white') color = '#FFFFFF';
        else if (preset === 'clean_black') color = '#0F172A';
        else if (!preset.startsWith('block_') && preset !== 'clean_sentence_text') {
          color = active ? highlight || '#D97706' : text;
          if (line.isGlass) color = translucent(color, (line.glassOpacity ?? 0.75) + (active ? 0.2 : 0));
        }
        ctx.fillStyle = color;
        ctx.fillText(w.word, x, y);
        if (preset === 'clean_white' && active) ctx.fillRect(x, y + 0.6 * size, widths[wi]!, 2 * s);
      }
      x += widths[wi]! + gap;
    });
  });
}

function drawScatter(ctx: CanvasRenderingContext2D, words: TimedWord[], t: number, line: ExportCaptionLine, size: number, p: Place) {
  const rows = scatterRows(words);
  const s = p.scale;
  const heights = rows.map((_, i) => 1.15 * size * SCATTER_SCALES[i]! + 4 * s);
  const total = heights.reduce((a, b) => a + b, 0);
  let y = clamp((p.posY / 100) * p.height - total / 2, 10 * s, p.height - 10 * s - total);
  const width = ((line.widthPercent ?? 40) / 100) * p.width;
  const left = centreX(line, p) - width / 2;
  ctx.textBaseline = 'middle';
  rows.forEach((row, i) => {
    const k = SCATTER_SCALES[i]!;
    ctx.font = fontOf(line, size * k, k > 1.2 ? 900 : 700);
    const gap = measureTextCached(ctx, ' ');
    const widths = row.map((w) => measureTextCached(ctx, w.word));
    const rowW = widths.reduce((a, b) => a + b, 0) + gap * (row.length - 1);
    const align = SCATTER_ALIGN[i]!;
    let x = align === 'left' ? left : align === 'right' ? left + width - rowW : centreX(line, p) - rowW / 2;
    x = clamp(x, 10 * s, p.width - 10 * s - rowW);
    const cy = y + heights[i]! / 2;
    row.forEach((w, wi) => {
      if (t >= w.start) {
        ctx.fillStyle = isActive(w, t) ? line.highlightColor || '#FFE600' : line.textColor || '#FFFFFF';
        ctx.fillText(w.word, x, cy);
      }
      x += widths[wi]! + gap;
    });
    y += heights[i]!;
  });
}

function drawSlide(ctx: CanvasRenderingContext2D, words: TimedWord[], t: number, line: ExportCaptionLine, size: number, p: Place) {
  const chunks: TimedWord[][] = [];
  for (let i = 0; i < words.length; i += 3) chunks.push(words.slice(i, i + 3));
  const chunk = chunks.find((c, i) => c[0]!.start - 0.35 <= t && (i === chunks.length - 1 || t < chunks[i + 1]![0]!.start));
  if (!chunk) return;
  const s = p.scale;
  const base = 1.05 * size;
  ctx.font = fontOf(line, base, 900);
  ctx.textBaseline = 'middle';
  const gap = measureTextCached(ctx, ' ');
  const widths = chunk.map((w) => measureTextCached(ctx, w.word));
  const total = widths.reduce((a, b) => a + b, 0) + gap * (chunk.length - 1);
  let x = centreX(line, p) - total / 2;
  const y = (p.posY / 100) * p.height;
  chunk.forEach((w, i) => {
    const ahead = w.start - t;
    const alpha = ctx.globalAlpha;
    let dx = 0;
    if (ahead > 0.35) dx = 260 * s;
    else if (ahead > 0) {
      dx = 140 * s * (ahead / 0.35);
      ctx.globalAlpha = alpha * 0.75;
    }
    if (ahead <= 0.35) {
      const active = isActive(w, t);
      ctx.font = fontOf(line, active ? base * 1.15 : base, 900);
      ctx.fillStyle = line.textColor || '#FFFFFF';
      ctx.fillText(w.word, x + dx, y);
      ctx.font = fontOf(line, base, 900);
    }
    ctx.globalAlpha = alpha;
    x += widths[i]! + gap;
  });
}

function drawWalkTalk(ctx: CanvasRenderingContext2D, words: TimedWord[], t: number, line: ExportCaptionLine, size: number, p: Place, chosenHighlight?: string) {
  const chunk = exportChunk(walkTalkChunks(words), t);
  if (!chunk) return;
  const family = line.fontFamily && line.fontFamily !== ORIGINAL_DEFAULTS.fontFamily ? line.fontFamily : '"Playfair Display", "DM Serif Display", Georgia, serif';
  const key = keyWordIndex(chunk);
  const keyScale = chunk.layout === 4 ? 2.5 : chunk.layout === 3 ? 1.35 : 2.2;
  const font = (k: number, w: number) => `${w} ${size * k}px ${family}`;
  // rows of [word index, scale] per layout
  const rows: number[][] =
    chunk.layout === 1
      ? [[0], [1], [2, 3]]
      : chunk.layout === 2
        ? [[0], [1], [2]]
        : chunk.layout === 3
          ? [chunk.words.map((_, i) => i)]
          : [[0, 1], [2]];
  const heights = rows.map((r) => Math.max(...r.filter((i) => i < chunk.words.length).map((i) => (i === key ? keyScale : 1))) * size * 1.1);
  const total = heights.reduce((a, b) => a + b, 0);
  let y = clamp((p.posY / 100) * p.height - total / 2, 10 * p.scale, p.height - 10 * p.scale - total);
  ctx.textBaseline = 'middle';
  rows.forEach((row, ri) => {
    const ids = row.filter((i) => i < chunk.words.length);
    const parts = ids.map((i) => {
      ctx.font = font(i === key ? keyScale : 1, i === key ? 900 : 700);
      return { i, w: measureTextCached(ctx, chunk.words[i]!.word) };
    });
    const gap = 0.3 * size;
    const rowW = parts.reduce((a, b) => a + b.w, 0) + gap * (parts.length - 1);
    const stagger = chunk.layout === 2 ? (ri - 1) * 0.18 * p.width : 0;
    let x = clamp(centreX(line, p) - rowW / 2 + stagger, 10 * p.scale, p.width - 10 * p.scale - rowW);
    const cy = y + heights[ri]! / 2;
    for (const { i, w } of parts) {
      const word = chunk.words[i]!;
      ctx.font = font(i === key ? keyScale : 1, i === key ? 900 : 700);
      if (i === key) paintKeyWord(ctx, word, chosenHighlight, chunk.index, x, cy, w, size * keyScale);
      else {
        ctx.fillStyle = line.textColor || '#FFFFFF';
        ctx.fillText(word.word, x, cy);
      }
      x += w + gap;
    }
    y += heights[ri]!;
  });
}

function paintKeyWord(ctx: CanvasRenderingContext2D, word: TimedWord, highlight: string | undefined, chunkIndex: number, x: number, y: number, w: number, h: number) {
  const paint = keyWordPaint(word as never, highlight, chunkIndex);
  const stops = gradientStops(paint);
  if (!stops) {
    ctx.fillStyle = paint;
    ctx.fillText(word.word, x, y);
    return;
  }
  const alpha = ctx.globalAlpha;
  const g = ctx.createLinearGradient(x, y - h / 2, x + w, y + h / 2);
  g.addColorStop(0, stops[0]);
  g.addColorStop(1, stops[1]);
  ctx.globalCompositeOperation = 'difference';
  ctx.fillStyle = '#FFFFFF';
  ctx.fillText(word.word, x, y);
  ctx.globalCompositeOperation = 'overlay';
  ctx.fillStyle = g;
  ctx.fillText(word.word, x, y);
  ctx.globalCompositeOperation = 'color';
  ctx.globalAlpha = alpha * 0.6;
  ctx.fillText(word.word, x, y);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = alpha;
}

/** Loads the faces a frame of these settings needs; call once before drawing export frames. */
export function ensureExportCaptionFonts(settings: ExportCaptionSettings, sampleText?: string): Promise<void> {
  return ensureCaptionFonts(exportCaptionFonts(settings), sampleText);
}
