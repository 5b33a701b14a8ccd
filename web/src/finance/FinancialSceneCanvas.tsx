'use client';
// A financial scene on a canvas of its own size, contained in its box over the theme's background.
import { useEffect, useRef, useState } from 'react';
import type { MediaMap } from './draw';
import { loadFinancialSceneMedia, releaseFinancialSceneMedia } from './media';
import { FinancialSceneRenderer } from './renderer';
import { themeOf, type FinancialScene } from './types';

export interface FinancialSceneCanvasProps {
  spec: FinancialScene;
  frame: number;
  fps?: number;
  className?: string;
}

type Loaded = { spec: FinancialScene; media: MediaMap } | { spec: FinancialScene; error: string };

export function FinancialSceneCanvas({ spec, frame, fps = 30, className }: FinancialSceneCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [loaded, setLoaded] = useState<Loaded | null>(null);

  useEffect(() => {
    let live = true;
    let held = false;
    loadFinancialSceneMedia(spec).then(
      (media) => {
        if (!live) {
          releaseFinancialSceneMedia(spec);
          return;
        }
        held = true;
        setLoaded({ spec, media });
      },
      (e: unknown) => live && setLoaded({ spec, error: e instanceof Error ? e.message : String(e) }),
    );
    return () => {
      live = false;
      if (held) releaseFinancialSceneMedia(spec);
    };
  }, [spec]);

  const ready = loaded && loaded.spec === spec && 'media' in loaded ? loaded : null;
  useEffect(() => {
    const ctx = canvasRef.current?.getContext('2d');
    if (!ctx || !ready) return;
    FinancialSceneRenderer(ctx, spec, frame, fps, ready.media);
  }, [ready, spec, frame, fps]);

  const failure = loaded && loaded.spec === spec && 'error' in loaded ? loaded.error : null;
  const background = themeOf(spec).background;
  return (
    <div className={`relative flex h-full w-full items-center justify-center ${className ?? ''}`} style={{ background }}>
      <canvas
        ref={canvasRef}
        width={spec.width}
        height={spec.height}
        data-scene-canvas="finance"
        style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain', visibility: ready ? 'visible' : 'hidden' }}
      />
      {failure && (
        <div role="alert" className="absolute inset-x-4 top-4 rounded bg-red-600/90 p-3 text-sm text-white">
          {'Không tải được ảnh Finance: ' + failure}
        </div>
      )}
    </div>
  );
}
