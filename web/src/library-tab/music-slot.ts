// The music library browser the library tab opens. The music catalogue's
// screen is not part of this page yet: until it is, the slot stays empty and
// the card opens nothing. Fill it with the browser (loaded on demand).
import type { ComponentType } from 'react';

/** The music browser's contract. */
export interface MusicBrowserProps {
  isOpen: boolean;
  onClose: () => void;
  onSelectTrackForVideo?: (audioUrl: string, audioName: string) => void;
}

export const MusicLibraryBrowserSlot: ComponentType<MusicBrowserProps> | null = null;
