'use client';
// The "FX & Filters" drawer: looks, transitions and effects, each as cards to preview and apply.
import { useEffect, useRef, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { LUT_PRESETS, type LookFields, type LookScene } from '@/looks';
import { LutPickerPanel } from '@/looks/LutPickerPanel';
import { DEFAULT_TRANSITION_ID, TRANSITION_CATEGORIES, TRANSITION_COUNT, TransitionCatalog, transitionPreviewUrl } from './catalog';
import { EFFECT_CATEGORIES, EFFECT_PREVIEW_SECONDS, EffectCatalog, effectCategoryLabel, effectPreviewUrl } from './effects';
import {
  BLUR_RESET_PATCH,
  BLUR_SETTINGS,
  blurValue,
  cardLabel,
  isBlurOn,
  matchesEffect,
  matchesTransition,
  toggleBlurPatch,
} from './drawer-actions';
import type { FxScene } from './placement';

export interface FxDrawerProps {
  onClose: () => void;
  onApplyTransition: (id: string) => void;
  onApplyEffect: (id: string) => void;
  activeScene: (FxScene & LookScene) | null | undefined;
  /** A patch of scene fields: look fields from the filters tab, blurred-background fields from the effects tab. */
  onUpdateActiveScene: (patch: Partial<FxScene> | LookFields) => void;
  onApplyAllScenes: (patch: LookFields) => void;
  selectedSceneIndex?: number | null;
  currentShaderName?: string | null;
}

type Tab = 'filters' | 'transitions' | 'effects';
const FIRST_EFFECT_ID = 'horizontal_scanline_rgb_glitch';
const BUILTIN_LOOKS = LUT_PRESETS.filter((p) => p.category !== 'custom').length;

interface CardProps {
  id: string;
  name: string;
  label: string;
  preview: string | null;
  icon: string;
  gradient: string;
  seconds: number;
  active: boolean;
  onHighlight: () => void;
  onApply: () => void;
}

function FxCard({ id, name, label, preview, icon, gradient, seconds, active, onHighlight, onApply }: CardProps) {
  const { t } = useApp();
  const [broken, setBroken] = useState(false);
  const [applied, setApplied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  return (
    <div
      data-testid={'fx-card-' + id}
      data-active={active || undefined}
      onClick={onHighlight}
      className={`group cursor-pointer overflow-hidden rounded-xl border bg-white text-left shadow-sm transition dark:bg-slate-900 ${
        active ? 'border-orange-500 ring-2 ring-orange-500/40' : 'border-slate-200 hover:border-orange-300 dark:border-white/10'
      }`}
    >
      <div className={`relative aspect-video bg-gradient-to-br ${gradient}`}>
        {preview && !broken ? (
          <img src={preview} alt={name} loading="lazy" className="h-full w-full object-cover" onError={() => setBroken(true)} />
        ) : (
          <span data-testid="fx-icon" className="flex h-full w-full items-center justify-center text-3xl">
            {icon || '✨'}
          </span>
        )}
        <div className="absolute inset-x-0 bottom-0 h-1 bg-black/30">
          <div className="h-full animate-fx-bar bg-orange-400" />
        </div>
        {active && (
          <span className="absolute right-1.5 top-1.5 rounded bg-orange-500 px-1.5 py-0.5 text-[10px] font-bold text-white">Active</span>
        )}
      </div>
      <div className="flex flex-col gap-1 p-2">
        <span className="truncate text-[10px] font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">{label}</span>
        <div className="flex items-center gap-1">
          <span className="truncate text-xs font-semibold">{name}</span>
          <span className="ml-auto shrink-0 text-[10px] text-slate-500">{seconds}s</span>
        </div>
        <div className="flex gap-1">
          <button
            type="button"
            onClick={(e) => {
              e.stopPropagation();
              onHighlight();
            }}
            className="flex-1 rounded-md bg-slate-100 px-2 py-1 text-[11px] font-medium hover:bg-slate-200 dark:bg-white/10 dark:hover:bg-white/20"
          >
            {t('Xem thử', 'Preview')}
          </button>
          <button
            type="button"
            onClick={(e) => {
              e.stopPropagation();
              onHighlight();
              onApply();
              setApplied(true);
              if (timer.current) clearTimeout(timer.current);
              timer.current = setTimeout(() => setApplied(false), 1500);
            }}
            className="flex-1 rounded-md bg-orange-500 px-2 py-1 text-[11px] font-semibold text-white hover:bg-orange-600"
          >
            {applied ? 'Applied!' : t('Áp dụng', 'Apply')}
          </button>
        </div>
      </div>
    </div>
  );
}

function CategoryTabs({ items, value, onChange }: { items: { id: string; label: string }[]; value: string; onChange: (id: string) => void }) {
  return (
    <div role="tablist" className="flex flex-wrap gap-1.5">
      {items.map((c) => (
        <button
          key={c.id}
          type="button"
          role="tab"
          aria-selected={value === c.id}
          onClick={() => onChange(c.id)}
          className={`rounded-full px-3 py-1 text-xs font-medium ${
            value === c.id ? 'bg-orange-500 text-white' : 'bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-white/10 dark:text-slate-300'
          }`}
        >
          {c.label}
        </button>
      ))}
    </div>
  );
}

function BlurBackgroundPanel({ scene, onUpdate }: { scene: FxScene | null | undefined; onUpdate: (patch: Partial<FxScene>) => void }) {
  const { t } = useApp();
  const on = isBlurOn(scene);
  return (
    <div data-testid="blur-panel" className="rounded-xl border border-slate-200 p-3 dark:border-white/10">
      <div className="flex items-center gap-2">
        <div className="flex-1">
          <div className="text-sm font-semibold">{t('Nền mờ điện ảnh', 'Blurred background')}</div>
          <div className="text-[11px] text-slate-500">
            {t('Video đặt trên bản phóng to, làm mờ của chính nó', 'The video over an enlarged, blurred copy of itself')}
          </div>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={on}
          aria-label={t('Nền mờ', 'Blurred background')}
          onClick={() => onUpdate(toggleBlurPatch(scene))}
          className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${on ? 'bg-orange-500' : 'bg-slate-300 dark:bg-white/15'}`}
        >
          <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${on ? 'left-[18px]' : 'left-0.5'}`} />
        </button>
      </div>
      {on && (
        <div className="mt-3 flex flex-col gap-2">
          {BLUR_SETTINGS.map((s) => {
            const v = blurValue(scene, s);
            return (
              <label key={s.key} className="flex items-center gap-2 text-xs">
                <span className="w-32 shrink-0">{t(s.vi, s.en)}</span>
                <input
                  type="range"
                  aria-label={s.key}
                  min={s.min}
                  max={s.max}
                  step={s.step}
                  value={v}
                  onChange={(e) => onUpdate({ [s.key]: Number(e.target.value) })}
                  className="flex-1 accent-orange-500"
                />
                <span className="w-12 shrink-0 text-right tabular-nums" data-testid={'blur-value-' + s.key}>
                  {s.show(v)}
                </span>
              </label>
            );
          })}
          <button
            type="button"
            onClick={() => onUpdate({ ...BLUR_RESET_PATCH })}
            className="self-start rounded-md bg-slate-100 px-3 py-1 text-xs font-medium hover:bg-slate-200 dark:bg-white/10"
          >
            Reset to 16:9 Defaults
          </button>
        </div>
      )}
    </div>
  );
}

export function FxDrawer({
  onClose,
  onApplyTransition,
  onApplyEffect,
  activeScene,
  onUpdateActiveScene,
  onApplyAllScenes,
  currentShaderName,
}: FxDrawerProps) {
  const { t, isVietnamese } = useApp();
  const [tab, setTab] = useState<Tab>('filters');
  const [highlight, setHighlight] = useState<string>(currentShaderName || DEFAULT_TRANSITION_ID);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('all');

  const open = (next: Tab) => {
    setTab(next);
    setQuery('');
    setCategory('all');
    if (next === 'transitions') setHighlight(DEFAULT_TRANSITION_ID);
    if (next === 'effects') setHighlight(FIRST_EFFECT_ID);
  };

  const tabs: { id: Tab; label: string }[] = [
    { id: 'filters', label: t(`Bộ lọc màu (${BUILTIN_LOOKS}+)`, `Filters (${BUILTIN_LOOKS}+)`) },
    { id: 'transitions', label: 'Transitions (' + TRANSITION_COUNT + ')' },
    { id: 'effects', label: t(`Hiệu ứng (${EffectCatalog.length})`, `Effects (${EffectCatalog.length})`) },
  ];

  return (
    <aside
      role="dialog"
      aria-label="FX & Filters"
      data-testid="fx-drawer"
      className="fixed inset-y-0 right-0 z-40 flex w-full max-w-xl flex-col bg-white text-slate-900 shadow-2xl dark:bg-slate-950 dark:text-slate-100"
    >
      <header className="flex items-center gap-2 border-b border-slate-200 px-4 py-3 dark:border-white/10">
        <h2 className="flex-1 text-sm font-bold">FX &amp; Filters (60+ LUTs • 125 Transitions • 55+ Effects)</h2>
        <button
          type="button"
          onClick={onClose}
          aria-label={t('Đóng', 'Close')}
          className="rounded-md px-2 py-1 text-lg leading-none hover:bg-slate-100 dark:hover:bg-white/10"
        >
          ×
        </button>
      </header>
      <div role="tablist" className="flex gap-1 border-b border-slate-200 px-4 pt-2 dark:border-white/10">
        {tabs.map((x) => (
          <button
            key={x.id}
            type="button"
            role="tab"
            aria-selected={tab === x.id}
            onClick={() => open(x.id)}
            className={`rounded-t-md px-3 py-2 text-xs font-semibold ${
              tab === x.id ? 'border-b-2 border-orange-500 text-orange-600 dark:text-orange-400' : 'text-slate-500 hover:text-slate-800 dark:hover:text-slate-200'
            }`}
          >
            {x.label}
          </button>
        ))}
      </div>
      <div className="flex-1 overflow-y-auto p-4">
        {tab === 'filters' && (
          <LutPickerPanel activeScene={activeScene} onUpdateActiveScene={onUpdateActiveScene} onApplyAllScenes={onApplyAllScenes} />
        )}
        {tab === 'transitions' && (
          <div className="flex flex-col gap-3">
            <input
              type="search"
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              placeholder="Search 125 shaders (Glitch, Zoom, Burn, Wipe, Swirl...)"
              className="rounded-lg border border-slate-200 bg-transparent px-3 py-2 text-sm dark:border-white/10"
            />
            <CategoryTabs
              items={TRANSITION_CATEGORIES.map((c) => ({ id: c.id, label: isVietnamese ? c.vi : c.en }))}
              value={category}
              onChange={setCategory}
            />
            <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
              {TransitionCatalog.filter((e) => matchesTransition(e, query, category)).map((e) => (
                <FxCard
                  key={e.id}
                  id={e.id}
                  name={e.name}
                  label={cardLabel(e.category)}
                  preview={transitionPreviewUrl(e.id)}
                  icon="✨"
                  gradient="from-indigo-500 to-fuchsia-600"
                  seconds={e.default_duration}
                  active={highlight === e.id}
                  onHighlight={() => setHighlight(e.id)}
                  onApply={() => onApplyTransition(e.id)}
                />
              ))}
            </div>
          </div>
        )}
        {tab === 'effects' && (
          <div className="flex flex-col gap-3">
            <BlurBackgroundPanel scene={activeScene} onUpdate={onUpdateActiveScene} />
            <input
              type="search"
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              placeholder="Search 40+ effects (Glitch, CRT, Godrays, Shockwave, Bloom...)"
              className="rounded-lg border border-slate-200 bg-transparent px-3 py-2 text-sm dark:border-white/10"
            />
            <CategoryTabs
              items={EFFECT_CATEGORIES.map((c) => ({ id: c.id, label: effectCategoryLabel(c, isVietnamese) }))}
              value={category}
              onChange={setCategory}
            />
            <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
              {EffectCatalog.filter((e) => matchesEffect(e, query, category)).map((e) => (
                <FxCard
                  key={e.id}
                  id={e.id}
                  name={e.name}
                  label={cardLabel(e.tag)}
                  preview={effectPreviewUrl(e.id)}
                  icon={e.icon}
                  gradient={e.gradient}
                  seconds={EFFECT_PREVIEW_SECONDS}
                  active={highlight === e.id}
                  onHighlight={() => setHighlight(e.id)}
                  onApply={() => onApplyEffect(e.id)}
                />
              ))}
            </div>
          </div>
        )}
      </div>
    </aside>
  );
}
