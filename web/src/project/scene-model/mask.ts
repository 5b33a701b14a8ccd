// The video mask ("Mặt Nạ"): a shape over the scene's clip, in the clip's own frame,
// traced by one function onto a 2D canvas for both the stage and the export.
import { clamp, number, rec, text, type Json } from './values';

export const MASK_SHAPES = ['none', 'split', 'filmstrip', 'circle', 'rectangle', 'heart', 'star', 'text', 'brush', 'pen'] as const;
export type MaskShape = (typeof MASK_SHAPES)[number];

export interface VideoMask {
  shape: MaskShape;
  scale: number;
  /** Offset of the shape's centre in % of the clip's width and height. */
  x: number;
  y: number;
  rotation: number;
  feather: number;
  roundCorners: number;
  inverted: boolean;
  text: string;
}

export function videoMaskOf(raw: Json): VideoMask {
  const m = rec(raw.video_mask);
  const shape = text(m.shape);
  return {
    shape: shape && (MASK_SHAPES as readonly string[]).includes(shape) ? (shape as MaskShape) : 'none',
    scale: clamp(number(m.scale) ?? 1, 0.1, 2),
    x: clamp(number(m.x) ?? 0, -50, 50),
    y: clamp(number(m.y) ?? 0, -50, 50),
    rotation: number(m.rotation) ?? 0,
    feather: clamp(number(m.feather) ?? 0, 0, 100),
    roundCorners: Math.max(0, number(m.round_corners) ?? 0),
    inverted: m.inverted === true,
    text: text(m.text) ?? 'TEXT',
  };
}

export const masksClip = (m: VideoMask) => m.shape !== 'none';

type Paint = Pick<CanvasRenderingContext2D,
  'save' | 'restore' | 'translate' | 'rotate' | 'beginPath' | 'moveTo' | 'lineTo' | 'bezierCurveTo' | 'arc' | 'ellipse' | 'closePath' | 'fill' |
  'fillRect' | 'rect' | 'roundRect' | 'fillText' | 'stroke' | 'quadraticCurveTo'> & {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  lineCap: CanvasLineCap;
  font: string;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
  filter: string;
  globalCompositeOperation: GlobalCompositeOperation;
};

/**
 * Paints the mask's opaque part in white on a clear w x h canvas (the clip's frame);
 * `unit` turns the feather's design pixels into this canvas's pixels.
 */
export function paintVideoMask(ctx: Paint, m: VideoMask, w: number, h: number, unit = 1): void {
  ctx.save();
  ctx.fillStyle = '#FFFFFF';
  ctx.strokeStyle = '#FFFFFF';
  if (m.feather > 0) ctx.filter = `blur(${(m.feather * unit) / 2}px)`;
  if (m.inverted) {
    ctx.fillRect(0, 0, w, h);
    ctx.globalCompositeOperation = 'destination-out';
  }
  const s = Math.min(w, h) * m.scale;
  ctx.translate(w / 2 + (m.x / 100) * w, h / 2 + (m.y / 100) * h);
  ctx.rotate((m.rotation * Math.PI) / 180);
  ctx.beginPath();
  switch (m.shape) {
    case 'split':
      ctx.rect(-w * m.scale, -h * m.scale, w * m.scale, 2 * h * m.scale);
      ctx.fill();
      break;
    case 'filmstrip':
      ctx.rect(-w, -0.2 * h * m.scale, 2 * w, 0.4 * h * m.scale);
      ctx.fill();
      break;
    case 'circle':
      ctx.arc(0, 0, s * 0.4, 0, 2 * Math.PI);
      ctx.fill();
      break;
    case 'rectangle': {
      const rw = w * 0.7 * m.scale;
      const rh = h * 0.7 * m.scale;
      ctx.roundRect(-rw / 2, -rh / 2, rw, rh, Math.min(m.roundCorners * unit, rw / 2, rh / 2));
      ctx.fill();
      break;
    }
    case 'heart': {
      const k = s * 0.42;
      ctx.moveTo(0, k * 0.35);
      ctx.bezierCurveTo(-k * 1.1, -k * 0.45, -k * 0.5, -k * 1.15, 0, -k * 0.55);
      ctx.bezierCurveTo(k * 0.5, -k * 1.15, k * 1.1, -k * 0.45, 0, k * 0.35);
      ctx.moveTo(0, k * 0.35);
      ctx.lineTo(-k * 0.74, -k * 0.2);
      ctx.quadraticCurveTo(0, k * 0.3, k * 0.74, -k * 0.2);
      ctx.lineTo(0, k * 0.95);
      ctx.closePath();
      ctx.fill();
      break;
    }
    case 'star': {
      const outer = s * 0.45;
      const inner = outer * 0.45;
      for (let i = 0; i < 10; i++) {
        const r = i % 2 === 0 ? outer : inner;
        const a = -Math.PI / 2 + (i * Math.PI) / 5;
        if (i === 0) ctx.moveTo(r * Math.cos(a), r * Math.sin(a));
        else ctx.lineTo(r * Math.cos(a), r * Math.sin(a));
      }
      ctx.closePath();
      ctx.fill();
      break;
    }
    case 'text':
      ctx.font = `900 ${Math.round(s * 0.35)}px "Anton", "Montserrat", sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(m.text, 0, 0);
      break;
    case 'brush':
    case 'pen': {
      ctx.lineCap = 'round';
      ctx.lineWidth = (m.shape === 'brush' ? 0.32 : 0.12) * s;
      const half = 0.4 * w * m.scale;
      ctx.moveTo(-half, 0.05 * s);
      ctx.bezierCurveTo(-half / 2, -0.15 * s, half / 2, 0.2 * s, half, -0.05 * s);
      ctx.stroke();
      break;
    }
    default:
      break;
  }
  ctx.restore();
}

/** Canvas pixels per design pixel of a mask painted over a w x h clip frame (a 360-wide design). */
export function maskUnit(w: number, h: number): number {
  return Math.min(w, h) / 360;
}
