import { describe, expect, it } from 'vitest';
import { AudioMixerEngine } from '@/playback/mixer';

describe('the video the clock follows', () => {
  it.each([
    { state: 'playing with data ahead', paused: false, seeking: false, readyState: 4, follows: true },
    { state: 'playing, data for a little while', paused: false, seeking: false, readyState: 3, follows: true },
    // a starved decoder on a loaded machine: time stands still while not paused
    { state: 'waiting for data, its frame shown', paused: false, seeking: false, readyState: 2, follows: false },
    { state: 'paused', paused: true, seeking: false, readyState: 4, follows: false },
    { state: 'seeking', paused: false, seeking: true, readyState: 4, follows: false },
  ])('$state: followed $follows', ({ paused, seeking, readyState, follows }) => {
    const mixer = new AudioMixerEngine();
    const element = { paused, seeking, readyState, currentTime: 1, muted: false, volume: 1 } as unknown as HTMLMediaElement;
    mixer.registerTrack({ id: 'scene', type: 'video', element, startSec: 0, durationSec: 4 });
    expect(mixer.getActivePlayingVideo(1)?.id ?? null).toBe(follows ? 'scene' : null);
  });
});
