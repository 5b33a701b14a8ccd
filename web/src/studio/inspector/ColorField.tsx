'use client';
// One colour: a swatch opening the system picker, a hex text applied only
// when complete, and a row of swatches.
import { useState } from 'react';
import { colourDraft, isHexColour, isNoColour, typedColour } from './rules';
import { TEXT_SWATCHES } from './colour-rules';

export interface ColorFieldProps {
  label: string;
  icon?: string;
  value: string | undefined;
  defaultValue?: string;
  allowTransparent?: boolean;
  onChange: (colour: string) => void;
  swatches?: ReadonlyArray<readonly [string, string]>;
}

export function ColorField({ label, icon, value, defaultValue = '#FFFFFF', allowTransparent = false, onChange, swatches = TEXT_SWATCHES }: ColorFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const current = value ?? defaultValue;
  const none = isNoColour(current);
  const picker = isHexColour(current) && current.length === 7 ? current : '#FFFFFF';
  const text = draft ?? (none ? '' : current);
  const invalid = draft !== null && draft !== '' && typedColour(draft) === null;
  return (
    <div className="space-y-1.5">
      <div className="flex items-center gap-2 text-xs text-slate-300">
        {icon && <span aria-hidden="true">{icon}</span>}
        <span className="flex-1">{label}</span>
        {allowTransparent && (
          <button type="button" className="rounded px-1.5 text-[11px] text-slate-400 hover:bg-white/10" onClick={() => onChange('transparent')}>
            🚫
          </button>
        )}
      </div>
      <div className="flex items-center gap-2">
        {none ? (
          <span className="flex h-7 w-7 items-center justify-center rounded border border-white/20 text-xs" aria-label="Không nền">
            🚫
          </span>
        ) : (
          <input
            type="color"
            aria-label={label + ' (picker)'}
            className="h-7 w-7 cursor-pointer rounded border border-white/20 bg-transparent"
            value={picker}
            onChange={(e) => onChange(e.target.value.toUpperCase())}
          />
        )}
        <input
          type="text"
          aria-label={label}
          aria-invalid={invalid}
          maxLength={7}
          placeholder={none ? 'Không nền' : defaultValue}
          className={`w-24 rounded border bg-black/30 px-2 py-1 font-mono text-xs text-white ${invalid ? 'border-rose-500' : 'border-white/15'}`}
          value={text}
          onChange={(e) => {
            const d = colourDraft(e.target.value);
            setDraft(d);
            const c = typedColour(d);
            if (c) onChange(c);
          }}
          onBlur={() => setDraft(null)}
        />
      </div>
      <div className="flex flex-wrap gap-1">
        {swatches.map(([name, colour]) => {
          const ticked = typeof current === 'string' && current.toLowerCase() === colour.toLowerCase();
          return (
            <button
              key={name + colour}
              type="button"
              title={name}
              aria-label={name}
              aria-pressed={ticked}
              onClick={() => {
                setDraft(null);
                onChange(colour);
              }}
              className={`flex h-5 w-5 items-center justify-center rounded-full border text-[9px] ${ticked ? 'border-orange-400 ring-2 ring-orange-400/60' : 'border-white/20'}`}
              style={{ background: colour }}
            >
              {ticked ? '✓' : ''}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export default ColorField;
