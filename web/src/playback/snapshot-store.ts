// The playhead for subscribers that move it themselves (the timeline's
// playhead, time label and scrubber) instead of re-rendering through React.
import { useSyncExternalStore } from 'react';

export interface PlaybackSnapshot {
  currentSec: number;
  frame: number;
  fps: number;
  durationInFrames: number;
  durationSec: number;
  isPlaying: boolean;
}

export type PlaybackListener = (state: PlaybackSnapshot) => void;

export const INITIAL_PLAYBACK_SNAPSHOT: Readonly<PlaybackSnapshot> = {
  currentSec: 0,
  frame: 0,
  fps: 30,
  durationInFrames: 300,
  durationSec: 10,
  isPlaying: false,
};

export class PlaybackSnapshotStore {
  private state: PlaybackSnapshot = { ...INITIAL_PLAYBACK_SNAPSHOT };
  private readonly listeners = new Set<PlaybackListener>();

  getSnapshot = (): PlaybackSnapshot => this.state;

  /** Merges and tells every listener at once, in the caller's turn. */
  setState(partial: Partial<PlaybackSnapshot>): void {
    this.state = { ...this.state, ...partial };
    for (const listener of [...this.listeners]) listener(this.state);
  }

  subscribe = (listener: PlaybackListener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };
}

/** The page's one store. */
export const playbackSnapshotStore = new PlaybackSnapshotStore();

/**
 * A React view of one derived value of the store: the component re-renders only
 * when `select` answers something new (for example the whole second for a label).
 */
export function usePlaybackSnapshot<T>(select: (state: PlaybackSnapshot) => T, store = playbackSnapshotStore): T {
  return useSyncExternalStore(
    store.subscribe,
    () => select(store.getSnapshot()),
    () => select(INITIAL_PLAYBACK_SNAPSHOT),
  );
}
