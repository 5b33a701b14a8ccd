// The music-video road as one script for the real studio window.
import * as musicRoad from './music-road';
(window as unknown as { fennickMusicRoad: typeof musicRoad }).fennickMusicRoad = musicRoad;
