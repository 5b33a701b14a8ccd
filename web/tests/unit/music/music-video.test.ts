// The music catalogue and the music-video studio's pure steps: cuts and their
// choice, SRT lyrics, the plan and its cues, ducking, lyric rows, hashes, silence.
import { describe, expect, it } from 'vitest';
import { buildMusicCatalog, chosenCut, filterTracks, trackCuts } from '@/music/catalog';
import { parseLyricsSrt } from '@/music/lyrics';
import { buildMusicVideoPlan, duckingFactor, fnv1a32, sceneBoundaries } from '@/music/plan';
import { analyzeSongAudio, smoothEnvelope } from '@/music/analysis';
import { lyricRows, mvTimelineFrame } from '@/music/draw';
import { synthesizeCue } from '@/music/master';
import type { SongAnalysis } from '@/music/types';

const song = (duration: number, downbeats: number[] = []): SongAnalysis => ({
  master: '/m.wav', duration, bpm: 0, beats: [], downbeats, kicks: [], snares: [], env_fps: 60,
  env: { mix: [], kick: [], snare: [], kick_smoothed: [], snare_smoothed: [] },
});
const noLyrics = parseLyricsSrt('');

describe('catalogue', () => {
  it('has 198 tracks (118/29/51) with ids, addresses and cuts per row', () => {
    const doc = buildMusicCatalog('http://127.0.0.1:9/cdn');
    expect(doc.total_tracks).toBe(198);
    expect(doc.categories.map((c) => [c.id, c.nameEn, c.icon, c.track_count])).toEqual([
      ['future-bass', 'Future Bass & Upbeat', 'Zap', 118],
      ['relax', 'Relax & Chill', 'Coffee', 29],
      ['songs', 'Vocal Songs & Rap-EDM', 'Mic', 51],
    ]);
    const t = doc.tracks.find((r) => r.id === 'track_relax_007')!;
    expect(t.durations['45s']).toEqual({ url: 'http://127.0.0.1:9/cdn/relax/track_relax_007_45s.mp3', duration_sec: 45, label: '45 Giây' });
    expect(new Set(doc.tracks.map((r) => r.id)).size).toBe(198);
    expect(doc.tracks.every((r) => r.bpm >= 40 && r.bpm <= 188 && r.highlight_start_sec < r.total_duration_sec)).toBe(true);
    expect(buildMusicCatalog('http://127.0.0.1:9/cdn')).toEqual(doc);
  });

  it('offers a 24.96 s track as 15 s and four 25.0 s cuts', () => {
    const cuts = trackCuts('b', 'relax', 'x', 24.96);
    expect(Object.entries(cuts).map(([k, c]) => [k, c.duration_sec, c.label])).toEqual([
      ['full', 24.96, 'Full Track'], ['15s', 15, '15 Giây'], ['30s', 25, '30 Giây'], ['45s', 25, '45 Giây'], ['60s', 25, '1 Phút'], ['90s', 25, '1p30s'],
    ]);
  });

  it.each([
    ['60s', 'all', '60s'],
    [undefined, '90s', '90s'],
    [undefined, 'all', '30s'],
  ] as const)('row cut %s with chip %s plays %s', (row, chip, cut) => {
    expect(chosenCut(buildMusicCatalog().tracks[0]!, row, chip)).toBe(cut);
  });

  it('searches title, artist and both category names in the tab', () => {
    const tracks = buildMusicCatalog().tracks;
    expect(filterTracks(tracks, 'all', 'THƯ GIÃN', [])).toHaveLength(29);
    expect(filterTracks(tracks, 'saved', '', [tracks[3]!.id]).map((t) => t.id)).toEqual([tracks[3]!.id]);
    expect(filterTracks(tracks, 'songs', '', [])).toHaveLength(51);
  });
});

describe('SRT lyrics', () => {
  it('times the words of a cue evenly: 1–3 s with four words gives frames 60-90 … 150-180', () => {
    const lyrics = parseLyricsSrt('1\r\n00:00:01,000 --> 00:00:03,000\r\nmột hai   ba bốn\r\n');
    expect(lyrics.lines[0]!.tokens.map((t) => [t.w, t.sf, t.ef, t.s, t.e])).toEqual([
      ['một', 60, 90, 1, 1.5], ['hai', 90, 120, 1.5, 2], ['ba', 120, 150, 2, 2.5], ['bốn', 150, 180, 2.5, 3],
    ]);
    expect(lyrics.alignment).toEqual({ method: 'srt-estimated', verified: false, warnings: ['Timestamp từng âm tiết được ước lượng từ câu SRT, chưa forced-align.'] });
  });

  it.each([
    ['00:00:01,000 --> 00:61:00,000\nx', 'Timestamp SRT không hợp lệ: 00:61:00,000'],
    ['00:00:03,000 --> 00:00:02,000\nx', 'Câu SRT có thời điểm kết thúc trước bắt đầu.'],
    ['00:00:03,000 --> 00:00:04,000\nx\n\n00:00:01,000 --> 00:00:02,000\ny', 'SRT cần sắp xếp theo thời gian bắt đầu.'],
  ])('refuses %j', (srt, text) => expect(() => parseLyricsSrt(srt)).toThrow(text));

  it('takes plain lyrics as no cues, and warns of overlapping lines', () => {
    expect(parseLyricsSrt('la la la\nsecond line').lines).toEqual([]);
    const o = parseLyricsSrt('00:00:01.000 --> 00:00:03.000\na\n\n00:00:02.000 --> 00:00:04.000\nb');
    expect(o.alignment.warnings).toHaveLength(2);
  });
});

describe('plan', () => {
  it('cuts a 3-minute song without downbeats into 8 scenes of 22.5 s', () => {
    const plan = buildMusicVideoPlan(song(180), noLyrics);
    expect(plan.scenes.map((s) => s.endSec - s.startSec)).toEqual(Array(8).fill(22.5));
    expect(plan.scenes.map((s) => s.layout).slice(0, 6)).toEqual(['center-hero', 'split-left', 'modular-grid', 'typography-swarm', 'dynamic-stalker', 'center-hero']);
    expect(plan.scenes[1]!.motionSkills).toEqual(['shape-morph', 'kinetic-typography']);
    expect(plan.id).toBe('mv_proj_1024');
  });

  it('keeps downbeats every 2 s at least 3.8 s apart and none in the last 2.5 s', () => {
    const downbeats = Array.from({ length: 30 }, (_, i) => 2 * i);
    expect(sceneBoundaries(59, downbeats)).toEqual([0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 59]);
  });

  it('refuses another fps and a bad duration', () => {
    expect(() => buildMusicVideoPlan(song(60), noLyrics, 'x', { fps: 30 })).toThrow('Music Video requires 60fps');
    expect(() => buildMusicVideoPlan(song(Number.NaN), noLyrics)).toThrow('Invalid audio duration');
  });

  it('starts the transition cue of a scene at 10.0 s at 9.9 s (frame 594), ducking deepest there and back at 606', () => {
    const plan = buildMusicVideoPlan(song(80, [0, 10, 20, 30, 40, 50, 60, 70]), noLyrics);
    const cue = plan.sfxCues.find((c) => c.id === 'sfx_trans_1')!;
    expect(cue).toMatchObject({ sfxId: 'transition_whoosh_hit_05', startSec: 9.9, startFrame: 594, durationFrames: 36, gainDb: -12 });
    expect(duckingFactor(plan.sfxCues, 594)).toBeCloseTo(Math.pow(10, -2.5 / 20), 10);
    expect(duckingFactor(plan.sfxCues, 606)).toBe(1);
    expect(duckingFactor(plan.sfxCues, 300)).toBe(1);
    const chorusDrops = plan.sfxCues.filter((c) => c.event === 'chorus.drop_impact');
    expect(chorusDrops.map((c) => c.id)).toEqual(['sfx_chorus_drop_3']);
  });
});

describe('drawing and sound helpers', () => {
  it('moves the last word of a three-word row down to a lone last word', () => {
    const tokens = ['aaaa', 'bbbb', 'cccc', 'dddd'].map((w) => ({ w, s: 0, e: 0, sf: 0, ef: 1, confidence: 0 }));
    const rows = lyricRows({ tokens, phraseGroups: [] }, (t) => t.length * 60);
    expect(rows).toEqual([[0, 1], [2, 3]]);
  });

  it.each([
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
    ['', 0x811c9dc5],
  ])('FNV-1a of %j', (text, hash) => expect(fnv1a32(text)).toBe(hash));

  it('synthesises the same cue alike and maps composition frames to timeline frames', () => {
    const cue = { id: 'sfx_trans_1', sfxId: 'w', event: 'scene.mask_transition', startSec: 0, durationSec: 0.01, startFrame: 0, durationFrames: 1, gainDb: 0, ducking: { attackFrames: 3, releaseFrames: 12, duckDb: -2.5 } };
    expect(synthesizeCue(cue, 1000)).toEqual(synthesizeCue(cue, 1000));
    expect(mvTimelineFrame({ startFrame: 600 }, 45, 30)).toBe(690);
  });

  it.each([
    [120, 30],
    [90, 40],
  ])('finds %s bpm (lag %s) in generated kicks, beats within a frame of them', (bpm, lag) => {
    const rate = 8000;
    const samples = new Float32Array(rate * 12);
    const kicks: number[] = [];
    for (let t = 0.25; t < 12; t += 60 / bpm) {
      kicks.push(t);
      const at = Math.round(t * rate);
      for (let i = 0; i < 0.12 * rate && at + i < samples.length; i++) samples[at + i] = 0.9 * Math.exp(-i / (0.03 * rate)) * Math.sin((2 * Math.PI * 60 * i) / rate);
    }
    const a = analyzeSongAudio(samples, rate, 'gen');
    expect(a.bpm).toBe(3600 / lag);
    expect(a.beats.length).toBeGreaterThan(10);
    for (const b of a.beats.slice(0, kicks.length)) expect(Math.min(...kicks.map((k) => Math.abs(k - b)))).toBeLessThanOrEqual(1 / 60 + 1e-9);
    expect(a.downbeats).toEqual(a.beats.filter((_, i) => i % 4 === 0));
  });

  it('finds no tempo and no NaN in silence', () => {
    const a = analyzeSongAudio(new Float32Array(8000), 8000, 'x');
    expect(a.bpm).toBe(0);
    expect(a.beats).toEqual([]);
    expect([...a.env.mix, ...a.env.kick, ...a.env.kick_smoothed].every((v) => v === 0)).toBe(true);
    expect(() => analyzeSongAudio(new Float32Array(0), 8000, 'x')).toThrow('Audio phải dài hơn 0 và tối đa 10 phút.');
    // Ten minutes with a decoder's padding still counts as ten minutes; more does not.
    expect(analyzeSongAudio(new Float32Array(Math.round(600.05 * 100)), 100, 'x').duration).toBeCloseTo(600.05);
    expect(() => analyzeSongAudio(new Float32Array(601 * 100), 100, 'x')).toThrow('Audio phải dài hơn 0 và tối đa 10 phút.');
    expect(smoothEnvelope([1, 1, 0, 0])).toEqual([0.5, 0.75, 0.615, 0.504]);
  });
});
