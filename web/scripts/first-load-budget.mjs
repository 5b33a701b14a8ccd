// Fails when the first-load JavaScript of "/" grows above its budget: the
// gzip size of every script the exported index.html loads or preloads at
// start, in kB of 1000 bytes as `next build` reports "First Load JS" (a little
// above Next's figure, since the first tab's preloaded chunk counts too).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const OUT = path.join(WEB, 'out');
const BUDGET_KB = Number(process.env.FENNICK_FIRST_LOAD_BUDGET_KB || 180);

const html = fs.readFileSync(path.join(OUT, 'index.html'), 'utf8');
const scripts = new Set();
for (const m of html.matchAll(/<script\b([^>]*)>/gi)) {
  const attrs = m[1];
  if (/\bnomodule\b/i.test(attrs)) continue; // old browsers only
  const src = /\bsrc="([^"]+)"/i.exec(attrs)?.[1];
  if (src && src.endsWith('.js')) scripts.add(src);
}
// chunks the page preloads for its first render count too
for (const m of html.matchAll(/<link\b[^>]*rel="preload"[^>]*as="script"[^>]*>/gi)) {
  const href = /\bhref="([^"]+)"/i.exec(m[0])?.[1];
  if (href && href.endsWith('.js')) scripts.add(href);
}
let total = 0;
const rows = [];
for (const src of scripts) {
  const file = path.join(OUT, decodeURIComponent(src.split('?')[0]));
  const size = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  rows.push([src, size]);
  total += size;
}
rows.sort((a, b) => b[1] - a[1]);
for (const [src, size] of rows) console.log(`${(size / 1000).toFixed(1).padStart(7)} kB  ${src}`);
const kb = total / 1000;
console.log(`first-load JS of "/": ${kb.toFixed(1)} kB (budget ${BUDGET_KB} kB)`);
if (kb > BUDGET_KB) {
  console.error(`over budget by ${(kb - BUDGET_KB).toFixed(1)} kB: load the heavy screens with next/dynamic`);
  process.exit(1);
}
