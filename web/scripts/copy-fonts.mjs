// Copies the bundled caption fonts (the face list of src/captions/fonts.ts)
// from the @fontsource packages into public/assets/fonts/, so the page draws
// the same captions offline in preview and export. Files are rewritten only
// when their content changes; a face missing from its package fails the build.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const out = path.join(web, 'public/assets/fonts');

const bundled = await build({
  stdin: { contents: "export { bundledFaces, BUNDLED_FONTS } from './src/captions/fonts';", resolveDir: web, loader: 'ts' },
  bundle: true,
  write: false,
  format: 'esm',
  platform: 'node',
  logLevel: 'silent',
});
const mod = await import('data:text/javascript;base64,' + Buffer.from(bundled.outputFiles[0].text).toString('base64'));

fs.mkdirSync(out, { recursive: true });
const pkgOf = new Map(mod.BUNDLED_FONTS.map((f) => [f.family, f.pkg]));
const wanted = new Set();
let written = 0;
for (const face of mod.bundledFaces()) {
  const from = path.join(web, 'node_modules/@fontsource', pkgOf.get(face.family), 'files', face.file);
  if (!fs.existsSync(from)) {
    console.error(`copy-fonts: ${from} is missing`);
    process.exit(1);
  }
  const to = path.join(out, face.file);
  wanted.add(face.file);
  const data = fs.readFileSync(from);
  if (fs.existsSync(to) && fs.readFileSync(to).equals(data)) continue;
  fs.writeFileSync(to, data);
  written++;
}
for (const f of fs.readdirSync(out)) if (!wanted.has(f)) fs.rmSync(path.join(out, f));
console.log(`copy-fonts: ${wanted.size} faces (${written} written)`);
