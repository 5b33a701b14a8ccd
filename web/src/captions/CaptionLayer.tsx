'use client';
// One caption track over the preview stage: clean presets on the canvas,
// the others through the layered renderer; and the "Language Focus" layer.
import { useEffect, useRef, useState } from 'react';
import { useCurrentFrame, useVideoConfig } from '@/playback';
import { isCleanCaptionPreset } from './catalog';
import { CleanCaptionCanvas } from './CleanCaptionCanvas';
import { ensureCaptionFonts } from './fonts';
import { LAYERED_FONT_FAMILY, LayeredCaptions } from './LayeredCaptions';
import type { CaptionOptions, SubtitleMode } from './painter';
import { designWidth, type CaptionSegmentLike } from './segments';

export interface CaptionLayerProps extends CaptionOptions {
  segments: CaptionSegmentLike[];
  /** Vertical position: percent or "top" / "middle" / "bottom"; default 82 (layered: the bottom band). */
  position?: unknown;
  /** The project's visual style (news styles lift the layered captions). */
  visualStyle?: string;
  /** Seconds; by default the playback engine's frame divided by its rate. */
  time?: number;
}

function usePlaybackTime(time?: number): { t: number; fps: number; width: number; height: number } {
  const frame = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  return { t: time ?? frame / (fps || 30), fps: fps || 30, width, height };
}

function useElementSize<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [size, setSize] = useState({ w: 0, h: 0 });
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver((entries) => {
      const r = entries[0]?.contentRect;
      if (r) setSize({ w: r.width, h: r.height });
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return [ref, size] as const;
}

export function CaptionLayer(props: CaptionLayerProps) {
  const { segments, position, visualStyle, time, ...options } = props;
  const preset = options.presetStyle ?? 'karaoke_glow';
  const { t, fps, width, height } = usePlaybackTime(time);
  const [ref, size] = useElementSize<HTMLDivElement>();
  const clean = isCleanCaptionPreset(preset) && preset !== 'rolling_shadowing';
  const family = options.fontFamily || LAYERED_FONT_FAMILY;

  useEffect(() => {
    if (!clean) void ensureCaptionFonts([`400 20px ${family}`, `700 20px ${family}`, `800 20px ${family}`, `900 20px ${family}`]);
  }, [clean, family]);

  if (preset === 'rolling_shadowing')
    return (
      <CleanCaptionCanvas
        time={t}
        tracks={[]}
        focus={{ original: segments, translated: [], mode: 'original', primary: options, secondary: {}, position }}
      />
    );
  if (clean) return <CleanCaptionCanvas time={t} tracks={[{ segments, position, options: { ...options, presetStyle: preset } }]} />;

  const dw = designWidth(width, height);
  const dh = (dw * height) / Math.max(1, width);
  const k = size.w ? size.w / dw : 0;
  return (
    <div ref={ref} aria-hidden="true" className="pointer-events-none absolute inset-0 z-30 overflow-hidden">
      {k > 0 && (
        <div style={{ transform: `scale(${k})`, transformOrigin: '0 0', width: dw, height: dh }}>
          <LayeredCaptions
            segments={segments}
            time={t}
            fps={fps}
            designWidth={dw}
            designHeight={dh}
            options={{ ...options, presetStyle: preset }}
            position={position}
            visualStyle={visualStyle}
          />
        </div>
      )}
    </div>
  );
}

export interface BilingualFocusLayerProps {
  originalSegments: CaptionSegmentLike[];
  translatedSegments: CaptionSegmentLike[];
  subtitleMode: SubtitleMode;
  primary: CaptionOptions;
  secondary: CaptionOptions;
  position?: unknown;
  time?: number;
}

/** The "Language Focus" preview: the original line, its translation and a dim next line. */
export function BilingualFocusLayer({ originalSegments, translatedSegments, subtitleMode, primary, secondary, position, time }: BilingualFocusLayerProps) {
  const { t } = usePlaybackTime(time);
  return (
    <CleanCaptionCanvas
      time={t}
      tracks={[]}
      focus={{ original: originalSegments, translated: translatedSegments, mode: subtitleMode, primary, secondary, position }}
    />
  );
}
