import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const REPO_DIR = path.dirname(WEB_DIR);
export const EXPORT_DIR = path.join(WEB_DIR, 'out');
export const BUILD_DIR = process.env.FENNICK_BUILD_DIR || path.join(REPO_DIR, 'build');
export const CHROMIUM = process.env.FENNICK_CHROMIUM || '/usr/bin/chromium';
// the tree's build lock: the native build, the page's export and the tests that build it take turns
export const BUILD_LOCK = '/tmp/fennick-build.lock';
