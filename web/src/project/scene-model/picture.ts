// A scene picture's focal point and zoom: the cover crop slides to `image_pos_x`/`image_pos_y`
// (percent) and the zoom `image_scale` grows the picture about that point.
import { number, ranged, text, type Json } from './values';
import type { Rect } from './media';

export interface PictureFraming {
  fit: 'cover' | 'contain';
  focusX: number;
  focusY: number;
  zoom: number;
}

export function pictureFramingOf(raw: Json): PictureFraming {
  const fit = text(raw.image_fit_mode);
  return {
    fit: fit === 'contain' ? 'contain' : 'cover',
    focusX: ranged(raw.image_pos_x, 0, 100, 50),
    focusY: ranged(raw.image_pos_y, 0, 100, 50),
    zoom: Math.max(0.1, number(raw.image_scale) ?? 1),
  };
}

/** Where the picture of size sw x sh is drawn in `area` (it may overflow; the caller clips to the area). */
export function pictureRect(sw: number, sh: number, area: Rect, f: PictureFraming): Rect {
  if (!(sw > 0) || !(sh > 0)) return { ...area };
  const k = f.fit === 'contain' ? Math.min(area.w / sw, area.h / sh) : Math.max(area.w / sw, area.h / sh);
  const fx = f.focusX / 100;
  const fy = f.focusY / 100;
  const w = sw * k;
  const h = sh * k;
  // the focal share of the spare room sits before the picture, as CSS object-position places it
  const left = area.x + (area.w - w) * fx;
  const top = area.y + (area.h - h) * fy;
  // the zoom keeps the area's focal point where it is
  const ox = area.x + area.w * fx;
  const oy = area.y + area.h * fy;
  return { x: ox + (left - ox) * f.zoom, y: oy + (top - oy) * f.zoom, w: w * f.zoom, h: h * f.zoom };
}
