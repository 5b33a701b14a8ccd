// The background-music catalogue: 198 tracks in three categories, each whole
// and in highlight cuts. The rows are made here from fixed word lists and a
// seeded generator, so the page and the audio script (scripts/make-music-audio.mjs)
// read the same list; the audio files live on the static host.

import { serviceSettings } from '@/cloud/settings';

/** The catalogue's static host, without a closing slash. */
export const musicCdnUrl = () => serviceSettings().musicCdnUrl.replace(/\/+$/, '');
export const SAVED_TRACKS_KEY = 'fennick_saved_music_tracks';

export const CUT_KEYS = ['full', '15s', '30s', '45s', '60s', '90s'] as const;
export type CutKey = (typeof CUT_KEYS)[number];
export const CUT_LABELS: Record<CutKey, string> = { full: 'Full Track', '15s': '15 Giây', '30s': '30 Giây', '45s': '45 Giây', '60s': '1 Phút', '90s': '1p30s' };
const CUT_SECONDS: Record<Exclude<CutKey, 'full'>, number> = { '15s': 15, '30s': 30, '45s': 45, '60s': 60, '90s': 90 };

export interface MusicCut {
  url: string;
  duration_sec: number;
  label: string;
}

export interface MusicTrack {
  id: string;
  title: string;
  artist: string;
  category: string;
  category_name_vi: string;
  category_name_en: string;
  bpm: number;
  total_duration_sec: number;
  highlight_start_sec: number;
  original_filename: string;
  durations: Record<CutKey, MusicCut>;
}

export interface MusicCategory {
  id: string;
  nameVi: string;
  nameEn: string;
  descVi: string;
  descEn: string;
  icon: string;
  track_count: number;
}

export interface MusicCatalogDoc {
  version: string;
  updated_at: string;
  cdn_base_url: string;
  categories: MusicCategory[];
  total_tracks: number;
  tracks: MusicTrack[];
}

export const MUSIC_CATEGORIES: MusicCategory[] = [
  { id: 'future-bass', nameVi: 'Future Bass & Sôi Động', nameEn: 'Future Bass & Upbeat', descVi: 'Nhạc điện tử sôi động cho video nhanh, quảng cáo và highlight.', descEn: 'Energetic electronic beats for fast edits, ads and highlights.', icon: 'Zap', track_count: 118 },
  { id: 'relax', nameVi: 'Thư Giãn & Chill', nameEn: 'Relax & Chill', descVi: 'Giai điệu nhẹ nhàng cho vlog, học tập và kể chuyện.', descEn: 'Gentle tunes for vlogs, study and storytelling.', icon: 'Coffee', track_count: 29 },
  { id: 'songs', nameVi: 'Bài Hát Có Lời & Rap-EDM', nameEn: 'Vocal Songs & Rap-EDM', descVi: 'Bài hát có giọng và rap-EDM cho video cảm xúc.', descEn: 'Vocal songs and rap-EDM for expressive videos.', icon: 'Mic', track_count: 51 },
];

const ADJECTIVES = ['Neon', 'Velvet', 'Golden', 'Midnight', 'Crystal', 'Electric', 'Silent', 'Lunar', 'Amber', 'Wild', 'Paper', 'Cobalt', 'Sunny', 'Hidden', 'Rapid', 'Misty', 'Coral', 'Frozen', 'Urban', 'Cosmic'];
const NOUNS = ['Harbor', 'Skyline', 'Lantern', 'Orbit', 'Meadow', 'Pulse', 'River', 'Signal', 'Garden', 'Comet', 'Echo', 'Horizon', 'Drift', 'Cascade', 'Ember', 'Voyage', 'Mirror', 'Tide', 'Summit', 'Canvas'];
const ARTISTS = ['Orlune Sound Lab', 'Fennick Beats', 'Lam Tran Audio', 'Studio Bến Thành', 'North Pier Collective', 'Mai Linh Waves', 'Hoa Sen Records', 'Kite & Ferry'];
const BPM_RANGE: Record<string, [number, number]> = { 'future-bass': [100, 188], relax: [40, 100], songs: [70, 160] };

/** The seed of a track row: its category and number. */
export function trackSeed(category: string, n: number): number {
  let h = 0x811c9dc5;
  for (const ch of `${category}#${n}`) h = Math.imul(h ^ ch.charCodeAt(0), 0x01000193) >>> 0;
  return h >>> 0;
}

const r1 = (v: number) => Math.round(v * 10) / 10;

/** The six cuts of a track: the whole file and the nominal lengths, shorter when the track is. */
export function trackCuts(base: string, category: string, id: string, total: number): Record<CutKey, MusicCut> {
  const out = {} as Record<CutKey, MusicCut>;
  for (const key of CUT_KEYS) {
    const duration = key === 'full' ? total : total < CUT_SECONDS[key] ? r1(total) : CUT_SECONDS[key];
    out[key] = { url: `${base}/${category}/${id}_${key}.mp3`, duration_sec: duration, label: CUT_LABELS[key] };
  }
  return out;
}

export function buildMusicCatalog(base = musicCdnUrl()): MusicCatalogDoc {
  const tracks: MusicTrack[] = [];
  for (const cat of MUSIC_CATEGORIES) {
    const [lo, hi] = BPM_RANGE[cat.id]!;
    for (let n = 1; n <= cat.track_count; n++) {
      const seed = trackSeed(cat.id, n);
      const id = `track_${cat.id}_${String(n).padStart(3, '0')}`;
      const title = `${ADJECTIVES[seed % 20]} ${NOUNS[(seed >>> 5) % 20]}${n > 20 ? ' ' + ['II', 'III', 'IV', 'V', 'VI', 'VII'][(n - 21) % 6] : ''}`;
      const total = Math.round((95 + ((seed >>> 9) % 140) + ((seed >>> 3) % 100) / 100) * 100) / 100;
      tracks.push({
        id,
        title,
        artist: ARTISTS[(seed >>> 13) % ARTISTS.length]!,
        category: cat.id,
        category_name_vi: cat.nameVi,
        category_name_en: cat.nameEn,
        bpm: lo + ((seed >>> 17) % (hi - lo + 1)),
        total_duration_sec: total,
        highlight_start_sec: r1(total * (0.2 + ((seed >>> 21) % 15) / 100)),
        original_filename: `${title.toLowerCase().replace(/[^a-z0-9]+/g, '_')}_${n}.mp3`,
        durations: trackCuts(base, cat.id, id, total),
      });
    }
  }
  return { version: '1.0.0', updated_at: '2026-01-01T00:00:00.000Z', cdn_base_url: base, categories: MUSIC_CATEGORIES, total_tracks: tracks.length, tracks };
}

let catalog: MusicCatalogDoc | null = null;
/** The catalogue, made once for the page's life. */
export function musicCatalog(): MusicCatalogDoc {
  catalog ??= buildMusicCatalog();
  return catalog;
}

export type DurationChip = 'all' | Exclude<CutKey, never>;

/** The cut to play or use: the row's choice, else the chip, else 30 s, else the whole track. */
export function chosenCut(track: Pick<MusicTrack, 'durations'>, rowCut: CutKey | undefined, chip: DurationChip): CutKey {
  const want = rowCut ?? (chip !== 'all' ? chip : track.durations['30s'] ? '30s' : 'full');
  if (track.durations[want]) return want;
  return track.durations['30s'] ? '30s' : 'full';
}

/** Tracks of a tab whose title, artist or category names hold the query. */
export function filterTracks(tracks: MusicTrack[], tab: string, query: string, saved: string[]): MusicTrack[] {
  const q = query.trim().toLowerCase();
  return tracks.filter((t) => {
    if (tab === 'saved' && !saved.includes(t.id)) return false;
    if (tab !== 'all' && tab !== 'saved' && t.category !== tab) return false;
    if (!q) return true;
    return [t.title, t.artist, t.category_name_vi, t.category_name_en].some((s) => s.toLowerCase().includes(q));
  });
}
