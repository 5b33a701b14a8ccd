// A scene's colour look: the table (LUT), the adjustments and the tone curves. Both the
// stage and the export put the media through the same WebGL pipeline with these values,
// so the per-pixel rule (curves included) is one.
import { areCurvesActive, isColorAdjustActive, sceneColorAdjust, type ColorAdjust, type ToneCurves } from '@/looks/color-adjust';
import { number, rec, text, type Json } from './values';

export interface SceneLook {
  lutId?: string;
  lutCustomData?: string;
  lutIntensity: number;
  lutEnabled: boolean;
  protectSkinTone: boolean;
  skinToneIntensity: number;
  colorAdjust?: ColorAdjust;
  curves?: ToneCurves;
}

export function sceneLookOf(raw: Json): SceneLook {
  const curves = raw.curves && typeof raw.curves === 'object' ? (rec(raw.curves) as ToneCurves) : undefined;
  const adjust = sceneColorAdjust(raw as never);
  const custom = typeof raw.lut_custom_data === 'string' && raw.lut_custom_data ? raw.lut_custom_data : undefined;
  return {
    ...(text(raw.lut_id) ? { lutId: text(raw.lut_id) } : {}),
    ...(custom ? { lutCustomData: custom } : {}),
    lutIntensity: number(raw.lut_intensity) ?? 0.85,
    lutEnabled: raw.lut_enabled !== false,
    protectSkinTone: raw.protect_skin_tone === true,
    skinToneIntensity: number(raw.skin_tone_intensity) ?? 0.8,
    ...(adjust ? { colorAdjust: adjust } : {}),
    ...(curves ? { curves } : {}),
  };
}

/** Whether the adjustments or the curves change any pixel. */
export function adjustsColour(look: SceneLook): boolean {
  return isColorAdjustActive(look.colorAdjust) || areCurvesActive(look.curves);
}

/** Whether a look table applies. */
export function usesLut(look: SceneLook): boolean {
  return look.lutEnabled && (!!look.lutId || !!look.lutCustomData) && look.lutIntensity > 0;
}
