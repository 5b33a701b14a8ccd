import { describe, expect, it } from 'vitest';
import {
  areCurvesActive,
  buildColorAdjustFilter,
  isColorAdjustActive,
  sceneColorAdjust,
  shaderAdjustments,
  vignetteOverlayStyle,
} from '@/looks/color-adjust';
import { effectCodeForId } from '@/looks/effect-codes';
import { exportTarget, findSceneLut } from '@/looks/export-lut-processor';
import type { ParsedLut } from '@/looks/cube-parser';

describe('effectCodeForId', () => {
  it.each([
    ['', 0], ['none', 0], [' OFF ', 0], ['normal', 0], [undefined, 0], ['unknown_fx', 0],
    ['kenburns_continuous_zoom', 10], ['bulge_pinch_lens', 11], ['twist_vortex_swirl', 12], ['concat_swirl', 12],
    ['pixel_mosaic_shatter', 13], ['shockwave_water_ripple', 17], ['liquid_wave_distortion', 14], ['audio_waveform', 14],
    ['horizontal_scanline_rgb_glitch', 15], ['concat_glitch_warp', 15], ['radial_zoom_warp', 15],
    ['kaleidoscope_8x_mirror', 16], ['crt_monitor_curvature', 18], ['quad_mirror', 19], ['rgb_split_chromatic', 20],
    ['concat_chromatic_aberration', 20], ['zoom_blur', 21], ['sobel_edge_neon_lines', 22], ['thermal_heatmap_matrix', 30],
    ['night_vision_military', 31], ['duotone_cyber_pink_cyan', 32], ['grayscale_underlayer_push', 36],
    ['film_grain_vintage', 37], ['technicolor_vintage_film', 37], ['vignette_dark_corner', 38], ['strobe_flash_beat', 41],
    ['concat_halation', 42], ['SHOCKWAVE', 17],
  ])('%s -> %i', (id, code) => {
    expect(effectCodeForId(id as string)).toBe(code);
  });
});

describe('scene adjustments', () => {
  it('merges grading over adjust for the primary values only', () => {
    expect(sceneColorAdjust({})).toBeUndefined();
    expect(sceneColorAdjust({ color_adjust: { contrast: 5 } })).toEqual({ contrast: 5 });
    expect(sceneColorAdjust({ color_grading: { tint: 3 } })).toEqual({ tint: 3 });
    const merged = sceneColorAdjust({
      color_adjust: { contrast: 5, whites: 7, exposure: 1 },
      color_grading: { contrast: 20, whites: 99 },
    })!;
    expect(merged).toMatchObject({ contrast: 20, exposure: 1, whites: 7, brightness: 0, vibrance: 0 });
  });

  it('tests activity with the small thresholds', () => {
    expect(isColorAdjustActive({ brightness: 0.01 })).toBe(false);
    expect(isColorAdjustActive({ grain: -0.02 })).toBe(true);
    expect(areCurvesActive({ rgb: [{ x: 0, y: 0 }, { x: 255, y: 253 }] })).toBe(false);
    expect(areCurvesActive({ red: [{ x: 0, y: 0 }, { x: 255, y: 252 }] })).toBe(true);
    expect(areCurvesActive({ blue: [{ x: 0, y: 0 }, { x: 128, y: 128 }, { x: 255, y: 255 }] })).toBe(true);
  });

  it.each([
    ['nothing', {}, null, ''],
    ['brightness and exposure', { exposure: 10, brightness: 10 }, null, 'brightness(1.1)'],
    ['contrast floor', { contrast: -100, clarity: -100 }, null, 'contrast(0.1)'],
    ['saturation and vibrance', { saturation: 10, vibrance: 10 }, null, 'saturate(1.18)'],
    ['warm temperature', { temperature: 50 }, null, 'sepia(0.15)'],
    ['cool temperature and tint', { temperature: -10, tint: 4 }, null, 'hue-rotate(-1.8deg) hue-rotate(1.0deg)'],
    ['steep rgb curve lifts', null, { rgb: [{ x: 0, y: 20 }, { x: 128, y: 200 }, { x: 255, y: 255 }] }, 'contrast(0.92) brightness(1.035)'],
    ['warm curves', null, { red: [{ x: 0, y: 0 }, { x: 128, y: 150 }, { x: 255, y: 255 }], blue: [{ x: 0, y: 0 }, { x: 128, y: 110 }, { x: 255, y: 255 }] }, 'sepia(0.06) hue-rotate(-12deg)'],
  ])('CSS filter: %s', (_n, adjust, curves, expected) => {
    expect(buildColorAdjustFilter(adjust, curves)).toBe(expected);
  });

  it('darkens corners with an overlay only for a vignette', () => {
    expect(vignetteOverlayStyle({ vignette: 0 })).toBeUndefined();
    expect(vignetteOverlayStyle({ vignette: 50 })).toMatchObject({
      position: 'absolute',
      pointerEvents: 'none',
      zIndex: 8,
      background: 'radial-gradient(ellipse at center, transparent 45%, rgba(0, 0, 0, 0.42) 100%)',
    });
    expect(vignetteOverlayStyle({ vignette: 200 })!.background).toContain('rgba(0, 0, 0, 1.00)');
  });

  it('gives the shader the combined primaries and the curve shifts', () => {
    const a = shaderAdjustments({ brightness: 10, whites: 20, blacks: 10, contrast: 10, clarity: 20, saturation: 10, vibrance: 10, vignette: 150 }, null);
    expect(a.brightness).toBeCloseTo(0.15);
    expect(a.contrast).toBeCloseTo(0.2);
    expect(a.saturation).toBeCloseTo(0.18);
    expect(a.vignette).toBe(1);
    const c = shaderAdjustments(null, { red: [{ x: 0, y: 0 }, { x: 128, y: 153.5 }, { x: 255, y: 255 }] });
    expect(c.temperature).toBeCloseTo(0.05);
    expect(c.tint).toBeCloseTo(0.03);
  });
});

describe('export grading', () => {
  it.each([
    ['720x1280 at 1080p is upscaled and sharpened', 720, 1280, '1080p', 0.5, [1080, 1920, 0.5]],
    ['a high sharpen base is capped', 720, 1280, '1080p', 0.9, [1080, 1920, 0.55]],
    ['original keeps the size, no sharpening', 720, 1280, 'original', 0.5, [720, 1280, 0]],
    ['1080p source stays, light sharpening', 1080, 1920, '1080p', 0.5, [1080, 1920, 0.2]],
    ['4k goal', 1080, 1920, '4k', 0.5, [2160, 3840, 0.5]],
    ['odd sizes round down to even', 1001, 1001, 'original', 0.5, [1000, 1000, 0]],
  ])('%s', (_n, w, h, res, base, [tw, th, sharp]) => {
    expect(exportTarget(w, h, res, base)).toEqual({ width: tw, height: th, sharpness: sharp });
  });

  it('finds a scene table by id, then by index', () => {
    const a = { size: 2 } as ParsedLut;
    const b = { size: 3 } as ParsedLut;
    const map = new Map([['scene_s1', a], ['idx_4', b]]);
    expect(findSceneLut(map, 's1', 0)).toBe(a);
    expect(findSceneLut(map, 'other', 4)).toBe(b);
    expect(findSceneLut(map, undefined, 5)).toBeUndefined();
  });
});
