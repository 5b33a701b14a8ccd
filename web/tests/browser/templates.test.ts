// The template gallery and the demo-video warm-up cache in Chromium against
// the stand-in cloud (template list) and static host (demo videos).
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type MountedComponent } from '../harness/harness';
import { gate, startFakeCloud, type FakeCloud } from '../harness/fake-cloud';

let h: Harness;
let cloud: FakeCloud;
let host: FakeCloud;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['green.png', 'pattern.png'] });
  cloud = await startFakeCloud();
  host = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await cloud?.close();
  await host?.close();
});
beforeEach(() => {
  cloud.reset();
  host.reset();
});

const LIST = 'GET /api/ai/motion/templates';

interface TemplatesWindow {
  fennickTemplates: {
    TemplateVideoCache: {
      precacheTemplateVideos: (records: unknown[], delay?: number) => Promise<void>;
      precacheVideo: (url: string, signal?: AbortSignal) => Promise<string | undefined>;
      lookupCachedVideo: (url: string) => Promise<string | undefined>;
      cancelTemplatePrecache: () => void;
    };
    fennickService: { getTemplates: () => Promise<unknown> };
  };
  warmUps: Promise<void>[];
  listAnswered: boolean;
}

type MountWindow = TemplatesWindow & {
  fennickMount: { mount(n: string, p: unknown, s: string[]): void; unmount(): void; calls: unknown[]; update(p: unknown): void };
};

/**
 * Opens the harness page, records each warm-up the page starts and when the
 * cloud list has answered (before the gallery's own continuation runs), then
 * mounts the gallery.
 */
async function mountGallery(props: Record<string, unknown>, spies: string[] = []): Promise<MountedComponent> {
  const opened = await h.open({ services: { aiServiceUrl: cloud.url + '/api', staticHostUrl: host.url }, stored: { fennick_lang: 'en' } });
  const { page } = opened;
  await page.evaluate(() => {
    const w = window as unknown as TemplatesWindow;
    const cache = w.fennickTemplates.TemplateVideoCache;
    const start = cache.precacheTemplateVideos.bind(cache);
    w.warmUps = [];
    cache.precacheTemplateVideos = (records, delay) => {
      const p = start(records, delay);
      w.warmUps.push(p);
      return p;
    };
    const svc = w.fennickTemplates.fennickService;
    const ask = svc.getTemplates.bind(svc);
    w.listAnswered = false;
    svc.getTemplates = () => {
      const p = ask();
      void p.then(() => (w.listAnswered = true));
      return p;
    };
  });
  const mount = (p: Record<string, unknown>) => page.evaluate(([q, s]) => (window as unknown as MountWindow).fennickMount.mount('TemplateBrowser', q, s), [p, spies] as const);
  await mount(props);
  return {
    ...opened,
    calls: () => page.evaluate(() => (window as unknown as MountWindow).fennickMount.calls) as ReturnType<MountedComponent['calls']>,
    update: (next) => page.evaluate((q) => (window as unknown as MountWindow).fennickMount.update(q), next),
    unmount: () => page.evaluate(() => (window as unknown as MountWindow).fennickMount.unmount()),
  };
}

const remount = (m: MountedComponent, props: Record<string, unknown>) =>
  m.page.evaluate((q) => (window as unknown as MountWindow).fennickMount.mount('TemplateBrowser', q, []), props);

const cards = (m: MountedComponent, column: 'left' | 'right') =>
  m.page.locator(`[data-column="${column}"] [data-template-card]`).evaluateAll((els) => els.map((e) => e.getAttribute('data-template-card')));

describe('template gallery', () => {
  it('merges the cloud list, filters it and hands back the choices', { timeout: 180_000 }, async () => {
    const cover = h.fixtureUrl('green.png');
    cloud.route(LIST, {
      body: {
        success: true,
        templates: [
          { template_id: 'news_a', title_en: 'Morning News', category: 'Video News', visual_style: 'news_cast', cover_url: cover, video_demo_url: host.url + '/demos/a.mp4' },
          { template_id: 'news_b', title_en: 'Evening News', category: 'Video News', cover_url: cover + '?broken=', video_demo_url: host.url + '/demos/missing.mp4', default_params: { language: 'vi' } },
          { template_id: 'ads_strobe_teaser', title_en: 'Cloud Strobe', category: 'Quảng Cáo Doanh Nghiệp', visual_style: 'ads_strobe_teaser', local_video_path: '/templates/strobe_teaser_demo.mp4', cover_url: cover },
          { template_id: 'news_c', title_en: 'Broken Cover', category: 'Video News', cover_url: host.url + '/covers/none.jpg', videoUrl: host.url + '/demos/a.mp4' },
        ],
      },
    });
    host.route('GET /demos/a.mp4', { body: 'not really a video', type: 'video/mp4' });
    host.route('GET /demos/missing.mp4', { status: 404, body: { detail: 'gone' } });
    const m = await mountGallery({ isOpen: true }, ['onClose', 'onSelectTemplate', 'onCreateBlankProject']);
    const seenOrigin: string[] = [];
    m.page.on('request', (r) => r.url().startsWith(h.server.origin) && seenOrigin.push(new URL(r.url()).pathname));
    const { page } = m;

    // the cloud records first, then the 13 built-in records it lacks; cards alternate between the columns
    await expect.poll(() => cards(m, 'left'), { timeout: 60_000 }).toEqual(['news_a', 'ads_strobe_teaser', 'music_video_studio', 'universal_claude_quantum', 'movie_short_subtitle', 'learn_language_chinese', 'learn_language_korean', 'ads_cinematic_showcase', 'vox_paper_cutout_template']);
    expect((await cards(m, 'right')).slice(0, 2)).toEqual(['news_b', 'news_c']);
    expect(await page.locator('[data-category="video_news"]').count()).toBe(1);
    expect(await page.locator('[data-category="video_news"]').textContent()).toBe('🎬 Video News');
    // a cover that fails turns its card into a text card
    await expect.poll(() => page.locator('[data-template-card="news_c"] [data-text-card]').count(), { timeout: 30_000 }).toBe(1);
    expect(await page.locator('[data-template-card="news_c"]').textContent()).toContain('Broken Cover');

    await page.locator('[data-category="video_news"]').click();
    expect([...(await cards(m, 'left')), ...(await cards(m, 'right'))].sort()).toEqual(['news_a', 'news_b', 'news_c']);
    await page.getByRole('button', { name: 'Choose language' }).click();
    await page.getByRole('option', { name: /^Vietnamese/ }).click();
    expect(await page.getByRole('listbox').count()).toBe(0);
    // "vi" and language-less records pass the "vi" filter
    expect([...(await cards(m, 'left')), ...(await cards(m, 'right'))].sort()).toEqual(['news_a', 'news_b', 'news_c']);
    await page.getByRole('button', { name: 'Choose language' }).click();
    await page.getByRole('option', { name: /^English/ }).click();
    expect([...(await cards(m, 'left')), ...(await cards(m, 'right'))].sort()).toEqual(['news_a', 'news_c']);

    await page.getByRole('button', { name: 'Choose language' }).click();
    await page.getByRole('option', { name: /^All Languages/ }).click();
    await page.locator('[data-category="all"]').click();
    expect(await page.getByRole('button', { name: /^Create new video with style / }).count()).toBe(0);
    await page.getByRole('searchbox', { name: 'Search templates...' }).fill('vox');
    expect([...(await cards(m, 'left')), ...(await cards(m, 'right'))]).toEqual(['vox_paper_cutout_template']);
    await page.getByRole('searchbox', { name: 'Search templates...' }).fill('zzz');
    await page.getByText('No matching templates found').waitFor();
    await page.getByRole('button', { name: 'Clear search' }).click();

    await m.update({ initialCategory: 'ads_cinematic_showcase', isOpen: false });
    await m.update({ isOpen: true });
    await expect.poll(() => page.locator('[data-category="ads_cinematic_showcase"]').getAttribute('aria-pressed'), { timeout: 30_000 }).toBe('true');
    await page.locator('[data-category="business_short_video"]').click();
    await page.getByRole('button', { name: /^Create new video with style Business Short Video/ }).click();
    await page.locator('[data-template-card="ads_strobe_teaser"]').click();
    await page.getByRole('button', { name: 'Back' }).click();
    const calls = await m.calls();
    expect(calls.map((c) => [c.name, c.args[0]])).toEqual([
      ['onCreateBlankProject', 'business_short_video'],
      ['onSelectTemplate', expect.objectContaining({ template_id: 'ads_strobe_teaser', title_en: 'Cloud Strobe' })],
      ['onClose', undefined],
    ]);

    // the warm-up fetched the remote demos once each, in order, and cached only the 2xx answer
    const demos = () => host.seen.filter((r) => r.path.startsWith('/demos/')).map((r) => r.path);
    await expect.poll(demos, { timeout: 60_000 }).toEqual(['/demos/a.mp4', '/demos/missing.mp4']);
    await page.evaluate(() => Promise.all((window as unknown as TemplatesWindow).warmUps));
    const cached = await page.evaluate(async (u) => {
      const c = (window as unknown as TemplatesWindow).fennickTemplates.TemplateVideoCache;
      return [await c.lookupCachedVideo(u + '/demos/a.mp4'), await c.lookupCachedVideo(u + '/demos/missing.mp4'), await c.precacheVideo(u + '/demos/missing.mp4')];
    }, host.url);
    expect(cached).toEqual([host.url + '/demos/a.mp4', undefined, undefined]);
    // the built-in records' remote demos are warmed from the static host, the packaged ones never
    expect(host.seen.map((r) => r.path)).toContain('/templates/dialogue_podcast_studio_demo.mp4');
    expect(seenOrigin.filter((p) => p.startsWith('/templates/') && p.endsWith('.mp4'))).toEqual([]);
    expect(m.errors).toEqual([]);
  });

  it('drops a late list after unmount and cancels the running warm-up', { timeout: 180_000 }, async () => {
    const late = gate();
    cloud.route(LIST, { body: { success: true, templates: [{ template_id: 'late', cover_url: h.fixtureUrl('pattern.png'), video_demo_url: host.url + '/demos/late.mp4' }] }, after: late.promise });
    const m = await mountGallery({ isOpen: false });
    await expect.poll(() => cloud.seen.filter((r) => r.path === '/api/ai/motion/templates').length, { timeout: 60_000 }).toBe(1);
    await m.unmount();
    late.open();
    await m.page.waitForFunction(() => (window as unknown as TemplatesWindow).listAnswered, undefined, { timeout: 60_000 });
    expect(await m.page.evaluate(() => (window as unknown as TemplatesWindow).warmUps.length)).toBe(0);
    expect(host.seen.filter((r) => r.path.startsWith('/covers/') || r.path.startsWith('/demos/'))).toEqual([]);

    // a warm-up whose first fetch hangs ends on unmount with nothing cached and the rest never asked
    const hang = gate();
    host.route('GET /demos/slow.mp4', { body: 'x', type: 'video/mp4', after: hang.promise });
    host.route('GET /demos/next.mp4', { body: 'x', type: 'video/mp4' });
    cloud.reset();
    cloud.route(LIST, { body: { success: true, templates: [{ template_id: 's', video_demo_url: host.url + '/demos/slow.mp4' }, { template_id: 'n', video_demo_url: host.url + '/demos/next.mp4' }, { template_id: 'p', local_video_path: '/templates/cinematic_showcase_demo.mp4' }] } });
    await remount(m, { isOpen: true });
    await expect.poll(() => host.seen.map((r) => r.path), { timeout: 60_000 }).toContain('/demos/slow.mp4');
    await m.unmount();
    await m.page.evaluate(() => Promise.all((window as unknown as TemplatesWindow).warmUps));
    hang.open();
    expect(await m.page.evaluate((u) => (window as unknown as TemplatesWindow).fennickTemplates.TemplateVideoCache.lookupCachedVideo(u + '/demos/slow.mp4'), host.url)).toBeUndefined();
    expect(host.seen.map((r) => r.path)).not.toContain('/demos/next.mp4');
  });

  it('never fetches packaged demos and answers none for an aborted signal', { timeout: 120_000 }, async () => {
    host.route('GET /demos/b.mp4', { body: 'b', type: 'video/mp4' });
    const m = await mountGallery({ isOpen: false });
    const asked: string[] = [];
    m.page.on('request', (r) => r.url().startsWith(h.server.origin) && asked.push(new URL(r.url()).pathname));
    const answers = await m.page.evaluate(async (u) => {
      const c = (window as unknown as TemplatesWindow).fennickTemplates.TemplateVideoCache;
      const aborted = new AbortController();
      aborted.abort();
      return [await c.precacheVideo('/templates/strobe_teaser_demo.mp4'), await c.precacheVideo(''), await c.precacheVideo(u + '/demos/b.mp4', aborted.signal), await c.precacheVideo(u + '/demos/b.mp4'), await c.precacheVideo(u + '/demos/b.mp4')];
    }, host.url);
    expect(answers).toEqual([undefined, undefined, undefined, host.url + '/demos/b.mp4', host.url + '/demos/b.mp4']);
    // one fetch: the second call found it in the cache
    expect(host.seen.filter((r) => r.path === '/demos/b.mp4')).toHaveLength(1);
    expect(asked.filter((p) => p.startsWith('/templates/'))).toEqual([]);
  });
});
