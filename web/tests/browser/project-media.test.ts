// Desktop hydration and saving end to end in Chromium with a fake shell: remote
// media stored three at a time with asset addresses everywhere and no blob:
// address stored; a scene's sound extracted by the real FFmpeg at 44.1 kHz.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { ProjectPageWindow } from '../harness/page-types';
import { FakeShell, type RawArgs } from '../harness/shell';

const MEDIA = '/home/u/.local/share/com.orlune.fennick/projects/p1/media/';
const asset = (p: string) => 'asset://localhost/' + encodeURIComponent(p);

let h: Harness;
let tmp: string;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone.mp4'] });
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-media-'));
});
afterAll(async () => {
  await h?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

describe('desktop hydration', () => {
  it('stores remote media three at a time and points every address at the media folder', async () => {
    const cdn = 'https://cdn.example.com';
    const scenes = [
      { scene_id: 'v', media_type: 'video', video_url: `${cdn}/clips/intro.mp4`, code: `img("${cdn}/v/a.png")` },
      ...[1, 2, 3].map((n) => ({
        scene_id: `s${n}`,
        code: [1, 2, 3].map((i) => `<img src="${cdn}/s${n}/p${i}.webp">`).join('') + `<img src='${cdn}/logo.svg'>`,
      })),
    ];
    const stored = {
      project_id: 'p1',
      title: 'remote',
      updated_at: '2024-01-01T00:00:00.000Z',
      scenes,
      studio_config: { audio_config: { bgm_url: asset(MEDIA + 'bgm_audio_1_song.mp3') } },
    };
    const disk = new Map([['p1', JSON.stringify(stored)]]);
    let running = 0;
    let most = 0;
    const shell = new FakeShell({
      load_project_json_file: () => disk.get('p1'),
      save_project_json_file: (a: Record<string, unknown>) => void disk.set('p1', String(a.jsonData)),
      find_project_voice_file: MEDIA + 'scene_v_audio_1_scene_v_audio.wav',
      download_project_media_file: async (a: Record<string, unknown>) => {
        most = Math.max(most, ++running);
        await new Promise((r) => setTimeout(r, 30));
        running--;
        return MEDIA + a.fileName;
      },
    });
    const { page, errors } = await h.open({ shell });
    const loaded = await page.evaluate(() => (window as unknown as ProjectPageWindow).fennickProject.loadProjectLocal('p1'));

    const downloads = shell.calls.filter((c) => c.cmd === 'download_project_media_file');
    expect(downloads).toHaveLength(12); // the video and eleven distinct pictures (the shared logo once)
    expect(most).toBe(3);
    const v = loaded!.scenes![0]!;
    expect(v.local_video_path).toMatch(new RegExp(`^${MEDIA}scene_v_video_\\d{13}_intro\\.mp4$`));
    expect(v.video_url).toBe(asset(v.local_video_path as string));
    expect(v.mp4_url).toBe(v.video_url);
    for (const s of loaded!.scenes!) {
      expect(s.image_cache_complete).toBe(true);
      expect(s.code).not.toContain(cdn);
      expect(s.code).toContain('asset://localhost/');
    }
    // the scene's extracted sound is not the voice-over
    expect(loaded!.audio_url ?? '').toBe('');
    expect(loaded!.local_audio_path ?? '').toBe('');
    // music known only to the studio's audio settings reaches the project
    expect(loaded!.local_bgm_path).toBe(MEDIA + 'bgm_audio_1_song.mp3');
    expect(loaded!.bgm_url).toBe(asset(MEDIA + 'bgm_audio_1_song.mp3'));

    // the cache grew, so the load saved the hydrated document at once
    const saved = disk.get('p1')!;
    expect(saved).not.toContain('blob:');
    expect(JSON.parse(saved).scenes[1].code).toBe(loaded!.scenes![1]!.code);
    const copies = await page.evaluate(async () => {
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const r = indexedDB.open('Fennick_Desktop_DB');
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
      const full = await new Promise((resolve) => {
        const r = db.transaction('projects').objectStore('projects').get('p1');
        r.onsuccess = () => resolve(r.result);
      });
      return [JSON.stringify(full), localStorage.getItem('fennick_project_p1') ?? ''];
    });
    for (const c of copies) expect(c).not.toContain('blob:');
    expect(errors).toEqual([]);
  });
});

describe('saving media', () => {
  it('extracts a scene video’s sound at 44.1 kHz with FFmpeg and stores it, with element media and audio tracks', async () => {
    const files = new Map<string, Buffer>();
    const disk = new Map<string, string>();
    const ffmpegRuns: string[][] = [];
    const shell = new FakeShell({
      get_default_video_dir: tmp,
      run_ffmpeg_command: (a: Record<string, unknown>) => {
        const args = a.args as string[];
        ffmpegRuns.push(args);
        try {
          const out = execFileSync('ffmpeg', ['-nostats', '-loglevel', 'error', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
          return { success: true, stdout: out.toString(), stderr: '', exit_code: 0 };
        } catch (e) {
          return { success: false, stdout: '', stderr: String((e as { stderr?: Buffer }).stderr ?? e), exit_code: 1 };
        }
      },
      read_file_bytes: (a: Record<string, unknown>) => [...fs.readFileSync(String(a.filePath))],
      write_project_media_chunk: (_a: Record<string, unknown>, raw?: RawArgs) => {
        const name = decodeURIComponent(raw!.headers['x-file-name']!);
        const prev = raw!.headers['x-offset'] === '0' ? Buffer.alloc(0) : files.get(name)!;
        files.set(name, Buffer.concat([prev, raw!.raw]));
        return MEDIA + name;
      },
      ffmpeg_extract_cover_frame: (a: Record<string, unknown>) => a.outputPath,
      save_project_json_file: (a: Record<string, unknown>) => void disk.set(String(a.projectId), String(a.jsonData)),
    });
    const video = h.fixtures.path('tone.mp4');
    const { page, errors } = await h.open({ shell });
    const ok = await page.evaluate(async (videoPath) => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      const png = new File([new Uint8Array([137, 80, 78, 71])], 'sticker.png', { type: 'image/png' });
      const sfx = new File([new Uint8Array([73, 68, 51])], 'whoosh.mp3', { type: 'audio/mpeg' });
      return fennickProject.saveProjectLocal('p1', {
        project_id: 'p1',
        scenes: [
          {
            scene_id: 'k1',
            media_type: 'video',
            local_video_path: videoPath,
            local_media_path: videoPath,
            elements: [{ id: 'e1', type: 'image', _rawFile: png, media_url: URL.createObjectURL(png) }],
          },
        ],
        custom_audio_tracks: [{ id: 't1', name: 'whoosh', _rawFile: sfx, src: URL.createObjectURL(sfx) }],
      });
    }, video);
    expect(ok).toBe(true);

    const extract = ffmpegRuns.find((args) => args.includes('-vn'))!;
    expect(extract.slice(0, 3)).toEqual(['-y', '-i', video]);
    expect(extract[extract.indexOf('-ar') + 1]).toBe('44100');

    const doc = JSON.parse(disk.get('p1')!);
    expect(disk.get('p1')).not.toContain('blob:');
    const scene = doc.scenes[0];
    expect(scene.local_audio_path).toMatch(new RegExp(`^${MEDIA}scene_k1_audio_\\d{13}_scene_k1_audio\\.wav$`));
    expect(scene.audio_url).toBe(asset(scene.local_audio_path));
    const wav = files.get(path.basename(scene.local_audio_path))!;
    expect(wav.toString('latin1', 0, 4)).toBe('RIFF');
    expect(wav.readUInt32LE(24)).toBe(44100);
    expect(wav.readUInt16LE(22)).toBe(1);

    const el = scene.elements[0];
    expect(el.local_media_path).toMatch(new RegExp(`^${MEDIA}el_e1_\\d{13}_sticker\\.png$`));
    expect(el.media_url).toBe(asset(el.local_media_path));
    expect(el._rawFile).toBeUndefined();

    expect(doc.audio_tracks).toEqual(doc.custom_audio_tracks);
    const track = doc.audio_tracks[0];
    expect(track.local_path).toMatch(new RegExp(`^${MEDIA}custom_audio_t1_\\d{13}_whoosh\\.mp3$`));
    expect(track).toMatchObject({ src: asset(track.local_path), url: asset(track.local_path) });
    expect(files.get(path.basename(track.local_path))).toEqual(Buffer.from([73, 68, 51]));
    expect(errors).toEqual([]);
  });
});
