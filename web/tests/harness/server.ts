// A static server on 127.0.0.1 for page tests: the exported page at "/", the
// harness page (the page's modules bundled) under "/__harness/", generated
// fixtures under "/fixtures/" (with Range requests, as media elements need).
import { build } from 'esbuild';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { EXPORT_DIR, WEB_DIR } from './paths';
// @ts-expect-error a plain build script without type declarations
import { buildSceneFrameHtml } from '../../scripts/scene-frame.mjs';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
};

/** The harness page, with the exported page's style sheets so mounted components look as in the page. */
function harnessHtml(): string {
  const cssDir = path.join(EXPORT_DIR, '_next/static/css');
  const sheets = fs.existsSync(cssDir) ? fs.readdirSync(cssDir).filter((f) => f.endsWith('.css')) : [];
  const links = sheets.map((f) => `<link rel="stylesheet" href="/_next/static/css/${f}">`).join('');
  return (
    '<!doctype html><html><head><meta charset="utf-8"><title>harness</title>' +
    links +
    '</head><body><script src="/__harness/bundle.js"></script></body></html>'
  );
}

let bundle: Promise<string> | null = null;

function publicBuildSettings(): Record<string, string> {
  return Object.fromEntries(Object.entries(process.env).filter(([k, v]) => k.startsWith('NEXT_PUBLIC_') && v !== undefined)) as Record<string, string>;
}

/** The page's desktop modules as one browser script (built once per test process). */
export function harnessBundle(): Promise<string> {
  bundle ??= build({
    entryPoints: [path.join(WEB_DIR, 'tests/harness/page-entry.ts')],
    bundle: true,
    write: false,
    format: 'iife',
    platform: 'browser',
    target: 'es2022',
    jsx: 'automatic',
    tsconfig: path.join(WEB_DIR, 'tsconfig.json'),
    // the page's build settings, as `next build` would inline them
    define: { 'process.env': JSON.stringify({ NODE_ENV: 'development', ...publicBuildSettings() }) },
    // the TypeScript compiler stays a module of its own, fetched on first use as in the page
    plugins: [{ name: 'compiler-on-demand', setup: (b) => void b.onResolve({ filter: /^typescript$/ }, () => ({ path: COMPILER_PATH, external: true })) }],
    logLevel: 'silent',
  }).then((r) => r.outputFiles[0]!.text);
  return bundle;
}

const COMPILER_PATH = '/__harness/typescript.mjs';
let compilerModule: Promise<string> | null = null;

/** The TypeScript compiler as one browser module. */
export function compilerBundle(): Promise<string> {
  compilerModule ??= build({
    entryPoints: [path.join(WEB_DIR, 'node_modules/typescript/lib/typescript.js')],
    bundle: true,
    write: false,
    format: 'esm',
    platform: 'browser',
    target: 'es2022',
    logLevel: 'silent',
  }).then((r) => r.outputFiles[0]!.text);
  return compilerModule;
}

let sceneFrame: Promise<string> | null = null;

/** The isolated scene frame's document, built from the sources (the export may be older). */
export function sceneFrameHtml(): Promise<string> {
  sceneFrame ??= (buildSceneFrameHtml as (o: { minify: boolean }) => Promise<string>)({ minify: true });
  return sceneFrame;
}

/** Requests that reached the server under /escape/ (a scene that got network access). */
export const escapeRequests: string[] = [];

export interface StaticServer {
  origin: string;
  port: number;
  close(): Promise<void>;
}

export function within(root: string, urlPath: string): string | null {
  const full = path.resolve(root, '.' + path.posix.normalize('/' + urlPath));
  return full === root || full.startsWith(root + path.sep) ? full : null;
}

function exportFile(urlPath: string): string | null {
  const candidates = urlPath.endsWith('/')
    ? [urlPath + 'index.html']
    : [urlPath, urlPath + '.html', urlPath + '/index.html'];
  for (const c of candidates) {
    const full = within(EXPORT_DIR, c);
    if (full && fs.existsSync(full) && fs.statSync(full).isFile()) return full;
  }
  return null;
}

export function sendFile(req: http.IncomingMessage, res: http.ServerResponse, file: string, extra: Record<string, string> = {}) {
  const size = fs.statSync(file).size;
  const type = TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
  const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? '');
  if (range && (range[1] || range[2])) {
    const start = range[1] ? Number(range[1]) : Math.max(0, size - Number(range[2]));
    const end = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
    if (start > end || start >= size) {
      res.writeHead(416, { ...extra, 'Content-Range': `bytes */${size}` }).end();
      return;
    }
    res.writeHead(206, {
      ...extra,
      'Content-Type': type,
      'Content-Length': end - start + 1,
      'Content-Range': `bytes ${start}-${end}/${size}`,
      'Accept-Ranges': 'bytes',
    });
    fs.createReadStream(file, { start, end }).pipe(res);
    return;
  }
  res.writeHead(200, { ...extra, 'Content-Type': type, 'Content-Length': size, 'Accept-Ranges': 'bytes' });
  fs.createReadStream(file).pipe(res);
}

export async function startStaticServer(fixturesDir: string): Promise<StaticServer> {
  const server = http.createServer(async (req, res) => {
    try {
      const urlPath = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      if (urlPath === '/__harness/' || urlPath === '/__harness/index.html') {
        res.writeHead(200, { 'Content-Type': TYPES['.html']! }).end(harnessHtml());
        return;
      }
      if (urlPath === '/__harness/bundle.js') {
        res.writeHead(200, { 'Content-Type': TYPES['.js']! }).end(await harnessBundle());
        return;
      }
      if (urlPath === COMPILER_PATH) {
        res.writeHead(200, { 'Content-Type': TYPES['.js']! }).end(await compilerBundle());
        return;
      }
      if (urlPath === '/scene-frame.html') {
        res.writeHead(200, { 'Content-Type': TYPES['.html']! }).end(await sceneFrameHtml());
        return;
      }
      if (urlPath.startsWith('/escape/')) {
        escapeRequests.push(req.method + ' ' + urlPath);
        res.writeHead(200, { 'Content-Type': TYPES['.txt']!, 'Access-Control-Allow-Origin': '*' }).end('PAGE');
        return;
      }
      if (urlPath.startsWith('/fixtures/')) {
        const file = within(fixturesDir, urlPath.slice('/fixtures'.length));
        if (file && fs.existsSync(file)) return sendFile(req, res, file);
      } else {
        const file = exportFile(urlPath);
        if (file) return sendFile(req, res, file);
      }
      res.writeHead(404, { 'Content-Type': TYPES['.txt']! }).end('not found');
    } catch (e) {
      res.writeHead(500).end(String(e));
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as AddressInfo).port;
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
