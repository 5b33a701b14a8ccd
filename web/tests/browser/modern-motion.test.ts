// The Modern Motion Suite wizard in Chromium against a stand-in cloud: upload
// progress and errors per slot, the carousel blocked until five clips, the
// short-clip warning, opening in the studio, and the export states with its
// polling stopped on completion, failure and closing.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import { startFakeCloud, type FakeCloud, type FakeAnswer } from '../harness/wizard-cloud';

let h: Harness;
let cloud: FakeCloud;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['clip-6s.mp4', 'clip-10s.mp4', 'green.png'] });
  cloud = await startFakeCloud();
  let n = 0;
  // a file named "bad…" gets an answer without an address
  cloud.routes.set('POST /api/ai/motion/upload', (r) => (r.body.includes('filename="bad') ? { body: {} } : { body: { url: `${cloud.url}/media/${++n}` } }));
  cloud.routes.set('PATCH /api/ai/motion/project/', () => ({ body: { success: true } }));
  cloud.routes.set('POST /api/ai/motion/modern-motion/save-project', () => ({ body: { project_id: 'mm_1' } }));
  cloud.routes.set('POST /api/ai/motion/modern-motion/export-mp4', () => ({ body: { job_id: 'job_1' } }));
});
afterAll(async () => {
  await h?.close();
  await cloud?.close();
});

const file = (fixture: 'clip-6s.mp4' | 'clip-10s.mp4' | 'green.png', name: string) => ({
  name,
  mimeType: fixture.endsWith('.png') ? 'image/png' : 'video/mp4',
  buffer: fs.readFileSync(`${h.fixtures.dir}/${fixture}`),
});

describe('Modern Motion Suite wizard', () => {
  it('walks from clips to the studio and through the export states', { timeout: 240_000 }, async () => {
    const m = await h.mount('ModernMotionSuiteWizard', { isOpen: true, isVietnamese: false, user: { uid: 'u1' } }, {
      spies: ['onClose', 'onOpenStudio'],
      services: { aiServiceUrl: cloud.url + '/api' },
    });
    const { page } = m;
    const next = page.getByRole('button', { name: /^Next: / });
    const upload = async (label: string, f: ReturnType<typeof file>, slot: string) => {
      await page.getByLabel(label, { exact: true }).setInputFiles(f);
      await expect.poll(() => page.locator(`[data-slot="${slot}"]`).textContent(), { timeout: 30_000 }).toMatch(/✓ Uploaded|Upload thất bại/);
    };

    expect(await next.isDisabled()).toBe(true);
    await upload('Choose a clip', file('clip-6s.mp4', 'hero.mp4'), 'main_video_1');
    expect(await page.locator('[data-slot="main_video_1"]').textContent()).toContain('⚠️ Video ngắn hơn 7s (6.0s)');
    await next.click();

    await page.getByRole('textbox', { name: 'Company name' }).fill('Acme Co');
    await page.getByRole('textbox', { name: 'Brand name' }).fill('Rocket');
    await upload('Logo', file('green.png', 'bad-logo.png'), 'logo');
    expect(await page.locator('[data-slot="logo"] [role="alert"]').textContent()).toBe('Upload thất bại');
    expect(await next.isDisabled()).toBe(true);
    await upload('Logo', file('green.png', 'logo.png'), 'logo');
    await next.click();
    await page.getByRole('textbox', { name: 'Main title' }).fill('Launch Fast');
    await next.click();
    await page.getByRole('textbox', { name: 'Taglines 1' }).fill('FAST');
    await page.getByRole('textbox', { name: 'Taglines 2' }).fill('SIMPLE');

    await page.getByRole('button', { name: 'Demo carousel', exact: true }).click();
    for (let i = 1; i <= 4; i++) await upload(`Demo clip ${i}`, file('clip-10s.mp4', `demo${i}.mp4`), `train_${i - 1}`);
    expect(await next.isDisabled()).toBe(true);
    await upload('Demo clip 5', file('clip-10s.mp4', 'demo5.mp4'), 'train_4');
    expect(await next.isDisabled()).toBe(false);
    await page.getByRole('button', { name: 'Middle clip', exact: true }).click();
    await upload('Choose a clip', file('clip-10s.mp4', 'mid.mp4'), 'main_video_2');
    await page.getByRole('button', { name: 'Closing clip', exact: true }).click();
    await upload('Choose a clip', file('clip-10s.mp4', 'end.mp4'), 'main_video_3');
    await page.getByRole('button', { name: 'Slogan & price', exact: true }).click();
    await page.getByRole('button', { name: 'See the result' }).click();

    await page.getByRole('button', { name: 'Mở trong Studio 🎬' }).click();
    await expect.poll(async () => (await m.calls()).map((c) => c.name), { timeout: 30_000 }).toEqual(['onOpenStudio', 'onClose']);
    const project = (await m.calls())[0]!.args[0] as { project_id: string; scenes: { default_params: Record<string, unknown> }[] };
    expect(project.scenes).toHaveLength(19);
    expect(project.scenes[1]!.default_params).toMatchObject({ brand_company: 'Acme Co', brand_logo_url: `${cloud.url}/media/2`, main_video_1: `${cloud.url}/media/1` });
    expect(cloud.requests.some((r) => r.method === 'PATCH' && r.path === `/api/ai/motion/project/${project.project_id}`)).toBe(true);

    // the export: the poll waits on the page's own clock, run forward here
    await page.clock.install();
    const status: FakeAnswer[] = [];
    cloud.routes.set('GET /api/ai/motion/modern-motion/export-status/', () => status.shift() ?? { body: { status: 'rendering', progress: 50 } });
    const polls = () => cloud.requests.filter((r) => r.path.includes('/export-status/')).length;
    const line = () => page.getByRole('status').first().textContent();
    const exportBtn = page.getByRole('button', { name: 'Xuất MP4 Nhanh ⚡' });
    const tick = async (expected: number) => {
      await page.clock.runFor(4_000);
      await expect.poll(polls, { timeout: 30_000 }).toBe(expected);
    };

    status.push({ body: { status: 'rendering', progress: 40 } }, { body: { status: 'completed', mp4_url: 'https://cdn.test/out.mp4' } });
    await exportBtn.click();
    await expect.poll(line, { timeout: 30_000 }).toBe('Đang render MP4 (50.1s)... 5%');
    await tick(1);
    await expect.poll(line).toBe('Đang render MP4 (50.1s)... 40%');
    await tick(2);
    const link = page.getByRole('link', { name: 'Download MP4' });
    await expect.poll(() => link.getAttribute('download'), { timeout: 30_000 }).toBe('ModernMotion_50s.mp4');
    expect(await link.getAttribute('href')).toBe('https://cdn.test/out.mp4');
    await page.clock.runFor(12_000);
    expect(polls()).toBe(2);

    // a failed poll is ignored; a failed render shows its line and the actions again
    status.push({ status: 500, body: { detail: 'busy' } }, { body: { status: 'failed' } });
    await exportBtn.click();
    await expect.poll(line, { timeout: 30_000 }).toMatch(/^Đang render MP4/);
    await tick(3);
    await tick(4);
    await expect.poll(() => page.getByRole('alert').textContent(), { timeout: 30_000 }).toBe('❌ Render thất bại — thử lại');
    await expect.poll(() => exportBtn.count()).toBe(1);
    await page.clock.runFor(12_000);
    expect(polls()).toBe(4);

    // closing ends the polling
    await exportBtn.click();
    await expect.poll(line, { timeout: 30_000 }).toMatch(/^Đang render MP4/);
    await tick(5);
    await m.update({ isOpen: false });
    await page.clock.runFor(20_000);
    expect(polls()).toBe(5);
    expect(m.errors).toEqual([]);
  });
});
