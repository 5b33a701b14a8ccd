// What a save answers when its copies fail, what the next load returns, and
// that no blob: address ever reaches a stored document.
import { IDBObjectStore } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { installShell, QuotaStorage, storage } from './fakes';
import { loadProjectLocal, saveProjectLocal, type MotionProject } from '@/project';
import { dbGet } from '@/project/db';

type G = Record<string, unknown>;
const g = globalThis as unknown as G;
const MEDIA = '/home/u/.local/share/com.orlune.fennick/projects/p/media/';

const doc = (title: string, extra: Partial<MotionProject> = {}): MotionProject => ({
  project_id: 'p',
  title,
  scenes: [{ scene_id: 's1' }],
  ...extra,
});

/** localStorage that refuses writes of project copies with a given error. */
class RefusingStorage extends QuotaStorage {
  refuse: Error | null = null;
  override setItem(k: string, v: string) {
    if (this.refuse && k.startsWith('fennick_project_')) throw this.refuse;
    super.setItem(k, v);
  }
}

function disk(map: Map<string, string>, failing: () => boolean) {
  return installShell({
    save_project_json_file: (a: Record<string, unknown>) => {
      if (failing()) throw 'Failed to create project draft: Not a directory (os error 20)';
      map.set(String(a.projectId), String(a.jsonData));
      return '/x/p/project.json';
    },
    load_project_json_file: (a: Record<string, unknown>) => {
      const t = map.get(String(a.projectId));
      if (t === undefined) throw 'project.json not found';
      return t;
    },
    find_project_voice_file: null,
  });
}

describe('save failure matrix', () => {
  const combos: [boolean, boolean, boolean][] = [];
  for (const d of [false, true]) for (const i of [false, true]) for (const l of [false, true]) combos.push([d, i, l]);

  it.each(combos)('disk fails %s, IndexedDB fails %s, localStorage fails %s', async (diskFails, dbFails, lsFails) => {
    const local = new RefusingStorage();
    g.localStorage = local;
    const files = new Map<string, string>();
    let failDisk = false;
    disk(files, () => failDisk);
    expect(await saveProjectLocal('p', doc('first'))).toBe(true);
    await new Promise((r) => setTimeout(r, 5)); // a later updated_at

    failDisk = diskFails;
    const put = dbFails
      ? vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(() => {
          throw new DOMException('The disk is full', 'UnknownError');
        })
      : null;
    if (lsFails) local.refuse = new DOMException('The operation is insecure.', 'SecurityError');
    const written = !(diskFails && dbFails && lsFails);
    expect(await saveProjectLocal('p', doc('second'))).toBe(written);

    failDisk = false;
    put?.mockRestore();
    local.refuse = null;
    expect((await loadProjectLocal('p'))?.title).toBe(written ? 'second' : 'first');
  });

  it('answers false when no copy can be written at all (no shell, no IndexedDB, no storage)', async () => {
    delete g.indexedDB;
    const local = new RefusingStorage();
    local.refuse = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    g.localStorage = local;
    expect(await saveProjectLocal('p', doc('only'))).toBe(false);
  });
});

describe('localStorage eviction', () => {
  it('drops other projects’ copies only on a quota error', async () => {
    const local = new RefusingStorage();
    g.localStorage = local;
    local.setItem('fennick_project_other', '{"project_id":"other"}');
    local.refuse = new DOMException('The operation is insecure.', 'SecurityError');
    await saveProjectLocal('p', doc('x'));
    expect(local.getItem('fennick_project_other')).not.toBeNull();

    local.refuse = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    await saveProjectLocal('p', doc('y'));
    expect(local.getItem('fennick_project_other')).toBeNull();
  });
});

describe('a picture that cannot be stored on disk', () => {
  it('keeps its remote address in every stored copy and stays uncached for a later retry', async () => {
    const remote = 'https://cdn.example.com/pics/cat.png';
    const files = new Map<string, string>();
    const code = `const img = "${remote}"; export default () => img;`;
    files.set('p', JSON.stringify(doc('pics', { updated_at: '2024-01-01T00:00:00.000Z', scenes: [{ scene_id: 's1', code }] })));
    const shell = installShell({
      save_project_json_file: (a: Record<string, unknown>) => {
        files.set('p', String(a.jsonData));
        return '/x/p/project.json';
      },
      load_project_json_file: () => files.get('p'),
      find_project_voice_file: null,
      download_project_media_file: () => {
        throw 'Download failed: 503';
      },
      write_project_media_chunk: () => {
        throw 'Failed to write media chunk: No space left on device (os error 28)';
      },
      save_project_media_bytes: () => {
        throw 'Failed to write media: No space left on device (os error 28)';
      },
    });
    vi.spyOn(globalThis, 'fetch').mockImplementation(async () => new Response(new Blob([new Uint8Array([137, 80, 78, 71])])));

    const loaded = await loadProjectLocal('p');
    expect(shell.of('download_project_media_file')).toHaveLength(1);
    expect(loaded?.scenes?.[0]).toMatchObject({ code, image_cache_complete: false, missing_image_urls: [remote] });

    // store a copy of what the studio holds now, as its next save would
    await saveProjectLocal('p', loaded!);
    const stored = [files.get('p')!, storage.getItem('fennick_project_p')!, JSON.stringify(await dbGet('projects', 'p'))];
    for (const text of stored) {
      expect(text).not.toContain('blob:');
      expect(text).toContain('cdn.example.com/pics/cat.png');
    }
  });

  it('a blob: address in the document is stored as its disk copy, or not at all', async () => {
    const files = new Map<string, string>();
    disk(files, () => false);
    const blobUrl = URL.createObjectURL(new Blob(['x']));
    await saveProjectLocal('p', doc('b', { thumbnail_url: blobUrl, scenes: [{ scene_id: 's1', notes: [blobUrl] }] }));
    expect(files.get('p')).not.toContain('blob:');
    expect(storage.getItem('fennick_project_p')).not.toContain('blob:');
    expect(JSON.stringify(await dbGet('projects', 'p'))).not.toContain('blob:');
  });
});

describe('remote downloads during hydration', () => {
  it('run at most three at a time for the whole project, one per address', async () => {
    const scenes = Array.from({ length: 4 }, (_, s) => ({
      scene_id: `s${s}`,
      code: [0, 1, 2].map((i) => `img("https://cdn.example.com/s${s}/p${i}.png");`).join('\n') + 'img("https://cdn.example.com/shared.jpg");',
    }));
    const files = new Map<string, string>([['p', JSON.stringify(doc('many', { scenes }))]]);
    let running = 0;
    let most = 0;
    const shell = installShell({
      save_project_json_file: (a: Record<string, unknown>) => void files.set('p', String(a.jsonData)),
      load_project_json_file: () => files.get('p'),
      find_project_voice_file: null,
      download_project_media_file: async (a: Record<string, unknown>) => {
        most = Math.max(most, ++running);
        await new Promise((r) => setTimeout(r, 5));
        running--;
        return MEDIA + a.fileName;
      },
    });
    const loaded = await loadProjectLocal('p');
    const urls = shell.of('download_project_media_file').map((c) => (c.args as { url: string }).url);
    expect(urls).toHaveLength(13);
    expect(new Set(urls).size).toBe(13);
    expect(most).toBe(3);
    expect(loaded?.scenes?.every((s) => s.image_cache_complete === true)).toBe(true);
    for (const s of loaded?.scenes ?? []) expect(s.code).not.toContain('https://cdn.example.com');
  });
});
