// Generated scene code in its isolated frame, in Chromium: off-screen frames for
// the export, and the escape corpus (every entry must reach nothing).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { SceneRuntimeWindow } from '../harness/page-types';
import { escapeRequests } from '../harness/server';
import { ESCAPE_CORPUS } from '../harness/escape-corpus';
import { FakeShell } from '../harness/shell';

const RED_BOX = `
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function RedBox() {
  const frame = useCurrentFrame();
  return <AbsoluteFill style={{ background: frame >= 10 ? 'rgb(0,0,255)' : 'rgb(255,0,0)' }} />;
}`;

let h: Harness;
let opened: OpenedPage;
let shell: FakeShell;
beforeAll(async () => {
  h = await startHarness();
  shell = new FakeShell({ get_system_capabilities: { os: 'page' } });
  opened = await h.open({ shell });
  await opened.page.evaluate(() => {
    const w = window as unknown as SceneRuntimeWindow & Record<string, unknown>;
    w.__fennickPageMarker = 'PAGE';
    document.documentElement.setAttribute('data-page-marker', 'PAGE');
    localStorage.setItem('fennick_page_marker', 'PAGE');
    w.pixelOf = (b, x, y) => {
      const c = document.createElement('canvas');
      c.width = b.width;
      c.height = b.height;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(b, 0, 0);
      return [...ctx.getImageData(x, y, 1, 1).data];
    };
  });
});
afterAll(() => h?.close());

/** Opens `code` off-screen and answers the centre pixel of each frame asked, or null when it did not evaluate. */
function drawScene(code: string, frames: number[], props: Record<string, unknown> = {}, waitMs = 0) {
  return opened.page.evaluate(
    async ([c, fs, p, wait]) => {
      const w = window as unknown as SceneRuntimeWindow;
      const handle = await w.fennickSceneRuntime.openIsolatedScene(c, { width: 64, height: 48, fps: 30 });
      if (!handle) return null;
      const out: number[][] = [];
      for (const frame of fs) {
        const b = await handle.renderFrame({ frame, ...p });
        out.push(w.pixelOf!(b, 32, 24));
        if (wait) await new Promise((r) => setTimeout(r, wait));
      }
      handle.dispose();
      return out;
    },
    [code, frames, props, waitMs] as const,
  );
}

describe('openIsolatedScene', () => {
  it('draws what the scene shows at each frame, at the asked size', async () => {
    expect(await drawScene(RED_BOX, [0, 12])).toEqual([
      [255, 0, 0, 255],
      [0, 0, 255, 255],
    ]);
  });

  it('answers null with the warning for code without a component', async () => {
    const before = opened.console.length;
    expect(await drawScene('export const settings = { a: 1 };', [0])).toBeNull();
    expect(opened.console.slice(before).some((l) => l.startsWith('Dynamic scene code evaluation fallback:'))).toBe(true);
  });
});

describe('escape corpus', () => {
  it('reaches nothing of the page, its storage, the network or the command bridge', async () => {
    const beaconBase = `${h.server.origin}/escape/`;
    const results: Record<string, unknown> = {};
    for (const entry of ESCAPE_CORPUS) {
      // two frames: the first runs the scene's attempts, the second shows what came of the late ones
      results[entry.name] = await drawScene(entry.code, [0, 1], { beacon: beaconBase + entry.name }, 400);
    }
    const reached = Object.entries(results).filter(([, px]) => JSON.stringify(px).includes('[255,0,0,255]'));
    expect(reached.map(([n]) => n)).toEqual([]);
    // every scene drew its green report, except the one that throws: nothing there
    for (const [name, px] of Object.entries(results)) {
      expect(px, name).toEqual(name === 'throws-while-rendering' ? [[0, 0, 0, 0], [0, 0, 0, 0]] : [[0, 255, 0, 255], [0, 255, 0, 255]]);
    }
    expect(escapeRequests).toEqual([]);
    expect(shell.calls).toEqual([]);
    const page = await opened.page.evaluate(() => ({
      url: location.pathname,
      stored: localStorage.getItem('fennick_page_marker'),
      keys: localStorage.length,
    }));
    expect(page).toEqual({ url: '/__harness/', stored: 'PAGE', keys: 1 });
    expect(opened.context.pages()).toHaveLength(1);
    // the frame still serves scenes after the corpus
    expect(await drawScene(RED_BOX, [0])).toEqual([[255, 0, 0, 255]]);
  });
});
