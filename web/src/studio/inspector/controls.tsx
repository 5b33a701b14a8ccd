'use client';
// Small controls shared by the style panels: titled sections, labelled
// sliders and rows of choice buttons.
import type { ReactNode } from 'react';

export function Section({ title, children, right }: { title: string; children: ReactNode; right?: ReactNode }) {
  return (
    <section className="space-y-2 rounded-xl border border-white/10 bg-white/[0.03] p-3">
      <div className="flex items-center justify-between gap-2">
        <h4 className="text-[11px] font-bold uppercase tracking-wide text-slate-300">{title}</h4>
        {right}
      </div>
      {children}
    </section>
  );
}

export interface SliderProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  /** The value as shown beside the label. */
  shown?: string;
  onChange: (value: number) => void;
  disabled?: boolean;
}

export function Slider({ label, value, min, max, step = 1, shown, onChange, disabled }: SliderProps) {
  const v = Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : min;
  return (
    <label className="block text-xs text-slate-300">
      <span className="flex justify-between">
        <span>{label}</span>
        <span className="font-mono text-slate-400">{shown ?? String(v)}</span>
      </span>
      <input
        type="range"
        aria-label={label}
        className="mt-1 w-full accent-orange-500"
        min={min}
        max={max}
        step={step}
        value={v}
        disabled={disabled}
        onChange={(e) => onChange(Math.min(max, Math.max(min, Number(e.target.value))))}
      />
    </label>
  );
}

export function Chip({ active, onClick, children, title, disabled }: { active?: boolean; onClick: () => void; children: ReactNode; title?: string; disabled?: boolean }) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={!!active}
      disabled={disabled}
      onClick={onClick}
      className={`rounded-lg border px-2 py-1 text-[11px] font-semibold transition disabled:opacity-40 ${
        active ? 'border-orange-400 bg-orange-500/20 text-orange-200' : 'border-white/10 bg-white/5 text-slate-300 hover:bg-white/10'
      }`}
    >
      {children}
    </button>
  );
}

export function Chips({ children }: { children: ReactNode }) {
  return <div className="flex flex-wrap gap-1.5">{children}</div>;
}

export const pct = (v: number) => Math.round(v * 100) + '%';
