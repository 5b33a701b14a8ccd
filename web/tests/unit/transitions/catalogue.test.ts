import { describe, expect, it } from 'vitest';
import {
  EFFECT_CATEGORIES,
  EffectCatalog,
  TRANSITION_CATEGORIES,
  TRANSITION_COUNT,
  TransitionCatalog,
  effectPreviewUrl,
  parseBodyParameters,
  parseParamValue,
  transitionPreviewUrl,
  wrapGlTransitionSource,
} from '@/transitions';
import { TransitionBodies } from '@/transitions/bodies';

describe('the transition catalogue', () => {
  it('holds 125 entries in catalogue order with the category counts of the tabs', () => {
    expect(TRANSITION_COUNT).toBe(125);
    expect(TransitionCatalog).toHaveLength(125);
    expect(TransitionCatalog.slice(0, 4).map((e) => e.id)).toEqual(['AdvancedMosaic', 'BlockDissolve', 'BookFlip', 'Bounce']);
    expect(TransitionCatalog.slice(-3).map((e) => e.id)).toEqual(['wipeUp', 'x_axis_translation', 'zoomInOut']);
    expect(TRANSITION_CATEGORIES.map((c) => c.id)).toEqual(['all', 'glitch', 'motion_blur', 'light_cinematic', 'wipe_slice', '3d_morph', 'creative']);
    const counts = TRANSITION_CATEGORIES.slice(1).map((c) => TransitionCatalog.filter((e) => e.category === c.id).length);
    expect(counts).toEqual([12, 18, 12, 18, 10, 55]);
    expect(new Set(TransitionCatalog.map((e) => e.id)).size).toBe(125);
    for (const e of TransitionCatalog) {
      expect(e).toEqual({ id: e.id, filename: e.id + '.glsl', name: e.id, category: e.category, default_duration: 0.5 });
    }
    expect(TransitionCatalog.filter((e) => e.category === '3d_morph').map((e) => e.id)).toEqual([
      'BookFlip', 'GridFlip', 'InvertedPageCurl', 'SimpleFlip', 'Swirl', 'TilesWave', 'WaterDrop', 'cube', 'ripple', 'rotateTransition',
    ]);
    expect(transitionPreviewUrl('fade')).toBe('/previews/transitions/fade.gif');
  });

  it('has one body per id, each defining transition()', () => {
    expect(Object.keys(TransitionBodies).sort()).toEqual(TransitionCatalog.map((e) => e.id).sort());
    for (const body of Object.values(TransitionBodies)) expect(body).toMatch(/vec4\s+transition\s*\(\s*vec2\s+\w+\s*\)/);
  });
});

describe('the effect catalogue', () => {
  it('holds 56 effects, the 41 with previews before the 15 concat ones', () => {
    expect(EffectCatalog).toHaveLength(56);
    expect(EFFECT_CATEGORIES.map((c) => c.id)).toEqual(['all', 'audio', 'glitch', 'light', 'distortion', 'color', 'camera']);
    const counts = EFFECT_CATEGORIES.slice(1).map((c) => EffectCatalog.filter((e) => e.category === c.id).length);
    expect(counts).toEqual([8, 10, 12, 9, 8, 9]);
    const concat = EffectCatalog.map((e) => e.id.startsWith('concat_'));
    expect(concat.indexOf(true)).toBe(41);
    expect(concat.slice(41).every(Boolean)).toBe(true);
    expect(EffectCatalog[0]!.id).toBe('audio_waveform');
    expect(EffectCatalog[1]!.id).toBe('horizontal_scanline_rgb_glitch');
    expect(EffectCatalog.slice(41, 48).map((e) => e.tag)).toEqual(Array(7).fill('Concat Audio'));
    expect(new Set(EffectCatalog.map((e) => e.id)).size).toBe(56);
    for (const e of EffectCatalog) for (const f of ['name', 'tag', 'desc', 'icon', 'gradient'] as const) expect(e[f]).not.toBe('');
    expect(effectPreviewUrl('vignette_dark_corner')).toBe('/previews/effects/vignette_dark_corner.gif');
    expect(effectPreviewUrl('concat_robot')).toBeNull();
  });
});

describe('wrapGlTransitionSource', () => {
  it('frames the body (or the crossfade) with the prelude and main, without its own precision', () => {
    const text = wrapGlTransitionSource('precision mediump float;\nvec4 transition(vec2 uv) { return getToColor(uv); }');
    expect(text).not.toMatch(/mediump/);
    expect(text.indexOf('precision highp float;')).toBeLessThan(text.indexOf('varying vec2 _uv;'));
    const order = ['#ifdef GL_ES', 'varying vec2 _uv;', 'uniform sampler2D from;', 'uniform sampler2D to;', 'uniform float progress;', 'uniform float ratio;', 'PI 3.141592653589793', 'PI2 6.283185307179586', 'M_PI 3.141592653589793', 'getFromColor', 'getToColor', 'return getToColor(uv)', 'gl_FragColor = transition(_uv);'];
    const at = order.map((s) => text.indexOf(s));
    expect(at.every((a) => a >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(wrapGlTransitionSource()).toContain('mix(getFromColor(uv), getToColor(uv), progress)');
    expect(wrapGlTransitionSource('')).toBe(wrapGlTransitionSource(null));
  });

  it('reads parameter values from declaration comments', () => {
    const cases: [string, string, number[] | null][] = [
      ['float', '5.', [5]],
      ['float', '30', [30]],
      ['int', '-1', [-1]],
      ['bool', 'true', [1]],
      ['bool', 'maybe', null],
      ['bool', '1', [1]],
      ['vec2', 'vec2(0.5)', [0.5, 0.5]],
      ['vec4', 'vec4(0.,0.,0.,.6)', [0, 0, 0, 0.6]],
      ['ivec2', 'ivec2(10,10)', [10, 10]],
      ['vec3', 'vec3(1.0, 2.0)', null],
    ];
    for (const [type, s, want] of cases) expect(parseParamValue(type as 'float', s), `${type} ${s}`).toEqual(want);
    expect(parseBodyParameters(TransitionBodies.AdvancedMosaic)).toEqual([{ name: 'pixelSize', type: 'float', value: [50] }]);
    expect(parseBodyParameters(TransitionBodies.Bounce).find((p) => p.name === 'bounces')?.value).toEqual([3]);
    expect(parseBodyParameters('uniform vec3 c /* = vec3(0.9, 0.4, 0.2) */;')).toEqual([]);
    expect(parseBodyParameters('uniform vec3 c; /* = vec3(0.9, 0.4, 0.2) */')).toEqual([{ name: 'c', type: 'vec3', value: [0.9, 0.4, 0.2] }]);
    expect(parseBodyParameters(TransitionBodies.luma)).toEqual([{ name: 'luma', type: 'sampler2D', value: null }]);
    // every declared value of the 125 bodies parses, except the two texture parameters
    const unread = Object.entries(TransitionBodies).flatMap(([id, b]) => parseBodyParameters(b).filter((p) => !p.value).map((p) => id + '.' + p.name));
    expect(unread).toEqual(['displacement.displacementMap', 'luma.luma']);
  });
});
