// The isolated scene frame as one HTML file: its own script bundle inline,
// under a policy that allows no script network, no nested frames and no forms.
// `node scripts/scene-frame.mjs` writes public/scene-frame.html for the build.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const MEDIA = "* data: blob: asset: vantrel: http: https:";
export const SCENE_FRAME_POLICY = [
  "default-src 'none'",
  "script-src 'unsafe-inline' 'unsafe-eval'",
  "style-src 'unsafe-inline' https:",
  `img-src ${MEDIA}`,
  `media-src ${MEDIA}`,
  'font-src * data:',
  "connect-src 'none'",
  "frame-src 'none'",
  "child-src 'none'",
  "worker-src 'none'",
  "object-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

export async function buildSceneFrameHtml({ minify = true } = {}) {
  const r = await build({
    entryPoints: [path.join(web, 'src/scene-runtime/frame/entry.tsx')],
    bundle: true,
    write: false,
    format: 'iife',
    platform: 'browser',
    target: 'es2022',
    jsx: 'automatic',
    minify,
    legalComments: 'none',
    tsconfig: path.join(web, 'tsconfig.json'),
    define: { 'process.env.NODE_ENV': '"production"' },
    logLevel: 'silent',
  });
  const script = r.outputFiles[0].text.replace(/<\/script/gi, '<\\/script');
  return (
    '<!doctype html><html><head><meta charset="utf-8">' +
    `<meta http-equiv="Content-Security-Policy" content="${SCENE_FRAME_POLICY}">` +
    '<title>scene</title></head><body><script>' +
    script +
    '</script></body></html>'
  );
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const file = path.join(web, 'public/scene-frame.html');
  const html = await buildSceneFrameHtml();
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== html) fs.writeFileSync(file, html);
}
