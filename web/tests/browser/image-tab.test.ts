// The image tab in Chromium against a fake cloud, a fake stock-image service
// and the fake account service on 127.0.0.1: the session studio, the stale
// inspiration answer, the tool forms and the signed-out roads.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { acceptDialogs, ensureExport, startHarness, type Harness } from '../harness/harness';
import { startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';
import { gate, startFakeCloud, type FakeCloud } from '../harness/fake-cloud';

// a 1×1 PNG
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const png = (name: string) => ({ name, mimeType: 'image/png', buffer: PNG });
const S = '/api/v1/images/sessions';

let h: Harness;
let accounts: FakeAccountService;
let cloud: FakeCloud;
let stock: FakeCloud;

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  accounts = await startFakeAccountService();
  accounts.addAccount({ email: 'ada@example.com', password: 'secret-pass', emailVerified: true });
  cloud = await startFakeCloud();
  stock = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await cloud?.close();
  await stock?.close();
});
beforeEach(() => {
  cloud.reset();
  stock.reset();
  stock.route('GET /api/', { body: { hits: [] } });
});

const services = (key = 'stock-key') => ({
  aiServiceUrl: cloud.url + '/api',
  stockImageUrl: stock.url,
  stockImageKey: key,
  authEmulatorUrl: accounts.url,
  firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' },
});

async function mountTab(signedIn: boolean, key?: string) {
  const m = await h.mount('AuthImageStudioTab', signedIn ? { signInAs: { email: 'ada@example.com', password: 'secret-pass' } } : {}, {
    stored: { fennick_lang: 'vi' },
    services: services(key),
  });
  const dialogs = acceptDialogs(m.page);
  // every object URL the page lets go
  await m.page.evaluate(() => {
    const w = window as unknown as { revoked: string[]; created: string[] };
    w.revoked = [];
    w.created = [];
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (o: Blob | MediaSource) => {
      const u = create(o);
      w.created.push(u);
      return u;
    };
    URL.revokeObjectURL = (u: string) => {
      w.revoked.push(u);
      revoke(u);
    };
  });
  if (signedIn) await m.page.getByTestId('auth-state').getByText('user:ada@example.com').waitFor();
  return { ...m, dialogs };
}

const sessionOf = (id: string, title: string, n: number) => ({
  session_id: id,
  title,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  images: Array.from({ length: n }, (_, i) => ({ file_url: cloud.url + '/files/' + id + '-' + i + '.png', role: i === 0 ? 'character' : 'generated', prompt: 'p' + i })),
});

describe('the session studio', () => {
  it('the first create makes a session listed first, revokes the extras, and deletes an image by its position', async () => {
    cloud.route('GET ' + S, { body: [{ session_id: 'old', title: 'Old', images_count: 3, preview_url: null }] });
    // the first session cannot be fetched: silently no current session
    cloud.route('GET ' + S + '/old', { status: 500, body: { detail: 'gone' } });
    let images = 2;
    cloud.route('POST ' + S, { body: sessionOf('s-new', 'Session mới', 0) });
    cloud.route('GET ' + S + '/s-new', () => ({ body: sessionOf('s-new', 'Session mới', images) }));
    cloud.route('POST ' + S + '/s-new/generate', { body: { file_url: cloud.url + '/files/gen.png' } });
    cloud.route('DELETE ' + S + '/s-new/images/(\\d+)', () => {
      images = 1;
      return { body: {} };
    });
    const { page, dialogs } = await mountTab(true);
    await page.getByRole('button', { name: 'Chọn session...' }).waitFor();

    await page.getByTestId('extras-picker').setInputFiles([png('a.png'), png('b.png')]);
    await page.getByRole('button', { name: 'Extra (2)' }).waitFor();
    const extraUrls = await page.evaluate(() => [...document.querySelectorAll('[data-testid="extras"] img')].map((i) => (i as HTMLImageElement).src));
    await page.getByLabel('DESIGN PROMPT').fill('  a fox in snow  ');
    await page.getByTestId('studio-create').click();
    await page.getByTestId('studio-status').getByText('Session: Session mới • History: 2 images').waitFor();
    await page.getByTestId('image-result').getByText('Tạo ảnh hoàn tất!').waitFor();

    expect(cloud.seen.find((r) => r.method === 'POST' && r.path === S)!.fields).toEqual([['title', 'Session mới']]);
    expect(cloud.seen.find((r) => r.path === S + '/s-new/generate')!.fields).toEqual([
      ['prompt', 'a fox in snow'],
      ['aspect_ratio', '16:9'],
      ['extra_images', 'file:a.png:image/png:' + PNG.length],
      ['extra_images', 'file:b.png:image/png:' + PNG.length],
      ['extra_role', 'object'],
    ]);
    expect(await page.evaluate(() => (window as unknown as { revoked: string[] }).revoked)).toEqual(expect.arrayContaining(extraUrls));
    await page.getByRole('button', { name: 'Extra (0)' }).waitFor();
    expect(await page.getByTestId('studio-preview').getAttribute('src')).toBe(cloud.url + '/files/gen.png');

    await page.getByRole('button', { name: 'Session mới' }).click();
    expect(await page.getByRole('listbox').getByRole('option').allInnerTexts()).toEqual(['Session mới\n0 imgs', 'Old\n3 imgs']);
    await page.getByRole('listbox').getByRole('option').first().getByRole('button').click();

    await page.getByRole('button', { name: 'Xóa ảnh 2' }).click();
    await page.getByTestId('studio-status').getByText('History: 1 images', { exact: false }).waitFor();
    expect(cloud.seen.filter((r) => r.method === 'DELETE').map((r) => r.path)).toEqual([S + '/s-new/images/1']);
    expect(await page.getByTestId('studio-preview').getAttribute('src')).toBe(cloud.url + '/files/s-new-0.png');
    expect(dialogs).toEqual([]);
  });

  it('a slow, failing or non-JSON generation shows the counter, alerts, and keeps the prompt for a retry', async () => {
    cloud.route('GET ' + S, { body: [sessionOf('s1', 'One', 0)] });
    cloud.route('GET ' + S + '/s1', { body: sessionOf('s1', 'One', 0) });
    const slow = gate();
    const answers = [
      { status: 503, body: { detail: 'Máy chủ quá tải' } },
      { status: 502, body: '<html>bad gateway</html>' },
      { status: 401, body: { message: 'Token expired' } },
    ];
    cloud.route('POST ' + S + '/s1/generate', () => ({ ...answers.shift()!, after: answers.length === 2 ? slow.promise : undefined }));
    const { page, dialogs } = await mountTab(true);
    await page.getByTestId('studio-status').getByText('Session: One').waitFor();
    await page.getByLabel('DESIGN PROMPT').fill('a lighthouse');
    await page.getByTestId('studio-create').click();
    // the seconds counter steps while the answer is held
    await page.getByTestId('studio-create').getByText('1s').waitFor({ timeout: 20_000 });
    slow.open();
    await expect.poll(() => dialogs.length, { timeout: 20_000 }).toBe(1);
    for (let i = 2; i <= 3; i++) {
      await page.getByTestId('studio-create').click();
      await expect.poll(() => dialogs.length, { timeout: 20_000 }).toBe(i);
    }
    expect(dialogs).toEqual(['Máy chủ quá tải', 'Lỗi tạo ảnh trong session', 'Token expired']);
    expect(await page.getByLabel('DESIGN PROMPT').inputValue()).toBe('a lighthouse');
    expect(await page.getByTestId('image-result').count()).toBe(0);
  });
});

describe('inspiration', () => {
  const hits = (tag: string, n: number) => ({ hits: Array.from({ length: n }, (_, i) => ({ id: i, previewURL: stock.url + '/p.png', webformatURL: stock.url + '/w.png', tags: tag + i })) });
  const shownTags = (page: Page) => page.evaluate(() => [...document.querySelectorAll('[data-testid="stock-hits"] img')].map((i) => (i as HTMLImageElement).alt));
  const requestDone = (page: Page, q: string) =>
    page.waitForFunction((query) => performance.getEntriesByType('resource').some((e) => e.name.includes('q=' + encodeURIComponent(query)) && (e as PerformanceResourceTiming).responseEnd > 0), q);

  it('a slow answer of the previous chip never replaces the newer chip\'s hits', async () => {
    const first = gate();
    stock.route('GET /api/', (req) => {
      const q = req.query.get('q');
      if (q === 'AI art digital illustration') return { body: hits('first', 20), after: first.promise };
      if (q === 'anime illustration character') return { body: hits('anime', 20) };
      return { body: hits('nature', 3) };
    });
    const { page } = await mountTab(false);
    // every first hit the panel ever shows
    await page.evaluate(() => {
      const w = window as unknown as { shownFirst: string[] };
      w.shownFirst = [];
      new MutationObserver(() => {
        const alt = document.querySelector('[data-testid="stock-hits"] img')?.getAttribute('alt');
        if (alt && w.shownFirst.at(-1) !== alt) w.shownFirst.push(alt);
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await page.getByRole('button', { name: 'Anime', exact: true }).click();
    await expect.poll(() => shownTags(page)).toHaveLength(20);
    await page.getByRole('button', { name: 'Tải thêm 20 ảnh' }).waitFor();
    first.open();
    await requestDone(page, 'AI art digital illustration');
    // one more search after the stale answer has arrived
    await page.getByRole('button', { name: 'Thiên nhiên' }).click();
    await expect.poll(() => shownTags(page)).toEqual(['nature0', 'nature1', 'nature2']);
    expect(await page.evaluate(() => (window as unknown as { shownFirst: string[] }).shownFirst)).toEqual(['anime0', 'nature0']);
    // fewer than 20: no "load more"
    expect(await page.getByRole('button', { name: 'Tải thêm 20 ảnh' }).count()).toBe(0);
    const searches = stock.seen.filter((r) => r.path === '/api/');
    expect([...searches[0]!.query.keys()]).toEqual(['key', 'q', 'image_type', 'lang', 'safesearch', 'order', 'per_page', 'page']);
    expect(searches.map((r) => r.query.get('lang') + ' ' + r.query.get('page'))).toEqual(['vi 1', 'vi 1', 'vi 1']);
  });

  it('without a key the panel stays empty and nothing is asked', async () => {
    const { page } = await mountTab(false, '');
    await page.getByText('DESIGN PROMPT').first().waitFor();
    expect(await page.getByTestId('inspiration').count()).toBe(0);
    // no search asked (a picture still loading for an earlier page may arrive late)
    expect(stock.seen.filter((r) => r.path === '/api/')).toEqual([]);
  });
});

describe('the tools and background removal', () => {
  it('sends a style transfer at its defaults as only the picture, style and aspect; the overlay limit keeps the 4', async () => {
    cloud.route('GET ' + S, { body: [] });
    cloud.route('POST /api/v1/images/edit/style-transfer', { body: { file_url: cloud.url + '/files/styled.png' } });
    const { page, dialogs } = await mountTab(true);
    await page.getByRole('tab', { name: '10 Công Cụ AI' }).click();
    await page.getByRole('button', { name: /^Chuyển Phong Cách/ }).click();
    const submit = page.getByTestId('tool-submit');
    expect(await submit.isDisabled()).toBe(true);
    await page.getByTestId('tool-image').setInputFiles(png('photo.png'));
    await page.getByRole('button', { name: 'Anime: Chibi' }).click();
    await page.getByTestId('style-description').getByText('Nhân vật đầu to dễ thương').waitFor();
    await submit.click();
    await page.getByTestId('image-result').waitFor();
    expect(cloud.seen.find((r) => r.path.endsWith('/style-transfer'))!.fields).toEqual([
      ['image', 'file:photo.png:image/png:' + PNG.length],
      ['target_style', 'Anime: Chibi'],
      ['aspect_ratio', '1:1'],
    ]);

    await page.getByRole('button', { name: 'Quay Lại Danh Sách Tools' }).click();
    await page.getByRole('button', { name: /^Ghép Ảnh Nâng Cao/ }).click();
    await page.getByTestId('tool-overlays').setInputFiles(['1', '2', '3', '4'].map((n) => png(n + '.png')));
    await page.getByText('Ảnh overlay (4/5)').waitFor();
    await page.getByTestId('tool-overlays').setInputFiles([png('5.png'), png('6.png')]);
    await expect.poll(() => dialogs).toEqual(['Tối đa 5 ảnh overlay']);
    expect(await page.getByTestId('overlays').locator('img').count()).toBe(4);
  });

  it('signed out outside the desktop: a tool or a cut-out opens the sign-in dialog and sends nothing', async () => {
    const { page } = await mountTab(false);
    await page.getByRole('tab', { name: '10 Công Cụ AI' }).click();
    await page.getByRole('button', { name: /^Mockup Sản Phẩm/ }).click();
    await page.getByLabel('Mô tả bối cảnh').fill('a mug on a wooden desk');
    await page.getByTestId('tool-submit').click();
    await page.getByRole('dialog').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    await page.getByRole('tab', { name: 'Tách Nền' }).click();
    await page.getByTestId('removebg-picker').setInputFiles(png('cat.png'));
    await page.getByText('cat.png').waitFor();
    await page.getByTestId('removebg-run').click();
    await page.getByRole('dialog').waitFor();
    expect(cloud.seen.filter((r) => r.method !== 'GET')).toEqual([]);
  });
});
