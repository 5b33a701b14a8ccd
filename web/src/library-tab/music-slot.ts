// The music library browser the library tab opens, loaded on demand the
// first time the tab mounts it.
import { createElement, lazy, Suspense, type ComponentType } from 'react';

/** The music browser's contract. */
export interface MusicBrowserProps {
  isOpen: boolean;
  onClose: () => void;
  onSelectTrackForVideo?: (audioUrl: string, audioName: string) => void;
}

const LazyBrowser = lazy(() => import('@/music/MusicLibraryBrowser').then((m) => ({ default: m.MusicLibraryBrowser })));

function MusicLibraryBrowserOnDemand({ isOpen, onClose, onSelectTrackForVideo }: MusicBrowserProps) {
  if (!isOpen) return null;
  return createElement(Suspense, { fallback: null }, createElement(LazyBrowser, { isOpen, onClose, onSelectTrackForVideo: onSelectTrackForVideo ?? (() => {}) }));
}

export const MusicLibraryBrowserSlot: ComponentType<MusicBrowserProps> | null = MusicLibraryBrowserOnDemand;
