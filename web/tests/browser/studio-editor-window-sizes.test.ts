// The editor at the window's sizes: every timeline lane inside the window and
// the stage wide enough to work on, the smallest window included.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

const projectData = {
  project_id: 'sz1',
  local_only: true,
  title: 'Sizes',
  aspect_ratio: '9:16',
  scenes: [
    { scene_id: 1, title: 'One', duration_sec: 2, bg_color: '#223344', elements: [{ id: 'h1', type: 'text', content: 'Heading', x: 50, y: 30 }] },
    { scene_id: 2, title: 'Two', duration_sec: 3 },
  ],
};

describe('AIVideoEditorStudio at the window sizes', () => {
  it.each([
    [1024, 680],
    [1440, 900],
  ])('at %ix%i shows every lane and a usable stage', async (width, height) => {
    const m = await h.mount('AIVideoEditorStudio', { projectId: 'sz1', projectData });
    const { page } = m;
    await page.setViewportSize({ width, height });
    await expect.poll(() => page.locator('[data-track-id]').count()).toBeGreaterThan(4);
    const seen = () =>
      page.evaluate(() => {
        const view = document.querySelector('[data-testid="timeline-tracks"]')!.parentElement!.getBoundingClientRect();
        const lanes = Array.from(document.querySelectorAll('[data-track-id]')).map((e) => {
          const r = e.getBoundingClientRect();
          const inside = r.top >= view.top - 0.5 && r.bottom <= Math.min(view.bottom, window.innerHeight) + 0.5;
          return `${e.getAttribute('data-track-id')}:${inside}`;
        });
        const stage = document.querySelector('[data-element-id="h1"]')!.closest('.shrink-0') as HTMLElement;
        const editor = document.querySelector('[data-testid="studio-editor"]')!.getBoundingClientRect();
        // a portrait stage is bound by the height left over the lanes
        return { lanes, stageWide: stage.getBoundingClientRect().width >= 150, editorToBottom: Math.abs(editor.bottom - window.innerHeight) < 1 };
      });
    await expect.poll(async () => (await seen()).lanes.filter((l) => l.endsWith(':false'))).toEqual([]);
    expect(await seen()).toMatchObject({ stageWide: true, editorToBottom: true });
    await m.unmount();
  });
});
