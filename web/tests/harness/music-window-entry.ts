// The music-video road and the decoded-audio checks as one script for the real studio window.
import * as musicRoad from './music-road';
import * as musicChecks from './music-decode-checks';
(window as unknown as { fennickMusicRoad: typeof musicRoad }).fennickMusicRoad = musicRoad;
(window as unknown as { fennickMusicChecks: typeof musicChecks }).fennickMusicChecks = musicChecks;
