// Benchmark (not part of `make test`): the music-video studio in Chromium on a
// generated 10-minute song (our synthesiser, MP3 by FFmpeg): analysis time
// beside decode time; frames per second at 1080×1920 through the export's
// compositor beside the language-lesson renderer; the project's size in memory
// and as stored, and its save and open times.
//   npm run bench:music
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from '../tests/harness/harness';
import type { MusicWindow } from '../tests/harness/page-types';
// @ts-expect-error a plain build script without type declarations
import { encodeSamples, synthTrack } from '../scripts/music-synth.mjs';

let h: Harness;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['green.png'] });
  await encodeSamples(synthTrack({ bpm: 124, category: 'songs', seed: 3, seconds: 600, rate: 44100 }), 44100, path.join(h.fixtures.dir, 'song-10min.mp3'));
  // one line every 4 s
  const at = (s: number) => `00:${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')},000`;
  fs.writeFileSync(path.join(h.fixtures.dir, 'song-10min.srt'), Array.from({ length: 149 }, (_, i) => `${i + 1}\n${at(4 * i + 1)} --> ${at(4 * i + 4)}\nlời bài hát số ${i + 1} vang lên`).join('\n\n'));
}, 600_000);
afterAll(() => h?.close());

it('measures the music-video studio', { timeout: 900_000 }, async () => {
  const { page } = await h.open();
  const origin = h.server.origin;
  const r = await page.evaluate(async (o) => {
    const w = window as unknown as MusicWindow;
    const m = w.fennickMusic;
    const t0 = performance.now();
    const bytes = new Uint8Array(await (await fetch(o + '/fixtures/song-10min.mp3')).arrayBuffer());
    const t1 = performance.now();
    const decoded = await m.decodeSong(bytes);
    const t2 = performance.now();
    const input = await m.prepareMusicInput(o + '/fixtures/song-10min.mp3', o + '/fixtures/song-10min.srt', '', false);
    const t3 = performance.now();
    const mono = m.monoSamples(decoded);
    const a0 = performance.now();
    m.analyzeSongAudio(mono, decoded.sampleRate, 'bench');
    const a1 = performance.now();
    const project = await m.createMusicVideoProject(input, 'geometric-bauhaus', 'Bench');
    const t4 = performance.now();
    const scenes = project.scenes as Record<string, unknown>[];
    const f = w.fennickExportFrames;
    const fps = async (scene: Record<string, unknown>, frames: number) => {
      const comp = await f.ExportFrameCompositor.prepare({ scenes: [scene], visualStyle: String(scene.visual_style) }, { width: 1080, height: 1920, fps: 30, scale: 3 });
      const c = document.createElement('canvas');
      c.width = 1080;
      c.height = 1920;
      const ctx = c.getContext('2d', { willReadFrequently: true })!;
      const item = { sc: scene, start: 0, duration: Number(scene.duration_sec), index: 0 };
      for (let i = 0; i < 5; i++) await comp.drawSceneFrame(ctx, { t: i / 30, item });
      const s = performance.now();
      for (let i = 0; i < frames; i++) {
        await comp.drawSceneFrame(ctx, { t: (i / 30) % item.duration, item });
        ctx.getImageData(540, 960, 1, 1);
      }
      const out = (frames / (performance.now() - s)) * 1000;
      await comp.dispose();
      return Math.round(out * 10) / 10;
    };
    const mvScene = { ...scenes[Math.floor(scenes.length / 2)]!, start_sec: 0 };
    const mvFps = await fps(mvScene, 120);
    const lessonFps = await fps({ scene_id: 'lang', visual_style: 'learn_language_video', bg_image_url: o + '/fixtures/green.png', duration_sec: 10, title: 'Xin chào', voice_transcript: 'Xin chào các bạn' }, 120);
    const stored = JSON.stringify({ ...project, _rawAudioFile: undefined });
    const fp = w as unknown as { fennickProject: { saveProjectLocal(id: string, d: unknown): Promise<boolean>; loadProjectLocal(id: string): Promise<unknown> } };
    const s0 = performance.now();
    const saved = await fp.fennickProject.saveProjectLocal(String(project.project_id), project);
    const s1 = performance.now();
    const back = (await fp.fennickProject.loadProjectLocal(String(project.project_id))) as { scenes?: unknown[] } | null;
    const s2 = performance.now();
    // the stored record, as IndexedDB holds it (the desktop's project.json is the same document)
    const storedChars = await new Promise<number>((resolve, reject) => {
      const open = indexedDB.open('Fennick_Desktop_DB', 2);
      open.onsuccess = () => {
        const req = open.result.transaction('projects').objectStore('projects').get(String(project.project_id));
        req.onsuccess = () => resolve(JSON.stringify(req.result ?? null).length);
        req.onerror = () => reject(req.error);
      };
      open.onerror = () => reject(open.error);
    });
    return {
      seconds: decoded.duration,
      fetchMs: t1 - t0,
      decodeMs: t2 - t1,
      prepareMs: t3 - t2,
      analysisMs: a1 - a0,
      createMs: t4 - a1,
      scenes: scenes.length,
      mvFps,
      lessonFps,
      projectMB: stored.length / 1e6,
      storedMB: storedChars / 1e6,
      saved,
      saveMs: s1 - s0,
      reopened: back?.scenes?.length ?? 0,
      openMs: s2 - s1,
    };
  }, origin);
  console.log(JSON.stringify(r, null, 1));
  expect(r.scenes).toBeGreaterThan(8);
});
