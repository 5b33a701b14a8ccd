// The music library in Chromium against a stand-in static host serving cuts
// made by our audio script: search, saved list, chips, audition with
// next/wrap at a cut's end, and Use handing the cut over.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import { startStaticHost, type StaticHost } from '../harness/static-host';
// @ts-expect-error a plain build script without type declarations
import { catalogTracks, writeTrackAudio } from '../../scripts/make-music-audio.mjs';

interface Row { id: string; title: string; category: string }
let h: Harness;
let host: StaticHost;
let dir: string;
let rows: Row[];

beforeAll(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-music-'));
  const { tracks } = (await catalogTracks()) as { tracks: Row[] };
  // two rows with distinct titles, one of them a song
  rows = [tracks.find((t) => t.id === 'track_relax_004')!, tracks.find((t) => t.id === 'track_songs_007')!];
  for (const r of rows) await writeTrackAudio(r, ['15s'], dir);
  host = await startStaticHost(dir);
  h = await startHarness();
});
afterAll(async () => {
  await h?.close();
  await host?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

describe('music library browser', () => {
  it('searches, saves, auditions with next and wrap, and hands the cut over', { timeout: 180_000 }, async () => {
    const m = await h.mount('MusicLibraryBrowser', { isOpen: true }, {
      spies: ['onClose', 'onSelectTrackForVideo'],
      stored: { fennick_lang: 'en' },
      services: { musicCdnUrl: host.origin },
    });
    const { page } = m;
    await expect.poll(() => page.locator('li[data-track-id]').count(), { timeout: 30_000 }).toBeGreaterThan(100);
    const search = page.getByRole('searchbox', { name: 'Search' });
    for (const r of rows) {
      await search.fill(r.title.toUpperCase());
      await page.locator(`li[data-track-id="${r.id}"]`).getByRole('button', { name: 'Save' }).click();
    }
    // the artist and both category names are searched too
    await search.fill('thư giãn');
    await expect.poll(() => page.locator('li[data-track-id^="track_relax_"]').count()).toBe(29);
    expect(await page.locator('li[data-track-id]:not([data-track-id^="track_relax_"])').count()).toBe(0);
    await search.fill('');
    await page.getByRole('tab', { name: 'Saved (2)' }).click();
    expect(await page.locator('li[data-track-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-track-id')))).toEqual(rows.map((r) => r.id));
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_saved_music_tracks')))!)).toEqual(rows.map((r) => r.id));

    // a chip picks every row's cut; the row's own choice wins over it
    await page.getByRole('button', { name: '15s', exact: true }).click();
    const cutOf = (id: string) => page.locator(`li[data-track-id="${id}"] select`).inputValue();
    expect([await cutOf(rows[0]!.id), await cutOf(rows[1]!.id)]).toEqual(['15s', '15s']);

    const audio = page.getByTestId('music-audio');
    const src = () => audio.evaluate((a: HTMLAudioElement) => a.currentSrc);
    const now = () => page.getByTestId('music-now-playing').textContent();
    await page.locator(`li[data-track-id="${rows[0]!.id}"]`).getByRole('button', { name: 'Play ' + rows[0]!.title }).click();
    await expect.poll(() => audio.evaluate((a: HTMLAudioElement) => a.currentTime), { timeout: 30_000 }).toBeGreaterThan(0.3);
    expect(await src()).toBe(`${host.origin}/relax/${rows[0]!.id}_15s.mp3`);
    // clicking the playing cut pauses it, clicking again resumes
    await page.getByRole('button', { name: 'Pause ' + rows[0]!.title }).click();
    await expect.poll(() => audio.evaluate((a: HTMLAudioElement) => a.paused)).toBe(true);
    await page.locator(`li[data-track-id="${rows[0]!.id}"]`).getByRole('button', { name: 'Play ' + rows[0]!.title }).click();
    await expect.poll(() => audio.evaluate((a: HTMLAudioElement) => a.paused)).toBe(false);

    // at the cut's end the next track of the list plays
    await audio.evaluate((a: HTMLAudioElement) => (a.currentTime = a.duration - 0.3));
    await expect.poll(now, { timeout: 30_000 }).toBe(`${rows[1]!.title} (15s)`);
    await expect.poll(src).toBe(`${host.origin}/songs/${rows[1]!.id}_15s.mp3`);
    // next wraps to the first, previous wraps to the last
    await page.getByRole('button', { name: 'Next track' }).click();
    await expect.poll(now).toBe(`${rows[0]!.title} (15s)`);
    await page.getByRole('button', { name: 'Previous track' }).click();
    await expect.poll(now).toBe(`${rows[1]!.title} (15s)`);
    expect(host.requests.some((r) => r.includes('bytes='))).toBe(true);

    await page.locator(`li[data-track-id="${rows[1]!.id}"] select`).selectOption('full');
    await page.locator(`li[data-track-id="${rows[1]!.id}"]`).getByRole('button', { name: 'Use' }).click();
    const calls = await m.calls();
    expect(calls.map((c) => [c.name, c.args])).toEqual([
      ['onSelectTrackForVideo', [`${host.origin}/songs/${rows[1]!.id}_full.mp3`, `${rows[1]!.title} (full)`]],
      ['onClose', []],
    ]);
    expect(m.errors).toEqual([]);
  });

  it('leaves the player stopped when a cut cannot be played', { timeout: 60_000 }, async () => {
    const m = await h.mount('MusicLibraryBrowser', { isOpen: true }, { stored: { fennick_lang: 'en' }, services: { musicCdnUrl: host.origin } });
    await expect.poll(() => m.page.locator('li[data-track-id]').count(), { timeout: 30_000 }).toBeGreaterThan(100);
    // only two tracks' 15 s cuts exist on the host
    await m.page.locator(`li[data-track-id="${rows[0]!.id}"]`).getByRole("button", { name: "Play " + rows[0]!.title }).click();
    await expect.poll(() => m.page.getByTestId('music-player').count(), { timeout: 30_000 }).toBe(0);
    expect(await m.page.getByTestId('music-audio').evaluate((a: HTMLAudioElement) => a.paused)).toBe(true);
  });
});
