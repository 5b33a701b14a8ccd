// The playback proxy made by the real native core (build/fennick-invoke) for a
// clip on disk, asked for by the page's proxy service in Chromium.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { LooksPageWindow } from '../harness/page-types';
import { RealCoreShell } from '../harness/shell';

let h: Harness;
let core: RealCoreShell;
let lacking: string[];

beforeAll(async () => {
  if (!fs.existsSync(RealCoreShell.driverPath())) throw new Error(`${RealCoreShell.driverPath()} is missing: build first`);
  h = await startHarness({ fixtures: ['pattern30.mp4'] });
  core = new RealCoreShell();
  lacking = await core.missing(['generate_playback_proxy']);
});
afterAll(async () => {
  await core?.close();
  await h?.close();
});

describe('requestPlaybackProxy on the real core', () => {
  it('makes a 720p proxy beside the source and answers its asset URL once', async (ctx) => {
    if (lacking.length) ctx.skip(`not in this build yet: ${lacking.join(', ')}`);
    const clip = path.join(core.home, 'Movies', 'clip.mp4');
    fs.copyFileSync(h.fixtures.path('pattern30.mp4'), clip);
    const { page } = await h.open({ shell: core });
    const r = await page.evaluate(async (src) => {
      const { fennickVideo: V } = window as unknown as LooksPageWindow;
      const a = await V.requestPlaybackProxy('studio', 'preview', src);
      const b = await V.requestPlaybackProxy('studio', 'preview', src);
      return { a, b };
    }, 'asset://localhost/' + encodeURIComponent(clip));
    const proxy = path.join(core.home, 'Movies', 'clip_proxy_720p.mp4');
    expect(r.a).toBe('asset://localhost/' + encodeURIComponent(proxy));
    expect(r.b).toBe(r.a);
    expect(fs.statSync(proxy).size).toBeGreaterThan(1000);
    expect(fs.statSync(clip).size).toBe(fs.statSync(h.fixtures.path('pattern30.mp4')).size);
    expect(core.calls.filter((c) => c.cmd === 'generate_playback_proxy')).toHaveLength(1);
  });
});
