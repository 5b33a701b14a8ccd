'use client';
// The canvas over the stage that draws the clean presets and the focus layout.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ensureCaptionFonts } from './fonts';
import { clearMeasureCache } from './measure';
import { paintBilingualFocus, paintCleanTrack, type CaptionOptions, type FocusInput } from './painter';
import { designWidth, verticalPercent, type CaptionSegmentLike } from './segments';

export interface CleanCaptionTrack {
  segments: CaptionSegmentLike[];
  /** Vertical position: percent or "top" / "middle" / "bottom"; default 82. */
  position?: unknown;
  options: CaptionOptions;
}

export interface CleanCaptionCanvasProps {
  /** Seconds. */
  time: number;
  tracks: CleanCaptionTrack[];
  focus?: FocusInput;
  /** Draws in the page flow at this height (design width = element width) instead of over the stage. */
  inlineHeight?: number;
}

function fontsOf(tracks: CleanCaptionTrack[], focus?: FocusInput): string[] {
  const opts = [...tracks.map((t) => t.options), ...(focus ? [focus.primary, focus.secondary] : [])];
  return opts.map((o) => `${o.fontStyle === 'italic' ? 'italic ' : ''}${o.fontWeight || 800} 20px ${o.fontFamily || 'Outfit, Inter, sans-serif'}`);
}

export function CleanCaptionCanvas({ time, tracks, focus, inlineHeight }: CleanCaptionCanvasProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const [fontsEpoch, setFontsEpoch] = useState(0);
  const [size, setSize] = useState({ w: 0, h: 0 });

  const draw = useCallback(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const rect = canvas.getBoundingClientRect();
    const ratio = Math.min(2, window.devicePixelRatio || 1);
    const w = Math.max(1, Math.round(rect.width * ratio));
    const h = Math.max(1, Math.round(rect.height * ratio));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.clearRect(0, 0, w, h);
    const design = inlineHeight !== undefined ? Math.max(1, rect.width) : designWidth(rect.width, rect.height);
    const scale = w / design;
    if (focus) {
      paintBilingualFocus(ctx, focus, time, { width: w, height: h, scale, posY: verticalPercent(focus.position, 56) });
    }
    for (const track of tracks)
      paintCleanTrack(ctx, track.segments, time, track.options, { width: w, height: h, scale, posY: verticalPercent(track.position, 82) });
  }, [time, tracks, focus, inlineHeight]);

  // time, tracks, element size or freshly loaded fonts
  useEffect(draw, [draw, size, fontsEpoch]);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver((entries) => {
      const r = entries[0]?.contentRect;
      if (r) setSize({ w: r.width, h: r.height });
    });
    ro.observe(canvas);
    return () => ro.disconnect();
  }, []);

  const fontKey = fontsOf(tracks, focus).join('\n');
  useEffect(() => {
    let live = true;
    const refresh = () => {
      if (!live) return;
      clearMeasureCache();
      setFontsEpoch((n) => n + 1);
    };
    void ensureCaptionFonts(fontKey.split('\n')).then(refresh);
    const set = document.fonts;
    set?.addEventListener?.('loadingdone', refresh);
    void set?.ready.then(refresh);
    return () => {
      live = false;
      set?.removeEventListener?.('loadingdone', refresh);
    };
  }, [fontKey]);

  return (
    <canvas
      ref={ref}
      data-clean-caption="v1"
      aria-hidden="true"
      className={inlineHeight !== undefined ? 'pointer-events-none block w-full' : 'pointer-events-none absolute inset-0 z-30 h-full w-full'}
      style={inlineHeight !== undefined ? { height: inlineHeight } : undefined}
    />
  );
}
