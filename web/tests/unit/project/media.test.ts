// The roads of persistMedia when a native step fails, and what a save stores.
import { describe, expect, it, vi } from 'vitest';
import { asset, installShell } from './fakes';
import { findPersistedMedia, persistMedia, saveProjectLocal } from '@/project';
import { dbGet } from '@/project/db';

const MEDIA = '/home/u/.local/share/com.orlune.fennick/projects/p/media/';

describe('persistMedia', () => {
  it.each([
    ['a small blob is written whole as numbers', 1000, true],
    ['a blob over 16 MiB is given up', 16_777_217, false],
  ])('when a slice fails, %s', async (_n, size, written) => {
    const shell = installShell({
      write_project_media_chunk: () => {
        throw 'Failed to write media chunk: No space left on device (os error 28)';
      },
      save_project_media_bytes: (a: Record<string, unknown>) => MEDIA + a.fileName,
    });
    const blob = new Blob([new Uint8Array(size).fill(7)]);
    const r = await persistMedia('p', blob, 'clip.mp4', 'scene_1_video');
    const whole = shell.of('save_project_media_bytes');
    if (written) {
      expect(whole).toHaveLength(1);
      const args = whole[0]!.args as { projectId: string; fileName: string; data: number[] };
      expect(args.projectId).toBe('p');
      expect(args.fileName).toMatch(/^scene_1_video_\d{13}_clip\.mp4$/);
      expect(args.data).toHaveLength(size);
      expect(r.localPath).toBe(MEDIA + args.fileName);
    } else {
      expect(whole).toHaveLength(0);
      expect(r).toEqual({ localPath: '', assetUrl: '' });
    }
  });

  it('downloads a remote URL natively and remembers both the URL and its asset URL', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const shell = installShell({
      download_project_media_file: (a: Record<string, unknown>) => MEDIA + a.fileName,
    });
    const url = 'https://cdn.example.com/a/photo%201.png?sig=abc';
    const r = await persistMedia('p', url, 'photo 1.png', 'scene_2_image');
    const args = shell.of('download_project_media_file')[0]!.args as Record<string, string>;
    expect(args.url).toBe(url);
    expect(args.fileName).toMatch(/^scene_2_image_\d{13}_photo_1\.png$/);
    expect(r).toEqual({ localPath: MEDIA + args.fileName, assetUrl: asset(MEDIA + args.fileName) });
    expect(findPersistedMedia(url)).toEqual(r);
    expect(findPersistedMedia(r.assetUrl)).toEqual(r);
    expect(await persistMedia('p', url, 'photo 1.png', 'scene_2_image')).toEqual(r);
    expect(shell.of('download_project_media_file')).toHaveLength(1);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('copies a disk file into the media folder, keeping the original when the copy fails', async () => {
    const shell = installShell({
      copy_file_to_project_media: (a: Record<string, unknown>) => {
        if (String(a.sourcePath).includes('locked')) throw 'Failed to copy file to project media: busy';
        return MEDIA + a.targetFileName;
      },
    });
    const ok = await persistMedia('p', asset('/Users/me/Movies/trip.mov'), 'trip.mov', 'scene_1_video');
    const copy = shell.of('copy_file_to_project_media')[0]!.args as Record<string, string>;
    expect(copy.sourcePath).toBe('/Users/me/Movies/trip.mov');
    expect(ok.localPath).toBe(MEDIA + copy.targetFileName);
    const kept = await persistMedia('p', '/Users/me/locked.mov', 'locked.mov');
    expect(kept).toEqual({ localPath: '/Users/me/locked.mov', assetUrl: asset('/Users/me/locked.mov') });
  });

  it('off the desktop keeps a blob in IndexedDB under the project id and stored name', async () => {
    const blob = new Blob(['voice']);
    const r = await persistMedia('', blob, 'v.mp3', 'voice_audio');
    expect(r.localPath).toMatch(/^voice_audio_\d{13}_v\.mp3$/);
    expect(r.assetUrl).toMatch(/^blob:/);
    const kept = await dbGet<Blob>('media_blobs', 'default_project__' + r.localPath);
    expect(await kept?.text()).toBe('voice');
  });
});

describe('saveProjectLocal media', () => {
  it('stores new media once, leaves media already on disk, and makes a cover from the first scene', async () => {
    const onDisk = MEDIA + 'scene_1_video_1_a.mp4';
    const shell = installShell({
      write_project_media_chunk: (_a: unknown, h?: Record<string, string>) => MEDIA + decodeURIComponent(h!['x-file-name']!),
      ffmpeg_extract_cover_frame: (a: Record<string, unknown>) => a.outputPath,
      save_project_json_file: '/x/project.json',
    });
    const voice = new File(['mp3 bytes'], 'my voice.mp3', { type: 'audio/mpeg' });
    const picture = new File(['png bytes'], 'pic.png', { type: 'image/png' });
    const project = {
      project_id: 'p',
      _rawAudioFile: voice,
      audio_url: 'blob:http://127.0.0.1/voice',
      scenes: [
        { scene_id: 1, media_type: 'video', video_url: asset(onDisk), local_media_path: onDisk, local_video_path: onDisk,
          local_audio_path: '/x/a.wav', videoTrimStart: 2 },
        { scene_id: 2, _rawFile: picture, image_url: 'blob:http://127.0.0.1/pic', elements: [{ id: 't', type: 'text' }] },
      ],
    };
    expect(await saveProjectLocal('p', project)).toBe(true);
    const slices = shell.of('write_project_media_chunk');
    const names = slices.map((c) => decodeURIComponent(c.headers!['x-file-name']!));
    expect(names.sort()).toEqual([expect.stringMatching(/^scene_2_image_\d{13}_pic\.png$/), expect.stringMatching(/^voice_audio_\d{13}_my_voice\.mp3$/)]);

    const saved = JSON.parse((shell.of('save_project_json_file')[0]!.args as { jsonData: string }).jsonData);
    expect(saved._rawAudioFile).toBeUndefined();
    expect(saved.scenes[1]._rawFile).toBeUndefined();
    const voicePath = saved.local_audio_path as string;
    expect(voicePath).toMatch(/voice_audio_\d{13}_my_voice\.mp3$/);
    expect(saved.audio_url).toBe(asset(voicePath));
    expect(saved.scenes[1].image_url).toBe(asset(saved.scenes[1].local_image_path));
    expect(saved.scenes[1].bg_url).toBe(saved.scenes[1].image_url);
    expect(saved.scenes[0].video_url).toBe(asset(onDisk));

    const cover = shell.of('ffmpeg_extract_cover_frame')[0]!.args as Record<string, unknown>;
    expect(cover).toMatchObject({ inputPath: onDisk, seekSec: 2.1 });
    expect(cover.outputPath).toMatch(new RegExp('^' + MEDIA + 'cover_\\d{13}\\.jpg$'));
    expect(saved.cover_url).toBe(asset(cover.outputPath as string));
    expect(saved.cover_source_hash).toBe(onDisk + '_2');

    // Saved again: nothing new to store, same cover key, no new cover.
    expect(await saveProjectLocal('p', { ...project, ...saved, _rawAudioFile: voice })).toBe(true);
    expect(shell.of('write_project_media_chunk')).toHaveLength(2);
    expect(shell.of('ffmpeg_extract_cover_frame')).toHaveLength(1);
    // A new trim start makes a new cover.
    saved.scenes[0].videoTrimStart = 5;
    await saveProjectLocal('p', saved);
    expect(shell.of('ffmpeg_extract_cover_frame')).toHaveLength(2);
  });
});
