// Local project storage in Chromium against a fake shell: media slices, one
// upload per source, which copy a load takes, and the delete event.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { ProjectPageWindow } from '../harness/page-types';
import { FakeShell, Failure, type Handler, type RawArgs } from '../harness/shell';

const MEDIA = '/home/u/.local/share/com.orlune.fennick/projects/p1/media/';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

/** A fake project store that keeps uploaded files and project.json texts in memory. */
function storeShell(extra: Record<string, Handler> = {}) {
  const files = new Map<string, Buffer>();
  const slices: { headers: Record<string, string>; length: number }[] = [];
  const disk = new Map<string, string>();
  const shell = new FakeShell({
    write_project_media_chunk: (_a: Record<string, unknown>, raw?: RawArgs) => {
      const hd = raw!.headers;
      slices.push({ headers: hd, length: raw!.raw.length });
      const name = decodeURIComponent(hd['x-file-name']!);
      const prev = hd['x-offset'] === '0' ? Buffer.alloc(0) : files.get(name)!;
      files.set(name, Buffer.concat([prev, raw!.raw]));
      return MEDIA + name;
    },
    save_project_json_file: (a: Record<string, unknown>) => {
      disk.set(String(a.projectId), String(a.jsonData));
      return `/x/${a.projectId}/project.json`;
    },
    load_project_json_file: (a: Record<string, unknown>) =>
      disk.get(String(a.projectId)) ?? new Failure('project.json not found for id: ' + a.projectId),
    find_project_voice_file: null,
    ffmpeg_extract_cover_frame: (a: Record<string, unknown>) => a.outputPath,
    delete_project_dir: null,
    ...extra,
  });
  return { shell, files, slices, disk };
}

describe('media slices', () => {
  it('writes a 20 MiB blob as three raw slices with their offsets, in order, byte for byte', async () => {
    const { shell, files, slices } = storeShell();
    const { page } = await h.open({ shell });
    const record = await page.evaluate(async () => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      const bytes = new Uint8Array(20 * 1024 * 1024);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 13)) & 0xff;
      const blob = new Blob([bytes], { type: 'video/mp4' });
      return fennickProject.persistMedia('p1', blob, 'Big clip (1).mp4', 'scene_1_video');
    });
    expect(slices.map((s) => [s.headers['x-offset'], s.length])).toEqual([
      ['0', 8_388_608],
      ['8388608', 8_388_608],
      ['16777216', 4_194_304],
    ]);
    const names = new Set(slices.map((s) => s.headers['x-file-name']));
    expect(names.size).toBe(1);
    const name = decodeURIComponent([...names][0]!);
    expect(name).toMatch(/^scene_1_video_\d{13}_Big_clip_1_\.mp4$/);
    expect(slices.every((s) => s.headers['x-project-id'] === 'p1')).toBe(true);
    expect(record).toEqual({ localPath: MEDIA + name, assetUrl: 'asset://localhost/' + encodeURIComponent(MEDIA + name) });
    const got = files.get(name)!;
    expect(got.length).toBe(20 * 1024 * 1024);
    const i = 12_345_678;
    expect(got[i]).toBe((i * 31 + (i >> 13)) & 0xff);
    expect(got[got.length - 1]).toBe(((got.length - 1) * 31 + ((got.length - 1) >> 13)) & 0xff);
    expect(shell.names().filter((n) => n === 'save_project_media_bytes')).toEqual([]);
  });

  it('gives up a large file whose slice fails instead of sending it as numbers', async () => {
    const { shell } = storeShell({ write_project_media_chunk: () => new Failure('Failed to write media chunk: disk full') });
    const { page } = await h.open({ shell });
    const record = await page.evaluate(() => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      return fennickProject.persistMedia('p1', new Blob([new Uint8Array(20 * 1024 * 1024)]), 'big.mp4', 'scene_1_video');
    });
    expect(record).toEqual({ localPath: '', assetUrl: '' });
    expect(shell.names()).toEqual(['write_project_media_chunk']);
  });
});

describe('saving the same blob', () => {
  it('uploads it once, for sequential and for overlapping saves', async () => {
    const { shell, slices, disk } = storeShell();
    const { page } = await h.open({ shell });
    await page.evaluate(async () => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      const clip = new File([new Uint8Array(4096).fill(9)], 'clip.mp4', { type: 'video/mp4' });
      const pic = new File([new Uint8Array(100).fill(3)], 'pic.png', { type: 'image/png' });
      const doc = () => ({
        project_id: 'p1',
        title: 'Twice',
        scenes: [
          { scene_id: 'a', media_type: 'video', _rawFile: clip, local_audio_path: '/x/a.wav' },
          { scene_id: 'b', _rawFile: pic },
        ],
      });
      await fennickProject.saveProjectLocal('p1', doc());
      await fennickProject.saveProjectLocal('p1', doc());
      await Promise.all([fennickProject.saveProjectLocal('p1', doc()), fennickProject.saveProjectLocal('p1', doc())]);
    });
    const names = slices.map((s) => decodeURIComponent(s.headers['x-file-name']!)).sort();
    expect(names).toEqual([expect.stringMatching(/^scene_a_video_\d{13}_clip\.mp4$/), expect.stringMatching(/^scene_b_image_\d{13}_pic\.png$/)]);
    const saved = JSON.parse(disk.get('p1')!);
    expect(saved.scenes[0].local_video_path).toBe(MEDIA + names[0]);
    expect(saved.scenes[1].local_image_path).toBe(MEDIA + names[1]);
  });
});

describe('load order', () => {
  it('takes project.json, then IndexedDB, then the localStorage copy, then the draft', async () => {
    const { shell, disk } = storeShell();
    const { page } = await h.open({ shell });
    const from = async () =>
      page.evaluate(async () => {
        const { fennickProject } = window as unknown as ProjectPageWindow;
        const doc = await fennickProject.loadProjectLocal('p1');
        return doc ? String(doc.title) : null;
      });

    // One save puts the same document in all three places.
    await page.evaluate(async () => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      await fennickProject.saveProjectLocal('p1', { project_id: 'p1', title: 'saved', scenes: [] });
      localStorage.setItem('fennick_draft_p1', JSON.stringify({ title: 'draft', scenes: [{ scene_id: 1 }] }));
    });
    // The bridge rewrote project.json later: the disk copy is newest.
    const onDisk = JSON.parse(disk.get('p1')!);
    disk.set('p1', JSON.stringify({ ...onDisk, title: 'disk', updated_at: '2999-01-01T00:00:00.000Z' }));
    expect(await from()).toBe('disk');

    disk.delete('p1');
    await page.evaluate(() => {
      const copy = JSON.parse(localStorage.getItem('fennick_project_p1')!);
      localStorage.setItem('fennick_project_p1', JSON.stringify({ ...copy, title: 'local copy' }));
    });
    expect(await from()).toBe('saved'); // IndexedDB, ahead of the equally new localStorage copy

    await page.evaluate(
      () =>
        new Promise<void>((resolve, reject) => {
          const open = indexedDB.open('Fennick_Desktop_DB', 2);
          open.onsuccess = () => {
            const tx = open.result.transaction('projects', 'readwrite');
            tx.objectStore('projects').delete('p1');
            tx.oncomplete = () => resolve();
            tx.onerror = () => reject(tx.error);
          };
        }),
    );
    expect(await from()).toBe('local copy');

    await page.evaluate(() => localStorage.removeItem('fennick_project_p1'));
    expect(await from()).toBe('draft');
    await page.evaluate(() => localStorage.removeItem('fennick_draft_p1'));
    expect(await from()).toBeNull();
    expect(shell.names().filter((n) => n === 'load_project_json_file')).toHaveLength(5);
  });
});

describe('delete', () => {
  it('removes the folder and the browser copies and sends fennick:refresh-projects', async () => {
    const { shell } = storeShell();
    const { page } = await h.open({ shell });
    const result = await page.evaluate(async () => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      await fennickProject.saveProjectLocal('p1', { project_id: 'p1', title: 'gone', scenes: [] });
      const got: unknown[] = [];
      window.addEventListener('fennick:refresh-projects', (e) => got.push((e as CustomEvent).detail));
      const answer = await fennickProject.deleteProjectLocal('p1');
      return {
        answer,
        got,
        copy: localStorage.getItem('fennick_project_p1'),
        list: localStorage.getItem('fennick_offline_projects'),
      };
    });
    expect(result).toEqual({ answer: true, got: [{ deletedProjectId: 'p1' }], copy: null, list: '[]' });
    expect(shell.calls.filter((c) => c.cmd === 'delete_project_dir').map((c) => c.args)).toEqual([{ projectId: 'p1' }]);
  });
});
