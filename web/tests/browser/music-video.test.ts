// The music-video studio in Chromium on songs made by our synthesiser and
// encoded by FFmpeg: tempo and beats of decoded songs, the ducked master, the
// project from an MP3 and an SRT, and exported frames against the preview.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { MusicWindow, ProjectPageWindow } from '../harness/page-types';
// @ts-expect-error a plain build script without type declarations
import { encodeSamples, synthTrack } from '../../scripts/music-synth.mjs';

let h: Harness;
let shared: OpenedPage;
const SRT = [1, 2, 3, 4, 5, 6].map((n) => `${n}\n00:00:${String(2 * n - 1).padStart(2, '0')},000 --> 00:00:${String(2 * n).padStart(2, '0')},500\nxin chào câu số ${n}`).join('\n\n');

beforeAll(async () => {
  h = await startHarness();
  for (const bpm of [120, 90]) await encodeSamples(synthTrack({ bpm, category: 'songs', seed: bpm, seconds: 15, rate: 44100 }), 44100, path.join(h.fixtures.dir, `song-${bpm}.mp3`));
  await encodeSamples(new Float32Array(44100 * 14), 44100, path.join(h.fixtures.dir, 'silence.wav'));
  await encodeSamples(new Float32Array(44100 * 4), 44100, path.join(h.fixtures.dir, 'silence-4s.wav'));
  fs.writeFileSync(path.join(h.fixtures.dir, 'song.srt'), SRT);
  // a sparse file one byte over 100 MiB: refused by its size, never read
  fs.writeFileSync(path.join(h.fixtures.dir, 'big.mp3'), '');
  fs.truncateSync(path.join(h.fixtures.dir, 'big.mp3'), 104_857_601);
  // ten minutes: twenty seconds of ten bars, repeated
  const bars = synthTrack({ bpm: 120, category: 'songs', seed: 3, seconds: 20, rate: 44100 }) as Float32Array;
  const long = new Float32Array(bars.length * 30);
  for (let k = 0; k < 30; k++) long.set(bars, k * bars.length);
  await encodeSamples(long, 44100, path.join(h.fixtures.dir, 'song-10min.mp3'));
  fs.writeFileSync(path.join(h.fixtures.dir, 'song-10min.srt'), longSrt(600));
  shared = await h.open();
});
afterAll(() => h?.close());

/** A line every four seconds, the last ending before `seconds`. */
function longSrt(seconds: number): string {
  const clock = (t: number) => {
    const ms = Math.round(t * 1000);
    const hh = String(Math.floor(ms / 3_600_000)).padStart(2, '0');
    const mm = String(Math.floor(ms / 60_000) % 60).padStart(2, '0');
    const ss = String(Math.floor(ms / 1000) % 60).padStart(2, '0');
    return `${hh}:${mm}:${ss},${String(ms % 1000).padStart(3, '0')}`;
  };
  const cues: string[] = [];
  for (let n = 1; 4 * n < seconds; n++) cues.push(`${n}\n${clock(4 * n - 3)} --> ${clock(4 * n - 1)}\nmười phút câu số ${n}`);
  return cues.join('\n\n');
}

const url = (name: string) => `${h.server.origin}/fixtures/${name}`;

describe('decoded songs', () => {
  it.each([
    ['song-120.mp3', 120, 30],
    ['song-90.mp3', 90, 40],
    ['silence.wav', 0, 0],
  ])('%s gives %i bpm with beats on the kicks and no NaN', async (file, bpm, lag) => {
    const out = await shared.page.evaluate(
      async ({ audio, srt }) => {
        const m = (window as unknown as MusicWindow).fennickMusic;
        const input = await m.prepareMusicInput(audio, srt, '', false);
        const a = input.audio;
        const values = [...a.env.mix, ...a.env.kick, ...a.env.snare, ...a.env.kick_smoothed, ...a.env.snare_smoothed, ...a.beats];
        return { bpm: a.bpm, beats: a.beats, nan: values.some((v) => !Number.isFinite(v)), lines: input.lyrics.lines.length };
      },
      { audio: url(file), srt: url('song.srt') },
    );
    expect(out.bpm).toBe(bpm);
    expect(out.nan).toBe(false);
    expect(out.lines).toBe(6);
    if (lag > 0) {
      // the kicks fall on every beat from 0 s; the decoder's delay stays within a frame
      const period = lag / 60;
      expect(out.beats.length).toBeGreaterThan(10);
      for (const b of out.beats) expect(Math.abs(b / period - Math.round(b / period)) * period).toBeLessThanOrEqual(1 / 60 + 1e-6);
    }
  });

  it('fails a song over 100 MiB, one whose words end after it, and lyrics without cues', async () => {
    const errors = await shared.page.evaluate(async ({ silence, srt, big }) => {
      const m = (window as unknown as MusicWindow).fennickMusic;
      const fail = (p: Promise<unknown>) => p.then(() => 'ok', (e: Error) => e.message);
      return [
        await fail(m.prepareMusicInput(big, srt, '', false)),
        await fail(m.prepareMusicInput(silence, srt, '', false)),
        await fail(m.prepareMusicInput(silence, '', 'chỉ có lời\nkhông mốc', false)),
      ];
    }, { silence: url('silence-4s.wav'), srt: url('song.srt'), big: url('big.mp3') });
    expect(errors).toEqual([
      'Audio tối đa 100 MB.',
      'Timestamp lời vượt quá thời lượng audio. Hãy kiểm tra lại cặp MP3/SRT.',
      'Lời thuần cần forced alignment. Chế độ ước lượng cần SRT có timestamp.',
    ]);
  });
});

describe('master', () => {
  it('renders 48 kHz stereo, ducked to 0.8 × 10^(−2.5/20) at frame 594, peak at most 0.98', async () => {
    const out = await shared.page.evaluate(async () => {
      const m = (window as unknown as MusicWindow).fennickMusic;
      const song = (level: number) => {
        const b = new AudioBuffer({ length: 44100 * 12, numberOfChannels: 1, sampleRate: 44100 });
        b.getChannelData(0).fill(level);
        return b;
      };
      const cue = { id: 'sfx_trans_1', sfxId: 'transition_whoosh_hit_05', event: 'scene.mask_transition', startSec: 9.9, durationSec: 0.6, startFrame: 594, durationFrames: 36, gainDb: -12, ducking: { attackFrames: 3, releaseFrames: 12, duckDb: -2.5 } };
      // an inaudible cue: the level shows the ducking alone
      const quiet = await m.renderMusicMaster(song(0.5), [{ ...cue, gainDb: -400 }]);
      const at = (f: number) => quiet.buffer.getChannelData(1)[Math.round((f / 60) * 48000)]!;
      const loud = await m.renderMusicMaster(song(1.3), [cue, { ...cue, id: 'sfx_chorus_drop_1', event: 'chorus.drop_impact', startSec: 5, startFrame: 300, durationSec: 1.2, durationFrames: 72, gainDb: -6 }]);
      let peak = 0;
      for (let c = 0; c < 2; c++) for (const v of loud.buffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
      return { rate: quiet.buffer.sampleRate, channels: quiet.buffer.numberOfChannels, length: quiet.buffer.length, at594: at(594), at606: at(606), at300: at(300), peak, type: quiet.blob.type };
    });
    expect([out.rate, out.channels, out.length, out.type]).toEqual([48000, 2, 48000 * 12, 'audio/wav']);
    expect(out.at594).toBeCloseTo(0.5 * 0.8 * Math.pow(10, -2.5 / 20), 3);
    expect(out.at606).toBeCloseTo(0.5 * 0.8, 2);
    expect(out.at300).toBeCloseTo(0.5 * 0.8, 3);
    expect(out.peak).toBeLessThanOrEqual(0.98 + 1e-6);
    expect(out.peak).toBeGreaterThan(0.97);
  });
});

describe('music-video project', () => {
  it('is made from an MP3 and an SRT, and each of three scenes exports the frame its preview shows', { timeout: 180_000 }, async () => {
    const made = await shared.page.evaluate(async ({ audio, srt }) => {
      const m = (window as unknown as MusicWindow).fennickMusic;
      const fail = await m.createMusicVideoProject(null).then(() => 'ok', (e: Error) => e.message);
      const p = await m.createMusicVideoProject(await m.prepareMusicInput(audio, srt, '', false), 'synthwave-80s', 'Bài hát');
      const master = await new OfflineAudioContext(1, 1, 48000).decodeAudioData(await (p._rawAudioFile as Blob).arrayBuffer());
      const scenes = p.scenes as Record<string, unknown>[];
      (window as unknown as { mvProject: unknown }).mvProject = p;
      return {
        fail,
        fields: { visual_style: p.visual_style, fps: p.fps, aspect_ratio: p.aspect_ratio, local_only: p.local_only, status: p.status, title: p.title, bgm_volume: p.bgm_volume },
        blob: String(p.audio_url).startsWith('blob:') && p.audio_url === p.audio_master_url,
        master: [master.sampleRate, master.numberOfChannels, Math.round(master.duration * 10) / 10],
        scenes: scenes.length,
        thumbs: scenes.every((s) => String(s.thumbnail_url).startsWith('data:image/png')),
        sharedAnalysis: scenes.every((s) => s.audio_analysis === scenes[0]!.audio_analysis),
        ids: scenes.map((s) => s.scene_id),
      };
    }, { audio: url('song-120.mp3'), srt: url('song.srt') });
    expect(made.fail).toBe('Thiếu MP3/SRT đã xử lý. Hãy chọn lại file.');
    expect(made.fields).toEqual({ visual_style: 'music_video', fps: 60, aspect_ratio: '9:16', local_only: true, status: 'completed', title: 'Bài hát', bgm_volume: 0 });
    expect([made.blob, made.thumbs, made.sharedAnalysis]).toEqual([true, true, true]);
    expect(made.master).toEqual([48000, 2, 15]);
    expect(made.scenes).toBe(8);

    const m = await h.mount('ScenePreviewAtClock', { scenes: [], frame: 0 });
    const diffs = await m.page.evaluate(async ({ audio, srt }) => {
      const w = window as unknown as MusicWindow;
      const p = await w.fennickMusic.createMusicVideoProject(await w.fennickMusic.prepareMusicInput(audio, srt, '', false), 'liquid-flow', 'x');
      return p.scenes as Record<string, unknown>[];
    }, { audio: url('song-120.mp3'), srt: url('song.srt') });
    const out: number[] = [];
    for (const k of [0, 3, 7]) {
      const sc = diffs[k]!;
      // 1 s into the scene on the stage's 30 fps clock, which places the scene at its start frame
      await m.update({ scenes: [{ ...sc, thumbnail_url: '' }], frame: Number(sc.start_frame) + 30, visualStyle: 'music_video', durationInFrames: 1200 });
      await m.page.waitForFunction(() => {
        const c = document.querySelector<HTMLCanvasElement>('canvas[data-mv-viewport]');
        return !!c && c.getContext('2d')!.getImageData(540, 40, 1, 1).data[3] === 255;
      });
      out.push(
        await m.page.evaluate(async (scene) => {
          const w = window as unknown as MusicWindow;
          const preview = document.querySelector<HTMLCanvasElement>('canvas[data-mv-viewport]')!;
          await document.fonts.ready;
          const f = w.fennickExportFrames;
          const comp = await f.ExportFrameCompositor.prepare({ scenes: [scene], visualStyle: 'music_video' }, { width: 1080, height: 1920, fps: 30, scale: 1 });
          const canvas = document.createElement('canvas');
          canvas.width = 1080;
          canvas.height = 1920;
          const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
          const sc = scene as Record<string, unknown>;
          const start = Number(sc.start_sec);
          await comp.drawSceneFrame(ctx, { t: start + 1, item: { sc, start, duration: Number(sc.duration_sec), index: 0 } });
          await comp.dispose();
          const a = ctx.getImageData(0, 0, 1080, 1920).data;
          const b = preview.getContext('2d')!.getImageData(0, 0, 1080, 1920).data;
          let sum = 0;
          let n = 0;
          for (let i = 0; i < a.length; i += 4 * 97) {
            for (let c = 0; c < 3; c++) sum += Math.abs(a[i + c]! - b[i + c]!);
            n += 3;
          }
          return sum / n;
        }, { ...sc, thumbnail_url: '' }),
      );
    }
    for (const d of out) expect(d).toBeLessThan(2);
    expect(m.errors).toEqual([]);
  });
});

describe('a ten-minute song', () => {
  it('saves one copy of the analysis, reopens with every scene timed as made, and opens per-scene copies', { timeout: 300_000 }, async () => {
    const { page } = await h.open();
    const made = await page.evaluate(async ({ audio, srt }) => {
      const w = window as unknown as MusicWindow & ProjectPageWindow;
      const p = await w.fennickMusic.createMusicVideoProject(await w.fennickMusic.prepareMusicInput(audio, srt, '', false), 'synthwave-80s', 'Mười phút');
      const id = String(p.project_id);
      const scenes = p.scenes as Record<string, unknown>[];
      const saved = await w.fennickProject.saveProjectLocal(id, p);
      (window as unknown as { mvMade: unknown }).mvMade = p;
      return { id, saved, scenes: scenes.length, duration: (scenes[0]!.audio_analysis as { duration: number }).duration };
    }, { audio: url('song-10min.mp3'), srt: url('song-10min.srt') });
    expect(made.saved).toBe(true);
    expect(made.duration).toBeGreaterThan(599.9);
    expect(made.scenes).toBeGreaterThan(100);

    // the stored record, as IndexedDB holds it (the desktop's project.json is the same document)
    const stored = () =>
      page.evaluate(
        (id) =>
          new Promise<{ analyses: number; lyrics: number; inScenes: boolean; chars: number; analysisChars: number }>((resolve, reject) => {
            const open = indexedDB.open('Fennick_Desktop_DB', 2);
            open.onsuccess = () => {
              const req = open.result.transaction('projects').objectStore('projects').get(id);
              req.onsuccess = () => {
                const doc = req.result as { scenes: Record<string, unknown>[]; scene_shared_data?: Record<string, unknown[]> };
                const pool = doc.scene_shared_data ?? {};
                resolve({
                  analyses: pool.audio_analysis?.length ?? 0,
                  lyrics: pool.lyrics_data?.length ?? 0,
                  inScenes: doc.scenes.some((s) => 'audio_analysis' in s || 'lyrics_data' in s),
                  chars: JSON.stringify(doc).length,
                  analysisChars: JSON.stringify(pool.audio_analysis?.[0] ?? null).length,
                });
              };
              req.onerror = () => reject(req.error);
            };
          }),
        made.id,
      );
    const first = await stored();
    expect([first.analyses, first.lyrics, first.inScenes]).toEqual([1, 1, false]);
    // thumbnails and plans included, the whole document stays within a few analyses
    expect(first.chars).toBeLessThan(8 * first.analysisChars);

    const reopen = () =>
      page.evaluate(async (id) => {
        const w = window as unknown as ProjectPageWindow;
        const doc = await w.fennickProject.loadProjectLocal(id);
        const scenes = (doc?.scenes ?? []) as Record<string, unknown>[];
        const original = (window as unknown as { mvMade: { scenes: Record<string, unknown>[] } }).mvMade.scenes;
        const timing = (list: Record<string, unknown>[]) =>
          JSON.stringify(list.map((s) => [s.scene_id, s.start_frame, s.duration_frames, s.start_sec, s.end_sec, (s.mv_scene as { startFrame: number }).startFrame]));
        return {
          count: scenes.length,
          timing: timing(scenes) === timing(original.slice(0, scenes.length)),
          oneAnalysis: scenes.every((s) => s.audio_analysis === scenes[0]!.audio_analysis && s.lyrics_data === scenes[0]!.lyrics_data),
          sameAnalysis: JSON.stringify(scenes[0]!.audio_analysis) === JSON.stringify(original[0]!.audio_analysis),
          sameLyrics: JSON.stringify(scenes[0]!.lyrics_data) === JSON.stringify(original[0]!.lyrics_data),
          stored: scenes.some((s) => 'shared_refs' in s) || 'scene_shared_data' in (doc ?? {}),
        };
      }, made.id);
    expect(await reopen()).toEqual({ count: made.scenes, timing: true, oneAnalysis: true, sameAnalysis: true, sameLyrics: true, stored: false });

    // a record written with a copy per scene, as before (a dozen scenes: all of them is what did not fit),
    // opens alike, and its next save keeps one copy
    await page.evaluate(
      (id) =>
        new Promise<void>((resolve, reject) => {
          const open = indexedDB.open('Fennick_Desktop_DB', 2);
          open.onsuccess = () => {
            const tx = open.result.transaction('projects', 'readwrite');
            const store = tx.objectStore('projects');
            const req = store.get(id);
            req.onsuccess = () => {
              const doc = req.result as { scenes: Record<string, unknown>[]; scene_shared_data: Record<string, unknown[]>; updated_at: string };
              doc.scenes = doc.scenes.slice(0, 12);
              for (const s of doc.scenes) {
                const refs = s.shared_refs as Record<string, number>;
                s.audio_analysis = structuredClone(doc.scene_shared_data.audio_analysis![refs.audio_analysis!]);
                s.lyrics_data = structuredClone(doc.scene_shared_data.lyrics_data![refs.lyrics_data!]);
                delete s.shared_refs;
              }
              delete (doc as Record<string, unknown>).scene_shared_data;
              doc.updated_at = '2999-01-01T00:00:00.000Z';
              store.put(doc);
            };
            tx.oncomplete = () => resolve();
            tx.onerror = () => reject(tx.error);
          };
        }),
      made.id,
    );
    expect(await reopen()).toEqual({ count: 12, timing: true, oneAnalysis: true, sameAnalysis: true, sameLyrics: true, stored: false });
    const resaved = await page.evaluate(async (id) => {
      const w = window as unknown as ProjectPageWindow;
      return w.fennickProject.saveProjectLocal(id, (await w.fennickProject.loadProjectLocal(id))!);
    }, made.id);
    expect(resaved).toBe(true);
    expect((await stored()).analyses).toBe(1);
  });
});
