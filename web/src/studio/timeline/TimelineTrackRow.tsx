'use client';
import { memo } from 'react';
import { TimelineClipItem, type TimelineClipItemProps } from './TimelineClipItem';
import type { TimelineTrack } from './types';

function emptyLabel(track: TimelineTrack): string | null {
  if (track.type === 'text' || track.type === 'overlays') return '🔤 Text & Stickers';
  if (track.type === 'transitions' || track.type === 'effects') return track.id === 'track_fx_lut' ? '🎨 Filter / LUT' : track.id === 'track_fx_1' ? '⚡ FX 2' : '⚡ FX';
  if (track.type === 'captions') return '💬 Caption';
  return null;
}

function addLabel(track: TimelineTrack): string | null {
  if (track.type === 'video') return 'Thêm Scene';
  if (track.type === 'text' || track.type === 'overlays') return 'Thêm Text / Sticker';
  if (track.id === 'track_fx_lut') return '+ Filter / LUT';
  if (track.type === 'audio') return 'Thêm Nhạc / Voice';
  if (track.type === 'captions') return 'Thêm Chữ / Sub';
  return null;
}

export interface TimelineTrackRowProps extends Omit<TimelineClipItemProps, 'item' | 'selected'> {
  selectedItemId: string | null;
  onAdd?: (track: TimelineTrack) => void;
}

export const TimelineTrackRow = memo(function TimelineTrackRow({ track, selectedItemId, onAdd, ...rest }: TimelineTrackRowProps) {
  const last = track.items.reduce((m, it) => Math.max(m, it.startTime + it.duration), 0);
  const empty = emptyLabel(track);
  const add = addLabel(track);
  return (
    <div className="relative border-b border-white/5" style={{ height: rest.height }} data-track-id={track.id}>
      {track.items.length === 0 && empty && <span className="pointer-events-none absolute left-2 top-3 text-[11px] text-white/30">{empty}</span>}
      {track.items.map((item) => (
        <TimelineClipItem key={item.id} track={track} item={item} selected={item.id === selectedItemId} {...rest} />
      ))}
      {add && onAdd && (
        <button
          type="button"
          className="absolute top-2 rounded border border-dashed border-white/20 px-2 py-1 text-[11px] text-white/60 hover:text-white"
          style={{ left: track.items.length ? last * rest.scale + 6 : empty ? 140 : 6 }}
          onClick={(e) => {
            e.stopPropagation();
            onAdd(track);
          }}
        >
          {add}
        </button>
      )}
    </div>
  );
});
