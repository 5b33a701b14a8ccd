import { describe, expect, it } from 'vitest';
import { LUT_PRESETS } from '@/looks/lut-catalog';
import {
  applyAllPatch,
  categoryBadge,
  isCardSelected,
  isCubeFileName,
  matchesSearch,
  pickPresetPatch,
  removePatch,
  skinPatch,
  togglePatch,
  uploadedPreset,
} from '@/looks/lut-picker-actions';

const teal = LUT_PRESETS[0]!;
const neopan = LUT_PRESETS.find((p) => p.id === 'OPEN___Neopan_LUT_Pro')!;

describe('look picker fields', () => {
  it('picks a card with its label, default intensity and no custom text', () => {
    expect(pickPresetPatch(neopan, false)).toEqual({
      lut_id: 'OPEN___Neopan_LUT_Pro', lut_name: 'Neopan Mono', lut_intensity: 0.9, lut_enabled: true,
      lut_custom_data: undefined, lut_custom_name: undefined,
    });
    expect(pickPresetPatch(neopan, true).lut_name).toBe('Neopan Đen Trắng');
  });

  it('toggles an existing look, else picks the first built-in look', () => {
    expect(togglePatch({ lut_id: 'x' }, false)).toEqual({ lut_enabled: false });
    expect(togglePatch({ lut_id: 'x', lut_enabled: false }, false)).toEqual({ lut_enabled: true });
    expect(togglePatch({}, false).lut_id).toBe('Cinematic_Teal_LUT_Studio_Orange');
  });

  it('keeps the skin retention, or 0.8 when unset or 0', () => {
    expect(skinPatch({ skin_tone_intensity: 0.35 }, true)).toEqual({ protect_skin_tone: true, skin_tone_intensity: 0.35 });
    expect(skinPatch({ skin_tone_intensity: 0 }, true).skin_tone_intensity).toBe(0.8);
    expect(skinPatch({}, false)).toEqual({ protect_skin_tone: false });
  });

  it('copies the eight look fields to all scenes, nothing without a look; removes them', () => {
    expect(applyAllPatch({})).toBeNull();
    const scene = { lut_id: 'a', lut_name: 'A', lut_intensity: 0.5, lut_enabled: true, protect_skin_tone: true, skin_tone_intensity: 0.6, title: 'x' };
    expect(Object.keys(applyAllPatch(scene)!)).toHaveLength(8);
    expect(applyAllPatch(scene)).not.toHaveProperty('title');
    expect(removePatch()).toMatchObject({ lut_id: undefined, lut_enabled: false, protect_skin_tone: false });
  });

  it('makes an uploaded preset from the file name', () => {
    expect(isCubeFileName('My Look.CUBE')).toBe(true);
    expect(isCubeFileName('look.cube.txt')).toBe(false);
    const { preset, patch } = uploadedPreset('my-warm_look.cube', 'TEXT', 1700000000000);
    expect(preset).toEqual({
      id: 'custom_1700000000000_my_warm_look_cube', nameVi: 'my warm look', nameEn: 'my warm look',
      category: 'custom', cubeUrl: 'custom_1700000000000_my_warm_look_cube', defaultIntensity: 0.85,
    });
    expect(patch).toMatchObject({ lut_id: preset.id, lut_custom_data: 'TEXT', lut_custom_name: 'my warm look', lut_enabled: true });
  });

  it('searches names, id and descriptions; marks the selected card', () => {
    expect(matchesSearch(teal, 'TEAL')).toBe(true);
    expect(matchesSearch(teal, 'warm orange skin')).toBe(true);
    expect(matchesSearch(teal, 'neopan')).toBe(false);
    expect(isCardSelected(teal, { lut_id: teal.id })).toBe(true);
    expect(isCardSelected(teal, { lut_id: teal.id, lut_enabled: false })).toBe(false);
    const custom = { ...teal, id: 'c1', nameVi: 'mine', category: 'custom' };
    expect(isCardSelected(custom, { lut_custom_name: 'mine' })).toBe(true);
    expect(categoryBadge('vintage_film')).toBe('VINTAGE FILM');
    expect(categoryBadge('concat_hot')).toBe('CONCAT HOT');
  });
});
