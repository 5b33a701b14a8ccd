// The app frame of the exported page in Chromium with a fake shell: language
// and theme start-up, the notification store and panel, the drop guard.
import fs from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness, type OpenedPage } from '../harness/harness';
import type { PageWindow } from '../harness/page-types';
import { BUILD_DIR, EXPORT_DIR } from '../harness/paths';
import { FakeShell } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
});
afterAll(() => h?.close());

const LOGGER_LINE = '[INFO] [DesktopLogger] 🚀 Logger initialized. Streaming logs to Terminal stdout & ~/fennick_debug.log';

/** The studio page with the first-run notice already accepted (unless `firstRun`), loaded once. */
async function openStudio(
  options: { locale?: string; stored?: Record<string, string>; firstRun?: boolean } = {},
): Promise<OpenedPage & { shell: FakeShell }> {
  const shell = new FakeShell({ log_to_file: null });
  // a file of the same origin first, so the storage is in place before the page starts
  const opened = await h.open({ shell, path: '/logo.png', locale: options.locale ?? 'vi-VN' });
  // the video tab's intro video is taken as watched: it would cover the frame
  const stored = { fennick_has_watched_intro_v1: 'true', ...(options.firstRun ? {} : { fennick_ai_permissions_accepted: 'true' }), ...options.stored };
  await opened.page.evaluate((entries) => {
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, stored);
  await opened.page.goto(h.server.origin + '/');
  await opened.page.waitForSelector('html[data-hydrated] [data-testid=studio-top-nav]');
  return { ...opened, shell };
}

const tabLabel = (page: Page, tab: string) => page.locator(`[data-tab=${tab}]`).innerText();
const hasDarkClass = (page: Page) => page.evaluate(() => document.documentElement.classList.contains('dark'));

describe('language and theme at start', () => {
  it.each([
    { locale: 'vi-VN', stored: undefined, library: 'Thư viện', sign: 'Đăng Nhập' },
    { locale: 'en-US', stored: undefined, library: 'Library', sign: 'Sign In' },
    { locale: 'vi-VN', stored: 'en', library: 'Library', sign: 'Sign In' },
  ])('web view $locale, stored $stored: "$library"', async ({ locale, stored, library, sign }) => {
    const { page, errors, shell } = await openStudio({ locale, stored: stored ? { fennick_lang: stored } : {} });
    expect(await tabLabel(page, 'library')).toBe(library);
    expect(await page.getByRole('button', { name: sign }).count()).toBe(1);
    expect(errors).toEqual([]);
    // the console mirror is installed once per page load, however often React mounts
    const loggerLines = shell.calls.filter(
      (c) => c.cmd === 'log_to_file' && (c.args as { message?: string }).message === LOGGER_LINE,
    );
    expect(loggerLines.length).toBe(1);
  });

  it('the language button flips the texts and stores the choice', async () => {
    const { page } = await openStudio({ locale: 'vi-VN' });
    const button = page.getByTestId('language-toggle');
    expect(await button.getAttribute('aria-label')).toBe('Switch to English');
    await button.click();
    expect(await tabLabel(page, 'library')).toBe('Library');
    expect(await button.getAttribute('aria-label')).toBe('Chuyển sang Tiếng Việt');
    expect(await page.evaluate(() => [localStorage.getItem('fennick_lang'), document.documentElement.lang])).toEqual([
      'en',
      'en',
    ]);
    await page.reload();
    await page.waitForSelector('[data-testid=studio-top-nav]');
    expect(await tabLabel(page, 'library')).toBe('Library');
  });

  it('is dark by default; the theme button switches the class and the choice survives a reload', async () => {
    const { page } = await openStudio();
    expect(await hasDarkClass(page)).toBe(true);
    const button = page.getByTestId('theme-toggle');
    expect(await button.getAttribute('aria-label')).toBe('Chuyển sang Sáng');
    await button.click();
    expect(await hasDarkClass(page)).toBe(false);
    expect(await button.getAttribute('aria-label')).toBe('Chuyển sang Tối');
    expect(await page.evaluate(() => localStorage.getItem('fennick_theme'))).toBe('light');
    await page.reload();
    await page.waitForSelector('[data-testid=studio-top-nav]');
    expect(await hasDarkClass(page)).toBe(false);
  });

});

describe('first-run notice and tabs', () => {
  it('shows the permissions notice until it is accepted', async () => {
    const { page } = await openStudio({ firstRun: true });
    const notice = page.getByTestId('ai-permissions-notice');
    await notice.waitFor();
    expect(await notice.getByRole('heading').innerText()).toBe('Thông Báo Tính Năng AI & Quyền Ứng Dụng');
    await page.getByRole('button', { name: 'Tôi Đã Hiểu & Tiếp Tục' }).click();
    await notice.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => localStorage.getItem('fennick_ai_permissions_accepted'))).toBe('true');
    await page.reload();
    await page.waitForSelector('[data-testid=studio-top-nav]');
    expect(await notice.count()).toBe(0);
  });

  it('selecting a tab mounts its page; "video" also sends the go-home event', async () => {
    const { page } = await openStudio();
    await page.evaluate(() => {
      (window as unknown as { goHome: number }).goHome = 0;
      window.addEventListener('fennick:go-home', () => (window as unknown as { goHome: number }).goHome++);
    });
    await page.locator('[data-tab=library]').click();
    await page.locator('[data-tab-page=library]').waitFor();
    expect(await page.locator('[data-tab-page=video]').count()).toBe(0);
    await page.locator('[data-tab=video]').click();
    await page.locator('[data-tab-page=video]').waitFor();
    expect(await page.evaluate(() => (window as unknown as { goHome: number }).goHome)).toBe(1);
  });
});

describe('notification store', () => {
  it('keeps the 50 newest of 51 added entries, with ids "notif_<ms>_<5 base-36>"', async () => {
    const { page } = await h.open();
    const result = await page.evaluate(() => {
      const store = (window as unknown as PageWindow).fennickFrame.StudioNotificationStore;
      localStorage.clear();
      const announced: number[] = [];
      const stop = store.subscribe((list) => announced.push(list.length));
      const added = [];
      for (let i = 1; i <= 51; i++) {
        added.push(
          store.addNotification({ type: 'export_video', titleVi: `v${i}`, titleEn: `e${i}`, messageVi: '', messageEn: '' }),
        );
      }
      stop();
      const list = store.getNotifications();
      return {
        ids: added.map((n) => n.id),
        titles: list.map((n) => n.titleEn),
        unread: store.getUnreadCount(),
        storedLength: JSON.parse(localStorage.getItem('fennick_notifications_v1')!).length,
        lastAnnounced: announced.at(-1),
        before: Date.now(),
      };
    });
    expect(result.titles).toEqual(Array.from({ length: 50 }, (_, i) => `e${51 - i}`));
    expect(result.storedLength).toBe(50);
    expect(result.unread).toBe(50);
    expect(result.lastAnnounced).toBe(50);
    for (const id of result.ids) {
      const m = /^notif_(\d+)_([0-9a-z]{5})$/.exec(id);
      expect(m, id).not.toBeNull();
      expect(Number(m![1])).toBeLessThanOrEqual(result.before);
    }
    expect(new Set(result.ids).size).toBe(51);
  });

  it.each([
    { stored: null, answersWelcome: true, storedAfter: 'welcome' },
    { stored: '[]', answersWelcome: true, storedAfter: '[]' },
    { stored: '{"not":"a list"}', answersWelcome: true, storedAfter: '{"not":"a list"}' },
    { stored: '[{"id":"x"', answersWelcome: true, storedAfter: '[{"id":"x"' },
  ])('reading stored $stored answers the welcome entry', async ({ stored, storedAfter }) => {
    const { page } = await h.open();
    const out = await page.evaluate((text) => {
      localStorage.clear();
      if (text !== null) localStorage.setItem('fennick_notifications_v1', text);
      const list = (window as unknown as PageWindow).fennickFrame.StudioNotificationStore.getNotifications();
      return { ids: list.map((n) => n.id), after: localStorage.getItem('fennick_notifications_v1') };
    }, stored);
    expect(out.ids).toEqual(['welcome_studio']);
    if (storedAfter === 'welcome') expect(JSON.parse(out.after!)[0].id).toBe('welcome_studio');
    else expect(out.after).toBe(storedAfter);
  });
});

describe('notifications panel', () => {
  it('clear all empties the panel; reopening it shows the welcome entry again', async () => {
    const { page } = await openStudio({ locale: 'vi-VN' });
    const dialog = page.getByRole('dialog');
    await page.getByTestId('notifications-bell').click();
    await expect.poll(() => dialog.getByRole('heading').innerText()).toBe('Thông Báo Studio');
    expect(await dialog.getByTestId('notifications-unread-badge').innerText()).toBe('1 mới');
    expect(await dialog.getByText('🎁 Chào mừng đến với Fennick AI Studio!').count()).toBe(1);
    expect(await dialog.getByText('1 giờ trước').count()).toBe(1);

    await dialog.getByRole('button', { name: 'Xóa tất cả' }).click();
    await dialog.getByText('Không có thông báo nào').waitFor();
    expect(await dialog.locator('[data-notification-id]').count()).toBe(0);
    expect(await dialog.getByRole('button', { name: 'Đánh dấu đã đọc' }).count()).toBe(0);

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('notifications-bell').click();
    await dialog.locator('[data-notification-id=welcome_studio]').waitFor();
  });

  it('after "Clear all" neither bell keeps its unread dot', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    const dots = () =>
      Promise.all([page.getByTestId('notifications-dot').count(), page.getByTestId('hero-notifications-dot').count()]);
    await expect.poll(dots).toEqual([1, 1]);
    await page.getByTestId('notifications-bell').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Clear all' }).click();
    await dialog.getByText('No notifications yet').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(dots).toEqual([0, 0]);
  });

  it('marks entries read, deletes one, and follows store changes while open', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    const dialog = page.getByRole('dialog');
    await page.getByTestId('notifications-bell').click();
    await dialog.locator('[data-notification-id=welcome_studio]').click();
    await dialog.getByTestId('notifications-unread-badge').waitFor({ state: 'detached' });
    expect(await page.getByTestId('notifications-dot').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Delete', exact: true }).click();
    await dialog.getByText('No notifications yet').waitFor();
  });

  it('keeps the focus on an entry when the frame behind the panel redraws', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    const dialog = page.getByRole('dialog');
    // the hero's bell: its frame redraws when the unread count changes
    await page.getByRole('button', { name: 'Fennick Notifications' }).click();
    const entry = dialog.locator("[data-notification-id=welcome_studio] button").first();
    await entry.focus();
    await page.keyboard.press('Enter');
    await dialog.getByTestId('notifications-unread-badge').waitFor({ state: 'detached' });
    expect(await entry.evaluate((el) => el === document.activeElement)).toBe(true);
  });
});

describe('chrome, not a web page', () => {
  it('a toggle’s tooltip names what it does now, redrawn while the pointer stays on it', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    const button = page.getByTestId('theme-toggle');
    const tip = button.getByRole('tooltip');
    const shown = () => tip.evaluate((el) => [el.textContent, Number(getComputedStyle(el).opacity) > 0.9] as const);
    expect(await button.getAttribute('title')).toBeNull(); // no web-view tooltip left behind with the old text
    await button.hover();
    await expect.poll(shown, { timeout: 10_000 }).toEqual(['Switch to Light', true]);
    await button.click();
    await expect.poll(shown, { timeout: 10_000 }).toEqual(['Switch to Dark', true]);
    await page.getByTestId('language-toggle').click();
    await expect.poll(() => page.getByTestId('language-toggle').getByRole('tooltip').textContent()).toBe('Switch to English');
  });

  it('a right click opens the browser menu only in text fields', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    await page.evaluate(() => {
      const box = document.createElement('div');
      box.style.cssText = 'position:fixed;left:0;bottom:0;z-index:99;background:#fff';
      box.innerHTML =
        '<input id="f-text" value="some words"><textarea id="f-area">more words</textarea>' +
        '<div id="f-edit" contenteditable="true">editable</div><input id="f-check" type="checkbox"><p id="f-text-p">plain</p>';
      document.body.append(box);
      document.querySelector('[data-tab=library]')!.id = 'f-tab';
      (window as unknown as { menus: Record<string, boolean> }).menus = {};
      // after every capture-phase listener: did anything cancel the menu?
      window.addEventListener('contextmenu', (e) => {
        const id = (e.target as Element).closest('[id]')?.id ?? 'none';
        (window as unknown as { menus: Record<string, boolean> }).menus[id] = !e.defaultPrevented;
      });
    });
    const targets = ['#f-tab', '#f-text', '#f-area', '#f-edit', '#f-check', '#f-text-p'];
    for (const target of targets) await page.locator(target).click({ button: 'right' });
    const menus = await page.evaluate(() => (window as unknown as { menus: Record<string, boolean> }).menus);
    expect(menus).toEqual({
      'f-tab': false,
      'f-text': true,
      'f-area': true,
      'f-edit': true,
      'f-check': false,
      'f-text-p': false,
    });
  });

  it('a double click on the chrome selects nothing; text fields stay selectable', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    await page.getByRole('heading', { name: 'AI Video', level: 1 }).dblclick();
    await page.getByTestId('theme-toggle').dblclick();
    await page.locator('[data-tab=images]').dblclick();
    expect(await page.evaluate(() => String(window.getSelection()))).toBe('');
    const fieldSelect = await page.evaluate(() => {
      const input = document.createElement('input');
      document.body.append(input);
      return getComputedStyle(input).userSelect || getComputedStyle(input).webkitUserSelect;
    });
    expect(fieldSelect).toBe('text');
  });
});

describe('drop guard', () => {
  it('refuses drags and drops outside elements marked data-dropzone', async () => {
    const { page } = await openStudio();
    const outcome = await page.evaluate(() => {
      const zone = document.createElement('div');
      zone.setAttribute('data-dropzone', '');
      zone.innerHTML = '<p><span id="inside">timeline</span></p>';
      document.body.append(zone);
      const fire = (target: Element, type: 'dragover' | 'drop') => {
        const dataTransfer = new DataTransfer();
        dataTransfer.items.add(new File(['x'], 'clip.mp4', { type: 'video/mp4' }));
        // outside a real drag the browser ignores dropEffect writes: record them instead
        let effect: string | undefined;
        Object.defineProperty(dataTransfer, 'dropEffect', {
          get: () => effect,
          set: (value: string) => (effect = value),
        });
        const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer });
        target.dispatchEvent(event);
        return { prevented: event.defaultPrevented, effect };
      };
      const nav = document.querySelector('[data-testid=studio-top-nav] nav')!;
      const inside = document.getElementById('inside')!;
      return {
        navOver: fire(nav, 'dragover'),
        navDrop: fire(nav, 'drop'),
        zoneOver: fire(inside, 'dragover'),
        zoneDrop: fire(inside, 'drop'),
      };
    });
    expect(outcome.navOver).toEqual({ prevented: true, effect: 'none' });
    expect(outcome.navDrop.prevented).toBe(true);
    expect(outcome.zoneOver).toEqual({ prevented: false, effect: undefined });
    expect(outcome.zoneDrop.prevented).toBe(false);
  });
});

describe('screenshot', () => {
  it('keeps a picture of the frame as a test artefact', async () => {
    const { page } = await openStudio({ locale: 'vi-VN' });
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.evaluate(() => document.fonts.ready);
    const dir = path.join(BUILD_DIR, 'test-artefacts');
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, 'app-frame-chromium.png');
    await page.screenshot({ path: file, animations: 'disabled' });
    expect(fs.statSync(file).size).toBeGreaterThan(10_000);
  });
});

describe('before the page scripts run', () => {
  it.each<{ stored: Record<string, string>; locale: string; dark: boolean; lang: string; pending: boolean }>([
    { stored: { fennick_theme: 'light' }, locale: 'vi-VN', dark: false, lang: 'vi', pending: false },
    { stored: {}, locale: 'vi-VN', dark: true, lang: 'vi', pending: false },
    { stored: { fennick_lang: 'en' }, locale: 'vi-VN', dark: true, lang: 'en', pending: true },
    { stored: {}, locale: 'en-US', dark: true, lang: 'en', pending: true },
  ])('stored $stored, web view $locale: dark $dark, language $lang', async ({ stored, locale, dark, lang, pending }) => {
    const { page, context } = await h.open({ path: '/logo.png', locale, stored });
    // no page script at all: what shows is the static page and its inline head script
    await context.route('**/_next/static/chunks/**', (route) => route.abort());
    await page.goto(h.server.origin + '/');
    const state = await page.evaluate(() => ({
      dark: document.documentElement.classList.contains('dark'),
      lang: document.documentElement.lang,
      pending: document.documentElement.hasAttribute('data-lang-pending'),
      navVisible: getComputedStyle(document.querySelector('[data-testid=studio-top-nav]')!).visibility === 'visible',
    }));
    expect(state).toEqual({ dark, lang, pending, navVisible: !pending });
  });

  it('the pre-rendered frame is the first screen, shown in the user’s language once hydrated', async () => {
    const { page } = await openStudio({ locale: 'en-US' });
    expect(await page.evaluate(() => document.documentElement.hasAttribute('data-lang-pending'))).toBe(false);
    expect(await tabLabel(page, 'library')).toBe('Library');
  });
});

describe('the hero at rest', () => {
  const running = (page: Page) => page.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running').length);
  const motion = (page: Page) => page.getByTestId('hero-orbs').getAttribute('data-motion');

  it('opens at rest (pre-rendered so), moves on input, rests when the window loses the focus, never under reduced motion', async () => {
    expect(fs.readFileSync(path.join(EXPORT_DIR, 'index.html'), 'utf8')).toContain('data-motion="paused"');
    const { page } = await openStudio();
    expect([await motion(page), await running(page)]).toEqual(['paused', 0]);
    await page.mouse.move(200, 200);
    await page.mouse.move(220, 240);
    await expect.poll(() => motion(page)).toBe('on');
    expect(await running(page)).toBeGreaterThan(0);
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await expect.poll(() => motion(page)).toBe('paused');
    expect(await running(page)).toBe(0);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));

    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.mouse.move(300, 300);
    await expect.poll(() => motion(page)).toBe('on');
    expect(await running(page)).toBe(0);
  });
});

describe('an agent’s export on a fresh page', () => {
  it('loads the export pipeline when asked and hands it the waiting request', async () => {
    const { shell, console: lines } = await openStudio();
    await shell.emit('mcp://export-project', { project_id: 'agent-asked', output_path: null, quality: '720p' });
    // the pipeline took it: the project is not on this machine
    await expect.poll(() => lines.some((l) => l.includes('Không tìm thấy dự án: agent-asked')), { timeout: 60_000 }).toBe(true);
  });
});
