// The library tab in Chromium against a fake cloud and the fake account
// service on 127.0.0.1: cached lists first, stale answers, the 401 retry,
// project and file actions, and the music card's slot.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { acceptDialogs, ensureExport, startHarness, type Harness } from '../harness/harness';
import { startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';
import { gate, startFakeCloud, type FakeCloud } from '../harness/fake-cloud';

let h: Harness;
let accounts: FakeAccountService;
let cloud: FakeCloud;
let uid = '';

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  accounts = await startFakeAccountService();
  uid = accounts.addAccount({ email: 'lin@example.com', password: 'secret-pass', emailVerified: true }).localId;
  cloud = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await cloud?.close();
});
beforeEach(() => cloud.reset());

const PROJECTS = '/api/ai/motion/projects';
const FILES = '/api/library/files';
const project = (id: string, title: string, extra: Record<string, unknown> = {}) => ({ project_id: id, title, duration_sec: 12.4, scenes_count: 3, visual_style: 'science_explainer', ...extra });
const file = (id: string, name: string, category: string) => ({ library_id: id, filename: name, category, file_url: cloud.url + '/files/' + name, file_size: 1536, uploaded_at: '2026-03-01T10:00:00Z' });

async function mountTab(stored: Record<string, string> = {}) {
  const m = await h.mount(
    'AuthLibraryTab',
    { signInAs: { email: 'lin@example.com', password: 'secret-pass' } },
    {
      spies: ['onOpenProject', 'onUseAudioInVideo'],
      stored: { fennick_lang: 'vi', ...stored },
      services: { aiServiceUrl: cloud.url + '/api', authEmulatorUrl: accounts.url, firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' } },
    },
  );
  const dialogs = acceptDialogs(m.page);
  return { ...m, dialogs };
}

const titles = (page: import('playwright-core').Page, where: string) =>
  page.evaluate((w) => [...document.querySelectorAll(`[data-testid="${w}"] [data-project-id]`)].map((e) => e.getAttribute('data-project-id')), where);

describe('projects', () => {
  it('shows the stored list before the answer without a spinner, then the answer; a deleted project leaves list and strip', async () => {
    const held = gate();
    cloud.route('GET ' + PROJECTS, { body: { projects: [project('p1', 'Một'), project('p2', 'Hai')], total: 2, has_more: false }, after: held.promise });
    const { page, calls, dialogs } = await mountTab({ ['fennick_cached_projects_' + uid]: JSON.stringify([project('c1', 'Đã lưu')]) });
    await page.getByTestId('project-grid').getByText('Đã lưu').waitFor();
    expect(await page.getByTestId('library-loading').count()).toBe(0);
    held.open();
    await expect.poll(() => titles(page, 'project-grid')).toEqual(['p1', 'p2']);
    expect(await titles(page, 'recent-strip')).toEqual(['p1', 'p2']);
    expect(await page.getByTestId('project-grid').getByText('3 scenes · 12s').count()).toBe(2);
    expect(await page.getByTestId('project-grid').getByText('Khoa học').count()).toBe(2);
    // the answer is what the next start shows
    expect(JSON.parse((await page.evaluate((k) => localStorage.getItem(k), 'fennick_cached_projects_' + uid))!).map((p: { project_id: string }) => p.project_id)).toEqual(['p1', 'p2']);

    await page.evaluate(() => window.dispatchEvent(new CustomEvent('fennick:refresh-projects', { detail: { deletedProjectId: 'p1' } })));
    await expect.poll(() => titles(page, 'project-grid')).toEqual(['p2']);
    expect(await titles(page, 'recent-strip')).toEqual(['p2']);

    await page.getByTestId('project-grid').getByRole('button', { name: 'Biên Tập' }).click();
    expect(await calls()).toEqual([{ name: 'onOpenProject', args: ['p2'] }]);

    cloud.route('DELETE /api/ai/motion/project/p2', { body: {} });
    await page.getByTestId('project-grid').getByRole('button', { name: 'Xóa dự án' }).click();
    await page.getByText('Chưa có dự án nào').waitFor();
    expect(dialogs).toEqual(['Xóa vĩnh viễn dự án "Hai" (bao gồm toàn bộ files và dữ liệu)?']);
    expect(await page.evaluate((k) => localStorage.getItem(k), 'fennick_cached_projects_' + uid)).toBe('[]');
  });
});

describe('files', () => {
  it('a spinner only without a cached list; a late images answer after switching to audio keeps the audio list but fills the images cache', async () => {
    cloud.route('GET ' + PROJECTS, { body: { projects: [], total: 0 } });
    const images = gate();
    cloud.route('GET ' + FILES, (req) =>
      req.query.get('category') === 'images' ? { body: [file('i1', 'late.png', 'images')], after: images.promise } : { body: [file('a1', 'song.mp3', 'audio')] },
    );
    const { page } = await mountTab();
    await page.getByText('Chưa có dự án nào').waitFor();
    await page.getByRole('tab', { name: 'Hình Ảnh' }).click();
    await page.getByTestId('library-loading').waitFor();
    await page.getByRole('tab', { name: 'Âm Thanh' }).click();
    await page.getByText('song.mp3').waitFor();
    images.open();
    await page.waitForFunction((k) => localStorage.getItem(k)?.includes('late.png'), 'fennick_lib_cache_' + uid + '_images');
    // one frame for a render the answer may have asked for
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect(await page.getByText('late.png').count()).toBe(0);
    expect(await page.getByText('song.mp3').count()).toBe(1);

    // back to images: the cache shows at once, and the delta asks with `since`
    const before = cloud.seen.length;
    await page.getByRole('tab', { name: 'Hình Ảnh' }).click();
    await page.getByText('late.png').waitFor();
    await expect.poll(() => cloud.seen.slice(before).some((r) => r.path === FILES && r.query.has('since'))).toBe(true);
  });

  it('a 401 gets one retry with a fresh token; upload and delete failures alert and keep the list', async () => {
    cloud.route('GET ' + PROJECTS, { body: { projects: [], total: 0 } });
    let listed = 0;
    cloud.route('GET ' + FILES, () => (++listed === 1 ? { status: 401, body: { detail: 'expired' } } : { body: [file('a1', 'song.mp3', 'audio')] }));
    const { page, dialogs, calls } = await mountTab();
    await page.getByText('Chưa có dự án nào').waitFor();
    const refreshes = accounts.requests.filter((r) => r === 'POST token').length;
    await page.getByRole('tab', { name: 'Âm Thanh' }).click();
    await page.getByText('song.mp3').waitFor();
    const lists = cloud.seen.filter((r) => r.path === FILES);
    expect(lists).toHaveLength(2);
    expect(lists.every((r) => r.auth?.startsWith('Bearer '))).toBe(true);
    expect(accounts.requests.filter((r) => r === 'POST token').length).toBe(refreshes + 1);

    await page.getByRole('button', { name: 'Dùng' }).click();
    expect(await calls()).toEqual([{ name: 'onUseAudioInVideo', args: [cloud.url + '/files/song.mp3', 'song.mp3'] }]);

    cloud.route('POST /api/library/upload', { status: 502, body: '<html>bad gateway</html>' });
    await page.getByTestId('library-upload').setInputFiles({ name: 'clip.mp3', mimeType: 'audio/mpeg', buffer: Buffer.from('ID3') });
    await expect.poll(() => dialogs).toEqual(['Upload failed']);
    expect(cloud.seen.find((r) => r.path === '/api/library/upload')!.fields).toEqual([['file', 'file:clip.mp3:audio/mpeg:3']]);

    cloud.route('DELETE ' + FILES + '/a1', { status: 500, body: { detail: 'nope' } });
    await page.getByRole('button', { name: 'Xóa song.mp3' }).click();
    await expect.poll(() => dialogs.slice(1)).toEqual(['Xóa file "song.mp3"?', '❌ Không thể xóa file']);
    expect(await page.getByText('song.mp3').count()).toBe(1);
  });

  it('the music card opens the browser in its slot', async () => {
    cloud.route('GET ' + PROJECTS, { body: { projects: [] } });
    const { page } = await mountTab();
    await page.getByRole('button', { name: /Sound & Music Library/ }).click();
    await page.getByRole('dialog', { name: 'music browser' }).waitFor();
  });
});
