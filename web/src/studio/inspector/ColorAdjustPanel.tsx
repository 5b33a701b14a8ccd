'use client';
// Primary colour adjustments of the active scene: presets, sliders, reset and
// apply to every scene.
import { isColorAdjustActive, type ColorAdjust } from '@/looks/color-adjust';
import { useLanguage } from '@/app-frame/AppProvider';
import { ADJUST_PRESETS, adjustPatch, adjustResetPatch, adjustValues, defaultAdjust, type AdjustKey } from './colour-rules';
import { Chip, Chips, Section, Slider } from './controls';
import type { ScenePatch, StudioScene } from './types';

const GROUPS: ReadonlyArray<{ title: string; keys: ReadonlyArray<readonly [AdjustKey, string, number, boolean]> }> = [
  { title: '1. Light & Exposure', keys: [['exposure', 'Exposure', -100, true], ['contrast', 'Contrast', -100, true], ['highlights', 'Highlights', -100, true], ['shadows', 'Shadows', -100, true], ['whites', 'Whites', -100, true], ['blacks', 'Blacks', -100, true]] },
  { title: '2. Color & Temp', keys: [['temperature', 'Temperature', -100, false], ['tint', 'Tint', -100, false], ['saturation', 'Saturation', -100, true], ['vibrance', 'Vibrance', -100, true]] },
  { title: '3. Details & Vignette', keys: [['sharpen', 'Sharpen', 0, true], ['clarity', 'Clarity', 0, true], ['vignette', 'Vignette', 0, true], ['grain', 'Grain', 0, true]] },
];

export interface ColorAdjustPanelProps {
  scene: StudioScene;
  onUpdate: (patch: ScenePatch) => void;
  /** One patch given to every scene. */
  onApplyAll?: (patch: ScenePatch) => void;
}

export function ColorAdjustPanel({ scene, onUpdate, onApplyAll }: ColorAdjustPanelProps) {
  const { t } = useLanguage();
  const values = adjustValues(scene);
  const set = (key: AdjustKey, v: number) => onUpdate(adjustPatch(scene, { ...values, [key]: v }));
  const active = isColorAdjustActive(values);
  return (
    <div className="space-y-3" data-testid="color-adjust">
      <Chips>
        {ADJUST_PRESETS.map((p) => (
          <Chip key={p.id} onClick={() => onUpdate(adjustPatch(scene, { ...defaultAdjust(), ...p.values } as ColorAdjust))}>{p.name}</Chip>
        ))}
      </Chips>
      {GROUPS.map((g) => (
        <Section key={g.title} title={g.title}>
          {g.keys.map(([key, label, min, percent]) => {
            const v = values[key] ?? 0;
            return (
              <div key={key} className="flex items-end gap-1">
                <div className="flex-1">
                  <Slider label={label} value={v} min={min} max={100} shown={(v > 0 ? '+' : '') + v + (percent ? '%' : '')} onChange={(n) => set(key, n)} />
                </div>
                {v !== 0 && (
                  <button type="button" aria-label={'Reset ' + label} className="px-1 text-xs text-slate-400 hover:text-white" onClick={() => set(key, 0)}>↺</button>
                )}
              </div>
            );
          })}
        </Section>
      ))}
      <div className="flex gap-2">
        {active && <Chip onClick={() => onUpdate(adjustResetPatch())}>{t('Đặt lại', 'Reset')}</Chip>}
        {onApplyAll && <Chip onClick={() => onApplyAll({ color_adjust: { ...values }, color_grading: { ...values } })}>{t('Áp dụng cho tất cả phân cảnh', 'Apply to All Scenes')}</Chip>}
      </div>
    </div>
  );
}

export default ColorAdjustPanel;
