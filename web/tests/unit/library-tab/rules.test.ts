// The library tab's rules: sizes, covers, labels, the stored project lists
// and how a listing meets the file cache.
import { beforeEach, describe, expect, it } from 'vitest';
import { formatFileSize, resetLibraryCacheForTests } from '@/cloud/library';
import {
  GLOBAL_PROJECTS_KEY,
  appendProjects,
  filesAfterListing,
  listingSince,
  projectCover,
  projectTitle,
  projectsKey,
  readCachedProjects,
  storeProjects,
  styleLabel,
  withoutProject,
  type Project,
} from '@/library-tab/rules';
import { QuotaStorage } from '../project/fakes';

const g = globalThis as unknown as { localStorage: Storage };
beforeEach(() => {
  g.localStorage = new QuotaStorage() as unknown as Storage;
  resetLibraryCacheForTests();
});

it.each<[unknown, string]>([
  [0, '0 B'],
  [undefined, '0 B'],
  [-5, '0 B'],
  [Number.NaN, '0 B'],
  ['2048', '0 B'],
  [1, '1 B'],
  [1023, '1023 B'],
  [1024, '1 KB'],
  [1536, '1.5 KB'],
  [10_485_760, '10 MB'],
  [2 ** 40, '1024 GB'],
])('size %s → %s', (n, text) => {
  expect(formatFileSize(n)).toBe(text);
});

describe('project covers', () => {
  it.each<[string, Record<string, unknown>, string | null]>([
    ['the first cover field', { cover_url: 'a.png', thumbnail_url: 'b.png' }, 'a.png'],
    ['a scene picture when the project has none', { scenes: [{ image_url: 's.jpg' }] }, 's.jpg'],
    ['only an .mp4 cover: the first scene background', { cover_url: 'https://x/v.mp4', scenes: [{ bg_image_url: 'bg.jpg' }] }, 'bg.jpg'],
    ['only an .mp4 cover and no background: the placeholder', { cover_url: 'https://x/v.MP4?t=1' }, null],
    ['a blob video URL counts as video', { thumbnail_url: 'blob:vantrel://x/123', scenes: [{ bgImageUrl: 'b.png' }] }, 'b.png'],
    ['a blob URL saying image is a picture', { thumbnail_url: 'blob:image-1' }, 'blob:image-1'],
    ['nothing at all', {}, null],
  ])('%s', (_, p, cover) => {
    expect(projectCover(p)).toBe(cover);
  });

  it.each([
    ['whiteboard_stream_hand', 'Bút vẽ tay'],
    ['product_ads_motion', 'Quảng cáo'],
    ['neon_city', 'neon_city'],
    ['', 'Mặc định'],
    [undefined, 'Mặc định'],
  ])('style %s → %s', (style, label) => {
    expect(styleLabel(style)).toBe(label);
  });

  it('the title falls back to the prompt, then the product name', () => {
    expect([projectTitle({ title: 'T', prompt: 'P' }), projectTitle({ prompt: 'P' }), projectTitle({})]).toEqual(['T', 'P', 'Dự án Fennick']);
  });
});

describe('project lists', () => {
  const p = (id: string): Project => ({ project_id: id });

  it('stores the first 10 under both keys; reads the user list, else the shared one', () => {
    storeProjects('u1', Array.from({ length: 12 }, (_, i) => p('p' + i)));
    expect(JSON.parse(g.localStorage.getItem(projectsKey('u1'))!)).toHaveLength(10);
    expect(readCachedProjects('u1')).toHaveLength(10);
    expect(readCachedProjects('u2')).toHaveLength(10);
    g.localStorage.setItem(projectsKey('u2'), '[]');
    g.localStorage.setItem(GLOBAL_PROJECTS_KEY, 'not json');
    expect(readCachedProjects('u2')).toBeNull();
  });

  it('deleting the last project leaves 0, never less; load more skips listed ones', () => {
    expect(withoutProject([p('a')], 1, 'a')).toEqual({ projects: [], total: 0 });
    expect(withoutProject([], 0, 'a').total).toBe(0);
    expect(appendProjects([p('a'), p('b')], [p('b'), p('c')]).map((x) => x.project_id)).toEqual(['a', 'b', 'c']);
  });
});

describe('file listing and the cache', () => {
  const f = (id: string, name = id) => ({ library_id: id, filename: name });

  it.each<[string, unknown[], number | null, boolean, string | undefined]>([
    ['a forced load has no since', [f('a')], 1000, true, undefined],
    ['no last sync: no since', [f('a')], null, false, undefined],
    ['an empty cache: no since', [], 1000, false, undefined],
    ['otherwise the last sync', [f('a')], 1000, false, '1000'],
  ])('%s', (_, cached, last, force, since) => {
    expect(listingSince(cached as never, last, force)).toBe(since);
  });

  it('an empty delta keeps the list; a delta merges newest first; a full answer replaces', () => {
    const cached = [f('a'), f('b')];
    expect(filesAfterListing(cached, [], '1000')).toBeNull();
    expect(filesAfterListing(cached, [f('b', 'b2'), f('c')], '1000')).toEqual([f('b', 'b2'), f('c'), f('a')]);
    expect(filesAfterListing(cached, [f('z')], undefined)).toEqual([f('z')]);
    expect(filesAfterListing(cached, [], undefined)).toEqual([]);
  });
});
