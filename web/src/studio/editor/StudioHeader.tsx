'use client';
// The studio's top bar: back, the project name, aspect ratio, save and export.
import { useEffect, useRef, useState } from 'react';
import { resolveMediaSrc } from '@/playback/media-src';
import { formatTimelineTime } from '@/studio/timeline/formatTimelineTime';
import type { VoiceEntry } from './header-rules';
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
  /** The voice-language menu, when the project's style is led by a voice. */
  voiceMenu?: { entries: VoiceEntry[]; selectedUrl: string; onUse: (entry: VoiceEntry) => void };
  /** "Sync Animation", for the styles whose scenes follow the voice. */
  onSyncAnimation?: () => void;
  /** "Lưu Mẫu": saves the project's look as a template. */
  onSaveTemplate?: () => void;
  info?: { projectId: string; visualStyle: string; sceneCount: number; lengthSec: number };
  /** A slide module's slides: picking one opens its animation. */
  slidePicker?: { slides: { index: number; label: string }[]; index: number; onPick: (index: number) => void };
}

function VoiceMenu({ entries, selectedUrl, onUse }: NonNullable<StudioHeaderProps['voiceMenu']>) {
  const [open, setOpen] = useState(false);
  const [playing, setPlaying] = useState<string | null>(null);
  const audio = useRef<HTMLAudioElement | null>(null);
  const stop = () => {
    audio.current?.pause();
    audio.current = null;
    setPlaying(null);
  };
  useEffect(() => () => audio.current?.pause(), []);
  const preview = (e: VoiceEntry) => {
    stop();
    // project files play through the loopback media server on the desktop
    const a = new Audio(resolveMediaSrc(e.url) || e.url);
    a.onended = stop;
    audio.current = a;
    setPlaying(e.id);
    void a.play().catch(stop);
  };
  return (
    <div className="relative">
      <button type="button" aria-expanded={open} className="rounded bg-white/10 px-3 py-1" onClick={() => setOpen(!open)}>
        Chọn Audio Ngôn Ngữ
      </button>
      {open && (
        <ul className="absolute left-0 top-9 z-50 w-80 space-y-1 rounded-lg border border-white/10 bg-slate-900 p-2 shadow-xl" aria-label="Chọn Audio Ngôn Ngữ">
          {entries.map((e) => {
            const chosen = !!e.url && e.url === selectedUrl;
            return (
              <li key={e.id} data-voice-entry={e.id} className="flex items-center gap-2 rounded px-2 py-1 text-xs hover:bg-white/5">
                <span className="flex-1 truncate">{`${e.flag} ${e.label}`}</span>
                {e.url && (
                  <button type="button" className="rounded bg-white/10 px-2 py-0.5" onClick={() => (playing === e.id ? stop() : preview(e))}>
                    {playing === e.id ? 'Dừng phát' : 'Nghe thử'}
                  </button>
                )}
                <button type="button" disabled={chosen || !e.url} className="rounded bg-violet-600 px-2 py-0.5 disabled:bg-emerald-700/60" onClick={() => {
                  stop();
                  setOpen(false);
                  onUse(e);
                }}>
                  {chosen ? 'Đang chọn' : 'Dùng'}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function ProjectInfo({ info }: { info: NonNullable<StudioHeaderProps['info']> }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="relative">
      <button type="button" title="Thông tin dự án" aria-label="Thông tin dự án" aria-expanded={open} className="rounded bg-white/10 px-2 py-1" onClick={() => setOpen(!open)}>
        ⓘ
      </button>
      {open && (
        <dl className="absolute right-0 top-9 z-50 grid w-64 grid-cols-[auto_1fr] gap-x-3 gap-y-1 rounded-lg border border-white/10 bg-slate-900 p-3 text-xs shadow-xl" data-testid="project-info">
          <dt className="text-white/60">ID</dt>
          <dd className="truncate">{info.projectId}</dd>
          <dt className="text-white/60">Phong cách</dt>
          <dd className="truncate">{info.visualStyle}</dd>
          <dt className="text-white/60">Phân cảnh</dt>
          <dd>{info.sceneCount}</dd>
          <dt className="text-white/60">Thời lượng</dt>
          <dd>{formatTimelineTime(info.lengthSec)}</dd>
        </dl>
      )}
    </div>
  );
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
      {p.slidePicker && (
        <select aria-label="Slide" value={p.slidePicker.index} onChange={(e) => p.slidePicker!.onPick(Number(e.target.value))} className="rounded bg-black/40 px-2 py-1">
          {p.slidePicker.slides.map((s) => (
            <option key={s.index} value={s.index}>{s.label}</option>
          ))}
        </select>
      )}
      {p.voiceMenu && <VoiceMenu {...p.voiceMenu} />}
      {p.onSyncAnimation && (
        <button type="button" className="rounded bg-white/10 px-3 py-1" onClick={p.onSyncAnimation}>
          Sync Animation
        </button>
      )}
      <span className="ml-auto text-xs text-white/60" data-testid="auto-save-status">
        {p.autoSaveStatus === 'saving' ? 'Đang tự lưu...' : p.autoSaveStatus === 'saved' ? 'Đã tự lưu' : ''}
      </span>
      <button type="button" disabled={p.isSaving} className="rounded bg-emerald-600 px-3 py-1 font-semibold disabled:opacity-50" onClick={p.onSave}>
        Lưu Dự Án
      </button>
      {p.onSaveTemplate && (
        <button type="button" className="rounded bg-white/10 px-3 py-1" onClick={p.onSaveTemplate}>
          Lưu Mẫu
        </button>
      )}
      <button type="button" className="rounded bg-violet-600 px-3 py-1 font-semibold" onClick={p.onExport}>
        Download MP4
      </button>
      {p.info && <ProjectInfo info={p.info} />}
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
