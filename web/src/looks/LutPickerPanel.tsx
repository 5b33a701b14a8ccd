'use client';

import { useMemo, useRef, useState, type ChangeEvent } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { LUT_CATEGORIES, type LutPreset } from './lut-catalog';
import { lutManager } from './lut-manager';
import {
  applyAllPatch,
  categoryBadge,
  categoryGradient,
  isCardSelected,
  isCubeFileName,
  isLookOn,
  matchesSearch,
  pickPresetPatch,
  presetDescription,
  presetLabel,
  removePatch,
  skinPatch,
  togglePatch,
  uploadedPreset,
  type LookFields,
  type LookScene,
} from './lut-picker-actions';

export interface LutPickerPanelProps {
  activeScene: LookScene | null | undefined;
  onUpdateActiveScene: (patch: LookFields) => void;
  onApplyAllScenes: (patch: LookFields) => void;
}

function Switch({ on, onClick, label, testId }: { on: boolean; onClick: () => void; label: string; testId: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      data-testid={testId}
      onClick={onClick}
      className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${on ? 'bg-orange-500' : 'bg-slate-300 dark:bg-white/15'}`}
    >
      <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${on ? 'left-[18px]' : 'left-0.5'}`} />
    </button>
  );
}

export function LutPickerPanel({ activeScene, onUpdateActiveScene, onApplyAllScenes }: LutPickerPanelProps) {
  const { t, isVietnamese } = useApp();
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('all');
  const [revision, setRevision] = useState(0);
  const fileInput = useRef<HTMLInputElement>(null);

  const presets = useMemo(() => {
    void revision;
    return lutManager().getAllPresets();
  }, [revision]);
  const shown = presets.filter((p) => (category === 'all' || p.category === category) && matchesSearch(p, query));
  const on = isLookOn(activeScene);
  const intensity = typeof activeScene?.lut_intensity === 'number' ? activeScene.lut_intensity : 0.85;
  const skinOn = !!activeScene?.protect_skin_tone;
  const skin = typeof activeScene?.skin_tone_intensity === 'number' ? activeScene.skin_tone_intensity : 0.8;
  const applied = on ? activeScene?.lut_name || activeScene?.lut_custom_name || activeScene?.lut_id || '' : '';

  const pick = (preset: LutPreset) => onUpdateActiveScene(pickPresetPatch(preset, isVietnamese));

  const applyAll = () => {
    const patch = applyAllPatch(activeScene);
    if (!patch) {
      window.alert(t('Vui lòng chọn một LUT trước!', 'Please select a LUT first!'));
      return;
    }
    onApplyAllScenes(patch);
  };

  const upload = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    if (!isCubeFileName(file.name)) {
      window.alert(t('Vui lòng chọn tệp LUT .cube hợp lệ!', 'Please select a valid .cube LUT file!'));
      return;
    }
    try {
      const text = await file.text();
      const { preset, patch } = uploadedPreset(file.name, text, Date.now());
      lutManager().addCustomPreset(preset, text);
      setRevision((n) => n + 1);
      setCategory('custom');
      onUpdateActiveScene(patch);
    } catch (err) {
      console.error('Failed to parse uploaded cube LUT:', err);
      window.alert(t('Không thể đọc tệp .cube.', 'Could not read .cube file.'));
    }
  };

  return (
    <div className="flex flex-col gap-3 text-sm" data-testid="lut-picker">
      <div className="flex items-center gap-2">
        <h3 className="font-semibold">{t('Bộ màu (LUT)', 'Colour looks (LUT)')}</h3>
        {on && (
          <span data-testid="lut-on-badge" className="rounded bg-emerald-500/15 px-1.5 py-0.5 text-[10px] font-bold text-emerald-600 dark:text-emerald-300">
            ON
          </span>
        )}
        <div className="ml-auto">
          <Switch on={on} onClick={() => onUpdateActiveScene(togglePatch(activeScene, isVietnamese))} label={t('Bật/tắt LUT', 'Toggle LUT')} testId="lut-toggle" />
        </div>
      </div>
      <p className="text-xs text-slate-500 dark:text-slate-400" data-testid="lut-applied">
        {t('Đang áp dụng:', 'Applied:')} {applied || t('Không có', 'None')}
      </p>

      {on && (
        <div className="flex flex-col gap-2 rounded-lg border border-slate-200 p-2 dark:border-white/10">
          <label className="flex items-center gap-2 text-xs">
            <span className="w-24">{t('Cường độ', 'Intensity')}</span>
            <input
              type="range"
              min={0}
              max={100}
              step={1}
              value={Math.round(intensity * 100)}
              data-testid="lut-intensity"
              onChange={(e) => onUpdateActiveScene({ lut_intensity: Number(e.target.value) / 100 })}
              className="flex-1 accent-orange-500"
            />
            <span className="w-10 text-right tabular-nums">{Math.round(intensity * 100)}%</span>
          </label>
          <div className="flex items-center gap-2 text-xs">
            <span className="flex-1">{t('Bảo vệ tông da', 'Protect skin tone')}</span>
            <Switch on={skinOn} onClick={() => onUpdateActiveScene(skinPatch(activeScene, !skinOn))} label={t('Bảo vệ tông da', 'Protect skin tone')} testId="lut-skin-toggle" />
          </div>
          {skinOn && (
            <label className="flex items-center gap-2 text-xs">
              <span className="w-24">{t('Giữ da', 'Retention')}</span>
              <input
                type="range"
                min={0}
                max={100}
                step={5}
                value={Math.round(skin * 100)}
                data-testid="lut-skin-intensity"
                onChange={(e) => onUpdateActiveScene({ skin_tone_intensity: Number(e.target.value) / 100 })}
                className="flex-1 accent-orange-500"
              />
              <span className="w-10 text-right tabular-nums">{Math.round(skin * 100)}%</span>
            </label>
          )}
          <div className="flex gap-2">
            <button type="button" onClick={applyAll} data-testid="lut-apply-all" className="flex-1 rounded-md bg-orange-500 px-2 py-1 text-xs font-semibold text-white hover:bg-orange-600">
              {t('Áp dụng tất cả cảnh', 'Apply All Scenes')}
            </button>
            <button type="button" onClick={() => onUpdateActiveScene(removePatch())} data-testid="lut-remove" className="flex-1 rounded-md border border-slate-300 px-2 py-1 text-xs hover:bg-slate-100 dark:border-white/15 dark:hover:bg-white/5">
              {t('Gỡ LUT', 'Remove LUT')}
            </button>
          </div>
        </div>
      )}

      <input
        type="search"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        placeholder={t('Tìm bộ màu…', 'Search looks…')}
        data-testid="lut-search"
        className="rounded-md border border-slate-300 bg-transparent px-2 py-1 text-xs dark:border-white/15"
      />
      <div className="flex flex-wrap gap-1" role="tablist">
        {LUT_CATEGORIES.map((c) => (
          <button
            key={c.id}
            type="button"
            role="tab"
            aria-selected={category === c.id}
            data-testid={`lut-tab-${c.id}`}
            onClick={() => setCategory(c.id)}
            className={`rounded-full px-2 py-0.5 text-[11px] ${category === c.id ? 'bg-orange-500 text-white' : 'bg-slate-100 dark:bg-white/5'}`}
          >
            {t(c.nameVi, c.nameEn)}
          </button>
        ))}
      </div>
      <button
        type="button"
        onClick={() => fileInput.current?.click()}
        data-testid="lut-upload"
        className="rounded-md border border-dashed border-slate-300 px-2 py-1 text-xs dark:border-white/20"
      >
        {t('Tải lên tệp .cube', 'Upload a .cube file')}
      </button>
      <input ref={fileInput} type="file" accept=".cube" className="hidden" data-testid="lut-file" onChange={upload} />

      <div className="grid grid-cols-2 gap-2" data-testid="lut-grid">
        {shown.map((p) => {
          const selected = isCardSelected(p, activeScene);
          return (
            <button
              key={p.id}
              type="button"
              data-testid={`lut-card-${p.id}`}
              aria-pressed={selected}
              onClick={() => pick(p)}
              className={`overflow-hidden rounded-lg border text-left transition ${selected ? 'border-orange-500 ring-2 ring-orange-500/40' : 'border-slate-200 hover:border-orange-300 dark:border-white/10'}`}
            >
              {p.previewUrl ? (
                <img src={p.previewUrl} alt="" className="h-16 w-full object-cover" loading="lazy" />
              ) : (
                <div className={`h-16 w-full bg-gradient-to-br ${categoryGradient(p.category)}`} />
              )}
              <div className="p-1.5">
                <div className="text-[9px] font-bold tracking-wide text-slate-400">{categoryBadge(p.category)}</div>
                <div className="truncate text-xs font-semibold">{presetLabel(p, isVietnamese)}</div>
                <div className="truncate text-[10px] text-slate-500 dark:text-slate-400">{presetDescription(p, isVietnamese)}</div>
              </div>
            </button>
          );
        })}
      </div>
    </div>
  );
}
