// The blurred-background look: the switch `is_movie_blur_fx` (the older inspector's
// `blur_background` read as the same switch), its blur, the zoom of the blurred copy and the bands.
import { ranged, type Json } from './values';

export interface BlurBackground {
  on: boolean;
  intensity: number;
  scale: number;
  topPercent: number;
  bottomPercent: number;
}

export function blurBackgroundOf(raw: Json): BlurBackground {
  return {
    on: raw.is_movie_blur_fx === true || raw.blur_background === true,
    intensity: ranged(raw.bg_blur_intensity, 0, 100, 20),
    scale: ranged(raw.bg_blur_scale, 1, 3, 1.5),
    topPercent: ranged(raw.bg_blur_top_percent, 0, 50, 25),
    bottomPercent: ranged(raw.bg_blur_bottom_percent, 0, 50, 25),
  };
}
