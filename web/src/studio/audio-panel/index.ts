// The audio panel (loaded on demand) and the captioning helpers beside it.
import { lazy } from 'react';

export type { AudioFlyoutUIProps, AudioClip, VoiceTrackEntry } from './AudioFlyoutUI';
export { audioVocalFilter, type VocalFilterOptions } from './vocal-filter';
export { parseSpeakerLine, splitIntoPhrases, buildTimedSegmentsFromScript, splitLongSegments, type TimedCaptionSegment } from './caption-timing';

export const AudioFlyoutUI = lazy(() => import('./AudioFlyoutUI'));
