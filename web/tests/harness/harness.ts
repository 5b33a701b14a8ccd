// One browser and one 127.0.0.1 server per test file; a fresh context per page.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { makeFixtures, type FixtureName, type Fixtures } from './fixtures';
import { BUILD_LOCK, CHROMIUM, EXPORT_DIR, WEB_DIR } from './paths';
import { startStaticServer, type StaticServer } from './server';
import type { FennickMount, SpyCall } from './component-mount';
import type { TestShell } from './shell';

/** Accepts every alert and confirm the page raises; answers their texts, in order, as they come. */
export function acceptDialogs(page: Page): string[] {
  const texts: string[] = [];
  page.on('dialog', (d) => {
    texts.push(d.message());
    void d.accept();
  });
  return texts;
}

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--autoplay-policy=no-user-gesture-required',
  // a generated microphone that asks no permission (the voice-sample recorder)
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
];

/** Builds the static export when it is not there (the build normally made it). */
export async function ensureExport(): Promise<void> {
  if (fs.existsSync(path.join(EXPORT_DIR, 'index.html'))) return;
  // Asynchronously: a blocked worker loses its link to the test runner.
  // Under the tree's build lock, asking again once it is held: two builds at
  // once (another test file's, the native build's) spoil each other's output.
  const child = spawn('flock', [BUILD_LOCK, 'sh', '-c', '[ -f out/index.html ] || exec npx --no-install next build'], {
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

export interface OpenOptions {
  shell?: TestShell;
  path?: string;
  /** The web view's language (navigator.language). */
  locale?: string;
  /** localStorage entries in place before the page's scripts run. */
  stored?: Record<string, string>;
  /** Outside service addresses for the page (its test-only override of the built settings). */
  services?: Record<string, unknown>;
}

export interface MountOptions extends Omit<OpenOptions, 'path'> {
  spies?: string[];
}

export interface MountedComponent extends OpenedPage {
  /** The calls of the spy props so far. */
  calls(): Promise<SpyCall[]>;
  /** Renders again with some props changed. */
  update(props: Record<string, unknown>): Promise<void>;
  unmount(): Promise<void>;
}

type MountWindow = Window & { fennickMount: FennickMount };

export interface Harness {
  server: StaticServer;
  fixtures: Fixtures;
  /** The URL of a fixture on the test server. */
  fixtureUrl(name: FixtureName): string;
  /**
   * Opens a page (the harness page by default) with the shell stand-in, or none (outside the desktop);
   * `locale` is the web view's language (navigator.language).
   */
  open(options?: OpenOptions): Promise<OpenedPage>;
  /**
   * Opens the harness page and mounts the component registered under `name`
   * (tests/harness/components.tsx) with `props` inside the page's providers;
   * function props listed in `spies` record their calls.
   */
  mount(name: string, props?: Record<string, unknown>, options?: MountOptions): Promise<MountedComponent>;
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
  const harness: Harness = {
    server,
    fixtures,
    fixtureUrl: (name) => `${server.origin}/fixtures/${name}`,
    async open({ shell, path: pagePath = '/__harness/', locale, stored, services } = {}) {
      const context = await b.newContext(locale ? { locale } : {});
      if (services) {
        await context.addInitScript((s) => {
          (window as unknown as { __FENNICK_TEST_SERVICES__: unknown }).__FENNICK_TEST_SERVICES__ = s;
        }, services);
      }
      if (stored) {
        await context.addInitScript((entries) => {
          for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
        }, stored);
      }
      contexts.add(context);
      const page = await context.newPage();
      const opened: OpenedPage = { page, context, errors: [], console: [] };
      page.on('pageerror', (e) => opened.errors.push(e.message));
      page.on('console', (m) => opened.console.push(m.text()));
      if (shell) await shell.attach(page);
      // a busy machine can take longer than the default 30 s over the first load
      await page.goto(server.origin + pagePath, { waitUntil: 'load', timeout: 120_000 });
      if (pagePath.startsWith('/__harness/')) await page.waitForFunction(() => 'fennick' in window, undefined, { timeout: 120_000 });
      return opened;
    },
    async mount(name, props = {}, { spies = [], ...openOptions } = {}) {
      const opened = await harness.open(openOptions);
      const { page } = opened;
      await page.evaluate(([n, p, s]) => (window as unknown as MountWindow).fennickMount.mount(n, p, s), [name, props, spies] as const);
      return {
        ...opened,
        calls: () => page.evaluate(() => (window as unknown as MountWindow).fennickMount.calls),
        update: (next) => page.evaluate((p) => (window as unknown as MountWindow).fennickMount.update(p), next),
        unmount: () => page.evaluate(() => (window as unknown as MountWindow).fennickMount.unmount()),
      };
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {});
      await b.close().catch(() => {});
      await server.close();
      fixtures.remove();
    },
  };
  return harness;
}
