'use client';
// The timeline: ruler, lanes and items, the playhead and the zoom. The
// playhead, time label and scrubber follow the playback store directly, so
// playing never re-renders the lanes.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { playbackSnapshotStore, type PlaybackSnapshotStore } from '@/playback/snapshot-store';
import { isTypingTarget } from '@/studio/editor/delete-target';
import { formatTimelineTime } from './formatTimelineTime';
import { TimelineItemDialog } from './TimelineItemDialog';
import { TimelineTrackRow } from './TimelineTrackRow';
import { clampZoom, fitZoom, PX_PER_SEC, PX_PER_SEC_NARROW, rulerStepSec, seekTimeAt } from './timeline-math';
import type { TimelineItem, TimelineTrack } from './types';

export interface TimelineEditorProps {
  tracks: TimelineTrack[];
  totalSec: number;
  isPlaying: boolean;
  togglePlay: () => void;
  onSeek: (sec: number) => void;
  selectedItemId: string | null;
  onSelectItem: (id: string) => void;
  onUpdateItemDuration: (id: string, start: number, duration: number) => void;
  onItemEnd?: () => void;
  onDeleteItem: (id: string) => void;
  onDuplicateItem?: (item: TimelineItem, track: TimelineTrack) => void;
  onAddForTrack?: (track: TimelineTrack) => void;
  onUpdateSubtitleSegmentColor?: (id: string, patch: { highlightColor?: string; textColor?: string }) => void;
  onOpenCaptionStyles?: () => void;
  /** A zoom the host holds wins over the timeline's own. */
  zoom?: number;
  onZoomChange?: (zoom: number) => void;
  /** The studio editor handles Delete for canvas and timeline together. */
  handleDeleteKey?: boolean;
  narrow?: boolean;
  store?: PlaybackSnapshotStore;
}

export const TimelineEditor = memo(function TimelineEditor(p: TimelineEditorProps) {
  const store = p.store ?? playbackSnapshotStore;
  const pxPerSec = p.narrow ? PX_PER_SEC_NARROW : PX_PER_SEC;
  const rowHeight = p.narrow ? 36 : 44;
  const total = Math.max(0.1, p.totalSec);
  const viewRef = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(0);
  const [ownZoom, setOwnZoom] = useState<number | null>(null);
  const [dialog, setDialog] = useState<{ item: TimelineItem; track: TimelineTrack } | null>(null);
  const lastDragEnd = useRef(0);
  const fit = visible > 0 ? fitZoom(visible, total, pxPerSec) : 0.5;
  const zoom = p.zoom ?? ownZoom ?? fit;
  const scale = pxPerSec * zoom;
  const contentWidth = visible > 0 ? Math.max(visible - 2, total * scale) : p.narrow ? 360 : 900;

  useLayoutEffect(() => {
    const el = viewRef.current;
    if (!el) return;
    const measure = () => setVisible(el.clientWidth);
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  const onZoomChange = p.onZoomChange;
  useEffect(() => {
    if (p.zoom === undefined && ownZoom === null && visible > 0) onZoomChange?.(fit);
  }, [fit, ownZoom, p.zoom, visible, onZoomChange]);

  const changeZoom = (z: number) => {
    const v = clampZoom(z);
    setOwnZoom(v);
    onZoomChange?.(v);
  };

  // Playhead, label and scrubber: written straight to the DOM on each tick.
  const headRef = useRef<HTMLDivElement>(null);
  const labelRef = useRef<HTMLSpanElement>(null);
  const scrubRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const paint = () => {
      const t = store.getSnapshot().currentSec;
      if (headRef.current) headRef.current.style.transform = `translateX(${t * scale}px)`;
      if (labelRef.current) labelRef.current.textContent = formatTimelineTime(t);
      if (scrubRef.current && document.activeElement !== scrubRef.current) scrubRef.current.value = String(t);
    };
    paint();
    return store.subscribe(paint);
  }, [store, scale]);

  const handleDeleteKey = p.handleDeleteKey !== false;
  const { selectedItemId, onDeleteItem } = p;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setDialog(null);
      if (!handleDeleteKey || (e.key !== 'Delete' && e.key !== 'Backspace')) return;
      if (isTypingTarget(document.activeElement) || !selectedItemId) return;
      e.preventDefault();
      onDeleteItem(selectedItemId);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [handleDeleteKey, selectedItemId, onDeleteItem]);

  const onItemEnd = p.onItemEnd;
  const dragEnd = useCallback(() => {
    lastDragEnd.current = performance.now();
    onItemEnd?.();
  }, [onItemEnd]);
  const openMenu = useCallback((item: TimelineItem, track: TimelineTrack) => setDialog({ item, track }), []);

  const step = rulerStepSec(zoom);
  const marks: number[] = [];
  for (let s = 0; s <= total; s += step) marks.push(s);
  const dialogItem = dialog ? (p.tracks.find((t) => t.id === dialog.track.id)?.items.find((i) => i.id === dialog.item.id) ?? null) : null;

  return (
    <div className="flex h-full min-h-0 flex-col bg-slate-950 text-white" data-testid="timeline-editor">
      <div className="flex items-center gap-2 border-b border-white/10 px-2 py-1 text-xs">
        <button type="button" onClick={p.togglePlay} title={p.isPlaying ? 'Tạm dừng (Space)' : 'Phát (Space)'} aria-label={p.isPlaying ? 'Tạm dừng (Space)' : 'Phát (Space)'} className="rounded bg-white/10 px-2 py-1">
          {p.isPlaying ? '⏸' : '▶'}
        </button>
        <input ref={scrubRef} aria-label="Scrub" type="range" min={0} max={total} step={0.02} defaultValue={0} className="w-40" onChange={(e) => p.onSeek(Number(e.target.value))} />
        <button type="button" aria-label="Zoom out" className="rounded bg-white/10 px-2" onClick={() => changeZoom(zoom - 0.1)}>−</button>
        <input aria-label="Zoom" type="range" min={0.15} max={3.5} step={0.05} value={zoom} onChange={(e) => changeZoom(Number(e.target.value))} className="w-24" />
        <button type="button" aria-label="Zoom in" className="rounded bg-white/10 px-2" onClick={() => changeZoom(zoom + 0.1)}>+</button>
        <span data-testid="zoom-percent">{Math.round(zoom * 100)}%</span>
        <button type="button" className="rounded bg-white/10 px-2" onClick={() => { setOwnZoom(null); onZoomChange?.(fit); }}>Fit</button>
        <span className="ml-auto tabular-nums">
          <span ref={labelRef} data-testid="timeline-time">00:00.00</span> / {formatTimelineTime(p.totalSec)}
        </span>
      </div>
      <div ref={viewRef} className="relative min-h-0 flex-1 overflow-auto">
        <div
          className="relative"
          style={{ width: contentWidth }}
          data-testid="timeline-tracks"
          onClick={(e) => {
            if (performance.now() - lastDragEnd.current < 120) return;
            const box = e.currentTarget.getBoundingClientRect();
            p.onSeek(seekTimeAt(e.clientX - box.left, scale, total));
            setDialog(null);
          }}
        >
          <div className="relative h-5 border-b border-white/10 text-[10px] text-white/50">
            {marks.map((s) => (
              <span key={s} className="absolute top-0.5" style={{ left: s * scale }}>{s}s</span>
            ))}
          </div>
          {p.tracks.map((track) => (
            <TimelineTrackRow
              key={track.id}
              track={track}
              scale={scale}
              total={total}
              height={rowHeight}
              selectedItemId={p.selectedItemId}
              onSelect={p.onSelectItem}
              onChange={p.onUpdateItemDuration}
              onDragEnd={dragEnd}
              onMenu={openMenu}
              onDelete={p.onDeleteItem}
              onAdd={p.onAddForTrack}
            />
          ))}
          <div ref={headRef} data-testid="playhead" className="pointer-events-none absolute inset-y-0 left-0 w-0.5 bg-red-500" />
        </div>
      </div>
      {dialog && dialogItem && (
        <TimelineItemDialog
          item={dialogItem}
          track={dialog.track}
          playheadSec={store.getSnapshot().currentSec}
          onClose={() => setDialog(null)}
          onUpdate={p.onUpdateItemDuration}
          onDuplicate={p.onDuplicateItem}
          onDelete={p.onDeleteItem}
          onColor={p.onUpdateSubtitleSegmentColor}
          onOpenCaptionStyles={p.onOpenCaptionStyles}
        />
      )}
    </div>
  );
});
