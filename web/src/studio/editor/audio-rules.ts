// Extra audio tracks made from files the user drops in at once.
import type { AudioTrack } from '@/project/types';

export interface CustomAudioTrack extends AudioTrack {
  id: string;
  name: string;
  url: string;
  start_sec: number;
  duration_sec: number;
  volume: number;
  muted: boolean;
  type: 'custom';
}

function base36(n: number): string {
  return Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('');
}

export function fileTitle(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

/** One track per file, each starting a second after the one before. */
export function customTracksFromFiles(files: { name: string; url: string; durationSec?: number }[], nowMs = Date.now()): CustomAudioTrack[] {
  return files.map((f, index) => ({
    id: `custom_aud_${nowMs}_${index}_${base36(3)}`,
    name: fileTitle(f.name),
    url: f.url,
    start_sec: index,
    duration_sec: f.durationSec !== undefined && Number.isFinite(f.durationSec) && f.durationSec > 0 ? f.durationSec : 5,
    volume: 1,
    muted: false,
    type: 'custom',
  }));
}

export function duplicateTrack<T extends AudioTrack>(track: T, nowMs = Date.now()): T {
  return {
    ...structuredClone(track),
    id: `custom_aud_${nowMs}_0_${base36(3)}`,
    name: `${track.name ?? ''} (Bản sao)`,
    start_sec: (Number(track.start_sec) || 0) + 0.5,
  };
}
