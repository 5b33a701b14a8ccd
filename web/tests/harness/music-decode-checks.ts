// Decoded-audio checks of the music-video studio for the real studio window
// (tests/web/music_window_test.py), the same as the Chromium ones: tempo, beats
// and envelopes of songs on disk, and the ducked master.
import { renderMusicMaster } from '@/music/master';
import { prepareMusicInput } from '@/music/prepare';
import type { SfxCue } from '@/music/types';

/** Tempo, beats and whether any analysed value is not finite, for each song with the SRT. */
export async function decodedSongs(songs: string[], srt: string) {
  const out = [];
  for (const song of songs) {
    const input = await prepareMusicInput(song, srt, '', false);
    const a = input.audio;
    const values = [...a.env.mix, ...a.env.kick, ...a.env.snare, ...a.env.kick_smoothed, ...a.env.snare_smoothed, ...a.beats];
    out.push({ song, bpm: a.bpm, beats: a.beats, nan: values.some((v) => !Number.isFinite(v)), lines: input.lyrics.lines.length });
  }
  return out;
}

/** The master of a constant song: its format, its level about a transition cue at frame 594 and the peak of a loud one. */
export async function masterLevels() {
  const song = (level: number) => {
    const b = new AudioBuffer({ length: 44100 * 12, numberOfChannels: 1, sampleRate: 44100 });
    b.getChannelData(0).fill(level);
    return b;
  };
  const cue: SfxCue = { id: 'sfx_trans_1', sfxId: 'transition_whoosh_hit_05', event: 'scene.mask_transition', startSec: 9.9, durationSec: 0.6, startFrame: 594, durationFrames: 36, gainDb: -12, ducking: { attackFrames: 3, releaseFrames: 12, duckDb: -2.5 } };
  // an inaudible cue: the level shows the ducking alone
  const quiet = await renderMusicMaster(song(0.5), [{ ...cue, gainDb: -400 }]);
  const at = (f: number) => quiet.buffer.getChannelData(1)[Math.round((f / 60) * 48000)]!;
  const loud = await renderMusicMaster(song(1.3), [cue, { ...cue, id: 'sfx_chorus_drop_1', event: 'chorus.drop_impact', startSec: 5, startFrame: 300, durationSec: 1.2, durationFrames: 72, gainDb: -6 }]);
  let peak = 0;
  for (let c = 0; c < 2; c++) for (const v of loud.buffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
  return { rate: quiet.buffer.sampleRate, channels: quiet.buffer.numberOfChannels, length: quiet.buffer.length, type: quiet.blob.type, at594: at(594), at606: at(606), at300: at(300), peak };
}
