'use client';
// The layered preview renderer: the presets that are not drawn on the canvas,
// laid out as styled text over the stage in design pixels and scaled to it.
import type { CSSProperties, ReactNode } from 'react';
import type { CaptionOptions } from './painter';
import {
  activeLayeredSegmentIndex,
  applyTransform,
  balancedLines,
  captionText,
  clamp,
  layeredSegmentWords,
  segEnd,
  segStart,
  type CaptionSegmentLike,
  type TimedWord,
} from './segments';
import { SCATTER_ALIGN, SCATTER_SCALES, gradientStops, keyWordIndex, keyWordPaint, previewChunk, scatterRows, walkTalkChunks } from './walk-talk';

export const LAYERED_FONT_FAMILY = '"Montserrat", "Be Vietnam Pro", "Plus Jakarta Sans", sans-serif';
const NEWS_STYLES = new Set(['video_news_60s', 'news_video', 'breaking_news', 'video_news']);

export interface LayeredCaptionsProps {
  segments: CaptionSegmentLike[];
  /** Seconds. */
  time: number;
  fps: number;
  /** Design width of the frame: 640 landscape, 480 square, 360 portrait. */
  designWidth: number;
  designHeight: number;
  options: CaptionOptions;
  position?: unknown;
  visualStyle?: string;
}

/** Characters per line of the layered renderer. */
export function charsPerLine(designW: number, baseSize: number): number {
  return Math.max(22, Math.floor((0.84 * designW) / Math.max(1, 0.52 * baseSize)));
}

function placement(position: unknown, visualStyle: string | undefined): CSSProperties {
  const pct = typeof position === 'number' ? position : typeof position === 'string' && /^\s*-?\d+(\.\d+)?%?\s*$/.test(position) ? Number.parseFloat(position) : NaN;
  if (Number.isFinite(pct)) return { top: `${clamp(pct, 5, 95)}%`, transform: 'translate(-50%, -50%)' };
  if (position === 'top') return { top: '12%', transform: 'translateX(-50%)' };
  if (position === 'middle') return { top: '50%', transform: 'translate(-50%, -50%)' };
  return { bottom: NEWS_STYLES.has(visualStyle ?? '') ? '34%' : '14%', transform: 'translateX(-50%)' };
}

const gradientText = (from: string, to: string): CSSProperties => ({
  backgroundImage: `linear-gradient(180deg, ${from}, ${to})`,
  WebkitBackgroundClip: 'text',
  backgroundClip: 'text',
  color: 'transparent',
  WebkitTextFillColor: 'transparent',
});

export function LayeredCaptions({ segments, time, fps, designWidth: dw, designHeight: dh, options, position, visualStyle }: LayeredCaptionsProps) {
  const i = activeLayeredSegmentIndex(segments, time);
  if (i < 0) return null;
  const seg = segments[i]!;
  const preset = options.presetStyle ?? 'clean_sentence_text';
  const words = layeredSegmentWords(seg).map((w) => ({ ...w, word: applyTransform(w.word, options.textTransform) }));
  if (!words.length) return null;
  const R = Math.max(9, Math.round(options.fontSize || 28));
  const U = charsPerLine(dw, R);
  const split = balancedLines(words.map((w) => w.word), U);
  let k = 0;
  const lines: TimedWord[][] = split.map((l) => l.map(() => words[k++]!));
  const longest = Math.max(...split.map((l) => l.join(' ').length));
  const G = longest > U ? Math.max(9, Math.round(R * Math.min(1, Math.max(0.62, U / longest)))) : R;
  const wordGap = Math.max(2, Math.round(0.22 * G));
  const lineGap = Math.max(2, Math.round(0.16 * G));
  const family = options.fontFamily || LAYERED_FONT_FAMILY;
  const text = options.textColor || '#FFFFFF';
  const width = clamp(options.widthPercent ?? (preset === 'random_size_scatter' ? 40 : 90), 20, 98);
  const active = (w: TimedWord) => w.start <= time && time <= w.end;
  const whiteSet = !options.textColor || options.textColor.toUpperCase() === '#FFFFFF';

  const block: CSSProperties = {
    position: 'absolute',
    left: `${clamp(options.posX ?? 50, 5, 95)}%`,
    width: `${width}%`,
    textAlign: (options.textAlign as CSSProperties['textAlign']) || 'center',
    opacity: clamp(options.opacity ?? 1, 0, 1),
    mixBlendMode: (options.blendMode as CSSProperties['mixBlendMode']) || 'normal',
    fontFamily: family,
    fontSize: G,
    lineHeight: 1.15,
    color: text,
    ...placement(position, visualStyle),
  };
  const lineStyle: CSSProperties = { display: 'flex', flexWrap: 'wrap', justifyContent: block.textAlign === 'left' ? 'flex-start' : block.textAlign === 'right' ? 'flex-end' : 'center', columnGap: wordGap, marginBottom: lineGap };

  let body: ReactNode;
  const wordLines = (style: (w: TimedWord) => CSSProperties, lineCss: CSSProperties = {}) =>
    lines.map((line, li) => (
      <div key={li} style={{ ...lineStyle, ...lineCss }}>
        {line.map((w, wi) => (
          <span key={wi} style={{ display: 'inline-block', ...style(w) }}>
            {w.word}
          </span>
        ))}
      </div>
    ));
  const wholeLines = (css: CSSProperties, boxCss?: CSSProperties) =>
    lines.map((line, li) => (
      <div key={li} style={{ ...lineStyle, ...css }}>
        <span style={boxCss}>{line.map((w) => w.word).join(' ')}</span>
      </div>
    ));

  switch (preset) {
    case 'see_through_glass':
      body = wordLines((w) =>
        active(w)
          ? { fontWeight: 900, transform: 'scale(1.12)', WebkitTextStroke: '1px #FFFFFF', ...gradientText('#FFFFFF', options.highlightColor || '#FF512F') }
          : { fontWeight: 900, ...gradientText('rgba(255,255,255,0.95)', 'rgba(255,255,255,0.65)') },
      );
      break;
    case 'clean_sentence_text':
      body = wholeLines({ fontSize: 0.95 * G, fontWeight: 800, color: text });
      break;
    case 'clean_white':
      body = wordLines((w) =>
        active(w)
          ? { fontWeight: 800, transform: 'scale(1.08)', boxShadow: `inset 0 -${0.12 * G}px 0 ${options.highlightColor || '#38BDF8'}` }
          : { fontWeight: 800 },
      );
      break;
    case 'clean_black': {
      const dark = whiteSet ? '#0F172A' : text;
      body = wordLines((w) => (active(w) ? { fontWeight: 900, color: options.highlightColor || '#0284C7', transform: 'scale(1.12)' } : { fontWeight: 900, color: dark }));
      break;
    }
    case 'block_white_on_black':
      body = wholeLines({ fontSize: 0.95 * G, fontWeight: 700 }, { background: 'rgba(0, 0, 0, 0.92)', border: '1px solid rgba(255, 255, 255, 0.12)', borderRadius: 8, padding: '0.2em 0.6em' });
      break;
    case 'block_black_on_white':
      body = wholeLines({ fontSize: 0.95 * G, fontWeight: 800, color: whiteSet ? '#0F172A' : text }, { background: 'rgba(255, 255, 255, 0.96)', borderRadius: 8, padding: '0.2em 0.6em' });
      break;
    case 'lyric_slide_left': {
      const chunks: TimedWord[][] = [];
      for (let c = 0; c < words.length; c += 3) chunks.push(words.slice(c, c + 3));
      const chunk = chunks.find((c, ci) => c[0]!.start - 0.35 <= time && (ci === chunks.length - 1 || time < chunks[ci + 1]![0]!.start));
      body = chunk ? (
        <div style={lineStyle}>
          {chunk.map((w, wi) => {
            const ahead = w.start - time;
            const slide = ahead > 0.35 ? { transform: 'translateX(260px)', opacity: 0 } : ahead > 0 ? { transform: 'translateX(140px)', opacity: 0.75 } : {};
            return (
              <span key={wi} style={{ display: 'inline-block', fontSize: 1.05 * G, fontWeight: 900, transition: 'transform 0.35s, opacity 0.35s', ...slide, ...(active(w) ? { transform: 'scale(1.15)' } : {}) }}>
                {w.word}
              </span>
            );
          })}
        </div>
      ) : null;
      break;
    }
    case 'random_size_scatter':
      body = scatterRows(words).map((row, ri) => (
        <div key={ri} style={{ ...lineStyle, justifyContent: SCATTER_ALIGN[ri] === 'left' ? 'flex-start' : SCATTER_ALIGN[ri] === 'right' ? 'flex-end' : 'center' }}>
          {row.map((w, wi) => (
            <span key={wi} style={{ fontSize: G * SCATTER_SCALES[ri]!, fontWeight: SCATTER_SCALES[ri]! > 1.2 ? 900 : 700, visibility: time >= w.start ? 'visible' : 'hidden', color: active(w) ? options.highlightColor || '#FFE600' : text }}>
              {w.word}
            </span>
          ))}
        </div>
      ));
      break;
    case 'editorial_walk_talk': {
      const chunk = previewChunk(walkTalkChunks(words), time);
      if (!chunk) return null;
      const key = keyWordIndex(chunk);
      const paint = keyWordPaint(chunk.words[key] as never, options.highlightColor, chunk.index);
      const stops = gradientStops(paint);
      const keyCss: CSSProperties = { fontSize: 2.2 * G, fontWeight: 900, lineHeight: 1, ...(stops ? gradientText(stops[0], stops[1]) : { color: paint }) };
      const wordEl = (wi: number) => (
        <span key={wi} style={wi === key ? keyCss : { fontWeight: 700 }}>
          {chunk.words[wi]?.word}
        </span>
      );
      const rows = chunk.layout === 1 ? [[0], [1], [2, 3]] : chunk.layout === 2 ? [[0], [1], [2]] : chunk.layout === 3 ? [chunk.words.map((_, wi) => wi)] : [[0, 1], [2]];
      body = rows.map((r, ri) => (
        <div key={ri} style={{ ...lineStyle, fontFamily: '"Playfair Display", "DM Serif Display", Georgia, serif', alignItems: 'baseline', transform: chunk.layout === 2 ? `translateX(${(ri - 1) * 18}%)` : undefined }}>
          {r.filter((wi) => wi < chunk.words.length).map(wordEl)}
        </div>
      ));
      break;
    }
    case 'news_flash': {
      const w = words.find(active) ?? words[0]!;
      body = <div style={{ ...lineStyle, fontSize: 1.35 * G, fontWeight: 900, letterSpacing: 2, textTransform: 'uppercase' }}>{w.word.toUpperCase()}</div>;
      break;
    }
    case 'typewriter_cursor': {
      const full = captionText(seg);
      const dur = Math.max(0.3, segEnd(seg) - segStart(seg));
      const typing = Math.max(0.3, Math.min(0.55 * dur, full.length / 38));
      const shown = full.slice(0, Math.round(clamp((time - segStart(seg)) / typing, 0, 1) * full.length));
      const cursorOn = Math.floor(Math.floor(time * fps) / 8) % 2 === 0;
      body = (
        <div style={{ ...lineStyle, fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', fontSize: 0.9 * G }}>
          <span style={{ background: 'rgba(0, 0, 0, 0.85)', color: whiteSet ? '#A7F3D0' : text, padding: '0.2em 0.5em', borderRadius: 6, whiteSpace: 'pre-wrap' }}>
            {shown}
            <span style={{ opacity: cursorOn ? 1 : 0 }}>▌</span>
          </span>
        </div>
      );
      break;
    }
    default:
      body = wordLines((w) => (active(w) ? { color: options.highlightColor || '#FACC15', fontWeight: 800 } : { fontWeight: 800 }));
  }

  return (
    <div data-layered-caption={preset} aria-hidden="true" style={{ position: 'absolute', left: 0, top: 0, width: dw, height: dh, pointerEvents: 'none' }}>
      <div style={block}>{body}</div>
    </div>
  );
}
