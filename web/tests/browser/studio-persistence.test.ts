// Saving the studio's project: automatic ticks on a fake clock, the playing
// pause, a failed local write, a click during a slow save, and the save
// before "Quay lại".
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureExport, startHarness, type Harness, type MountedComponent } from '../harness/harness';
import { startFakeCloud, type FakeCloud } from '../harness/fake-cloud';

let h: Harness;
let cloud: FakeCloud;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  cloud = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await cloud?.close();
});

const project = { project_id: 'p1', local_only: true, title: 'Demo', scenes: [{ scene_id: 1, title: 'A', duration_sec: 3 }] };

async function open(opened: Record<string, unknown> = project): Promise<MountedComponent> {
  const m = await h.mount('PersistenceProbe', { projectId: String(opened.project_id), project: opened, active: false }, { services: { aiServiceUrl: cloud.url + '/api' } });
  await m.page.clock.install();
  await m.page.evaluate(() => {
    const w = window as unknown as { __saves: string[] };
    w.__saves = [];
    window.addEventListener('fennick:refresh-projects', (e) => w.__saves.push(String((e as CustomEvent).detail.project.title)));
  });
  await m.update({ active: true });
  await m.page.getByRole('button', { name: 'rename' }).waitFor();
  return m;
}

const press = (page: Page, name: string) => page.getByRole('button', { name, exact: true }).click();
const saves = (page: Page) => page.evaluate(() => (window as unknown as { __saves: string[] }).__saves);
const tick = (page: Page) => page.clock.runFor(15_000);

/** Every browser copy of a save fails, as on a full or broken storage. */
async function breakStorage(page: Page, broken: boolean) {
  await page.evaluate((b) => {
    const w = window as unknown as { __orig?: [unknown, unknown] };
    w.__orig ??= [Storage.prototype.setItem, IDBObjectStore.prototype.put];
    const [setItem, put] = w.__orig as [Storage['setItem'], IDBObjectStore['put']];
    Storage.prototype.setItem = b ? () => { throw new Error('storage broken'); } : setItem;
    IDBObjectStore.prototype.put = b ? () => { throw new Error('storage broken'); } : put;
  }, broken);
}

describe('useStudioPersistence', () => {
  it('saves nothing while unchanged, then any change — a look alone too — on the next tick', async () => {
    const { page } = await open();
    await tick(page);
    await tick(page);
    expect(await saves(page)).toEqual([]);
    await press(page, 'rename');
    await tick(page);
    await expect.poll(() => saves(page)).toEqual(['Demo!']);
    await expect.poll(() => page.getByTestId('auto').textContent()).toBe('saved');
    await tick(page);
    expect(await saves(page)).toEqual(['Demo!']);
    await press(page, 'look');
    await tick(page);
    await expect.poll(() => saves(page)).toEqual(['Demo!', 'Demo!']);
  });

  it('skips ticks while playing and saves on the first tick after it stops', async () => {
    const { page } = await open();
    await press(page, 'play');
    await press(page, 'rename');
    await tick(page);
    await tick(page);
    expect(await saves(page)).toEqual([]);
    await press(page, 'stop');
    await tick(page);
    await expect.poll(() => saves(page)).toEqual(['Demo!']);
  });

  it('shows a failed write, records nothing, and retries on the next tick', async () => {
    const { page } = await open();
    await breakStorage(page, true);
    await press(page, 'rename');
    await tick(page);
    await expect.poll(() => page.getByTestId('status').textContent()).toBe('Không thể lưu dự án cục bộ.');
    expect(await saves(page)).toEqual([]);
    await press(page, 'Lưu Dự Án');
    await expect.poll(() => page.getByTestId('alerts').textContent()).toBe('Không thể lưu dự án cục bộ.');
    expect(await page.getByTestId('status').textContent()).not.toContain('✅');
    await breakStorage(page, false);
    await tick(page);
    await expect.poll(() => saves(page)).toEqual(['Demo!']);
  });

  it('a click on "Lưu Dự Án" while an automatic save waits on a slow cloud saves once that one ends', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    cloud.route('PATCH /api/ai/motion/project/c1', async () => {
      await held;
      return { body: { success: true } };
    });
    const { page } = await open({ ...project, project_id: 'c1', local_only: undefined });
    // held: no automatic tick may save the click's change instead
    await page.clock.pauseAt(Date.now() + 1_000);
    await press(page, 'rename');
    await tick(page);
    await expect.poll(() => cloud.seen.filter((r) => r.method === 'PATCH').length).toBe(1);
    await press(page, 'rename');
    await press(page, 'Lưu Dự Án');
    // far longer than any fixed wait for the running save
    await page.clock.runFor(120_000);
    release();
    await expect.poll(() => cloud.seen.filter((r) => r.method === 'PATCH').length).toBe(2);
    expect(await saves(page)).toEqual(['Demo!', 'Demo!!']);
  });

  it('saves unsaved changes before leaving and stays when that fails', async () => {
    const { page } = await open();
    await press(page, 'Quay lại');
    await expect.poll(() => page.getByTestId('left').textContent()).toBe('left');
    expect(await saves(page)).toEqual([]);

    await breakStorage(page, true);
    await press(page, 'rename');
    await press(page, 'Quay lại');
    await expect.poll(() => page.getByTestId('left').textContent()).toBe('stayed');
    await breakStorage(page, false);
    await press(page, 'Quay lại');
    await expect.poll(() => saves(page)).toEqual(['Demo!']);
    await expect.poll(() => page.getByTestId('left').textContent()).toBe('left');
  });

  it('a project made in the page and never written is saved on leaving, even unchanged', async () => {
    const { page } = await open({ ...project, _isLiveInMemory: true });
    await press(page, 'Quay lại');
    await expect.poll(() => page.getByTestId('left').textContent()).toBe('left');
    expect(await saves(page)).toEqual(['Demo']);
  });

  it('tells a manual save of a local-only project by its local texts', async () => {
    const { page } = await open();
    await press(page, 'Lưu Dự Án');
    await expect.poll(() => page.getByTestId('status').textContent()).toBe('✅ Đã lưu dự án trên máy (Local SSD)');
    expect(await saves(page)).toEqual(['Demo']);
    await page.clock.runFor(2_600);
    await expect.poll(() => page.getByTestId('status').textContent()).toBe('');
  });
});
