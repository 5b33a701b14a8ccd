'use client';
// The "Sound & Music Library" modal: search, filter, audition, save, download
// and use a cut of the background-music catalogue.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { saveMediaFileAs } from '@/desktop/save-media';
import { Modal } from '@/ui/Modal';
import { Music, Play, SkipForward, X } from '@/ui/icons';
import type { CutKey, DurationChip, MusicCatalogDoc, MusicTrack } from './catalog';

export interface MusicLibraryBrowserProps {
  isOpen: boolean;
  onClose: () => void;
  /** The picked cut's address and its label (title + " (" + cut + ")"). */
  onSelectTrackForVideo: (url: string, label: string) => void;
}

type CatalogModule = typeof import('./catalog');
// the catalogue is a chunk of its own, loaded on first open and kept
let catalogModule: Promise<CatalogModule> | null = null;
const loadCatalog = () => (catalogModule ??= import('./catalog'));

const CHIPS: DurationChip[] = ['all', '15s', '30s', '45s', '60s', '90s', 'full'];

function readSaved(key: string): string[] {
  try {
    const v = JSON.parse(localStorage.getItem(key) ?? '[]') as unknown;
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

export function formatClock(sec: number): string {
  const s = Number.isFinite(sec) && sec > 0 ? Math.floor(sec) : 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

interface Playing {
  trackId: string;
  cut: CutKey;
}

export function MusicLibraryBrowser({ isOpen, onClose, onSelectTrackForVideo }: MusicLibraryBrowserProps) {
  const { t } = useLanguage();
  const [mod, setMod] = useState<CatalogModule | null>(null);
  const [tab, setTab] = useState('all');
  const [query, setQuery] = useState('');
  const [chip, setChip] = useState<DurationChip>('all');
  const [rowCuts, setRowCuts] = useState<Record<string, CutKey>>({});
  const [saved, setSaved] = useState<string[]>([]);
  const [playing, setPlaying] = useState<Playing | null>(null);
  const [paused, setPaused] = useState(true);
  const [time, setTime] = useState(0);
  const [length, setLength] = useState(0);
  const audioRef = useRef<HTMLAudioElement | null>(null);

  useEffect(() => {
    if (!isOpen) return;
    let live = true;
    void loadCatalog().then((m) => {
      if (!live) return;
      setMod(m);
      setSaved(readSaved(m.SAVED_TRACKS_KEY));
    });
    return () => {
      live = false;
    };
  }, [isOpen]);

  const doc: MusicCatalogDoc | null = useMemo(() => (mod ? mod.musicCatalog() : null), [mod]);
  const list = useMemo(() => (doc && mod ? mod.filterTracks(doc.tracks, tab, query, saved) : []), [doc, mod, tab, query, saved]);
  const cutOf = useCallback((track: MusicTrack): CutKey => (mod ? mod.chosenCut(track, rowCuts[track.id], chip) : 'full'), [mod, rowCuts, chip]);

  const stop = useCallback(() => {
    const a = audioRef.current;
    if (a) {
      a.pause();
      a.removeAttribute('src');
      a.load();
    }
    setPlaying(null);
    setPaused(true);
    setTime(0);
    setLength(0);
  }, []);

  // the player closes with the modal
  useEffect(() => {
    if (!isOpen) stop();
  }, [isOpen, stop]);

  const play = useCallback(
    (track: MusicTrack, cut: CutKey) => {
      const a = audioRef.current;
      if (!a) return;
      if (playing && playing.trackId === track.id && playing.cut === cut) {
        if (a.paused) void a.play().catch(() => stop());
        else a.pause();
        return;
      }
      a.src = track.durations[cut].url;
      a.currentTime = 0;
      setPlaying({ trackId: track.id, cut });
      setTime(0);
      setLength(track.durations[cut].duration_sec);
      void a.play().catch((e: unknown) => {
        // a newer choice interrupts this one's start: not a failure
        if (!(e instanceof DOMException && e.name === 'AbortError')) stop();
      });
    },
    [playing, stop],
  );

  const step = useCallback(
    (by: number) => {
      if (list.length === 0) return;
      const at = playing ? list.findIndex((tr) => tr.id === playing.trackId) : -1;
      const next = list[(((at < 0 ? (by > 0 ? -1 : 0) : at) + by) % list.length + list.length) % list.length]!;
      play(next, cutOf(next));
    },
    [list, playing, play, cutOf],
  );

  const toggleSaved = (id: string) => {
    if (!mod) return;
    const next = saved.includes(id) ? saved.filter((s) => s !== id) : [...saved, id];
    setSaved(next);
    try {
      localStorage.setItem(mod.SAVED_TRACKS_KEY, JSON.stringify(next));
    } catch {
      /* storage full or off: the list still holds for this session */
    }
  };

  const use = (track: MusicTrack) => {
    const cut = cutOf(track);
    onSelectTrackForVideo(track.durations[cut].url, `${track.title} (${cut})`);
    onClose();
  };

  const current = playing && doc ? doc.tracks.find((tr) => tr.id === playing.trackId) : undefined;
  const tabs: { id: string; label: string }[] = [
    { id: 'all', label: t('Tất cả', 'All') },
    { id: 'saved', label: `${t('Đã lưu', 'Saved')} (${saved.length})` },
    ...(doc?.categories ?? []).map((c) => ({ id: c.id, label: t(c.nameVi, c.nameEn) })),
  ];
  const chipLabel = (c: DurationChip) => (c === 'all' ? t('Mặc định', 'Default') : c === 'full' ? 'Full' : c);

  return (
    <Modal isOpen={isOpen} onClose={onClose} labelledBy="music-library-title" className="flex max-w-4xl flex-col">
      <audio
        ref={audioRef}
        preload="none"
        crossOrigin="anonymous"
        className="hidden"
        data-testid="music-audio"
        onPlay={() => setPaused(false)}
        onPause={() => setPaused(true)}
        onTimeUpdate={(e) => setTime(e.currentTarget.currentTime)}
        onLoadedMetadata={(e) => Number.isFinite(e.currentTarget.duration) && setLength(e.currentTarget.duration)}
        onEnded={() => step(1)}
        onError={() => playing && stop()}
      />
      <div className="flex items-center gap-3 border-b border-slate-200 px-5 py-4 dark:border-white/10">
        <Music className="h-5 w-5 text-indigo-500" aria-hidden />
        <h2 id="music-library-title" className="flex-1 text-lg font-bold">
          Sound &amp; Music Library
        </h2>
        <button type="button" onClick={onClose} aria-label={t('Đóng', 'Close')} className="rounded-lg p-1.5 hover:bg-slate-100 dark:hover:bg-white/10">
          <X className="h-5 w-5" aria-hidden />
        </button>
      </div>
      <div className="flex flex-wrap gap-2 px-5 pt-4" role="tablist">
        {tabs.map((tb) => (
          <button
            key={tb.id}
            type="button"
            role="tab"
            aria-selected={tab === tb.id}
            onClick={() => setTab(tb.id)}
            className={`rounded-full px-3 py-1 text-sm font-semibold ${tab === tb.id ? 'bg-indigo-600 text-white' : 'bg-slate-100 text-slate-700 dark:bg-white/10 dark:text-slate-200'}`}
          >
            {tb.label}
          </button>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2 px-5 py-3">
        <input
          type="search"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          placeholder={t('Tìm bài nhạc, nghệ sĩ...', 'Search tracks, artists...')}
          aria-label={t('Tìm kiếm', 'Search')}
          className="min-w-[12rem] flex-1 rounded-lg border border-slate-300 bg-transparent px-3 py-1.5 text-sm dark:border-white/20"
        />
        <div className="flex gap-1" role="group" aria-label={t('Độ dài', 'Length')}>
          {CHIPS.map((c) => (
            <button
              key={c}
              type="button"
              aria-pressed={chip === c}
              onClick={() => setChip(c)}
              className={`rounded-md px-2 py-1 text-xs font-semibold ${chip === c ? 'bg-slate-900 text-white dark:bg-white dark:text-slate-900' : 'bg-slate-100 dark:bg-white/10'}`}
            >
              {chipLabel(c)}
            </button>
          ))}
        </div>
      </div>
      <ul className="min-h-0 flex-1 overflow-y-auto px-5 pb-3" aria-label={t('Danh sách nhạc', 'Tracks')}>
        {!doc && <li className="py-6 text-center text-sm text-slate-500">{t('Đang tải thư viện...', 'Loading library...')}</li>}
        {doc && list.length === 0 && <li className="py-6 text-center text-sm text-slate-500">{t('Không có bài nào.', 'No tracks.')}</li>}
        {list.map((track) => {
          const cut = cutOf(track);
          const isCurrent = playing?.trackId === track.id && playing.cut === cut;
          return (
            <li key={track.id} data-track-id={track.id} className="flex flex-wrap items-center gap-3 border-b border-slate-100 py-2 dark:border-white/5">
              <button
                type="button"
                onClick={() => play(track, cut)}
                aria-label={isCurrent && !paused ? t('Tạm dừng ', 'Pause ') + track.title : t('Nghe ', 'Play ') + track.title}
                className="rounded-full bg-indigo-600 p-2 text-white"
              >
                {isCurrent && !paused ? <span className="block h-4 w-4 text-center text-xs font-black leading-4">II</span> : <Play className="h-4 w-4" aria-hidden />}
              </button>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm font-bold">{track.title}</div>
                <div className="truncate text-xs text-slate-500">
                  {track.artist} · {track.bpm ? `${track.bpm} BPM` : 'NCS'}
                </div>
              </div>
              <select
                value={cut}
                aria-label={t('Đoạn cắt của ', 'Cut of ') + track.title}
                onChange={(e) => setRowCuts((r) => ({ ...r, [track.id]: e.target.value as CutKey }))}
                className="rounded-md border border-slate-300 bg-transparent px-2 py-1 text-xs dark:border-white/20"
              >
                {mod?.CUT_KEYS.map((k) => (
                  <option key={k} value={k}>
                    {track.durations[k].label}
                  </option>
                ))}
              </select>
              <button
                type="button"
                aria-pressed={saved.includes(track.id)}
                onClick={() => toggleSaved(track.id)}
                className="rounded-md px-2 py-1 text-xs font-semibold hover:bg-slate-100 dark:hover:bg-white/10"
              >
                {saved.includes(track.id) ? t('Đã lưu', 'Saved') : t('Lưu', 'Save')}
              </button>
              <button
                type="button"
                onClick={() => void saveMediaFileAs(track.durations[cut].url, `${track.title}_${cut}.mp3`)}
                className="rounded-md px-2 py-1 text-xs font-semibold hover:bg-slate-100 dark:hover:bg-white/10"
              >
                {t('Tải về', 'Download')}
              </button>
              <button type="button" onClick={() => use(track)} className="rounded-md bg-emerald-600 px-3 py-1 text-xs font-bold text-white">
                {t('Dùng', 'Use')}
              </button>
            </li>
          );
        })}
      </ul>
      {current && playing && (
        <div className="flex items-center gap-3 border-t border-slate-200 px-5 py-3 dark:border-white/10" data-testid="music-player">
          <button type="button" onClick={() => step(-1)} aria-label={t('Bài trước', 'Previous track')} className="rotate-180 rounded p-1">
            <SkipForward className="h-4 w-4" aria-hidden />
          </button>
          <button type="button" onClick={() => step(1)} aria-label={t('Bài tiếp', 'Next track')} className="rounded p-1">
            <SkipForward className="h-4 w-4" aria-hidden />
          </button>
          <div className="min-w-0 flex-1">
            <div className="truncate text-xs font-bold" data-testid="music-now-playing">
              {current.title} ({playing.cut})
            </div>
            <input
              type="range"
              min={0}
              max={Math.max(0.1, length)}
              step={0.1}
              value={Math.min(time, length)}
              aria-label={t('Vị trí', 'Position')}
              onChange={(e) => {
                const a = audioRef.current;
                if (a) a.currentTime = Number(e.target.value);
                setTime(Number(e.target.value));
              }}
              className="w-full"
            />
          </div>
          <span className="text-xs tabular-nums text-slate-500" data-testid="music-clock">
            {formatClock(time)} / {formatClock(length)}
          </span>
        </div>
      )}
    </Modal>
  );
}
