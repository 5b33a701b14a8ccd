// The frame's dialogs mounted by name through the component harness: the
// modal primitive's focus trap, inert page and stack, and the behaviour of
// the first-run dialogs and the background-job widget.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import { FakeShell } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['long.mp4'] });
});
afterAll(() => h?.close());

const focusedTestId = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('data-testid') ?? null);

async function tabs(page: Page, n: number, shift = false): Promise<(string | null)[]> {
  const seen: (string | null)[] = [];
  for (let i = 0; i < n; i++) {
    await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
    seen.push(await focusedTestId(page));
  }
  return seen;
}

describe('modal primitive', () => {
  it('keeps Tab inside the top dialog, makes the rest inert, and Escape closes only the top one', async () => {
    const m = await h.mount('ModalStackDemo', {}, { spies: ['onCloseOuter', 'onCloseInner'] });
    const { page } = m;
    await page.getByTestId('outer-a').waitFor();
    expect(await tabs(page, 3)).toEqual(['outer-a', 'outer-b', 'outer-a']);
    expect(await tabs(page, 1, true)).toEqual(['outer-b']);
    expect(await page.getByTestId('page-button').evaluate((el) => el.closest('[inert]') !== null)).toBe(true);

    await page.getByTestId('outer-a').click();
    await page.getByTestId('inner-a').waitFor();
    expect(await tabs(page, 3)).toEqual(['inner-a', 'inner-b', 'inner-a']);
    expect(await page.getByTestId('outer-b').evaluate((el) => el.closest('[inert]') !== null)).toBe(true);

    await page.keyboard.press('Escape');
    await page.getByTestId('inner-a').waitFor({ state: 'detached' });
    expect((await m.calls()).map((c) => c.name)).toEqual(['onCloseInner']);
    // the outer dialog takes keys again; focus went back to the button that opened the inner one
    expect(await focusedTestId(page)).toBe('outer-a');
    expect(await page.getByTestId('outer-b').evaluate((el) => el.closest('[inert]') !== null)).toBe(false);

    await page.keyboard.press('Escape');
    await page.getByTestId('outer-a').waitFor({ state: 'detached' });
    expect((await m.calls()).map((c) => c.name)).toEqual(['onCloseInner', 'onCloseOuter']);
    expect(await page.evaluate(() => document.querySelectorAll('[inert]').length)).toBe(0);
    expect(m.errors).toEqual([]);
  });
});

describe('first-run dialogs', () => {
  it('the intro video counts down to its skip button, and Escape closes it only once skipping is allowed', async () => {
    const m = await h.mount(
      'IntroVideoModal',
      { isOpen: true, src: h.fixtureUrl('long.mp4') },
      { spies: ['onClose'], stored: { fennick_lang: 'vi' } },
    );
    const { page } = m;
    const skip = page.getByRole('button', { name: /^Bỏ qua/ });
    await expect.poll(() => skip.innerText()).toBe('Bỏ qua sau 10s');
    expect(await skip.isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    const seek = (sec: number) =>
      page.evaluate((s) => {
        const v = document.querySelector('video')!;
        v.pause();
        v.currentTime = s;
      }, sec);
    await seek(4.2);
    await expect.poll(() => skip.innerText()).toBe('Bỏ qua sau 6s');
    expect(await m.calls()).toEqual([]);
    await seek(10.5);
    await expect.poll(() => skip.innerText()).toBe('Bỏ qua');
    expect(await skip.isDisabled()).toBe(false);
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await m.calls()).map((c) => c.name)).toEqual(['onClose']);
  });

  it('an intro that cannot be played (no network) says why and lets the user in at once', async () => {
    // nothing listens on port 9 of the loopback: the fetch fails as it does offline
    const m = await h.mount('IntroVideoModal', { isOpen: true, src: 'http://127.0.0.1:9/intro.mp4' }, { spies: ['onClose'], stored: { fennick_lang: 'en' } });
    const { page } = m;
    await page.getByRole('alert').filter({ hasText: 'The intro video could not be played' }).waitFor();
    expect(await page.getByText('Loading intro video...').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Skip' }).isDisabled()).toBe(false);
    await page.getByRole('button', { name: 'Enter App' }).click();
    await expect.poll(async () => (await m.calls()).map((c) => c.name)).toEqual(['onClose']);
  });

  it('the AI consent is accepted only with its box ticked, and writes both keys', async () => {
    const m = await h.mount('AiDataConsentModal', { isOpen: true }, { spies: ['onAccept', 'onDecline'], stored: { fennick_lang: 'en' } });
    const { page } = m;
    const agree = page.getByRole('button', { name: 'Agree & Continue' });
    await agree.waitFor();
    expect(await agree.isDisabled()).toBe(true);
    await agree.click({ force: true });
    expect(await m.calls()).toEqual([]);
    await page.getByRole('checkbox').check();
    await agree.click();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onAccept']);
    const keys = await page.evaluate(() => [
      localStorage.getItem('fennick_ai_consent_accepted_v1'),
      localStorage.getItem('fennick_ai_permissions_accepted'),
    ]);
    expect(keys).toEqual(['true', 'true']);

    await page.getByRole('button', { name: 'Decline' }).click();
    expect((await m.calls()).map((c) => c.name)).toEqual(['onAccept', 'onDecline']);
  });
});

describe('background-job widget', () => {
  it('clamps its bar to 5..100 % and rounds the shown percentage', async () => {
    const m = await h.mount(
      'BackgroundJobWidget',
      { isOpen: true, isMinimized: false, progressPercent: 2, remainingSeconds: 75 },
      { spies: ['onToggleMinimize'], stored: { fennick_lang: 'en' } },
    );
    const bar = m.page.getByTestId('background-job-bar');
    await bar.waitFor();
    const width = () => bar.evaluate((el) => (el as HTMLElement).style.width);
    for (const [given, expected] of [
      [2, '5%'],
      [42.4, '42.4%'],
      [150, '100%'],
      [Number.NaN, '5%'],
    ] as const) {
      await m.update({ progressPercent: given });
      await expect.poll(width).toBe(expected);
    }
    expect(await m.page.getByText('01:15').count()).toBe(1);
  });
});

describe('shell events in a component', () => {
  it('a component hears a shell event while mounted and nothing after unmounting', async () => {
    const shell = new FakeShell({});
    const m = await h.mount('ShellEventProbe', {}, { spies: ['onPayload'], shell });
    await m.page.getByTestId('shell-event-probe').waitFor();
    await shell.emit('whisper-download-progress', { percent: 1 });
    await expect.poll(async () => (await m.calls()).length).toBe(1);
    await m.unmount();
    await shell.emit('whisper-download-progress', { percent: 2 });
    expect((await m.calls()).map((c) => c.args[0])).toEqual([{ percent: 1 }]);
  });
});
