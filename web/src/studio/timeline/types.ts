// The track list the studio editor builds for the timeline.
export type TrackType = 'video' | 'audio' | 'text' | 'overlays' | 'transitions' | 'effects' | 'captions';

export interface TimelineItem {
  id: string;
  title: string;
  startTime: number;
  duration: number;
  endTime: number;
  params?: { speed?: number; maxDuration?: number; [key: string]: unknown };
  hasBoldWord?: boolean;
}

export interface TimelineTrack {
  id: string;
  name: string;
  type: TrackType;
  items: TimelineItem[];
}
