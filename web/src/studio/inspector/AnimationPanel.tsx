'use client';
// Entrance, exit and loop animations of an overlay element.
import { useState } from 'react';
import { animationPatch, readAnimation, type AnimationTab } from './rules';
import { Chip, Chips, Slider } from './controls';
import type { ElementPatch, StudioElement } from './types';

const IN: ReadonlyArray<readonly [string, string]> = [
  ['none', 'Tắt'], ['fade', 'Mờ dần'], ['pop', 'Bật nảy'], ['zoom-in', 'Phóng to'], ['slide-up', 'Trượt lên'], ['slide-down', 'Trượt xuống'], ['blur-in', 'Lấy nét'],
];
const TYPEWRITER = ['typewriter', 'Gõ chữ'] as const;
const OUT: ReadonlyArray<readonly [string, string]> = [['none', 'Tắt'], ['fade', 'Mờ dần'], ['zoom-out', 'Thu nhỏ'], ['slide-down', 'Trượt xuống'], ['slide-up', 'Trượt lên']];
const LOOP: ReadonlyArray<readonly [string, string]> = [['none', 'Tắt'], ['pulse', 'Nhịp đập'], ['float', 'Bồng bềnh'], ['wiggle', 'Lắc lư']];
const TAB_LABEL: Record<AnimationTab, string> = { in: 'Vào', out: 'Ra', loop: 'Lặp' };

export interface AnimationPanelProps {
  element: StudioElement;
  onUpdate: (patch: ElementPatch) => void;
  isText: boolean;
}

export function AnimationPanel({ element, onUpdate, isText }: AnimationPanelProps) {
  const [tab, setTab] = useState<AnimationTab>('in');
  const anim = readAnimation(element);
  const lists: Record<AnimationTab, ReadonlyArray<readonly [string, string]>> = { in: isText ? [...IN, TYPEWRITER] : IN, out: OUT, loop: LOOP };
  const chosen = (t: AnimationTab) => {
    const id = anim[t]?.type ?? anim[t]?.name;
    return id && id !== 'none' ? id : undefined;
  };
  const label = (t: AnimationTab, id: string) => lists[t].find(([k]) => k === id)?.[1] ?? id;
  const current = chosen(tab);
  const heading = current ? `${TAB_LABEL[tab]}: ${label(tab, current)}` : 'Chưa chọn';
  const choose = (id: string) => {
    if (tab === 'loop') onUpdate(animationPatch(element, 'loop', { name: id, type: id, speed: 1, amplitude: 1 }));
    else onUpdate(animationPatch(element, tab, { name: id, type: id, duration: anim[tab]?.duration ?? (tab === 'in' ? 0.5 : 0.4), easing: tab === 'in' ? 'ease_out' : 'ease_in' }));
  };
  const duration = anim[tab as 'in' | 'out']?.duration ?? (tab === 'in' ? 0.5 : 0.4);
  return (
    <div className="space-y-2" data-testid="animation-panel">
      <div className="text-xs font-semibold text-slate-200">✨ {heading}</div>
      <div className="flex gap-1" role="tablist">
        {(['in', 'out', 'loop'] as AnimationTab[]).map((t) => (
          <button key={t} role="tab" aria-selected={tab === t} type="button" onClick={() => setTab(t)}
            className={`flex-1 rounded-md px-2 py-1 text-xs ${tab === t ? 'bg-orange-500/30 text-white' : 'bg-white/5 text-slate-400'}`}>
            {TAB_LABEL[t]}{chosen(t) ? ' •' : ''}
          </button>
        ))}
      </div>
      <Chips>
        {lists[tab].map(([id, name]) => (
          <Chip key={id} active={(current ?? 'none') === id} onClick={() => choose(id)}>{name}</Chip>
        ))}
      </Chips>
      {tab !== 'loop' && current && (
        <>
          <Slider label="Thời lượng" value={duration} min={0.1} max={2} step={0.1} shown={duration.toFixed(1) + 's'}
            onChange={(v) => onUpdate(animationPatch(element, tab, { duration: Math.round(v * 10) / 10 }))} />
          <Chips>
            {[0.3, 0.5, 0.8, 1.2].map((d) => (
              <Chip key={d} active={Math.abs(duration - d) < 0.01} onClick={() => onUpdate(animationPatch(element, tab, { duration: d }))}>{d}s</Chip>
            ))}
          </Chips>
        </>
      )}
    </div>
  );
}

export default AnimationPanel;
