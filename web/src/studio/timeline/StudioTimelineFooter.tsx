'use client';
// The bar under the stage: resize grip, history, split, transport, volume,
// canvas zoom, and the timeline below it.
import { memo, useCallback, type PointerEvent as ReactPointerEvent } from 'react';
import { playbackSnapshotStore, usePlaybackSnapshot, type PlaybackSnapshotStore } from '@/playback/snapshot-store';
import { clamp } from '@/captions/segments';
import { round2 } from '@/transcription/segments';
import { TimelineEditor, type TimelineEditorProps } from './TimelineEditor';

export const COLLAPSED_TIMELINE_PX = 40;

// Grip, this bar, the timeline's own bar and its ruler, above the lanes.
const TIMELINE_CHROME_PX = 6 + 34 + 30 + 21;
/** Lanes are narrower in an editor shorter than this. */
export const SHORT_WINDOW_PX = 760;

/** The footer's height in an editor `room` px high: at least what shows every
 *  lane (a smaller stored height would hide the lower ones); more than that
 *  only while the stage keeps `stageRoom` px. */
export function fittedTimelineHeight(wanted: number, lanes: number, room: number, stageRoom: number): number {
  const row = room < SHORT_WINDOW_PX ? 36 : 44;
  const lanesNeed = TIMELINE_CHROME_PX + lanes * row;
  return Math.min(Math.max(wanted, lanesNeed), Math.max(lanesNeed, room - stageRoom));
}

export interface StudioTimelineFooterProps extends Omit<TimelineEditorProps, 'onSeek' | 'selectedItemId' | 'onSelectItem' | 'totalSec'> {
  timelineHeight: number;
  isCollapsed: boolean;
  setIsCollapsed: (v: boolean) => void;
  onResizeStart: (e: ReactPointerEvent<HTMLDivElement>) => void;
  onResizeReset: () => void;
  historyIndex: number;
  historyLength: number;
  undo: () => void;
  redo: () => void;
  splitAtPlayhead: () => void;
  fps: number;
  durationInFrames: number;
  totalSec: number;
  seekTo: (frame: number) => void;
  volume: number;
  setVolume: (v: number) => void;
  isMuted: boolean;
  setIsMuted: (v: boolean) => void;
  formatTime: (sec: number) => string;
  canvasZoom: number;
  setCanvasZoom: (z: number) => void;
  selectedItemId: string | null;
  setSelectedItemId: (id: string | null) => void;
  activeSceneId: number | string;
  setActiveSceneId: (id: number) => void;
  onSelectElement?: (id: string) => void;
  onOpenEffects?: () => void;
  /** The caption lane's add button: a caption at the playhead. */
  onAddCaptionAtPlayhead?: () => void;
}

export const StudioTimelineFooter = memo(function StudioTimelineFooter(p: StudioTimelineFooterProps) {
  const store = p.store ?? playbackSnapshotStore;
  const back = () => p.seekTo(clamp(store.getSnapshot().frame - 3 * p.fps, 0, p.durationInFrames));
  const forward = () => p.seekTo(clamp(store.getSnapshot().frame + 3 * p.fps, 0, p.durationInFrames));
  const selected = p.selectedItemId ?? `media_${p.activeSceneId}`;
  const { seekTo, fps, setSelectedItemId, setActiveSceneId, onSelectElement, onOpenEffects, onAddForTrack, onAddCaptionAtPlayhead } = p;
  const addForTrack = useCallback(
    (track: Parameters<NonNullable<typeof onAddForTrack>>[0]) => {
      if (track.type === 'captions' && onAddCaptionAtPlayhead) onAddCaptionAtPlayhead();
      else onAddForTrack?.(track);
    },
    [onAddForTrack, onAddCaptionAtPlayhead],
  );
  const seekSec = useCallback((sec: number) => seekTo(Math.round(sec * fps)), [seekTo, fps]);
  const select = useCallback((id: string) => {
    setSelectedItemId(id);
    if (id.startsWith('media_')) setActiveSceneId(Number(id.slice(6)));
    else if (id.startsWith('elem_')) onSelectElement?.(id.slice(5));
    else if (id.startsWith('fx_lut_')) {
      setActiveSceneId(Number(id.slice(7)));
      onOpenEffects?.();
    }
  }, [setSelectedItemId, setActiveSceneId, onSelectElement, onOpenEffects]);
  const setVolume = (v: number) => {
    console.log(`[StudioTimelineFooter] 🎛️ User dragged Master Volume -> val=${v} (${Math.round(v * 100)}%)`);
    if (p.isMuted) p.setIsMuted(false);
    p.setVolume(v);
  };
  return (
    <div className="flex flex-col border-t border-white/10 bg-slate-900 text-white" style={{ height: p.isCollapsed ? COLLAPSED_TIMELINE_PX : p.timelineHeight }}>
      <div className="h-1.5 cursor-ns-resize bg-white/5 hover:bg-violet-500/50" onPointerDown={p.onResizeStart} onDoubleClick={p.onResizeReset} data-testid="timeline-grip" />
      <div className="flex items-center gap-2 px-2 py-1 text-xs">
        <button type="button" className="rounded bg-white/10 px-2" onClick={() => p.setIsCollapsed(!p.isCollapsed)}>{p.isCollapsed ? 'Expand' : 'Close'}</button>
        <button type="button" aria-label="Undo" disabled={p.historyIndex <= 0} className="rounded bg-white/10 px-2 disabled:opacity-30" onClick={p.undo}>↶</button>
        <button type="button" aria-label="Redo" disabled={p.historyIndex >= p.historyLength - 1} className="rounded bg-white/10 px-2 disabled:opacity-30" onClick={p.redo}>↷</button>
        <button type="button" className="rounded bg-white/10 px-2" onClick={p.splitAtPlayhead}>Split (Cắt)</button>
        <button type="button" aria-label="-3s" className="rounded bg-white/10 px-2" onClick={back}>⏪</button>
        <button type="button" aria-label={p.isPlaying ? 'Tạm dừng (Space)' : 'Phát (Space)'} className="rounded bg-white/10 px-2" onClick={p.togglePlay}>{p.isPlaying ? '⏸' : '▶'}</button>
        <button type="button" aria-label="+3s" className="rounded bg-white/10 px-2" onClick={forward}>⏩</button>
        <FooterClock formatTime={p.formatTime} totalSec={p.totalSec} durationInFrames={p.durationInFrames} store={store} />
        <button
          type="button"
          aria-label="Master Mute"
          className="rounded bg-white/10 px-2"
          onClick={() => {
            console.log(`[StudioTimelineFooter] 🎛️ User clicked Master Mute -> isMuted=${!p.isMuted}`);
            p.setIsMuted(!p.isMuted);
          }}
        >
          {p.isMuted ? '🔇' : '🔊'}
        </button>
        <input aria-label="Master Volume" type="range" min={0} max={1} step={0.05} value={p.isMuted ? 0 : p.volume} onChange={(e) => setVolume(Number(e.target.value))} className="w-20" />
        <button type="button" aria-label="Canvas zoom out" className="rounded bg-white/10 px-2" onClick={() => p.setCanvasZoom(round2(clamp(p.canvasZoom - 0.1, 0.5, 2)))}>−</button>
        <input aria-label="Canvas zoom" type="range" min={0.5} max={2} step={0.05} value={p.canvasZoom} onChange={(e) => p.setCanvasZoom(Number(e.target.value))} className="w-20" />
        <button type="button" aria-label="Canvas zoom in" className="rounded bg-white/10 px-2" onClick={() => p.setCanvasZoom(round2(clamp(p.canvasZoom + 0.1, 0.5, 2)))}>+</button>
        <button type="button" className="rounded bg-white/10 px-2" onClick={() => p.seekTo(0)}>Về đầu video</button>
      </div>
      {!p.isCollapsed && (
        <div className="min-h-0 flex-1">
          <TimelineEditor
            tracks={p.tracks}
            totalSec={p.totalSec}
            isPlaying={p.isPlaying}
            togglePlay={p.togglePlay}
            onSeek={seekSec}
            selectedItemId={selected}
            onSelectItem={select}
            onUpdateItemDuration={p.onUpdateItemDuration}
            onItemEnd={p.onItemEnd}
            onDeleteItem={p.onDeleteItem}
            onDuplicateItem={p.onDuplicateItem}
            onAddForTrack={onAddForTrack || onAddCaptionAtPlayhead ? addForTrack : undefined}
            onUpdateSubtitleSegmentColor={p.onUpdateSubtitleSegmentColor}
            onOpenCaptionStyles={p.onOpenCaptionStyles}
            zoom={p.zoom}
            onZoomChange={p.onZoomChange}
            handleDeleteKey={p.handleDeleteKey !== false && p.selectedItemId !== null}
            narrow={p.narrow}
            store={p.store}
          />
        </div>
      )}
    </div>
  );
});

/** Current time and frame from the playback store: only this label follows the ticks. */
function FooterClock({ formatTime, totalSec, durationInFrames, store }: { formatTime: (s: number) => string; totalSec: number; durationInFrames: number; store: PlaybackSnapshotStore }) {
  const frame = usePlaybackSnapshot((s) => s.frame, store);
  const sec = usePlaybackSnapshot((s) => s.currentSec, store);
  return (
    <span className="tabular-nums">
      {formatTime(sec)} ({frame}) / {formatTime(totalSec)} ({durationInFrames})
    </span>
  );
}
