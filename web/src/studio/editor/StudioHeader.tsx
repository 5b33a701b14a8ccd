'use client';
// The studio's top bar: back, the project name, aspect ratio, save and export.
import { useState } from 'react';
import type { AutoSaveStatus } from './useStudioPersistence';

const ASPECTS: [string, string][] = [
  ['16:9', '📺 16:9 (Ngang)'],
  ['9:16', '📱 9:16 (Dọc)'],
  ['1:1', '🔲 1:1 (Vuông)'],
];

export interface StudioHeaderProps {
  title: string;
  onTitleChange: (title: string) => void;
  aspectRatio: string;
  onAspectRatioChange: (ratio: string) => void;
  onBack: () => void;
  onSave: () => void;
  isSaving: boolean;
  autoSaveStatus: AutoSaveStatus;
  onExport: () => void;
}

export function StudioHeader(p: StudioHeaderProps) {
  const [editing, setEditing] = useState<string | null>(null);
  const finish = () => {
    if (editing !== null && editing.trim()) p.onTitleChange(editing.trim());
    setEditing(null);
  };
  return (
    <header className="flex h-12 shrink-0 items-center gap-3 border-b border-white/10 bg-slate-900 px-3 text-sm text-white">
      <button type="button" title="Quay lại Wizard" className="rounded bg-white/10 px-3 py-1" onClick={p.onBack}>
        Quay lại
      </button>
      <span className="font-bold text-violet-300">Fennick</span>
      {editing !== null ? (
        <input
          autoFocus
          aria-label="Tên dự án"
          placeholder="Nhập tên dự án..."
          value={editing}
          className="w-56 rounded bg-black/40 px-2 py-1"
          onChange={(e) => setEditing(e.target.value)}
          onBlur={finish}
          onKeyDown={(e) => {
            if (e.key === 'Enter') finish();
            if (e.key === 'Escape') setEditing(null);
          }}
        />
      ) : (
        <button type="button" className="max-w-64 truncate font-semibold" onClick={() => setEditing(p.title)}>
          {p.title || 'Untitled Project'}
        </button>
      )}
      <select aria-label="Tỉ lệ khung hình" value={p.aspectRatio} onChange={(e) => p.onAspectRatioChange(e.target.value)} className="rounded bg-black/40 px-2 py-1">
        {ASPECTS.map(([v, label]) => (
          <option key={v} value={v}>{label}</option>
        ))}
      </select>
      <span className="ml-auto text-xs text-white/60" data-testid="auto-save-status">
        {p.autoSaveStatus === 'saving' ? 'Đang tự lưu...' : p.autoSaveStatus === 'saved' ? 'Đã tự lưu' : ''}
      </span>
      <button type="button" disabled={p.isSaving} className="rounded bg-emerald-600 px-3 py-1 font-semibold disabled:opacity-50" onClick={p.onSave}>
        Lưu Dự Án
      </button>
      <button type="button" className="rounded bg-violet-600 px-3 py-1 font-semibold" onClick={p.onExport}>
        Download MP4
      </button>
    </header>
  );
}

export type DrawerTab = 'assets' | 'audio' | 'settings' | 'effects' | 'captions' | 'text_library';

export const TOOL_RAIL: [DrawerTab, string, string][] = [
  ['assets', 'Assets / Scenes (Option+2)', '🎞️'],
  ['audio', 'Voice & Music Mixer', '🎚️'],
  ['settings', 'Canvas Settings', '⚙️'],
  ['effects', 'FX & Transitions (100+ GLSL & Visual Filters)', '✨'],
  ['captions', 'Auto-Captions AI (Phụ Đề Tự Động)', '💬'],
  ['text_library', 'Text & Library (Chữ nghệ thuật & Stickers/Logo)', '🔤'],
];

export function StudioToolRail({ tab, onTab }: { tab: DrawerTab | null; onTab: (tab: DrawerTab | null) => void }) {
  return (
    <nav className="flex w-14 shrink-0 flex-col items-center gap-2 border-r border-white/10 bg-slate-900 py-3">
      {TOOL_RAIL.map(([id, label, icon]) => (
        <button key={id} type="button" title={label} aria-label={label} aria-pressed={tab === id} className="h-10 w-10 rounded-lg bg-white/5 text-lg aria-pressed:bg-violet-600" onClick={() => onTab(tab === id ? null : id)}>
          {icon}
        </button>
      ))}
    </nav>
  );
}
