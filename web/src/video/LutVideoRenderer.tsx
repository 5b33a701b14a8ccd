'use client';

// The preview's graded video: a video element with a WebGL canvas above it
// that shows each frame through the look pipeline.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MutableRefObject, type RefObject } from 'react';
import { findPersistedMedia } from '@/project';
import { toAssetUrl } from '@/project/bridge';
import {
  areCurvesActive,
  buildColorAdjustFilter,
  isColorAdjustActive,
  vignetteOverlayStyle,
  type ColorAdjust,
  type ToneCurves,
} from '@/looks/color-adjust';
import { isEffectSet } from '@/looks/effect-codes';
import { CUSTOM_LUT_ID } from '@/looks/lut-catalog';
import { lutManager } from '@/looks/lut-manager';
import { LutWebGLRenderer } from '@/looks/LutWebGLRenderer';

export const VIDEO_FRAME_RENDERED_EVENT = 'fen:video-frame-rendered';
export const GRADED_CANVAS_MAX_SIDE = 1080;

export interface LutVideoRendererProps {
  src?: string | null;
  className?: string;
  style?: CSSProperties;
  muted?: boolean;
  playsInline?: boolean;
  autoPlay?: boolean;
  loop?: boolean;
  isPlaying?: boolean;
  lutId?: string | null;
  lutIntensity?: number;
  lutEnabled?: boolean;
  lutCustomData?: string | null;
  protectSkinTone?: boolean;
  skinToneIntensity?: number;
  colorAdjust?: ColorAdjust | null;
  curves?: ToneCurves | null;
  effectId?: string | null;
  effectTime?: number;
  effectProgress?: number;
  effectIntensity?: number;
  videoRef?: RefObject<HTMLVideoElement | null> | MutableRefObject<HTMLVideoElement | null> | ((el: HTMLVideoElement | null) => void);
  onLoadedMetadata?: (e: Event) => void;
  onTimeUpdate?: (e: Event) => void;
  onEnded?: (e: Event) => void;
  crossOrigin?: '' | 'anonymous' | 'use-credentials';
}

/** The graded canvas size for a video size: longer side at most 1080, even sides of at least 2. */
export function gradedCanvasSize(videoWidth: number, videoHeight: number): [number, number] {
  const w = videoWidth || 1080;
  const h = videoHeight || 1920;
  const scale = Math.min(1, GRADED_CANVAS_MAX_SIDE / Math.max(w, h));
  const even = (v: number) => Math.max(2, Math.round((v * scale) / 2) * 2);
  return [even(w), even(h)];
}

/** Whether a source needs cross-origin mode to be drawn into the canvas. */
export function needsAnonymousCors(src: string): boolean {
  if (!/^https?:/i.test(src)) return false;
  if (/^(blob:|data:|asset:)/i.test(src)) return false;
  return !(src.includes('localhost') || src.includes('127.0.0.1') || src.includes('vantrel'));
}

/** The address the element loads: a short blob URL with a persisted copy becomes that copy. */
export function playableSource(src: string | null | undefined): string {
  if (!src) return '';
  if (src.startsWith('blob:') && src.length < 150) {
    const copy = findPersistedMedia(src);
    if (copy?.assetUrl) return copy.assetUrl;
    if (copy?.localPath) return toAssetUrl(copy.localPath);
  }
  return src;
}

export function LutVideoRenderer(props: LutVideoRendererProps) {
  const {
    src,
    className,
    style,
    muted = true,
    playsInline = true,
    autoPlay = false,
    loop = false,
    isPlaying = false,
    lutId,
    lutIntensity = 0.85,
    lutEnabled = true,
    lutCustomData,
    protectSkinTone = false,
    skinToneIntensity = 0.8,
    colorAdjust,
    curves,
    effectId,
    effectTime,
    effectProgress = 0,
    effectIntensity = 1,
    videoRef,
    onLoadedMetadata,
    onTimeUpdate,
    onEnded,
    crossOrigin,
  } = props;

  const video = useRef<HTMLVideoElement | null>(null);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const renderer = useRef<LutWebGLRenderer | null>(null);
  const drawing = useRef(false);
  const lastTime = useRef(-1);
  const [drawn, setDrawn] = useState(false);
  const [lutReady, setLutReady] = useState(false);

  const lookOn = lutEnabled && (!!lutId || !!lutCustomData) && lutIntensity > 0;
  const effectOn = isEffectSet(effectId);
  const adjustOn = isColorAdjustActive(colorAdjust) || areCurvesActive(curves);
  const gpu = lookOn || effectOn || adjustOn;

  // Latest values for the draw loop without re-subscribing it.
  const live = useRef(props);
  // eslint-disable-next-line react-hooks/refs -- the latest values are kept in refs for the animation loop and callbacks
  live.current = props;
  const state = useRef({ lookOn, effectOn, gpu });
  // eslint-disable-next-line react-hooks/refs -- the latest values are kept in refs for the animation loop and callbacks
  state.current = { lookOn, effectOn, gpu };

  const setVideo = useCallback(
    // eslint-disable-next-line react-hooks/immutability -- a forwarded ref is set like React sets it
    (el: HTMLVideoElement | null) => {
      video.current = el;
      if (typeof videoRef === 'function') videoRef(el);
      // eslint-disable-next-line react-hooks/immutability -- a forwarded ref is set like React sets it
      else if (videoRef) (videoRef as MutableRefObject<HTMLVideoElement | null>).current = el;
    },
    [videoRef],
  );

  const draw = useCallback((force: boolean) => {
    const el = video.current;
    const r = renderer.current;
    const c = canvas.current;
    if (drawing.current || !r || !r.isReady() || !el || !c || !state.current.gpu) return;
    if (el.readyState < 2 || !el.videoWidth || !el.videoHeight) return;
    const p = live.current;
    if (!force && el.paused && !state.current.effectOn && Math.abs(el.currentTime - lastTime.current) < 0.002) return;
    drawing.current = true;
    try {
      const [w, h] = gradedCanvasSize(el.videoWidth, el.videoHeight);
      r.render(el, state.current.lookOn ? (p.lutIntensity ?? 0.85) : 0, w, h, {
        forceTextureUpload: force,
        sharpness: 0,
        waitForGpu: false,
        protectSkinTone: !!p.protectSkinTone,
        skinToneIntensity: p.skinToneIntensity ?? 0.8,
        effectId: state.current.effectOn ? (p.effectId ?? undefined) : undefined,
        time: typeof p.effectTime === 'number' ? p.effectTime : el.currentTime,
        effectProg: p.effectProgress ?? 0,
        effectIntensity: p.effectIntensity ?? 1,
        colorAdjust: p.colorAdjust ?? null,
        curves: p.curves ?? null,
      });
      lastTime.current = el.currentTime;
      setDrawn(true);
      window.dispatchEvent(new CustomEvent(VIDEO_FRAME_RENDERED_EVENT, { detail: { time: el.currentTime } }));
    } catch (e) {
      console.warn('[LutVideoRenderer] graded draw failed:', e);
    } finally {
      drawing.current = false;
    }
  }, []);

  // The renderer, made on first need for this element's canvas.
  useLayoutEffect(() => {
    if (!gpu || renderer.current || !canvas.current) return;
    const el = video.current;
    const [w, h] = gradedCanvasSize(el?.videoWidth ?? 0, el?.videoHeight ?? 0);
    renderer.current = new LutWebGLRenderer(w, h, canvas.current, false);
  }, [gpu]);

  useEffect(
    () => () => {
      renderer.current?.destroy();
      renderer.current = null;
    },
    [],
  );

  // The look's table.
  useEffect(() => {
    const r = renderer.current;
    if (!r) return;
    if (!lookOn) {
      r.uploadLut(null);
      setLutReady(false);
      return;
    }
    let cancelled = false;
    const id = lutId || CUSTOM_LUT_ID;
    lutManager()
      .getParsedLut(id, lutCustomData ?? undefined)
      .then((lut) => {
        if (cancelled || renderer.current !== r) return;
        try {
          r.uploadLut(lut);
        } catch (e) {
          console.warn('[LutVideoRenderer] look not usable:', e);
          r.uploadLut(null);
        }
        setLutReady(true);
      });
    return () => {
      cancelled = true;
    };
  }, [lookOn, lutId, lutCustomData, gpu]);

  // Source.
  const playable = playableSource(src);
  useEffect(() => {
    const el = video.current;
    if (!el) return;
    const cors = crossOrigin !== undefined ? crossOrigin : needsAnonymousCors(playable) ? 'anonymous' : null;
    if (cors === null) el.removeAttribute('crossorigin');
    else el.crossOrigin = cors;
    if (playable && el.getAttribute('src') !== playable) {
      el.src = playable;
      el.load();
    }
  }, [playable, crossOrigin]);

  // Property changes force a draw.
  useEffect(() => {
    draw(true);
  }, [draw, lutIntensity, lookOn, lutReady, effectId, effectTime, effectProgress, effectIntensity, colorAdjust, curves, protectSkinTone, skinToneIntensity, gpu]);

  // Play state.
  useEffect(() => {
    const el = video.current;
    if (!el) return;
    if (isPlaying && el.paused) el.play().catch(() => {});
    else if (!isPlaying && !el.paused) el.pause();
  }, [isPlaying, playable]);

  // While playing: an animation-frame loop.
  useEffect(() => {
    const el = video.current;
    if (!el) return;
    let raf = 0;
    const tick = () => {
      raf = requestAnimationFrame(tick);
      if (el.paused) return;
      if (state.current.effectOn || Math.abs(el.currentTime - lastTime.current) > 0.001) draw(false);
    };
    const start = () => {
      cancelAnimationFrame(raf);
      raf = requestAnimationFrame(tick);
    };
    const stop = () => cancelAnimationFrame(raf);
    const reset = () => {
      renderer.current?.invalidateVideoCache();
      draw(true);
    };
    const onPause = () => {
      stop();
      reset();
    };
    const forced = () => draw(true);
    const onTime = () => {
      if (el.paused) draw(true);
    };
    const onCanPlay = () => {
      if (state.current.lookOn) draw(true);
    };
    el.addEventListener('play', start);
    el.addEventListener('playing', start);
    el.addEventListener('pause', onPause);
    el.addEventListener('seeked', reset);
    el.addEventListener('ended', forced);
    el.addEventListener('timeupdate', onTime);
    el.addEventListener('loadeddata', forced);
    el.addEventListener('canplay', onCanPlay);
    if (!el.paused) start();
    return () => {
      stop();
      el.removeEventListener('play', start);
      el.removeEventListener('playing', start);
      el.removeEventListener('pause', onPause);
      el.removeEventListener('seeked', reset);
      el.removeEventListener('ended', forced);
      el.removeEventListener('timeupdate', onTime);
      el.removeEventListener('loadeddata', forced);
      el.removeEventListener('canplay', onCanPlay);
    };
  }, [draw]);

  const fit = style?.objectFit ?? 'cover';
  const ownFilter = typeof style?.filter === 'string' ? style.filter : '';
  const cssFilter = gpu ? ownFilter : [ownFilter, buildColorAdjustFilter(colorAdjust, curves)].filter(Boolean).join(' ');
  const vignette = gpu ? undefined : vignetteOverlayStyle(colorAdjust);
  const showCanvas = gpu && (drawn || effectOn || adjustOn);
  const { filter: _ignored, objectFit: _fit, ...boxStyle } = style ?? {};
  void _ignored;
  void _fit;

  return (
    <div className={className} style={{ position: 'relative', overflow: 'hidden', ...boxStyle, ...(cssFilter ? { filter: cssFilter } : {}) }}>
      <video
        ref={setVideo}
        muted={muted}
        playsInline={playsInline}
        autoPlay={autoPlay}
        loop={loop}
        preload="auto"
        onLoadedMetadata={(e) => onLoadedMetadata?.(e.nativeEvent)}
        onTimeUpdate={(e) => onTimeUpdate?.(e.nativeEvent)}
        onEnded={(e) => onEnded?.(e.nativeEvent)}
        style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: fit, zIndex: 1 }}
      />
      <canvas
        ref={canvas}
        data-testid="lut-video-canvas"
        style={{
          position: 'absolute',
          inset: 0,
          width: '100%',
          height: '100%',
          objectFit: fit,
          zIndex: 2,
          opacity: 0.999,
          pointerEvents: 'none',
          display: showCanvas ? 'block' : 'none',
        }}
      />
      {vignette && <div style={vignette} />}
    </div>
  );
}
