// Writes the shipped looks from their recipes (src/looks/lut-recipes.ts) into
// public/assets/luts/: one 33-point .cube file per recipe, and the two preview
// pictures (a generated test scene graded by the look, made JPEG by FFmpeg).
// Files are rewritten only when their content changes.
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const out = path.join(web, 'public/assets/luts');

const bundled = await build({
  stdin: {
    contents: "export * from './src/looks/lut-recipes'; export { lutFileNames, LUT_PRESETS } from './src/looks/lut-catalog';",
    resolveDir: web,
    loader: 'ts',
  },
  bundle: true,
  write: false,
  format: 'esm',
  platform: 'node',
  logLevel: 'silent',
});
const mod = await import('data:text/javascript;base64,' + Buffer.from(bundled.outputFiles[0].text).toString('base64'));

function writeIfChanged(file, data) {
  try {
    if (fs.readFileSync(file).equals(Buffer.from(data))) return false;
  } catch {
    // not there yet
  }
  fs.writeFileSync(file, data);
  return true;
}

fs.mkdirSync(path.join(out, 'previews'), { recursive: true });
let written = 0;
const names = mod.lutFileNames();
for (const name of names) {
  if (!mod.LOOK_RECIPES[name]) throw new Error(`no recipe for the look file ${name}`);
  if (writeIfChanged(path.join(out, `${name}.cube`), mod.recipeCubeText(name))) written++;
}

// A sky, skin-like warm tones, foliage and a grey ramp: enough to show a look.
function previewScene(w, h) {
  const px = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const u = x / (w - 1);
      const v = y / (h - 1);
      let c;
      if (v < 0.4) c = [0.35 + 0.3 * v, 0.55 + 0.3 * v, 0.85];
      else if (v < 0.75) {
        const dx = (u - 0.5) / 0.18;
        const dy = (v - 0.58) / 0.16;
        c = dx * dx + dy * dy < 1 ? [0.86, 0.62, 0.5] : [0.2 + 0.15 * u, 0.45 + 0.1 * v, 0.18];
      } else c = [u, u, u];
      const o = (y * w + x) * 3;
      for (let k = 0; k < 3; k++) px[o + k] = Math.round(Math.min(1, Math.max(0, c[k])) * 255);
    }
  }
  return px;
}

const previews = mod.LUT_PRESETS.filter((p) => p.previewUrl);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-luts-'));
try {
  const w = 320;
  const h = 200;
  const scene = previewScene(w, h);
  for (const p of previews) {
    const target = path.join(web, 'public', p.previewUrl);
    const recipe = mod.LOOK_RECIPES[p.cubeUrl.replace(/^.*\//, '').replace(/\.cube$/, '')];
    const graded = Buffer.alloc(scene.length);
    for (let i = 0; i < scene.length; i += 3) {
      const c = mod.gradeWithRecipe(recipe, scene[i] / 255, scene[i + 1] / 255, scene[i + 2] / 255);
      for (let k = 0; k < 3; k++) graded[i + k] = Math.round(c[k] * 255);
    }
    const ppm = path.join(tmp, `${p.id}.ppm`);
    fs.writeFileSync(ppm, Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`), graded]));
    const jpg = path.join(tmp, `${p.id}.jpg`);
    try {
      execFileSync('ffmpeg', ['-y', '-nostats', '-loglevel', 'error', '-i', ppm, '-q:v', '4', jpg], { stdio: 'ignore' });
    } catch {
      console.warn(`make-luts: no FFmpeg, preview ${p.id} left out`);
      continue;
    }
    if (writeIfChanged(target, fs.readFileSync(jpg))) written++;
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`make-luts: ${names.length} looks, ${previews.length} previews (${written} written)`);
