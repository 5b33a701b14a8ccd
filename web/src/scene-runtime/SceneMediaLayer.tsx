'use client';
// A scene's own media on the stage, placed by the scene model's rules the export
// draws with: its video framed and graded, else its picture at its focal point, over
// its canvas colour.
import { useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { framedRect, maskUnit, masksClip, paintVideoMask, pictureRect, type Rect, type SceneRecord, type VideoMask } from '@/project/scene-model';
import { SynchronizedVideoScenePlayer, type SynchronizedVideoScenePlayerProps } from './SynchronizedVideoScenePlayer';

/** A rectangle in design pixels as CSS percentages of the design size. */
function placed(r: Rect, w: number, h: number): CSSProperties {
  return { position: 'absolute', left: `${(100 * r.x) / w}%`, top: `${(100 * r.y) / h}%`, width: `${(100 * r.w) / w}%`, height: `${(100 * r.h) / h}%` };
}

/** The mask painted by the export's own canvas code, as a CSS mask over the clip's box. */
function maskImage(mask: VideoMask, w: number, h: number): string | undefined {
  if (!masksClip(mask) || typeof document === 'undefined') return undefined;
  const c = document.createElement('canvas');
  c.width = Math.max(1, Math.round(w));
  c.height = Math.max(1, Math.round(h));
  const ctx = c.getContext('2d');
  if (!ctx) return undefined;
  paintVideoMask(ctx, mask, c.width, c.height, maskUnit(c.width, c.height));
  return `url(${c.toDataURL('image/png')})`;
}

export interface SceneMediaLayerProps {
  record: SceneRecord;
  /** The design size the offsets are given in. */
  width: number;
  height: number;
  /** The player's timing and effect inputs. */
  player?: Omit<SynchronizedVideoScenePlayerProps, 'videoUrl' | 'style' | 'onVideoSize'>;
  children?: ReactNode;
}

export function SceneMediaLayer({ record, width, height, player, children }: SceneMediaLayerProps) {
  const [size, setSize] = useState<{ url: string; w: number; h: number } | null>(null);
  const media = record.media;
  const area: Rect = { x: 0, y: 0, w: width, h: height };
  const known = size && media.kind !== 'colour' && size.url === media.url ? size : null;
  const mw = known?.w ?? 0;
  const mh = known?.h ?? 0;
  const mask = useMemo(() => (mw > 0 && mh > 0 ? maskImage(record.mask, mw, mh) : undefined), [record.mask, mw, mh]);
  let content: ReactNode = null;
  if (media.kind === 'video') {
    const r = known ? framedRect(known.w, known.h, area, record.framing) : framedRect(0, 0, area, record.framing);
    const look = record.look;
    content = (
      <div
        style={{
          ...placed(r, width, height),
          visibility: known ? 'visible' : 'hidden',
          ...(mask ? { maskImage: mask, WebkitMaskImage: mask, maskSize: '100% 100%', WebkitMaskSize: '100% 100%', maskRepeat: 'no-repeat', WebkitMaskRepeat: 'no-repeat' } : {}),
        }}
      >
        <SynchronizedVideoScenePlayer
          {...player}
          videoUrl={media.url}
          lutId={look.lutId}
          lutCustomData={look.lutCustomData}
          lutIntensity={look.lutIntensity}
          lutEnabled={look.lutEnabled}
          protectSkinTone={look.protectSkinTone}
          skinToneIntensity={look.skinToneIntensity}
          colorAdjust={look.colorAdjust ?? null}
          curves={look.curves ?? null}
          style={{ objectFit: 'fill' }}
          onVideoSize={(w, h) => setSize({ url: media.url, w, h })}
        />
      </div>
    );
  } else if (media.kind === 'picture') {
    const r = known ? pictureRect(known.w, known.h, area, record.picture) : area;
    content = (
      <img
        src={media.url}
        alt=""
        draggable={false}
        onLoad={(e) => {
          const img = e.currentTarget;
          if (img.naturalWidth > 0 && img.naturalHeight > 0) setSize({ url: media.url, w: img.naturalWidth, h: img.naturalHeight });
        }}
        style={{ ...placed(r, width, height), maxWidth: 'none', objectFit: 'fill', visibility: known ? 'visible' : 'hidden', pointerEvents: 'none' }}
      />
    );
  }
  return (
    <div data-scene-media={media.kind} style={{ position: 'absolute', inset: 0, overflow: 'hidden', background: record.canvasColour }}>
      {content}
      {children}
    </div>
  );
}
