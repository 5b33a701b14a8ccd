// The subtitles panel and the translation modal in Chromium: "By Scene"
// editing, an SRT for the translated track, the bilingual export saved
// through the desktop, and AI answers matched to the lines sent.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import { FakeShell } from '../harness/shell';

let h: Harness;
let cloud: http.Server;
let cloudUrl = '';
let answer: unknown = {};
const sent: unknown[] = [];

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  cloud = http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Credentials': 'true' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST', 'Access-Control-Allow-Headers': 'Authorization, Content-Type' });
      res.end();
      return;
    }
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      if (req.url === '/api/ai/motion/translate-caption') sent.push(JSON.parse(body));
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
      res.end(req.url === '/api/ai/motion/translate-caption' ? JSON.stringify(answer) : '{}');
    });
  });
  await new Promise<void>((r) => cloud.listen(0, '127.0.0.1', r));
  cloudUrl = 'http://127.0.0.1:' + (cloud.address() as AddressInfo).port;
});
afterAll(async () => {
  await h?.close();
  await new Promise<void>((r) => (cloud ? cloud.close(() => r()) : r()));
});

const seg = (id: string, start: number, end: number, text: string) => ({ id, start, end, text });
const original = [seg('a', 0, 1.5, 'one'), seg('b', 2, 3, 'two'), seg('c', 3.2, 4.5, 'three'), seg('d', 5, 5.8, 'four')];
const spans = [
  { id: '1', start: 0, end: 3 },
  { id: '2', start: 3, end: 6 },
];
const press = (page: Page, name: string) => page.getByRole('button', { name, exact: true }).click();

describe('SubtitlesPanel', () => {
  it("edits 'By Scene' only the current scene's lines and applies only those", async () => {
    const m = await h.mount('SubtitlesProbe', { original, translated: [], sceneSpans: spans, activeSceneId: '2' }, { spies: ['onChangeSegments', 'onApplyTracks'] });
    const { page } = m;
    await page.getByRole('tab', { name: /^Edit/ }).click();
    const texts = () => page.getByTestId('edit-row').getByLabel('Text').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));
    await expect.poll(texts).toEqual(['three', 'four']);
    await page.getByTestId('edit-row').first().getByLabel('Text').fill('THREE');
    await press(page, 'Apply to Video');
    const calls = (await m.calls()).filter((c) => c.name === 'onChangeSegments');
    const applied = calls[0]!.args[0] as { id: string; text: string; words: unknown[] }[];
    expect(applied.map((s) => [s.id, s.text])).toEqual([['a', 'one'], ['b', 'two'], ['c', 'THREE'], ['d', 'four']]);
    expect(applied[2]!.words).toHaveLength(1);
    await press(page, 'Full Timeline');
    await expect.poll(texts).toEqual(['one', 'two', 'THREE', 'four']);
  });

  it('gives an imported SRT to the translated track and switches to bilingual', async () => {
    const m = await h.mount('SubtitlesProbe', { original, translated: [], sceneSpans: spans, activeSceneId: '1' }, { spies: ['onChangeSegments', 'onApplyTracks'] });
    const { page } = m;
    await page.getByRole('tab', { name: /^Tools/ }).click();
    await page.getByLabel('SRT file').setInputFiles({ name: 'vi.srt', mimeType: 'application/x-subrip', buffer: Buffer.from('1\n00:00:00,000 --> 00:00:01,500\nmột\n\n2\n00:00:02,000 --> 00:00:03,000\nhai\n') });
    await press(page, 'Translated track');
    await expect.poll(() => page.getByTestId('mode').textContent()).toBe('bilingual');
    const call = (await m.calls()).find((c) => c.name === 'onApplyTracks')!;
    expect((call.args[1] as { text: string }[]).map((s) => s.text)).toEqual(['một', 'hai']);
    expect((call.args[0] as unknown[]).length).toBe(4);
  });

  it('saves a bilingual SRT through the desktop, pairing by id, else by position', async () => {
    const shell = new FakeShell({
      get_default_video_dir: '/home/u/Movies',
      save_video_file_base64: (a: { filePath: string }) => a.filePath,
      show_in_folder: null,
    });
    const translated = [seg('b', 2, 3, 'hai'), { start: 0, end: 1, text: 'ba' }, seg('a', 0, 1.5, 'một')];
    const m = await h.mount('SubtitlesProbe', { original: original.slice(0, 3).map((s, i) => (i === 2 ? { ...s, id: undefined } : s)), translated, sceneSpans: spans, activeSceneId: '1' }, { shell, spies: ['onChangeSegments', 'onApplyTracks'] });
    const { page } = m;
    await page.getByRole('tab', { name: /^Tools/ }).click();
    await page.getByLabel('Export track').selectOption('bilingual');
    await press(page, 'Export .SRT');
    await expect.poll(() => shell.calls.filter((c) => c.cmd === 'save_video_file_base64').length).toBe(1);
    const args = shell.calls.find((c) => c.cmd === 'save_video_file_base64')!.args as { filePath: string; base64Data: string };
    expect(args.filePath).toMatch(/^\/home\/u\/Movies\/fennick_bilingual_\d+\.srt$/);
    const text = Buffer.from(args.base64Data.split(';base64,')[1]!, 'base64').toString('utf8');
    expect(text).toBe(
      '1\n00:00:00,000 --> 00:00:01,500\none\nmột\n\n2\n00:00:02,000 --> 00:00:03,000\ntwo\nhai\n\n3\n00:00:03,200 --> 00:00:04,500\nthree\nmột\n',
    );
    await expect.poll(() => shell.calls.some((c) => c.cmd === 'show_in_folder')).toBe(true);
  });
});

describe('SubtitleTranslationModal', () => {
  const services = () => ({ aiServiceUrl: cloudUrl + '/api', communityWorkerUrl: cloudUrl, authEmulatorUrl: cloudUrl, firebase: { apiKey: 'k', projectId: 'p', authDomain: '127.0.0.1', appId: '1:1:web:1' } });

  it.each([
    ['by the ids sent', { segments: [seg('c', 0, 0, 'ba'), seg('a', 0, 0, 'một'), seg('b', 0, 0, 'hai')] }, ['một', 'hai', 'ba']],
    ['by position without ids', { segments: [{ text: 'một' }, { text: 'hai' }, { text: 'ba' }] }, ['một', 'hai', 'ba']],
  ])('matches an AI answer %s and saves both tracks', async (_n, reply, expected) => {
    answer = reply;
    sent.length = 0;
    const m = await h.mount(
      'SubtitleTranslationModal',
      { originalSegments: [original[2], original[0], original[1]], originalLanguage: 'en', targetLanguage: 'vi' },
      { services: services(), spies: ['onClose', 'onSaveOriginal', 'onSaveBilingual'] },
    );
    const { page } = m;
    await press(page, 'AI Translate');
    const translations = () => page.getByLabel('Translation').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));
    await expect.poll(translations, { timeout: 20_000 }).toEqual(expected);
    expect((sent[0] as { segments: { id: string }[]; target_language: string }).segments.map((s) => s.id)).toEqual(['a', 'b', 'c']);
    await press(page, '💾 Save & Apply Bilingual');
    const call = (await m.calls()).find((c) => c.name === 'onSaveBilingual')!;
    expect((call.args[1] as { text: string; start: number }[]).map((s) => [s.text, s.start])).toEqual([['một', 0], ['hai', 2], ['ba', 3.2]]);
    expect(call.args[2]).toBe('bilingual');
  });

  it('fails clearly on an answer without segments and keeps the lines', async () => {
    answer = { segments: [] };
    const m = await h.mount('SubtitleTranslationModal', { originalSegments: original.slice(0, 1) }, { services: services(), spies: ['onClose', 'onSaveOriginal', 'onSaveBilingual'] });
    await press(m.page, 'AI Translate');
    await m.page.getByRole('alert').filter({ hasText: 'Failed to receive translated data from AI.' }).waitFor();
    expect(await m.page.getByLabel('Original').inputValue()).toBe('one');
  });
});
