// What the look picker writes into a scene, apart from the panel itself.
import { DEFAULT_LUT_INTENSITY, FIRST_BUILTIN_LUT_ID, LUT_PRESETS, type LutPreset } from './lut-catalog';

export interface LookFields {
  lut_id?: string;
  lut_name?: string;
  lut_intensity?: number;
  lut_enabled?: boolean;
  lut_custom_data?: string;
  lut_custom_name?: string;
  protect_skin_tone?: boolean;
  skin_tone_intensity?: number;
}

export type LookScene = LookFields & { [key: string]: unknown };

export function presetLabel(preset: LutPreset, isVietnamese: boolean): string {
  return isVietnamese ? preset.nameVi : preset.nameEn || preset.nameVi;
}

export function presetDescription(preset: LutPreset, isVietnamese: boolean): string {
  return (isVietnamese ? preset.descriptionVi : preset.descriptionEn || preset.descriptionVi) ?? '';
}

export function hasLook(scene: LookScene | null | undefined): boolean {
  return !!scene && (!!scene.lut_id || !!scene.lut_custom_data);
}

export function isLookOn(scene: LookScene | null | undefined): boolean {
  return hasLook(scene) && scene!.lut_enabled !== false;
}

export function pickPresetPatch(preset: LutPreset, isVietnamese: boolean): LookFields {
  return {
    lut_id: preset.id,
    lut_name: presetLabel(preset, isVietnamese),
    lut_intensity: typeof preset.defaultIntensity === 'number' ? preset.defaultIntensity : DEFAULT_LUT_INTENSITY,
    lut_enabled: true,
    lut_custom_data: undefined,
    lut_custom_name: undefined,
  };
}

/** The on/off switch: toggles a look the scene has, else picks the first built-in one. */
export function togglePatch(scene: LookScene | null | undefined, isVietnamese: boolean): LookFields {
  if (hasLook(scene)) return { lut_enabled: scene!.lut_enabled === false };
  const first = LUT_PRESETS.find((p) => p.id === FIRST_BUILTIN_LUT_ID) ?? LUT_PRESETS[0]!;
  return pickPresetPatch(first, isVietnamese);
}

export function skinPatch(scene: LookScene | null | undefined, on: boolean): LookFields {
  if (!on) return { protect_skin_tone: false };
  const kept = scene?.skin_tone_intensity;
  return { protect_skin_tone: true, skin_tone_intensity: typeof kept === 'number' && kept > 0 ? kept : 0.8 };
}

/** The fields "Apply All Scenes" copies, or null when the scene has no look. */
export function applyAllPatch(scene: LookScene | null | undefined): LookFields | null {
  if (!hasLook(scene)) return null;
  const s = scene!;
  return {
    lut_id: s.lut_id,
    lut_name: s.lut_name,
    lut_intensity: s.lut_intensity,
    lut_enabled: s.lut_enabled,
    lut_custom_data: s.lut_custom_data,
    lut_custom_name: s.lut_custom_name,
    protect_skin_tone: s.protect_skin_tone,
    skin_tone_intensity: s.skin_tone_intensity,
  };
}

export function removePatch(): LookFields {
  return {
    lut_id: undefined,
    lut_name: undefined,
    lut_intensity: undefined,
    lut_custom_data: undefined,
    lut_custom_name: undefined,
    lut_enabled: false,
    protect_skin_tone: false,
  };
}

export function isCubeFileName(name: string): boolean {
  return name.toLowerCase().endsWith('.cube');
}

/** The preset and scene fields of an uploaded .cube file. */
export function uploadedPreset(fileName: string, text: string, now: number): { preset: LutPreset; patch: LookFields } {
  const base = fileName.replace(/\.cube$/i, '');
  const label = base.replace(/[-_]/g, ' ');
  const id = `custom_${now}_${fileName.replace(/[^A-Za-z0-9]/g, '_')}`;
  const preset: LutPreset = {
    id,
    nameVi: label,
    nameEn: label,
    category: 'custom',
    cubeUrl: id,
    defaultIntensity: DEFAULT_LUT_INTENSITY,
  };
  return {
    preset,
    patch: {
      lut_id: id,
      lut_name: label,
      lut_intensity: DEFAULT_LUT_INTENSITY,
      lut_enabled: true,
      lut_custom_data: text,
      lut_custom_name: label,
    },
  };
}

export function matchesSearch(preset: LutPreset, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [preset.nameVi, preset.nameEn, preset.id, preset.descriptionVi, preset.descriptionEn].some(
    (v) => typeof v === 'string' && v.toLowerCase().includes(q),
  );
}

export function isCardSelected(preset: LutPreset, scene: LookScene | null | undefined): boolean {
  if (!scene) return false;
  if (isLookOn(scene) && scene.lut_id === preset.id) return true;
  return preset.category === 'custom' && !!scene.lut_custom_name && preset.nameVi === scene.lut_custom_name;
}

/** The category badge of a card: the id upper-cased, its first "_" as a blank. */
export function categoryBadge(category: string): string {
  return category.toUpperCase().replace('_', ' ');
}

export const CATEGORY_GRADIENTS: Record<string, string> = {
  cinematic: 'from-teal-600 via-slate-800 to-orange-500',
  vintage_film: 'from-amber-300 via-rose-300 to-stone-500',
  moody_dark: 'from-slate-900 via-indigo-950 to-slate-700',
  vibrant_nature: 'from-lime-400 via-emerald-500 to-sky-400',
  travel_urban: 'from-sky-500 via-cyan-400 to-amber-300',
  other: 'from-fuchsia-500 via-violet-600 to-indigo-600',
};

export function categoryGradient(category: string): string {
  return CATEGORY_GRADIENTS[category] ?? CATEGORY_GRADIENTS.other!;
}
