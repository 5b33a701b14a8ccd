'use client';
// The item dialog: exact start and end, quick lengths, caption colours and
// the item's actions. Every change goes to the editor at once.
import { useEffect, useState } from 'react';
import { round2 } from '@/transcription/segments';
import { dialogEnd, dialogStart, parseFiniteInput } from './timeline-math';
import type { TimelineItem, TimelineTrack } from './types';

const HIGHLIGHTS: [string, string][] = [
  ['Tự động', 'auto'],
  ['Vàng Cam', 'linear-gradient(135deg, #FFE600 0%, #FF8008 100%)'],
  ['Cyan Neon', 'linear-gradient(135deg, #00F2FE 0%, #4FACFE 100%)'],
  ['San Hô', 'linear-gradient(135deg, #FF0844 0%, #FFB199 100%)'],
  ['Lime Mint', 'linear-gradient(135deg, #A8FF78 0%, #78FFD6 100%)'],
  ['Magma Đỏ', 'linear-gradient(135deg, #FF6A00 0%, #EE0979 100%)'],
  ['Lavender', 'linear-gradient(135deg, #B993D6 0%, #8CA6DB 100%)'],
  ['Trắng Sáng', '#FFFFFF'],
];
const TEXT_COLOURS: [string, string][] = [
  ['Trắng', '#FFFFFF'],
  ['Vàng', '#FACC15'],
  ['Cyan', '#38BDF8'],
  ['Hồng', '#F43F5E'],
  ['Xanh', '#4ADE80'],
  ['Đen', '#0F172A'],
];
const QUICK = [3, 5, 8, 10, 15];

export interface TimelineItemDialogProps {
  item: TimelineItem;
  track: TimelineTrack;
  playheadSec: number;
  onClose: () => void;
  onUpdate: (id: string, start: number, duration: number) => void;
  onDuplicate?: (item: TimelineItem, track: TimelineTrack) => void;
  onDelete: (id: string) => void;
  onColor?: (id: string, patch: { highlightColor?: string; textColor?: string }) => void;
  onOpenCaptionStyles?: () => void;
}

function NumberField({ label, value, onValue }: { label: string; value: number; onValue: (v: number) => void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  return (
    <input
      aria-label={label}
      type="number"
      step={0.1}
      value={text}
      className="w-24 rounded bg-black/40 px-2 py-1 text-white"
      onChange={(e) => {
        setText(e.target.value);
        const v = parseFiniteInput(e.target.value);
        if (v !== undefined) onValue(v);
      }}
    />
  );
}

export function TimelineItemDialog({ item, track, playheadSec, onClose, onUpdate, onDuplicate, onDelete, onColor, onOpenCaptionStyles }: TimelineItemDialogProps) {
  const start = item.startTime;
  const end = round2(item.startTime + item.duration);
  const setStart = (s: number) => {
    const r = dialogStart(s, end);
    onUpdate(item.id, r.start, r.duration);
  };
  const setEnd = (e: number) => {
    const r = dialogEnd(start, Math.max(e, start + 0.2));
    onUpdate(item.id, r.start, r.duration);
  };
  const caption = track.type === 'captions' || item.id.startsWith('cap_');
  const isScene = item.id.startsWith('media_');
  const isElement = item.id.startsWith('elem_');
  const isAudio = track.type === 'audio';
  const deleteText = isScene ? 'Xóa phân cảnh khỏi Timeline' : isAudio ? 'Xóa đoạn âm thanh khỏi Timeline' : caption ? 'Xóa đoạn phụ đề' : 'Xóa phần tử khỏi Timeline';
  const duplicateText = isScene ? 'Nhân đôi phân cảnh (Duplicate Scene)' : isElement ? 'Nhân đôi văn bản / Sticker (Duplicate)' : isAudio ? 'Nhân đôi đoạn âm thanh (Duplicate Audio)' : null;
  const ph = round2(playheadSec);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40" onPointerDown={onClose}>
      <div
        role="dialog"
        aria-label={item.title || 'Phân cảnh'}
        className="w-[360px] space-y-3 rounded-xl border border-white/10 bg-slate-900 p-4 text-sm text-white shadow-2xl"
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => e.stopPropagation()}
      >
        <div className="flex items-center justify-between">
          <strong className="truncate">{item.title || 'Phân cảnh'}</strong>
          <span className="text-white/60">{round2(item.duration)}s</span>
        </div>
        <div className="space-y-1">
          <div className="text-white/70">Bắt đầu (Start)</div>
          <div className="flex items-center gap-1">
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setStart(start - 0.5)}>-0.5s</button>
            <NumberField label="Bắt đầu (Start)" value={start} onValue={setStart} />
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setStart(start + 0.5)}>+0.5s</button>
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setStart(ph)}>📍 Con trỏ ({ph}s)</button>
          </div>
        </div>
        <div className="space-y-1">
          <div className="text-white/70">Kết thúc (End)</div>
          <div className="flex items-center gap-1">
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setEnd(end - 0.5)}>-0.5s</button>
            <NumberField label="Kết thúc (End)" value={end} onValue={setEnd} />
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setEnd(end + 0.5)}>+0.5s</button>
            <button type="button" className="rounded bg-white/10 px-2" onClick={() => setEnd(ph)}>📍 Con trỏ ({ph}s)</button>
          </div>
        </div>
        <div className="flex gap-1">
          {QUICK.map((q) => (
            <button key={q} type="button" aria-pressed={Math.abs(item.duration - q) <= 0.1} className="rounded bg-white/10 px-2 aria-pressed:bg-violet-600" onClick={() => onUpdate(item.id, start, q)}>
              {q}s
            </button>
          ))}
        </div>
        {caption && onColor && (
          <div className="space-y-1">
            {item.hasBoldWord && (
              <div className="flex flex-wrap gap-1">
                {HIGHLIGHTS.map(([name, value]) => (
                  <button key={name} type="button" className="rounded bg-white/10 px-2" onClick={() => onColor(item.id, { highlightColor: value })}>{name}</button>
                ))}
              </div>
            )}
            <div className="flex flex-wrap gap-1">
              {TEXT_COLOURS.map(([name, value]) => (
                <button key={name} type="button" className="rounded bg-white/10 px-2" onClick={() => onColor(item.id, { textColor: value })}>{name}</button>
              ))}
            </div>
            {onOpenCaptionStyles && <button type="button" className="rounded bg-white/10 px-2" onClick={onOpenCaptionStyles}>Kiểu Chữ Captions</button>}
          </div>
        )}
        <div className="flex flex-col gap-1">
          {duplicateText && onDuplicate && <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={() => { onDuplicate(item, track); onClose(); }}>{duplicateText}</button>}
          <button type="button" className="rounded bg-red-600/80 px-2 py-1" onClick={() => { onDelete(item.id); onClose(); }}>{deleteText}</button>
          <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={onClose}>Đóng bảng</button>
        </div>
      </div>
    </div>
  );
}
