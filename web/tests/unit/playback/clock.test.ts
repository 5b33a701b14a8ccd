import { describe, expect, it } from 'vitest';
import { PlaybackClockManager } from '@/playback/clock';

/** A clock on a hand-driven time source, playing from `startSec` of a `totalSec` timeline at t = 1000 ms. */
function playingClock(startSec: number, totalSec = 10) {
  const time = { now: 1000 };
  const clock = new PlaybackClockManager(30, () => time.now);
  clock.setSceneConfig({ sceneTotalDurationSec: totalSec });
  clock.startPlay(startSec);
  return { clock, time };
}

describe('PlaybackClockManager', () => {
  it.each([
    { name: 'a 16 ms frame advances 16 ms', afterMs: 16, expected: 2.016 },
    { name: 'a tick 400 ms later advances 0.08 s only', afterMs: 400, expected: 2.08 },
    { name: 'a clock that went back does not move the playhead back', afterMs: -500, expected: 2 },
  ])('$name', ({ afterMs, expected }) => {
    const { clock, time } = playingClock(2);
    time.now += afterMs;
    expect(clock.tick().localSec).toBeCloseTo(expected, 9);
  });

  it.each([
    { name: 'video 1.0 s ahead pulls 20 % of the way', videoSec: 4, expected: 3.2 },
    { name: 'video 1.0 s behind leaves the clock', videoSec: 2, expected: 3 },
    { name: 'video 0.3 s ahead leaves the clock', videoSec: 3.3, expected: 3 },
    { name: 'video 2.5 s ahead: the clock jumps to it', videoSec: 5.5, expected: 5.5 },
    { name: 'video 2.5 s behind: the clock jumps to it', videoSec: 0.5, expected: 0.5 },
  ])('$name', ({ videoSec, expected }) => {
    const { clock } = playingClock(3);
    clock.syncToVideoTime(videoSec);
    expect(clock.getCurrentSec()).toBeCloseTo(expected, 9);
  });

  it('a jump restarts the wall step from the moment of the jump', () => {
    const { clock, time } = playingClock(3);
    time.now += 50;
    clock.syncToVideoTime(6);
    time.now += 16;
    expect(clock.tick().localSec).toBeCloseTo(6.016, 9);
  });

  it('follows no video while paused', () => {
    const { clock } = playingClock(3);
    clock.pause();
    clock.syncToVideoTime(8);
    expect(clock.getCurrentSec()).toBe(3);
  });

  it('reaching the timeline end pauses with the playhead exactly at the end', () => {
    const { clock, time } = playingClock(9.95);
    time.now += 80;
    const snap = clock.tick();
    expect(snap.localSec).toBe(10);
    expect(snap.frame).toBe(300);
    expect(clock.isPlaying).toBe(false);
    time.now += 80;
    expect(clock.tick().localSec).toBe(10);
  });

  it('seeks within the timeline and the snapshot derives the media targets', () => {
    const time = { now: 0 };
    const clock = new PlaybackClockManager(0, () => time.now);
    expect(clock.fps).toBe(30);
    clock.setSceneConfig({ hasVideo: true, videoDurationSec: 6, videoTrimStartSec: 1.5, clipSpeed: 2 });
    expect(clock.config.sceneTotalDurationSec).toBe(6);
    clock.setSceneConfig({ hasAudio: true, voiceStartSec: 2, audioDurationSec: 3, sceneTotalDurationSec: 8 });
    clock.seek(99);
    expect(clock.getCurrentSec()).toBe(8);
    clock.seek(-3);
    expect(clock.getCurrentSec()).toBe(0);
    const table = [
      { at: 1, video: true, audio: false, videoTarget: 3.5, audioTarget: 0 },
      { at: 4, video: true, audio: true, videoTarget: 9.5, audioTarget: 2 },
      { at: 7, video: false, audio: false, videoTarget: 15.5, audioTarget: 5 },
    ];
    for (const row of table) {
      clock.seek(row.at);
      const s = clock.tick();
      expect([s.isVideoActive, s.isAudioActive, s.videoTargetSec, s.audioTargetSec, s.master]).toEqual([
        row.video,
        row.audio,
        row.videoTarget,
        row.audioTarget,
        'software',
      ]);
    }
  });
});
