// One browser and one 127.0.0.1 server per test file; a fresh context per page.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { makeFixtures, type FixtureName, type Fixtures } from './fixtures';
import { CHROMIUM, EXPORT_DIR, WEB_DIR } from './paths';
import { startStaticServer, type StaticServer } from './server';
import type { TestShell } from './shell';

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--autoplay-policy=no-user-gesture-required',
];

/** Builds the static export when it is not there (the build normally made it). */
export async function ensureExport(): Promise<void> {
  if (fs.existsSync(path.join(EXPORT_DIR, 'index.html'))) return;
  // Asynchronously: a blocked worker loses its link to the test runner.
  const child = spawn('npx', ['--no-install', 'next', 'build'], {
    cwd: WEB_DIR,
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, NEXT_TELEMETRY_DISABLED: '1' },
  });
  const code = await new Promise<number | null>((resolve) => child.on('close', resolve));
  if (code !== 0) throw new Error(`next build failed (exit ${code})`);
}

export interface OpenedPage {
  page: Page;
  context: BrowserContext;
  /** Texts of the page's uncaught errors. */
  errors: string[];
  /** The page's console lines. */
  console: string[];
}

export interface Harness {
  server: StaticServer;
  fixtures: Fixtures;
  /** The URL of a fixture on the test server. */
  fixtureUrl(name: FixtureName): string;
  /**
   * Opens a page (the harness page by default) with the shell stand-in, or none (outside the desktop);
   * `locale` is the web view's language (navigator.language).
   */
  open(options?: { shell?: TestShell; path?: string; locale?: string }): Promise<OpenedPage>;
  close(): Promise<void>;
}

export async function startHarness(options: { fixtures?: FixtureName[] } = {}): Promise<Harness> {
  const fixtures = makeFixtures(options.fixtures ?? []);
  const server = await startStaticServer(fixtures.dir);
  let browser: Browser | null = null;
  const contexts = new Set<BrowserContext>();
  try {
    // launch() gives the browser a fresh temporary profile of its own
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
  } catch (e) {
    await server.close();
    fixtures.remove();
    throw e;
  }
  const b = browser;
  return {
    server,
    fixtures,
    fixtureUrl: (name) => `${server.origin}/fixtures/${name}`,
    async open({ shell, path: pagePath = '/__harness/', locale } = {}) {
      const context = await b.newContext(locale ? { locale } : {});
      contexts.add(context);
      const page = await context.newPage();
      const opened: OpenedPage = { page, context, errors: [], console: [] };
      page.on('pageerror', (e) => opened.errors.push(e.message));
      page.on('console', (m) => opened.console.push(m.text()));
      if (shell) await shell.attach(page);
      await page.goto(server.origin + pagePath, { waitUntil: 'load' });
      if (pagePath.startsWith('/__harness/')) await page.waitForFunction(() => 'fennick' in window);
      return opened;
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {});
      await b.close().catch(() => {});
      await server.close();
      fixtures.remove();
    },
  };
}
