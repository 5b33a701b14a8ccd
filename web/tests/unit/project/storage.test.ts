// Where copies of a project go and which one a load takes; delete; local-only projects.
import { describe, expect, it } from 'vitest';
import { events, installShell, storage, QuotaStorage } from './fakes';
import {
  deleteProjectLocal,
  listLocalOnlyProjects,
  loadLocalOnlyProject,
  loadProjectLocal,
  saveProjectLocal,
  type MotionProject,
} from '@/project';
import { dbGet, dbPut } from '@/project/db';

const doc = (id: string, extra: Partial<MotionProject> = {}): MotionProject => ({
  project_id: id,
  title: 'T ' + id,
  scenes: [{ scene_id: 's1' }],
  ...extra,
});

/** A project store on the fake shell: a map of project.json texts. */
function diskShell(disk: Map<string, string>, opts: { failWrites?: boolean } = {}) {
  return installShell({
    save_project_json_file: (a: Record<string, unknown>) => {
      if (opts.failWrites) throw 'Failed to create project draft: Not a directory (os error 20)';
      disk.set(String(a.projectId), String(a.jsonData));
      return `/home/u/projects/${a.projectId}/project.json`;
    },
    load_project_json_file: (a: Record<string, unknown>) => {
      const t = disk.get(String(a.projectId));
      if (t === undefined) throw 'project.json not found for id: ' + a.projectId;
      return t;
    },
    find_project_voice_file: null,
    delete_project_dir: (a: Record<string, unknown>) => {
      disk.delete(String(a.projectId));
      return null;
    },
    list_local_project_files: () =>
      [...disk.entries()].map(([folder, t]) => ({ project_id: JSON.parse(t).project_id ?? folder })),
  });
}

describe('load order', () => {
  const older = '2024-01-01T00:00:00.000Z';
  const newer = '2024-06-01T00:00:00.000Z';

  it.each([
    ['disk newest wins', { disk: newer, db: older, ls: older }, 'disk'],
    ['a stale disk copy loses to a newer IndexedDB copy', { disk: older, db: newer, ls: older }, 'db'],
    ['the localStorage copy when it alone is newest', { disk: older, db: older, ls: newer }, 'ls'],
    ['a tie keeps the disk copy', { disk: newer, db: newer, ls: newer }, 'disk'],
    ['no disk copy: IndexedDB', { db: older, ls: older }, 'db'],
    ['only the localStorage copy', { ls: older }, 'ls'],
    ['only the draft', {}, 'draft'],
  ] as [string, { disk?: string; db?: string; ls?: string }, string][])('%s', async (_n, at, expected) => {
    const disk = new Map<string, string>();
    diskShell(disk);
    if (at.disk) disk.set('p', JSON.stringify(doc('p', { updated_at: at.disk, from: 'disk' })));
    if (at.db) await dbPut('projects', doc('p', { updated_at: at.db, from: 'db' }));
    if (at.ls) storage.setItem('fennick_project_p', JSON.stringify(doc('p', { updated_at: at.ls, from: 'ls' })));
    storage.setItem('fennick_draft_p', JSON.stringify({ scenes: [{ scene_id: 'd' }], visual_style: 'x', from: 'draft' }));
    const loaded = await loadProjectLocal('p');
    expect(loaded?.from).toBe(expected);
    expect(loaded?.project_id).toBe('p');
  });

  it('answers null when nothing holds the project', async () => {
    diskShell(new Map());
    expect(await loadProjectLocal('none')).toBeNull();
  });
});

describe('a save whose disk write fails', () => {
  it('is not lost: the next load takes the newer browser copy over the stale project.json', async () => {
    const disk = new Map<string, string>();
    diskShell(disk);
    expect(await saveProjectLocal('p', doc('p', { title: 'first' }))).toBe(true);
    expect(JSON.parse(disk.get('p')!).title).toBe('first');

    await new Promise((r) => setTimeout(r, 5)); // a later updated_at
    diskShell(disk, { failWrites: true });
    expect(await saveProjectLocal('p', doc('p', { title: 'second' }))).toBe(true);
    expect(JSON.parse(disk.get('p')!).title).toBe('first');

    diskShell(disk);
    expect((await loadProjectLocal('p'))?.title).toBe('second');
  });
});

describe('browser copies', () => {
  it('trims the localStorage copy and keeps the full document in IndexedDB', async () => {
    const bigData = 'data:image/png;base64,' + 'A'.repeat(60_000);
    const smallData = 'data:image/png;base64,AAAA';
    await saveProjectLocal(
      'p',
      doc('p', {
        cover_image_url: bigData,
        thumbnail_url: smallData,
        scenes: [
          { scene_id: 1, image_url: bigData, lut_custom_data: 'x'.repeat(10_000) },
          { scene_id: 2, image_url: smallData, lut_custom_data: 'LUT_3D_SIZE 2' },
          { scene_id: 3, lut_custom_data: { table: [1] } },
        ],
      }),
    );
    const copy = JSON.parse(storage.getItem('fennick_project_p')!);
    expect(copy.cover_image_url).toBe('');
    expect(copy.thumbnail_url).toBe(smallData);
    expect(copy.scenes[0].image_url).toBe('');
    expect('lut_custom_data' in copy.scenes[0]).toBe(false);
    expect(copy.scenes[1]).toMatchObject({ image_url: smallData, lut_custom_data: 'LUT_3D_SIZE 2' });
    expect('lut_custom_data' in copy.scenes[2]).toBe(false);

    const full = await dbGet<MotionProject>('projects', 'p');
    expect(full?.cover_image_url).toBe(bigData);
    expect(full?.scenes?.[0]?.lut_custom_data).toHaveLength(10_000);
  });

  it('keeps the offline list newest first, merged by id, at most 50 entries', async () => {
    const old = Array.from({ length: 50 }, (_, i) => ({ project_id: 'o' + i, title: 'old', extra: i }));
    storage.setItem('fennick_offline_projects', JSON.stringify(old));
    await saveProjectLocal('new', doc('new', { name: 'x', title: '', template_type: 'tpl', aspect_ratio: '9:16' }));
    await saveProjectLocal('o7', doc('o7', { title: 'renamed' }));
    const list = JSON.parse(storage.getItem('fennick_offline_projects')!);
    expect(list).toHaveLength(50);
    expect(list[0]).toMatchObject({ project_id: 'new', title: 'x', visual_style: 'tpl', aspect_ratio: '9:16', scenes_count: 1 });
    expect(list[8]).toMatchObject({ project_id: 'o7', title: 'renamed', extra: 7 });
    expect(list.some((p: { project_id: string }) => p.project_id === 'o49')).toBe(false);
  });

  it('when localStorage is full, drops only other projects’ copies and never a draft', async () => {
    const s = new QuotaStorage(20_000);
    (globalThis as Record<string, unknown>).localStorage = s;
    s.setItem('fennick_draft_other', JSON.stringify({ scenes: [{ text: 'unsaved work' }] }));
    s.setItem('fennick_draft_local_1', JSON.stringify({ scenes: [{ text: 'mine' }] }));
    s.setItem('fennick_project_other', 'x'.repeat(9_000));
    s.setItem('fennick_lang', 'vi');
    const ok = await saveProjectLocal('local_1', doc('local_1', { notes: 'y'.repeat(12_000) }));
    expect(ok).toBe(true);
    expect(s.keys().sort()).toEqual(['fennick_draft_local_1', 'fennick_draft_other', 'fennick_lang']);
    // The full document still reached IndexedDB.
    expect((await dbGet<MotionProject>('projects', 'local_1'))?.notes).toHaveLength(12_000);
  });
});

describe('delete', () => {
  it('removes every copy and announces the deletion', async () => {
    const disk = new Map<string, string>();
    const shell = diskShell(disk);
    await saveProjectLocal('p', doc('p'));
    await saveProjectLocal('q', doc('q'));
    await dbPut('media_blobs', new Blob(['a']), 'p__voice.mp3');
    await dbPut('media_blobs', new Blob(['b']), 'p2__keep.mp3');
    storage.setItem('fennick_draft_p', '{}');
    storage.setItem('fennick_cached_projects_u1', JSON.stringify([{ project_id: 'p' }, { project_id: 'q' }]));
    storage.setItem('fennick_cached_projects_global', JSON.stringify([{ id: 'p' }]));

    expect(await deleteProjectLocal('p')).toBe(true);
    expect(shell.of('delete_project_dir')[0]?.args).toEqual({ projectId: 'p' });
    expect(disk.has('p')).toBe(false);
    expect(await dbGet('projects', 'p')).toBeUndefined();
    expect(await dbGet('projects', 'q')).toBeDefined();
    expect(await dbGet('media_blobs', 'p__voice.mp3')).toBeUndefined();
    expect(await dbGet('media_blobs', 'p2__keep.mp3')).toBeDefined();
    expect(storage.getItem('fennick_project_p')).toBeNull();
    expect(storage.getItem('fennick_draft_p')).toBeNull();
    expect(JSON.parse(storage.getItem('fennick_offline_projects')!).map((p: { project_id: string }) => p.project_id)).toEqual(['q']);
    expect(JSON.parse(storage.getItem('fennick_cached_projects_u1')!)).toEqual([{ project_id: 'q' }]);
    expect(JSON.parse(storage.getItem('fennick_cached_projects_global')!)).toEqual([]);
    expect(events.map((e) => [e.type, e.detail])).toEqual([['fennick:refresh-projects', { deletedProjectId: 'p' }]]);
    expect(await loadProjectLocal('p')).toBeNull();
  });

  it('still clears the browser copies when the folder cannot be removed', async () => {
    installShell({ delete_project_dir: () => { throw 'Failed to delete project folder: busy'; } });
    storage.setItem('fennick_project_p', '{}');
    expect(await deleteProjectLocal('p')).toBe(true);
    expect(storage.getItem('fennick_project_p')).toBeNull();
    expect(await deleteProjectLocal('')).toBe(false);
  });
});

describe('local-only projects', () => {
  const put = (disk: Map<string, string>, folder: string, d: Partial<MotionProject>) =>
    disk.set(folder, JSON.stringify({ project_id: folder, ...d }));

  it('accepts only local-only documents of this id and owner', async () => {
    const disk = new Map<string, string>();
    diskShell(disk);
    put(disk, 'a', { local_only: true, user_id: 'u1' });
    put(disk, 'b', { semantic_motion_test: true });
    put(disk, 'c', { user_id: 'u1' });
    put(disk, 'd', { local_only: true, user_id: 'u2' });
    put(disk, 'e', { local_only: true, project_id: 'other' });
    expect((await loadLocalOnlyProject('a', 'u1'))?.project_id).toBe('a');
    expect((await loadLocalOnlyProject('a', ''))?.project_id).toBe('a');
    expect((await loadLocalOnlyProject('b', 'u1'))?.project_id).toBe('b');
    expect(await loadLocalOnlyProject('c', 'u1')).toBeNull();
    expect(await loadLocalOnlyProject('d', 'u1')).toBeNull();
    expect(await loadLocalOnlyProject('e')).toBeNull();
    expect(await loadLocalOnlyProject('missing')).toBeNull();
  });

  it('blocks the cloud fallback once a known local-only project cannot be read', async () => {
    const disk = new Map<string, string>();
    diskShell(disk);
    put(disk, 'a', { local_only: true });
    expect(await loadLocalOnlyProject('a')).not.toBeNull();
    disk.set('a', '{broken');
    await expect(loadLocalOnlyProject('a')).rejects.toThrow('Không thể đọc dự án local-only. Đã chặn đồng bộ cloud.');
    disk.delete('a');
    await expect(loadLocalOnlyProject('a')).rejects.toThrow('Không thể đọc dự án local-only. Đã chặn đồng bộ cloud.');
  });

  it('lists local-only documents newest first and leaves the rest out', async () => {
    const disk = new Map<string, string>();
    diskShell(disk);
    put(disk, 'old', { local_only: true, updated_at: '2024-01-01T00:00:00.000Z' });
    put(disk, 'new', { local_only: true, updated_at: '2024-09-01T00:00:00.000Z' });
    put(disk, 'cloud', { updated_at: '2025-01-01T00:00:00.000Z' });
    put(disk, 'moved', { local_only: true, project_id: 'elsewhere' });
    const list = await listLocalOnlyProjects();
    expect(list.map((p) => p.project_id)).toEqual(['new', 'old']);
    installShell({ list_local_project_files: () => { throw 'boom'; } });
    expect(await listLocalOnlyProjects()).toEqual([]);
  });

  it('is empty off the desktop', async () => {
    expect(await loadLocalOnlyProject('a')).toBeNull();
    expect(await listLocalOnlyProjects()).toEqual([]);
  });
});
