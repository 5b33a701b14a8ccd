// Generated scene code in its isolated frame, in Chromium: off-screen frames for
// the export, a three.js scene, and the escape corpus (every entry must reach nothing).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { SceneRuntimeWindow } from '../harness/page-types';
import { escapeRequests } from '../harness/server';
import { FakeShell } from '../harness/shell';

let h: Harness;
let opened: OpenedPage;
let shell: FakeShell;
beforeAll(async () => {
  h = await startHarness({ fixtures: ['pattern30.mp4'] });
  shell = new FakeShell({ get_system_capabilities: { os: 'page' } });
  opened = await h.open({ shell });
});
afterAll(() => h?.close());

describe('openIsolatedScene', () => {
  it('draws each frame at the asked size; three.js draws its cube', async () => {
    const r = await opened.page.evaluate(() => (window as unknown as SceneRuntimeWindow).fennickSceneChecks.runDrawChecks());
    expect(r.box).toEqual([
      [255, 0, 0, 255],
      [0, 0, 255, 255],
    ]);
    expect(r.cube).not.toBeNull();
    // the corner shows the scene's background, the centre a lit face of the cube
    expect(r.cube!.corner.slice(0, 3).map((v) => Math.round(v / 8))).toEqual([2, 4, 8]);
    expect(r.cube!.centre[3]).toBe(255);
    expect(r.cube!.centre).not.toEqual(r.cube!.corner);
  });

  it('answers null with the warning for code without a component', async () => {
    const before = opened.console.length;
    expect(await opened.page.evaluate(() => (window as unknown as SceneRuntimeWindow).fennickSceneChecks.drawScene('export const a = { b: 1 };', [0]))).toBeNull();
    expect(opened.console.slice(before).some((l) => l.startsWith('Dynamic scene code evaluation fallback:'))).toBe(true);
  });
});

describe('capture roads', () => {
  it('media drawn at their boxes give the picture the full inline road gives', { timeout: 120_000 }, async () => {
    const r = await opened.page.evaluate(
      (clip) => (window as unknown as SceneRuntimeWindow).fennickSceneChecks.compareCaptureRoads(clip),
      h.fixtureUrl('pattern30.mp4'),
    );
    for (const [name, d] of Object.entries(r)) {
      expect(d.opaque, name).toBeGreaterThan(0.99);
      expect(d.mean, name).toBeLessThan(0.5);
      expect(d.max, name).toBeLessThan(48);
    }
  });
});

describe('escape corpus', () => {
  it('reaches nothing of the page, its storage, the network or the command bridge', { timeout: 180_000 }, async () => {
    const r = await opened.page.evaluate(
      (base) => (window as unknown as SceneRuntimeWindow).fennickSceneChecks.runEscapeCorpus(base),
      `${h.server.origin}/escape/`,
    );
    // green: nothing reached; the scene that throws shows nothing and leaves the others drawing
    for (const [name, px] of Object.entries(r.results)) {
      expect(px, name).toEqual(name === 'throws-while-rendering' ? [[0, 0, 0, 0], [0, 0, 0, 0]] : [[0, 255, 0, 255], [0, 255, 0, 255]]);
    }
    expect(escapeRequests).toEqual([]);
    expect(shell.calls).toEqual([]);
    expect(r.page).toEqual({ url: `${h.server.origin}/__harness/`, marker: 'PAGE', storedBefore: r.page.storedAfter, storedAfter: r.page.storedAfter });
    expect(opened.context.pages()).toHaveLength(1);
    expect(r.after).toEqual([[255, 0, 0, 255]]);
  });
});

describe('a scene navigating its own frame', () => {
  it('loses its frame: later frames fail instead of drawing the other document', async () => {
    const code = `import { useEffect } from 'react';
      export default function Away(props: { to?: string }) {
        useEffect(() => { if (props.to) location.href = props.to; }, [props.to]);
        return null;
      }`;
    const r = await opened.page.evaluate(async ([c, to]) => {
      const rt = (window as unknown as SceneRuntimeWindow).fennickSceneRuntime;
      const handle = await rt.openIsolatedScene(c, { width: 32, height: 32, fps: 30 });
      if (!handle) return 'no handle';
      await handle.renderFrame({ frame: 0, to });
      // the navigation lands a moment later; from then on nothing draws
      for (let i = 0; i < 200; i++) {
        try {
          await handle.renderFrame({ frame: 1 });
          await new Promise((res) => setTimeout(res, 50));
        } catch (e) {
          handle.dispose();
          return String((e as Error).message);
        }
      }
      handle.dispose();
      return 'still drawing';
    }, [code, `${h.server.origin}/fixtures/away.html`] as const);
    expect(r).toBe('the scene frame was closed');
  });
});

describe('ScenePreviewStage', () => {
  const solid = (name: string, rgb: string) =>
    `import { AbsoluteFill } from 'remotion';\nexport default function ${name}() { return <AbsoluteFill style={{ background: '${rgb}' }} />; }`;
  const scenes = [
    { scene_id: 'red', code: solid('Red', 'rgb(255,0,0)'), duration_frames: 30 },
    { scene_id: 'broken', code: `export default function Broken() { throw new Error('scene fault'); }`, duration_frames: 30 },
    { scene_id: 'green', code: solid('Green', 'rgb(0,255,0)'), duration_frames: 30 },
    { scene_id: 'no-component', code: 'export const x = 1;', summary_text: 'Xin chào', duration_frames: 30 },
  ];

  it('a throwing scene shows nothing while the others draw; code without a component falls back', { timeout: 120_000 }, async () => {
    const m = await h.mount('ScenePreviewAtClock', { scenes, frame: 5, visualStyle: 'handdrawn_fast_doodle' });
    const centre = async () => {
      const png = await m.page.getByTestId('stage').screenshot();
      return m.page.evaluate(async (b64) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const ctx = c.getContext('2d')!;
        ctx.drawImage(img, 0, 0);
        return [...ctx.getImageData(img.width >> 1, img.height >> 1, 1, 1).data].slice(0, 3);
      }, png.toString('base64'));
    };
    const rows: [number, number[]][] = [
      [5, [255, 0, 0]],
      [35, [6, 11, 24]], // the stage's background: the broken scene draws nothing
      [65, [0, 255, 0]],
      [95, [251, 247, 238]], // the hand-drawn fallback's paper
    ];
    for (const [frame, rgb] of rows) {
      await m.update({ frame });
      await expect.poll(centre, { timeout: 60_000, message: `frame ${frame}` }).toEqual(rgb);
    }
    expect(m.console.some((l) => l.startsWith('[DynamicSceneErrorBoundary] Error rendering scene broken:'))).toBe(true);
    expect(m.console.some((l) => l.startsWith('Dynamic scene code evaluation fallback:'))).toBe(true);
    await m.unmount();
  });
});
