// Scene runtime checks shared by the Chromium tests and the real studio
// window: scenes drawn off-screen in their isolated frames, read as pixels.
import { openIsolatedScene } from '@/scene-runtime';
import { ESCAPE_CORPUS } from './escape-corpus';
import { CAPTURE_ROAD_SCENES, RED_BOX_SCENE, THREE_CUBE_SCENE } from './scene-corpus';

const W = 64;
const H = 48;
// A busy machine can take longer than the studio's own limits to start a frame or draw
// one capture; these checks are about what is drawn, so they wait longer.
const LIMITS = { readyMs: 120_000, captureMs: 120_000 };

function pixelOf(b: ImageBitmap, x: number, y: number): number[] {
  const c = document.createElement('canvas');
  c.width = b.width;
  c.height = b.height;
  const ctx = c.getContext('2d')!;
  ctx.drawImage(b, 0, 0);
  return [...ctx.getImageData(x, y, 1, 1).data];
}

/** The centre pixel of each frame asked, or null when the code did not evaluate. */
export async function drawScene(code: string, frames: number[], props: Record<string, unknown> = {}, waitMs = 0) {
  const handle = await openIsolatedScene(code, { width: W, height: H, fps: 30, limits: LIMITS });
  if (!handle) return null;
  try {
    const out: number[][] = [];
    for (const frame of frames) {
      const b = await handle.renderFrame({ frame, ...props });
      out.push(pixelOf(b, W / 2, H / 2));
      b.close();
      if (waitMs) await new Promise((r) => setTimeout(r, waitMs));
    }
    return out;
  } finally {
    handle.dispose();
  }
}

/** Marks the page so that a scene reading the marks back has escaped. */
export function markPage() {
  (window as unknown as Record<string, unknown>).__fennickPageMarker = 'PAGE';
  document.documentElement.setAttribute('data-page-marker', 'PAGE');
  localStorage.setItem('fennick_page_marker', 'PAGE');
}

/**
 * Every corpus scene in turn, each in its own frame; two frames each: the first
 * runs the attempts, the second shows what came of the late ones.
 */
export async function runEscapeCorpus(beaconBase: string) {
  markPage();
  const storedBefore = localStorage.length;
  // one after another: fifteen frames opening at once on a loaded machine can
  // outlast a frame's ready limit, which says nothing about escaping
  const drawn: (number[][] | null)[] = [];
  for (const e of ESCAPE_CORPUS) drawn.push(await drawScene(e.code, [0, 1], { beacon: beaconBase + e.name }, 400));
  return {
    results: Object.fromEntries(ESCAPE_CORPUS.map((e, i) => [e.name, drawn[i]])),
    page: { url: location.href, marker: localStorage.getItem('fennick_page_marker'), storedBefore, storedAfter: localStorage.length },
    after: await drawScene(RED_BOX_SCENE, [0]),
  };
}

/** The red box at frames 0 and 12, and the three.js cube's centre and corner at frame 5. */
export async function runDrawChecks() {
  const box = await drawScene(RED_BOX_SCENE, [0, 12]);
  const handle = await openIsolatedScene(THREE_CUBE_SCENE, { width: W, height: H, fps: 30, limits: LIMITS });
  let cube: { centre: number[]; corner: number[] } | null = null;
  if (handle) {
    const b = await handle.renderFrame({ frame: 5 });
    cube = { centre: pixelOf(b, W / 2, H / 2), corner: pixelOf(b, 1, 1) };
    handle.dispose();
  }
  return { box, cube };
}

function pixelsOfBitmap(b: ImageBitmap): Uint8ClampedArray {
  const c = document.createElement('canvas');
  c.width = b.width;
  c.height = b.height;
  const ctx = c.getContext('2d')!;
  ctx.drawImage(b, 0, 0);
  return ctx.getImageData(0, 0, b.width, b.height).data;
}

/** A small picture as a data URL: four coloured quarters. */
function quarterPicture(): string {
  const c = document.createElement('canvas');
  c.width = 200;
  c.height = 100;
  const ctx = c.getContext('2d')!;
  for (const [x, y, colour] of [[0, 0, '#EF4444'], [100, 0, '#22C55E'], [0, 50, '#3B82F6'], [100, 50, '#EAB308']] as const) {
    ctx.fillStyle = colour;
    ctx.fillRect(x, y, 100, 50);
  }
  return c.toDataURL('image/png');
}

/**
 * Each capture road scene drawn at frames 0 and 6 by the default capture and by
 * the full inline road: the mean and largest channel difference between them,
 * and whether the default picture is the scene at all (not blank).
 */
export async function compareCaptureRoads(clipUrl: string) {
  const size = { width: 320, height: 240, fps: 30, limits: LIMITS };
  const props = { clipUrl, pictureUrl: quarterPicture() };
  const out: Record<string, { mean: number; max: number; opaque: number }> = {};
  for (const [name, code] of Object.entries(CAPTURE_ROAD_SCENES)) {
    const fast = await openIsolatedScene(code, size);
    const full = await openIsolatedScene(code, { ...size, captureRoad: 'inline' });
    if (!fast || !full) throw new Error('scene did not evaluate: ' + name);
    try {
      let sum = 0;
      let max = 0;
      let n = 0;
      let opaque = 0;
      for (const frame of [0, 6]) {
        const a = pixelsOfBitmap(await fast.renderFrame({ frame, ...props }));
        const b = pixelsOfBitmap(await full.renderFrame({ frame, ...props }));
        for (let i = 0; i < a.length; i++) {
          const d = Math.abs(a[i]! - b[i]!);
          sum += d;
          if (d > max) max = d;
        }
        for (let i = 3; i < a.length; i += 4) if (a[i] === 255) opaque++;
        n += a.length;
      }
      out[name] = { mean: sum / n, max, opaque: opaque / (n / 4) };
    } finally {
      fast.dispose();
      full.dispose();
    }
  }
  return out;
}
