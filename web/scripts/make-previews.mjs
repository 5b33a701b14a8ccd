// Writes the looping preview pictures of the FX drawer into public/previews/:
// each transition body rendered between two generated sample pictures, and each
// effect (its effect code, or the waveform) over one of them, in Debian's
// Chromium (software WebGL), then made a GIF by FFmpeg. Skipped when the inputs
// have not changed since the last run (scripts/previews.stamp, kept out of the
// exported files).
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const out = path.join(web, 'public/previews');
const O = { width: 160, height: 90, frames: 16, fps: 8 };
const CHROMIUM = process.env.FENNICK_CHROMIUM || '/usr/bin/chromium';

const bundled = await build({
  entryPoints: [path.join(web, 'scripts/previews-page.ts')],
  bundle: true,
  write: false,
  format: 'iife',
  globalName: 'previews',
  platform: 'browser',
  tsconfig: path.join(web, 'tsconfig.json'),
  logLevel: 'silent',
});
const script = bundled.outputFiles[0].text;

// The list of ids comes from the catalogues themselves.
const lists = await build({
  stdin: {
    contents: "export { TransitionCatalog } from './src/transitions/catalog'; export { EffectCatalog, effectPreviewUrl } from './src/transitions/effects';",
    resolveDir: web,
    loader: 'ts',
  },
  bundle: true,
  write: false,
  format: 'esm',
  platform: 'node',
  logLevel: 'silent',
});
const mod = await import('data:text/javascript;base64,' + Buffer.from(lists.outputFiles[0].text).toString('base64'));
const jobs = [
  ...mod.TransitionCatalog.map((e) => ({ kind: 'transition', id: e.id, file: path.join(out, 'transitions', e.id + '.gif') })),
  ...mod.EffectCatalog.filter((e) => mod.effectPreviewUrl(e.id)).map((e) => ({ kind: 'effect', id: e.id, file: path.join(out, 'effects', e.id + '.gif') })),
];

const stamp = crypto
  .createHash('sha256')
  .update(script)
  .update(fs.readFileSync(fileURLToPath(import.meta.url)))
  .update(JSON.stringify(jobs.map((j) => j.id)))
  .digest('hex');
const stampFile = path.join(web, 'scripts/previews.stamp');
const fresh = () => {
  try {
    return fs.readFileSync(stampFile, 'utf8') === stamp && jobs.every((j) => fs.existsSync(j.file));
  } catch {
    return false;
  }
};
if (fresh()) {
  console.log(`make-previews: ${jobs.length} previews up to date`);
  process.exit(0);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
  if (!fs.existsSync(CHROMIUM)) throw new Error(CHROMIUM + ' not found');
  execFileSync('ffmpeg', ['-version'], { stdio: 'ignore' });
} catch (e) {
  console.warn(`make-previews: previews left out (${e.message ?? e}); the drawer shows icons instead`);
  process.exit(0);
}

fs.mkdirSync(path.join(out, 'transitions'), { recursive: true });
fs.mkdirSync(path.join(out, 'effects'), { recursive: true });
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-previews-'));
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ content: script });
  const rgba = path.join(tmp, 'frames.rgba');
  for (const j of jobs) {
    const b64 = await page.evaluate(
      ([kind, id, o]) => (kind === 'transition' ? window.previews.renderTransition(id, o) : window.previews.renderEffect(id, o)),
      [j.kind, j.id, O],
    );
    fs.writeFileSync(rgba, Buffer.from(b64, 'base64'));
    const gif = path.join(tmp, 'out.gif');
    execFileSync(
      'ffmpeg',
      ['-y', '-nostats', '-loglevel', 'error', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-s', `${O.width}x${O.height}`, '-r', String(O.fps), '-i', rgba,
        '-vf', 'split[a][b];[a]palettegen=max_colors=64:stats_mode=full[p];[b][p]paletteuse=dither=bayer:bayer_scale=3', '-loop', '0', gif],
      { stdio: 'inherit' },
    );
    fs.copyFileSync(gif, j.file);
  }
  fs.writeFileSync(stampFile, stamp);
} finally {
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`make-previews: ${jobs.length} previews written`);
