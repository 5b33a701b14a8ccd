'use client';
// One transition body drawn between two pictures on a WebGL1 canvas. The canvas
// keeps one renderer (context, buffer, two textures) for its lifetime; it
// compiles again only when the body changes and uploads a picture only when its URL does.
import { useEffect, useRef, type CSSProperties } from 'react';
import { TransitionRenderer, type TransitionSlot } from './transition-renderer';

export interface GlslTransitionCanvasProps {
  fromImage?: string | null;
  toImage?: string | null;
  progress: number;
  glslSource?: string | null;
  width?: number;
  height?: number;
  style?: CSSProperties;
  className?: string;
}

export function GlslTransitionCanvas({
  fromImage,
  toImage,
  progress,
  glslSource,
  width = 1080,
  height = 1920,
  style,
  className,
}: GlslTransitionCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const rendererRef = useRef<TransitionRenderer | null>(null);
  const urls = useRef<Partial<Record<TransitionSlot, string>>>({});
  const latest = useRef({ progress, width, height });
  // Image loads draw with the newest values; effects run in order, so this one comes first.
  useEffect(() => {
    latest.current = { progress, width, height };
  });
  const redraw = () => rendererRef.current?.draw(latest.current.progress, latest.current.width, latest.current.height);

  useEffect(() => {
    if (!canvasRef.current || rendererRef.current) return;
    rendererRef.current = new TransitionRenderer(canvasRef.current);
    urls.current = {};
  }, []);

  useEffect(() => {
    rendererRef.current?.setBody(glslSource);
    redraw();
  }, [glslSource]);

  useEffect(() => {
    const r = rendererRef.current;
    if (!r) return;
    for (const [slot, url] of [['from', fromImage], ['to', toImage]] as const) {
      if (!url || urls.current[slot] === url) continue;
      urls.current[slot] = url;
      const img = new Image();
      img.crossOrigin = 'anonymous';
      img.onload = () => {
        if (rendererRef.current !== r || urls.current[slot] !== url) return;
        r.setImage(slot, img);
        redraw();
      };
      img.onerror = () => {
        if (urls.current[slot] === url) urls.current[slot] = undefined;
      };
      img.src = url;
    }
  }, [fromImage, toImage]);

  useEffect(() => {
    redraw();
  }, [progress, width, height]);

  useEffect(
    () => () => {
      rendererRef.current?.destroy();
      rendererRef.current = null;
    },
    [],
  );

  return <canvas ref={canvasRef} width={width} height={height} style={style} className={className} />;
}
