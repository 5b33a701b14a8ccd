'use client';
// One item on a lane: moved by its body, trimmed by its edges; the editor is
// told once, on release.
import { memo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { AudioWaveformSvg } from './AudioWaveformSvg';
import { dragItemStart, itemMaxDuration, trimLeft, trimRightDuration } from './timeline-math';
import type { TimelineItem, TimelineTrack } from './types';

function itemColour(track: TimelineTrack, item: TimelineItem): string {
  const t = track.type;
  if (t === 'text' || t === 'overlays') return 'bg-violet-600/80 border-violet-300';
  if (t === 'transitions' || t === 'effects' || item.id.startsWith('fx_')) return 'bg-pink-600/80 border-pink-300';
  if (t === 'captions') return 'bg-amber-500/80 border-amber-200';
  if (t === 'audio') {
    const title = item.title;
    if (/DSP|⚡/.test(title) || /DSP|⚡/.test(track.name)) return 'bg-sky-600/80 border-sky-300';
    if (/Video Audio|🎬/.test(title) || track.name.includes('Video Gốc')) return 'bg-amber-600/80 border-amber-300';
    if (/BGM|🎵/.test(title) || track.id === 'track_bgm') return 'bg-purple-600/80 border-purple-300';
    return 'bg-emerald-600/80 border-emerald-300';
  }
  return 'bg-blue-600/80 border-blue-300';
}

type Mode = 'move' | 'left' | 'right';

export interface TimelineClipItemProps {
  track: TimelineTrack;
  item: TimelineItem;
  scale: number;
  total: number;
  height: number;
  selected: boolean;
  onSelect: (id: string) => void;
  onChange: (id: string, start: number, duration: number) => void;
  onDragEnd: () => void;
  onMenu: (item: TimelineItem, track: TimelineTrack) => void;
  onDelete: (id: string) => void;
}

export const TimelineClipItem = memo(function TimelineClipItem({ track, item, scale, total, height, selected, onSelect, onChange, onDragEnd, onMenu, onDelete }: TimelineClipItemProps) {
  const [live, setLive] = useState<{ start: number; duration: number; x: number; y: number } | null>(null);
  const press = useRef<{ mode: Mode; x: number; start: number; duration: number } | null>(null);
  const start = live?.start ?? item.startTime;
  const duration = live?.duration ?? item.duration;
  const width = Math.max(24, duration * scale);
  const speed = item.params?.speed;

  const begin = (mode: Mode) => (e: ReactPointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    onSelect(item.id);
    press.current = { mode, x: e.clientX, start: item.startTime, duration: item.duration };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const move = (e: ReactPointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p) return;
    const dx = e.clientX - p.x;
    let next: { start: number; duration: number };
    if (p.mode === 'move') next = { start: dragItemStart(p.start, dx, scale, total, p.duration), duration: p.duration };
    else if (p.mode === 'left') next = trimLeft(p.start, p.start + p.duration, dx, scale);
    else {
      const max = itemMaxDuration({ maxDuration: item.params?.maxDuration, videoLane: track.type === 'video', total, start: p.start });
      next = { start: p.start, duration: trimRightDuration(p.duration, dx, scale, max) };
    }
    setLive({ ...next, x: e.clientX, y: e.clientY });
  };
  const end = () => {
    const p = press.current;
    press.current = null;
    if (!p) return;
    if (live && (live.start !== p.start || live.duration !== p.duration)) {
      onChange(item.id, live.start, live.duration);
      onDragEnd();
    }
    setLive(null);
  };

  return (
    <div
      data-item-id={item.id}
      role="button"
      aria-pressed={selected}
      className={`group absolute top-1 select-none overflow-hidden rounded-md border text-[11px] text-white ${itemColour(track, item)} ${selected ? 'ring-2 ring-white' : ''}`}
      style={{ left: start * scale, width, height: height - 8, touchAction: 'none' }}
      onPointerDown={begin('move')}
      onPointerMove={move}
      onPointerUp={end}
      onPointerCancel={end}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onSelect(item.id);
        onMenu(item, track);
      }}
    >
      {track.type === 'audio' && <AudioWaveformSvg width={width} height={height - 8} seedId={item.id} />}
      <span className="pointer-events-none relative block truncate px-2 leading-[28px]">
        {speed !== undefined && speed !== 1 ? `${speed}x • ${duration}s` : `${item.title} (${duration}s)`}
      </span>
      <span data-edge="left" className="absolute inset-y-0 left-0 w-1.5 cursor-ew-resize bg-white/30" onPointerDown={begin('left')} onPointerMove={move} onPointerUp={end} />
      <span data-edge="right" className="absolute inset-y-0 right-0 w-1.5 cursor-ew-resize bg-white/30" onPointerDown={begin('right')} onPointerMove={move} onPointerUp={end} />
      <span className={`absolute right-2 top-0.5 gap-1 ${selected ? 'flex' : 'hidden group-hover:flex'}`}>
        <button type="button" aria-label="Menu" className="rounded bg-black/40 px-1" onPointerDown={(e) => e.stopPropagation()} onClick={(e) => { e.stopPropagation(); onMenu(item, track); }}>⋯</button>
        <button type="button" aria-label="Xóa" className="rounded bg-black/40 px-1" onPointerDown={(e) => e.stopPropagation()} onClick={(e) => { e.stopPropagation(); onDelete(item.id); }}>✕</button>
      </span>
      {live && (
        <span className="pointer-events-none fixed z-50 rounded bg-black/80 px-2 py-0.5 text-[11px] text-white" style={{ left: live.x + 12, top: live.y - 28 }}>
          {live.start.toFixed(2)}s ➔ {(live.start + live.duration).toFixed(2)}s ({live.duration.toFixed(2)}s)
        </span>
      )}
    </div>
  );
});
