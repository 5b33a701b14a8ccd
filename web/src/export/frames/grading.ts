// The CSS filter and vignette a scene's colour adjustments and curves give its media.
import { buildColorAdjustFilter, sceneColorAdjust, type ToneCurves } from '@/looks';

export function sceneGradingOf(sc: Record<string, unknown>): { filter: string; vignette: number } {
  const adjust = sceneColorAdjust(sc as never);
  const v = adjust?.vignette;
  return {
    filter: buildColorAdjustFilter(adjust, (sc.curves as ToneCurves | undefined) ?? null),
    vignette: typeof v === 'number' && Number.isFinite(v) ? v : 0,
  };
}
