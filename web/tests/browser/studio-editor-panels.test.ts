// The studio editor with its hosted panels: what the user does in the text
// library, the inspector, the audio panel and the canvas settings reaches the
// project the editor saves. The cloud is a fake on 127.0.0.1 that refuses all
// but caption recognition.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import { FakeShell } from '../harness/shell';

let h: Harness;
let cloud: http.Server;
let cloudUrl = '';
const captionRequests: unknown[] = [];

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  cloud = http.createServer((req, res) => {
    const head = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Credentials': 'true', 'Access-Control-Allow-Headers': 'Authorization, Content-Type', 'Access-Control-Allow-Methods': 'GET, POST, PATCH', 'Content-Type': 'application/json' };
    if (req.method === 'POST' && req.url === '/api/ai/motion/transcribe-caption') {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        captionRequests.push(JSON.parse(body));
        res.writeHead(200, head);
        res.end(JSON.stringify({ success: true, language: 'en', segments: [{ id: 0, start: 0, end: 1.2, text: 'Hello' }, { id: 1, start: 1.2, end: 2.5, text: 'world' }] }));
      });
      return;
    }
    res.writeHead(req.method === 'OPTIONS' ? 204 : 404, head);
    res.end(req.method === 'OPTIONS' ? '' : '{"detail":"no route"}');
  });
  await new Promise<void>((r) => cloud.listen(0, '127.0.0.1', r));
  cloudUrl = 'http://127.0.0.1:' + (cloud.address() as AddressInfo).port;
});
afterAll(async () => {
  await h?.close();
  await new Promise<void>((r) => (cloud ? cloud.close(() => r()) : r()));
});

const project = (id: string, extra: Record<string, unknown> = {}) => ({
  project_id: id,
  local_only: true,
  title: 'Panels',
  aspect_ratio: '9:16',
  scenes: [{ scene_id: 1, title: 'One', duration_sec: 3 }, { scene_id: 2, title: 'Two', duration_sec: 3 }],
  ...extra,
});

async function mountEditor(id: string, extra: Record<string, unknown> = {}) {
  const m = await h.mount('AIVideoEditorStudio', { projectId: id, projectData: project(id, extra) }, { services: { aiServiceUrl: cloudUrl + '/api' }, spies: ['onBack'] });
  await m.page.getByTestId('studio-editor').waitFor();
  return m;
}

/** Saves through the header and answers the stored document. */
async function saved(page: Page, id: string): Promise<Record<string, unknown>> {
  await page.evaluate((k) => localStorage.removeItem(k), 'fennick_project_' + id);
  await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
  await expect.poll(() => page.evaluate((k) => localStorage.getItem(k) !== null, 'fennick_project_' + id)).toBe(true);
  return page.evaluate((k) => JSON.parse(localStorage.getItem(k)!), 'fennick_project_' + id);
}

describe('AIVideoEditorStudio panels', () => {
  it('the scene list selects, the text library adds to the active scene and the inspector restyles it', async () => {
    const m = await mountEditor('pn1');
    const { page } = m;
    // the assets tab is open first: picking the second scene makes it active
    const two = page.getByTestId('studio-left-drawer').getByRole('button', { name: 'Two (3s)' });
    await two.click();
    await expect.poll(() => two.getAttribute('aria-pressed')).toBe('true');

    await page.getByRole('button', { name: 'Text & Library (Chữ nghệ thuật & Stickers/Logo)' }).click();
    await page.locator('[data-template="heading"]').click();
    const el = page.locator('#corvane-video-stage [data-element-id]');
    await expect.poll(() => el.count()).toBe(1);
    // adding opens the inspector on the new element
    const inspector = page.getByTestId('element-inspector');
    await inspector.waitFor();
    await inspector.getByRole('slider', { name: 'Cỡ chữ' }).fill('50');
    await inspector.getByRole('textbox', { name: 'Nội dung' }).fill('Xin chào');
    await expect.poll(() => el.evaluate((e) => { const body = e.querySelector('*') ?? e; return [body.textContent, getComputedStyle(body).fontSize]; })).toEqual(['Xin chào', '50px']);

    const doc = await saved(page, 'pn1');
    const scenes = doc.scenes as { elements?: { content: string; style: { fontSize: number } }[] }[];
    expect(scenes[0]!.elements ?? []).toEqual([]);
    expect(scenes[1]!.elements!.map((e) => [e.content, e.style.fontSize])).toEqual([['Xin chào', 50]]);
    expect(m.errors).toEqual([]);
  });

  it('the audio panel and the canvas settings write the project; the music library opens from "Thư Viện"', async () => {
    const m = await mountEditor('pn2');
    const { page } = m;
    await page.getByRole('button', { name: 'Voice & Music Mixer' }).click();
    await page.getByRole('slider', { name: 'Âm lượng nhạc nền' }).fill('1.5');
    await page.getByText('Thư Viện', { exact: true }).click();
    await page.getByRole('heading', { name: 'Sound & Music Library' }).waitFor();
    await page.getByRole('dialog', { name: 'Sound & Music Library' }).getByRole('button', { name: /^(Close|Đóng)$/ }).click();
    await expect.poll(() => page.getByRole('heading', { name: 'Sound & Music Library' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Canvas Settings' }).click();
    await page.getByText('Midnight Slate', { exact: true }).click();
    // not a paper-cutout style: no language version offered
    expect(await page.getByText('🌐 Change language').count()).toBe(0);

    const doc = await saved(page, 'pn2');
    expect([doc.bgm_volume, doc.bg_color]).toEqual([1.5, '#0F172A']);
    expect(m.errors).toEqual([]);
  });

  it('captions from the voice come from the cloud when this machine has no recogniser', async () => {
    const voice = cloudUrl + '/voice.mp3';
    const m = await mountEditor('pn7', { audio_url: voice });
    const { page } = m;
    await page.getByRole('button', { name: 'Auto-Captions AI (Phụ Đề Tự Động)' }).click();
    await page.getByRole('tab', { name: /^Create New/ }).click();
    await page.getByRole('button', { name: 'Generate Voice Captions (Whisper AI)' }).click();
    await expect.poll(() => page.locator('[data-track-id="track_captions"] [data-item-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-item-id')))).toEqual(['cap_0', 'cap_1']);
    expect(captionRequests).toEqual([{ audio_url: voice, language: expect.any(String) }]);
    const doc = await saved(page, 'pn7');
    expect((doc.whisper_original_segments as { text: string }[]).map((c) => c.text)).toEqual(['Hello', 'world']);
  });

  it('a paper-cutout project offers its language version from the canvas settings', async () => {
    const m = await mountEditor('pn3', { visual_style: 'vox_paper_cutout' });
    const { page } = m;
    await page.getByRole('button', { name: 'Canvas Settings' }).click();
    await page.getByText('🌐 Change language').click();
    await page.getByRole('heading', { name: '🌐 Change language' }).waitFor();
    expect(m.errors).toEqual([]);
  });
});

describe('AIVideoEditorStudio captions of a local-only project', () => {
  it("are written to disk by the editor's save alone, never by a second writer holding an older copy", async () => {
    const saves: string[] = [];
    const doc = project('lc1');
    const shell = new FakeShell({
      load_project_json_file: () => JSON.stringify(doc),
      save_project_json_file: (a) => {
        saves.push(String(a.jsonData ?? a.json_data ?? JSON.stringify(a)));
        return true;
      },
    });
    const m = await h.mount('AIVideoEditorStudio', { projectId: 'lc1', projectData: doc }, { shell, services: { aiServiceUrl: cloudUrl + '/api' } });
    const { page } = m;
    await page.getByRole('button', { name: 'Auto-Captions AI (Phụ Đề Tự Động)' }).click();
    await page.getByRole('tab', { name: /^(Create New|Tạo Mới)/ }).click();
    await page.getByRole('button', { name: 'Add Manual Subtitle Segment' }).click();
    await expect.poll(() => page.locator('[data-track-id="track_captions"] [data-item-id]').count()).toBe(1);
    await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
    await expect.poll(() => saves.length).toBeGreaterThan(0);
    expect(saves.map((s) => JSON.parse(s).whisper_original_segments?.length)).toEqual([1]);
  });
});

describe('AIVideoEditorStudio header', () => {
  it('the voice menu, "Sync Animation", "Lưu Mẫu" and the project information act on the project', async () => {
    const m = await mountEditor('hd1', { visual_style: 'handdrawn_fast_doodle', audio_url: '/voice-vi.mp3', voice_duration_sec: 9, original_audio_url: '/voice-vi.mp3', dubbed_audio_url: '/missing/voice-en.mp3', dubbed_meta: { target_lang: 'en' } });
    const { page } = m;
    page.on('dialog', (d) => void (d.type() === 'prompt' ? d.accept('Mẫu phấn trắng') : d.dismiss()));

    // 3 s + 3 s of scenes follow the 9 s voice
    await page.getByRole('button', { name: 'Sync Animation' }).click();
    const items = () => page.locator('[data-track-id="track_video"] [data-item-id]').evaluateAll((els) => els.map((e) => e.textContent?.replace(/[⋯✕]/g, '')));
    await expect.poll(items).toEqual(['One (4.5s)', 'Two (4.5s)']);

    await page.getByRole('button', { name: 'Chọn Audio Ngôn Ngữ' }).click();
    const menu = page.getByRole('list', { name: 'Chọn Audio Ngôn Ngữ' });
    expect(await menu.locator('li').evaluateAll((els) => els.map((e) => e.textContent))).toEqual(['🎙️ Audio Hiện Tại (Active)Nghe thửĐang chọn', '🇺🇸 EnglishNghe thửDùng']);
    await menu.locator('[data-voice-entry="lang_en"]').getByRole('button', { name: 'Dùng' }).click();
    await page.getByRole('button', { name: 'Chọn Audio Ngôn Ngữ' }).click();
    await expect.poll(() => menu.locator('li').evaluateAll((els) => els.map((e) => e.textContent))).toEqual(['🎙️ Audio Hiện Tại (Active)Nghe thửĐang chọn', '🎙️ Audio Gốc (Mặc định)Nghe thửDùng']);

    await page.getByRole('button', { name: 'Lưu Mẫu' }).click();
    await page.getByText('✅ Đã lưu mẫu: Mẫu phấn trắng').waitFor();
    const templates = await page.evaluate(() => JSON.parse(localStorage.getItem('fennick_user_templates') ?? '[]'));
    expect(templates.map((t: { name: string; visual_style: string; scenes: unknown[] }) => [t.name, t.visual_style, t.scenes.length])).toEqual([['Mẫu phấn trắng', 'handdrawn_fast_doodle', 2]]);

    await page.getByRole('button', { name: 'Thông tin dự án' }).click();
    expect(await page.getByTestId('project-info').textContent()).toBe('IDhd1Phong cáchhanddrawn_fast_doodlePhân cảnh2Thời lượng00:09.00');

    const doc = await saved(page, 'hd1');
    expect([doc.audio_url, (doc.scenes as { duration_sec: number }[]).map((s) => s.duration_sec)]).toEqual(['/missing/voice-en.mp3', [4.5, 4.5]]);
  });

  it('a music-led project has no voice menu and no "Sync Animation"', async () => {
    const m = await mountEditor('hd2', { visual_style: 'product_ads_motion' });
    await m.page.getByRole('button', { name: 'Lưu Mẫu' }).waitFor();
    expect(await m.page.getByRole('button', { name: /Chọn Audio Ngôn Ngữ|Sync Animation/ }).count()).toBe(0);
  });
});
