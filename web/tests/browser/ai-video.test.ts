// The AI video tab in Chromium against a fake cloud and the fake account
// service on 127.0.0.1, timers on the browser's clock: sign-in and consent
// gates, narration routing, the launch's waits, opening projects, the recent
// strip's events, the empty project and the compact screen.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import zlib from 'node:zlib';
import type { Locator, Page } from 'playwright-core';
import { acceptDialogs, ensureExport, startHarness, type Harness } from '../harness/harness';
import { startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';
import { startFakeCloud, type FakeCloud } from '../harness/fake-cloud';
import { FakeShell } from '../harness/shell';
import { encodeWavBytes } from '@/export/wav';
import { VIETNAMESE_VOICES_CENTRAL, VIETNAMESE_VOICES_NORTH, VIETNAMESE_VOICES_SOUTH } from '@/i18n/language-voice-tables';

let h: Harness;
let accounts: FakeAccountService;
let cloud: FakeCloud;

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  accounts = await startFakeAccountService();
  accounts.addAccount({ email: 'mai@example.com', password: 'secret-pass', emailVerified: true });
  cloud = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await cloud?.close();
});
beforeEach(() => cloud.reset());

const CONSENTED = { fennick_ai_consent_accepted_v1: 'true', fennick_has_watched_intro_v1: 'true' };
const PROJECTS = '/api/ai/motion/projects';

async function mountTab(o: { signedIn?: boolean; stored?: Record<string, string>; shell?: FakeShell; lang?: 'vi' | 'en' } = {}) {
  const m = await h.mount('AuthAiVideoTab', o.signedIn === false ? {} : { signInAs: { email: 'mai@example.com', password: 'secret-pass' } }, {
    stored: { fennick_lang: o.lang ?? 'vi', ...CONSENTED, ...o.stored },
    shell: o.shell,
    services: { aiServiceUrl: cloud.url + '/api', authEmulatorUrl: accounts.url, firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' } },
  });
  const dialogs = acceptDialogs(m.page);
  if (o.signedIn !== false) await m.page.getByTestId('auth-state').getByText('user:mai@example.com').waitFor();
  else await m.page.locator('[data-testid="auth-state"][data-initialized="true"]').waitFor();
  return { ...m, dialogs };
}

/** A new video in the style last used (the draft's), at step 2. */
async function atStepTwo(style: string, o: Parameters<typeof mountTab>[0] = {}) {
  const m = await mountTab({ ...o, stored: { fennick_wizard_draft: JSON.stringify({ visualStyle: style }), ...o.stored } });
  await m.page.getByRole('button', { name: 'Tạo Video Mới' }).click();
  await m.page.locator('[data-step="1"]').waitFor();
  await m.page.getByRole('button', { name: 'Tiếp tục' }).click();
  return m;
}

const seen = (path: string) => cloud.seen.filter((r) => r.path === path);

/** From the home to step 3.3 with an idea typed at step 2. */
async function toNarration(page: Page, idea: string, en = false) {
  await page.getByRole('button', { name: en ? 'New Project' : 'Tạo Video Mới' }).click();
  await page.getByTestId('ai-video-wizard').waitFor();
  const next = page.getByRole('button', { name: en ? 'Continue' : 'Tiếp tục' });
  await next.click();
  await page.getByRole('textbox', { name: en ? 'Video Prompt Concept' : 'Mô tả ý tưởng video (Prompt)' }).fill(idea);
  for (let i = 0; i < 3; i++) await next.click();
  await page.locator('[data-step="3.3"]').waitFor();
}

describe('gates', () => {
  it('signed out: the notice, the sign-in dialog 400 ms later, no wizard', async () => {
    const { page } = await mountTab({ signedIn: false });
    // paused: an installed clock still runs at the machine's pace
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1_000);
    await page.getByRole('button', { name: 'Tạo Video Mới' }).click();
    await page.getByTestId('tab-notice').getByText('🔐 Vui lòng đăng nhập để tạo video AI').waitFor();
    expect(await page.getByTestId('ai-video-wizard').count()).toBe(0);
    const signIn = page.getByRole('textbox', { name: 'Email' });
    expect(await signIn.count()).toBe(0);
    await page.clock.runFor(400);
    await signIn.waitFor();
    expect(await page.getByTestId('ai-video-wizard').count()).toBe(0);
  });

  it('without the consent flag the consent dialog opens; accepting opens the wizard on the restored style', async () => {
    const { page } = await mountTab({ stored: { fennick_ai_consent_accepted_v1: '', fennick_wizard_draft: JSON.stringify({ visualStyle: 'science_explainer' }) } });
    await page.evaluate(() => localStorage.removeItem('fennick_ai_consent_accepted_v1'));
    await page.getByRole('button', { name: 'Tạo Video Mới' }).click();
    const consent = page.getByRole('dialog');
    await consent.waitFor();
    expect(await page.getByTestId('ai-video-wizard').count()).toBe(0);
    await consent.getByRole('checkbox').check();
    await consent.getByRole('button', { name: 'Đồng ý & Tiếp tục' }).click();
    await page.locator('[data-step="1"]').waitFor();
    // without a style the wizard keeps the one last used
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByText('Đề bài toán học / Hiện tượng khoa học').waitFor();
  });
});

describe('dialogue casting', () => {
  it('"Đổi Giọng Đọc Nhân Vật B" opens the speaker voice dialog, whose answer replaces B and leaves A', async () => {
    // a new video keeps the style last used
    const { page } = await atStepTwo('dialogue_scene');
    const next = page.getByRole('button', { name: 'Tiếp tục' });
    await next.click();
    await page.locator('[data-step="3.1"]').waitFor();
    const draft = async () => JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}') as Record<string, Record<string, string>>;
    const before = await draft();
    await page.getByRole('button', { name: 'Đổi Giọng Đọc Nhân Vật B' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Tên nhân vật').fill('Hùng');
    const option = dialog.getByRole('listbox').getByRole('option').nth(1);
    const picked = (await option.textContent())!;
    await option.click();
    await dialog.getByRole('button', { name: 'Xác nhận' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('Hùng', { exact: true }).waitFor();
    // the wizard's draft follows its state
    await expect.poll(async () => (await draft()).speakerB?.name).toBe('Hùng');
    const after = await draft();
    expect(after.speakerB).toMatchObject({ voice_engine: 'orlune', language_code: 'vi' });
    expect(picked).toContain(after.speakerB!.voice_name);
    expect(after.speakerB!.voice_name).not.toBe(before.speakerB!.voice_name);
    expect(after.speakerA).toEqual(before.speakerA);
  });

  it('the studio background: a photo read into A, the ratio and look sent with the request, the picture shown; a failure alerts and keeps it', async () => {
    let fail = false;
    cloud.route('POST /api/ai/motion/generate-podcast-image', () =>
      fail ? { status: 500, body: { detail: 'Hết lượt tạo ảnh' } } : { body: { image_url: cloud.url + '/studio.png' } },
    );
    const { page, dialogs } = await atStepTwo('dialogue_scene');
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    const panel = page.getByTestId('podcast-studio');
    await panel.waitFor();
    const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');
    await panel.getByLabel('+ Ảnh A').setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: png });
    await panel.getByText('Đã tải ảnh nhân vật A').waitFor();
    await panel.getByText('Chưa có ảnh (AI vẽ tự do)').waitFor();
    await panel.getByRole('button', { name: /9:16 Dọc/ }).click();
    await panel.locator('[data-studio-style="anime_art"]').click();
    await panel.getByRole('button', { name: 'Tạo Ảnh Studio AI ✨' }).click();
    await panel.getByText('Ảnh Nền Podcast Studio Đã Sẵn Sàng').waitFor();
    const sent = seen('/api/ai/motion/generate-podcast-image')[0]!.json as Record<string, unknown>;
    expect(sent).toMatchObject({ topic: 'Chương trình Podcast Đối thoại Chuyên sâu', aspect_ratio: '9:16', studio_style: 'anime_art', image_provider: 'gemini' });
    expect(String(sent.speaker_a_image_url)).toMatch(/^data:image\/png;base64,/);
    expect(sent.speaker_b_image_url ?? null).toBeNull();
    expect(await panel.getByRole('img', { name: 'Ảnh Nền Podcast Studio' }).getAttribute('src')).toBe(cloud.url + '/studio.png');
    // the ratio reaches the wizard, whose draft follows it
    await expect.poll(async () => JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}').aspectRatio).toBe('9:16');

    fail = true;
    await panel.getByRole('button', { name: 'Tạo Lại Ảnh Studio 🔄' }).click();
    await expect.poll(() => dialogs).toEqual(['Hết lượt tạo ảnh']);
    await panel.getByRole('button', { name: 'Tạo Lại Ảnh Studio 🔄' }).waitFor();
    expect(await panel.getByRole('img', { name: 'Ảnh Nền Podcast Studio' }).getAttribute('src')).toBe(cloud.url + '/studio.png');
    await panel.getByRole('button', { name: 'Xóa', exact: true }).click();
    await panel.getByRole('button', { name: 'Tạo Ảnh Studio AI ✨' }).waitFor();
    expect(await panel.getByTestId('studio-picture').count()).toBe(0);
  });
});

/** A solid-colour RGBA PNG, `share` of its rows in `main`, the rest white. */
function solidPng(size: number, main: [number, number, number], share: number): Buffer {
  const chunk = (kind: string, data: Buffer) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(kind, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body) >>> 0);
    return Buffer.concat([len, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows: Buffer[] = [];
  for (let y = 0; y < size; y++) {
    const [r, g, b] = y < size * share ? main : [255, 255, 255];
    const row = Buffer.alloc(1 + size * 4);
    for (let x = 0; x < size; x++) row.set([r, g, b, 255], 1 + x * 4);
    rows.push(row);
  }
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

describe('financial panel', () => {
  it('refuses a GIF logo; a PNG logo is uploaded, its colour becomes the brand colour, and the launch sends theme and brand', async () => {
    let uploadFails = true;
    cloud.route('POST /api/ai/motion/upload$', () => (uploadFails ? { body: { success: true } } : { body: { url: cloud.url + '/logo.png' } }));
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { success: false, message: 'Dừng ở đây' } });
    const { page } = await atStepTwo('financial_editorial_motion');
    const panel = page.getByTestId('financial-panel');
    await panel.locator('[data-theme="corporate_editorial"]').click();
    await panel.getByLabel('Tên thương hiệu').fill('Công ty Sao Mai');
    const logo = panel.getByLabel('Upload logo');
    await logo.setInputFiles({ name: 'logo.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
    await panel.getByRole('alert').getByText('Chọn logo PNG, JPEG hoặc WebP, tối đa 5 MB.').waitFor();
    // mostly a deep red (rounded to the 24 steps), a white band that does not count
    const png = solidPng(32, [200, 20, 30], 0.75);
    await logo.setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png });
    await panel.getByRole('alert').getByText('Upload logo chưa thành công').waitFor();
    uploadFails = false;
    await logo.setInputFiles({ name: 'logo2.png', mimeType: 'image/png', buffer: png });
    await panel.getByRole('img', { name: 'Logo thương hiệu' }).waitFor();
    expect(await panel.getByLabel('Màu nhận diện').inputValue()).toBe('#c01818');
    expect(await panel.getByRole('alert').count()).toBe(0);
    await page.getByRole('textbox', { name: 'Mô tả ý tưởng video (Prompt)' }).fill('Doanh thu quý ba');
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.locator('[data-step="4"]').waitFor();
    // the same panel again at the launch
    expect(await page.getByTestId('financial-panel').getByLabel('Tên thương hiệu').inputValue()).toBe('Công ty Sao Mai');
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByText('Dừng ở đây').waitFor();
    const sent = seen('/api/ai/motion/generate-scenes')[0]!.json as Record<string, unknown>;
    expect([sent.financial_theme, sent.financial_brand]).toEqual(['corporate_editorial', { name: 'Công ty Sao Mai', logo_url: cloud.url + '/logo.png', primary: '#c01818' }]);
  });
});

describe('VOX theme', () => {
  it('step 4 picks the paper theme, the summary names it and the launch sends it', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'pv', status: 'completed', title: 'Vox', visual_style: 'vox_collage', scenes: [{ scene_id: 1, image_url: cloud.url + '/i.png', duration_sec: 3 }] } } });
    const { page } = await atStepTwo('vox_collage');
    await page.getByRole('textbox').first().fill('Con đường tơ lụa');
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    const picker = page.getByTestId('vox-theme-picker');
    expect(await picker.getByRole('radio', { name: /Tự chọn theo chủ đề/ }).isChecked()).toBe(true);
    await picker.getByText('Hồ sơ tối · Đỏ sáng').click();
    expect(await picker.getByRole('radio', { name: /Hồ sơ tối · Đỏ sáng/ }).isChecked()).toBe(true);
    await page.getByText('Theme VOX: Hồ sơ tối · Đỏ sáng').waitFor();
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    // a made project opens in the editor
    await page.getByTestId('ai-video-editor').waitFor();
    expect((seen('/api/ai/motion/generate-scenes')[0]!.json as Record<string, unknown>).vox_paper_theme).toBe('dark_archive');
  });
});

describe('trending beats', () => {
  it('an advertising style\'s beat becomes the audio for 15 s with the idea as its script', async () => {
    const { page } = await atStepTwo('product_ads_motion');
    const idea = page.getByRole('textbox', { name: 'Mô tả sản phẩm & thông điệp quảng cáo (Ad Concept)' });
    // a sample idea fills the field
    await page.getByTestId('topic-ideas').getByRole('button').nth(1).click();
    expect(await idea.inputValue()).toBe('Cà phê rang xay nguyên chất giao tận nhà');
    await idea.fill('Giày chạy bộ siêu nhẹ');
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByRole('button', { name: 'Nhạc Nền Viral' }).click();
    const beats = page.getByTestId('bgm-beats');
    expect(await beats.getByText('✓ Đã chọn').count()).toBe(0);
    await beats.locator('[data-beat="viral_phonk"]').click();
    await beats.getByText('✓ Đã chọn').waitFor();
    const draft = async () => JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}') as Record<string, unknown>;
    await expect.poll(async () => String((await draft()).audioUrl)).toMatch(/\/ai-generated-images\/fennick\/ddd110f2dc60_templates\/bgm_phonk\.mp3$/);
    expect(await draft()).toMatchObject({ audioDurationSec: 15, scriptText: 'Giày chạy bộ siêu nhẹ' });
  });
});

describe('news pictures', () => {
  it('own pictures switch the mode to uploads and back when the last goes; step 4 sets the AI style and count, named in the summary', async () => {
    cloud.route('POST /api/ai/motion/upload$', () => ({ body: { url: cloud.url + '/up/' + seen('/api/ai/motion/upload').length + '.png' } }));
    const { page } = await atStepTwo('video_news_60s');
    const slots = page.getByTestId('news-slots');
    const png = solidPng(4, [10, 120, 200], 1);
    await slots.getByLabel('Ảnh 1', { exact: true }).setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: png });
    await slots.getByRole('img', { name: 'Ảnh 1' }).waitFor();
    // the upload's address replaces the picture's data URL
    await expect.poll(() => slots.getByRole('img', { name: 'Ảnh 1' }).getAttribute('src')).toBe(cloud.url + '/up/1.png');
    await slots.getByLabel('Ảnh 2', { exact: true }).setInputFiles({ name: 'b.png', mimeType: 'image/png', buffer: png });
    await slots.getByRole('img', { name: 'Ảnh 2' }).waitFor();
    await page.getByRole('textbox').last().fill('Tin công nghệ');
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    const visuals = page.getByTestId('news-visuals');
    expect(await visuals.getByRole('button', { name: '📤 Tự Tải Ảnh Lên (1-5 ảnh)' }).getAttribute('aria-pressed')).toBe('true');
    await page.getByText('Hình ảnh tin tức: Tự tải (2 ảnh)').waitFor();
    // removing at step 4 keeps the mode
    await visuals.getByRole('button', { name: '✕ Ảnh 2' }).click();
    await page.getByText('Hình ảnh tin tức: Tự tải (1 ảnh)').waitFor();
    // the last one removed at step 2 goes back to AI pictures
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Quay lại' }).click();
    await page.getByTestId('news-slots').getByRole('button', { name: '✕ Ảnh 1' }).click();
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    expect(await visuals.getByRole('button', { name: '🤖 AI Tạo Ảnh Tự Động' }).getAttribute('aria-pressed')).toBe('true');
    await visuals.locator('[data-news-style="news_doodle_sketch"]').click();
    await visuals.getByRole('button', { name: /^2 ảnh/ }).click();
    expect(await visuals.getByRole('button', { name: /^1 ảnh/ }).textContent()).toBe('1 ảnh~60s');
    await page.getByText('Hình ảnh tin tức: Doodle Vẽ Tay (2 ảnh)').waitFor();
  });
});

describe('saved voices', () => {
  it('the clone engine lists the saved voices with their length; one sample plays at a time and pressing it again stops it', async () => {
    const n = 8000 * 20;
    const sample = Buffer.from(encodeWavBytes({ numberOfChannels: 1, sampleRate: 8000, length: n, getChannelData: () => new Float32Array(n) }));
    cloud.route('GET /s/.*\\.wav', { body: sample, type: 'audio/wav' });
    cloud.route('GET /api/ai/audio/voice-clone/list', {
      body: { voices: [
        { voice_id: 'v1', voice_name: 'Giọng Lan', duration_sec: 4.4, sample_url: cloud.url + '/s/1.wav' },
        { voice_id: 'v2', voice_name: 'Giọng Minh', sample_url: cloud.url + '/s/2.wav' },
      ] },
    });
    const { page } = await mountTab();
    await page.getByRole('button', { name: 'Tạo Video Mới' }).click();
    await page.locator('[data-step="1"]').waitFor();
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByRole('button', { name: /^🎭 Edit AI Voice/ }).click();
    const list = page.getByTestId('saved-voices');
    await list.getByText('4s · Mẫu cá nhân').waitFor();
    await page.getByRole('button', { name: /^🎭 Edit AI Voice.*2 mẫu giọng đã lưu/ }).waitFor();
    expect(await list.getByText('Mẫu cá nhân', { exact: true }).count()).toBe(1);
    const previews = list.getByRole('button', { name: /Nghe thử mẫu/ });
    await previews.nth(0).click();
    await expect.poll(() => previews.nth(0).getAttribute('aria-pressed')).toBe('true');
    await previews.nth(1).click();
    await expect.poll(() => previews.nth(1).getAttribute('aria-pressed')).toBe('true');
    expect(await previews.nth(0).getAttribute('aria-pressed')).toBe('false');
    await previews.nth(1).click();
    await expect.poll(() => previews.nth(1).getAttribute('aria-pressed')).toBe('false');
    await list.getByRole('button', { name: /Giọng Minh/ }).click();
    expect(await list.getByRole('button', { name: /Giọng Minh/ }).getAttribute('aria-pressed')).toBe('true');
  });
});

describe('science panel', () => {
  it('the presenter portrait comes from the native dialog, the domain and light theme are chosen, and the launch sends them', async () => {
    const shell = new FakeShell({
      'plugin:dialog|open': '/home/u/Ảnh/chan dung.PNG',
      read_file_as_base64: Buffer.from('portrait-bytes').toString('base64'),
      kokoro_check_model: { exists: false },
      vieneu_check_model: { exists: false },
      log_to_file: null,
    });
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { success: false, message: 'Dừng ở đây' } });
    const { page } = await atStepTwo('science_explainer', { shell });
    const panel = page.getByTestId('science-panel');
    await panel.getByRole('button', { name: /Avatar Thuyết Minh Nhép Môi/ }).click();
    await panel.getByTitle('Bấm để tải ảnh chân dung').click();
    await panel.getByText('Đã chọn ảnh thành công! Sẽ tạo chuyển động nhép môi 10s đầu.').waitFor();
    await panel.getByRole('button', { name: 'Ở Giữa' }).click();
    await panel.locator('[data-domain="physics_field"]').click();
    await panel.locator('[data-theme="light"]').click();
    expect(await panel.locator('[data-domain="physics_field"]').getAttribute('aria-pressed')).toBe('true');
    await page.getByRole('textbox', { name: 'Đề bài toán học / Hiện tượng khoa học' }).fill('Vì sao lá cây màu xanh');
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.locator('[data-step="4"]').waitFor();
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByText('Dừng ở đây').waitFor();
    const sent = seen('/api/ai/motion/generate-scenes')[0]!.json as Record<string, unknown>;
    expect(sent).toMatchObject({ science_domain: 'physics_field', science_theme: 'light', hook_mode: 'custom_avatar', avatar_position: 'bottom_center' });
    expect(sent.avatar_image_url).toBe('data:image/png;base64,' + Buffer.from('portrait-bytes').toString('base64'));
  });

  it('a failing native dialog falls back to the page\'s file picker', async () => {
    const shell = new FakeShell({ kokoro_check_model: { exists: false }, vieneu_check_model: { exists: false }, log_to_file: null });
    const { page } = await atStepTwo('science_explainer', { shell });
    const panel = page.getByTestId('science-panel');
    await panel.getByRole('button', { name: /Avatar Thuyết Minh Nhép Môi/ }).click();
    const chooser = page.waitForEvent('filechooser');
    await panel.getByTitle('Bấm để tải ảnh chân dung').click();
    await (await chooser).setFiles({ name: 'p.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('jpeg') });
    await panel.getByRole('img', { name: 'Ảnh Chân Dung Người Thuyết Minh' }).waitFor();
    expect(await panel.getByRole('img', { name: 'Ảnh Chân Dung Người Thuyết Minh' }).getAttribute('src')).toMatch(/^data:image\/jpeg;base64,/);
    await panel.getByRole('button', { name: 'Xóa' }).click();
    await panel.getByText('Bấm vào đây để chọn ảnh chân dung (JPG/PNG).').waitFor();
  });
});

describe('narration', () => {
  it('desktop "en-US" without Kokoro opens the download dialog and asks no cloud; with read-aloud preferred it goes on', async () => {
    const shell = new FakeShell({ kokoro_check_model: { exists: false }, vieneu_check_model: { exists: false }, log_to_file: null });
    cloud.route('POST /api/ai/motion/generate-script-audio', { body: { audio_url: cloud.url + '/a.wav', script: 'Hello there', duration_sec: 7 } });
    const { page } = await mountTab({ shell, lang: 'en' });
    await toNarration(page, 'Photosynthesis in plants', true);
    await page.getByRole('button', { name: 'Generate AI Voiceover 🎙️' }).click();
    await expect.poll(() => shell.calls.some((c) => c.cmd === 'kokoro_check_model')).toBe(true);
    await page.getByRole('dialog').waitFor();
    expect(seen('/api/ai/motion/generate-script-audio')).toHaveLength(0);

    await page.evaluate(() => localStorage.setItem('fennick_prefer_edge_tts', 'true'));
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Generate AI Voiceover 🎙️' }).click({ force: true });
    await page.getByTestId('audio-ready').waitFor();
    expect(seen('/api/ai/motion/generate-script-audio')).toHaveLength(1);
    expect(await page.getByTestId('audio-ready').textContent()).toContain('7s');
  });

  it('Vietnamese on the desktop without VieNeu goes to the cloud with engine "vieneu"; a missing length takes the fallback', async () => {
    const shell = new FakeShell({ kokoro_check_model: { exists: false }, vieneu_check_model: { exists: false }, log_to_file: null });
    cloud.route('POST /api/ai/motion/generate-script-audio', { body: { audio_url: cloud.url + '/a.wav', script: 'Xin chào' } });
    const { page } = await mountTab({ shell });
    await toNarration(page, 'Quang hợp');
    await page.getByRole('button', { name: 'Tạo Âm Thanh AI 🎙️' }).click();
    await page.getByTestId('audio-ready').waitFor();
    const body = seen('/api/ai/motion/generate-script-audio')[0]!.json as Record<string, unknown>;
    expect([body.voice_engine, body.language_code, body.prompt]).toEqual(['vieneu', 'vi', 'Quang hợp']);
    expect(await page.getByTestId('audio-ready').textContent()).toContain('30s');
  });
});

describe('launch', () => {
  /**
   * Moves the page's clock on in steps of `step` ms until `done` holds. The
   * page sets its poll timer only once the answer before it arrived, which a
   * busy machine can deliver after any single move of the clock.
   */
  async function advanceUntil(page: Page, step: number, done: () => boolean | Promise<boolean>) {
    await expect
      .poll(async () => {
        if (!(await done())) await page.clock.runFor(step);
        return done();
      }, { timeout: 60_000 })
      .toBe(true);
  }

  async function launch(page: Page) {
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.locator('[data-step="4"]').waitFor();
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
  }

  it('"failed" mid-poll ends the wait with its error in the widget', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'pf', status: 'processing' } } });
    let polls = 0;
    cloud.route('GET /api/ai/motion/project/pf', () => ({ body: { success: true, project: { project_id: 'pf', status: ++polls < 2 ? 'processing' : 'failed', error: 'Hết hạn mức tạo video' } } }));
    const { page } = await mountTab();
    await toNarration(page, 'Một ý tưởng');
    await page.clock.install();
    await launch(page);
    await expect.poll(() => seen('/api/ai/motion/generate-scenes').length).toBe(1);
    await advanceUntil(page, 500, () => polls >= 2);
    await page.getByText('Hết hạn mức tạo video').waitFor();
    const after = polls;
    await page.clock.runFor(6_000);
    expect(polls).toBe(after);
    const sent = seen('/api/ai/motion/generate-scenes')[0]!.json as Record<string, unknown>;
    expect([sent.prompt, sent.script, 'audio_url' in sent]).toEqual(['Một ý tưởng', 'Một ý tưởng', false]);
  });

  it('an answer without a project ends in a failure, not an endless countdown', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { success: false, message: 'Máy chủ bận' } });
    const { page } = await mountTab();
    await toNarration(page, 'Ý tưởng');
    await launch(page);
    await page.getByText('Máy chủ bận').waitFor();
  });

  it('a cancelled launch whose project completes still opens it', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'pc', status: 'processing' } } });
    let ready = false;
    cloud.route('GET /api/ai/motion/project/pc', () => ({
      body: { success: true, project: { project_id: 'pc', title: 'Xong', status: ready ? 'completed' : 'processing', scenes: ready ? [{ scene_id: 1, image_url: cloud.url + '/i.png', duration_sec: 3 }] : [] } },
    }));
    const { page } = await mountTab();
    await toNarration(page, 'Ý tưởng hủy');
    await page.clock.install();
    await launch(page);
    await expect.poll(() => seen('/api/ai/motion/generate-scenes').length).toBe(1);
    await page.getByRole('button', { name: /Hủy|Cancel/ }).first().click();
    ready = true;
    await advanceUntil(page, 500, () => seen('/api/ai/motion/project/pc').length > 0);
    // the editor opens 0.8 s after the answer
    const editor = page.getByTestId('ai-video-editor');
    await advanceUntil(page, 200, async () => (await editor.count()) > 0);
    expect(new URL(page.url()).searchParams.get('projectId')).toBe('pc');
  });

  it('a project still "processing" after ten minutes is opened as it is, and the polling stops', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'pp', status: 'processing' } } });
    cloud.route('GET /api/ai/motion/project/pp', () => ({
      body: { success: true, project: { project_id: 'pp', title: 'Chưa xong', status: 'processing', scenes: [{ scene_id: 1, image_url: cloud.url + '/i.png', duration_sec: 3 }] } },
    }));
    const polls = () => seen('/api/ai/motion/project/pp').length;
    const { page } = await mountTab();
    await toNarration(page, 'Ý tưởng dài');
    await page.clock.install();
    await launch(page);
    await expect.poll(() => seen('/api/ai/motion/generate-scenes').length).toBe(1);
    await advanceUntil(page, 500, () => polls() >= 1);
    // the answer to the poll that falls due past the limit ends the wait
    await page.clock.runFor(600_000);
    await page.getByTestId('ai-video-editor').waitFor();
    expect(new URL(page.url()).searchParams.get('projectId')).toBe('pp');
    const after = polls();
    await page.clock.runFor(15_000);
    expect(polls()).toBe(after);
  });
});

describe('opening projects', () => {
  it('a local copy still "processing" falls back to the cloud; a cloud copy processing without scenes opens nothing', async () => {
    cloud.route('GET /api/ai/motion/project/pl', { body: { success: true, project: { project_id: 'pl', status: 'completed', title: 'Từ máy chủ', scenes: [{ scene_id: 1, image_url: cloud.url + '/i.png' }] } } });
    cloud.route('GET /api/ai/motion/project/pn', { body: { success: true, project: { project_id: 'pn', status: 'processing', scenes: [] } } });
    const { page, console } = await mountTab();
    await page.evaluate(async () => {
      const p = (window as unknown as { fennickProject: { saveProjectLocal: (id: string, d: unknown) => Promise<boolean> } }).fennickProject;
      await p.saveProjectLocal('pl', { project_id: 'pl', status: 'processing', scenes: [{ scene_id: 1, text: 'x' }] });
    });
    await page.evaluate(() => {
      sessionStorage.setItem('fennick_open_project_id', 'pn');
      window.dispatchEvent(new CustomEvent('fennick:open-project', { detail: { projectId: 'pn' } }));
    });
    await expect.poll(() => console.some((l) => l.includes('Nothing to open: pn'))).toBe(true);
    expect(await page.getByTestId('ai-video-editor').count()).toBe(0);

    await page.evaluate(() => {
      sessionStorage.setItem('fennick_open_project_id', 'pl');
      window.dispatchEvent(new CustomEvent('fennick:open-project', { detail: { projectId: 'pl' } }));
    });
    await page.getByTestId('ai-video-editor').waitFor();
    expect(seen('/api/ai/motion/project/pl')).toHaveLength(1);
  });

  it('refresh events move the strip; the empty project opens although updateProject fails', async () => {
    cloud.route('GET ' + PROJECTS, { body: { projects: [{ project_id: 'a', title: 'Dự án A' }, { project_id: 'b', title: 'Dự án B' }], total: 2 } });
    cloud.route('PATCH /api/ai/motion/project/.*', { status: 500, body: { detail: 'down' } });
    const { page } = await mountTab();
    const strip = () => page.evaluate(() => [...document.querySelectorAll('[data-testid="recent-strip"] [data-project-id]')].map((e) => e.getAttribute('data-project-id')));
    await expect.poll(strip).toEqual(['a', 'b']);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('fennick:refresh-projects', { detail: { deletedProjectId: 'a' } })));
    await expect.poll(strip).toEqual(['b']);
    cloud.route('GET ' + PROJECTS, { status: 500, body: {} });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('fennick:refresh-projects', { detail: { project: { project_id: 'c', title: 'Mới', visual_style: 'custom_empty', scenes: [] } } })));
    await expect.poll(strip).toEqual(['c', 'b']);
    expect(await page.locator('[data-project-id="c"]').textContent()).toContain('Trống');
    expect(await page.locator('[data-project-id="c"]').textContent()).toContain('0s');

    await page.getByRole('button', { name: 'Tạo Video Mới' }).click();
    await page.locator('[data-style-id="custom_empty"]').click();
    await page.getByTestId('ai-video-editor').waitFor();
    await expect.poll(() => cloud.seen.some((r) => r.method === 'PATCH' && r.path.startsWith('/api/ai/motion/project/empty_'))).toBe(true);
  });

  it('under 1024 px a project opens in the compact screen', async () => {
    cloud.route('GET /api/ai/motion/project/pw', { body: { success: true, project: { project_id: 'pw', status: 'ready', scenes: [{ scene_id: 1, image_url: cloud.url + '/i.png' }] } } });
    const { page } = await mountTab();
    await page.setViewportSize({ width: 900, height: 700 });
    await page.evaluate(() => {
      sessionStorage.setItem('fennick_open_project_id', 'pw');
      window.dispatchEvent(new CustomEvent('fennick:open-project', { detail: { projectId: 'pw' } }));
    });
    await page.getByTestId('compact-editor').getByText('pw').waitFor();
  });
});

/** The colour drawn at the middle of an element, as the user sees it. */
async function centreColour(el: Locator): Promise<number[]> {
  const png = await el.screenshot();
  return el.page().evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d')!;
    ctx.drawImage(img, 0, 0);
    return [...ctx.getImageData(img.width >> 1, img.height >> 1, 1, 1).data].slice(0, 3);
  }, png.toString('base64'));
}

const near = (rgb: number[], want: number[]) => rgb.every((v, i) => Math.abs(v - want[i]!) <= 8);

describe('voice panel', () => {
  it('persona cards show name, tag and description, Vietnamese ones too; the presets set the rate the narration sends; the button spins while it works', async () => {
    let release!: () => void;
    const held = new Promise((r) => (release = () => r(null)));
    cloud.route('POST /api/ai/motion/generate-script-audio', { body: { audio_url: cloud.url + '/a.wav', script: 'Xin chào', duration_sec: 6 }, after: held });
    const { page } = await atStepTwo('whiteboard_stream_hand');
    await page.getByRole('textbox', { name: 'Mô tả ý tưởng video (Prompt)' }).fill('Quang hợp');
    const next = page.getByRole('button', { name: 'Tiếp tục' });
    await next.click();
    await page.locator('[data-step="3.1"]').waitFor();

    const cards = page.getByTestId('voice-persona');
    const vietnamese = [...VIETNAMESE_VOICES_NORTH, ...VIETNAMESE_VOICES_CENTRAL, ...VIETNAMESE_VOICES_SOUTH];
    expect(vietnamese.length).toBeGreaterThan(3);
    await expect.poll(() => cards.count()).toBe(vietnamese.length);
    const texts = await cards.allInnerTexts();
    vietnamese.forEach((v, i) => {
      for (const part of [v.name, v.tag, v.desc]) expect(texts[i], v.code).toContain(part);
    });
    await page.getByRole('button', { name: /English \(US\)/ }).click();
    await expect.poll(() => page.locator('[data-voice="af_bella"]').innerText()).toMatch(/Bella[\s\S]*Top Pick[\s\S]*US Female 🇺🇸 · Warm/);
    expect(await page.locator('[data-voice="am_michael"]').innerText()).toMatch(/Michael[\s\S]*Deep[\s\S]*US Male 🇺🇸 · Deep/);

    const slider = page.getByRole('slider', { name: 'Tốc độ đọc AI' });
    const heading = page.getByRole('heading', { name: /^Tốc độ đọc AI/ });
    for (const [label, rate] of [
      ['0.8x', '0.8'],
      ['1.5x', '1.5'],
      ['1x (Chuẩn)', '1'],
      ['1.25x', '1.25'],
    ] as const) {
      const preset = page.getByRole('button', { name: label, exact: true });
      await preset.click();
      await expect.poll(() => slider.inputValue()).toBe(rate);
      expect(await heading.textContent()).toBe('Tốc độ đọc AI ' + rate + 'x');
      expect(await preset.getAttribute('aria-pressed')).toBe('true');
    }

    await next.click();
    await next.click();
    await page.locator('[data-step="3.3"]').waitFor();
    await page.getByRole('button', { name: 'Tạo Âm Thanh AI 🎙️' }).click();
    const progress = page.getByTestId('narration-progress');
    await progress.getByTestId('spinner').waitFor();
    // a turning ring: its border shows and its animation runs
    const spin = await progress.getByTestId('spinner').evaluate((e) => ({ animation: getComputedStyle(e).animationName, width: e.getBoundingClientRect().width }));
    expect(spin.animation).toBe('spin');
    expect(spin.width).toBeGreaterThan(8);
    await expect.poll(() => seen('/api/ai/motion/generate-script-audio').length).toBe(1);
    expect((seen('/api/ai/motion/generate-script-audio')[0]!.json as Record<string, unknown>).speaking_rate).toBe(1.25);
    release();
    await page.getByTestId('audio-ready').waitFor();
    expect(await page.getByTestId('spinner').count()).toBe(0);
  });
});

describe('dialogue script', () => {
  it('auto-write shows both speakers, the topic and a hint; a speaker\'s photo is drawn there and in the line view', async () => {
    const { page } = await atStepTwo('dialogue_scene');
    await page.getByRole('textbox', { name: 'Chủ đề hội thoại 2 nhân vật' }).fill('Du lịch Đà Lạt');
    const next = page.getByRole('button', { name: 'Tiếp tục' });
    for (let i = 0; i < 4; i++) await next.click();
    const panel = page.getByTestId('podcast-studio');
    await panel.getByLabel('+ Ảnh A').setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: solidPng(64, [220, 30, 40], 1) });
    await panel.getByText('Đã tải ảnh nhân vật A').waitFor();
    await page.getByRole('button', { name: 'Quay lại' }).click();
    await page.locator('[data-step="3.3"]').waitFor();

    const auto = page.getByTestId('dialogue-auto');
    await auto.getByText('Chế độ AI Tự Động Phân Vai & Tạo Lời Thoại').waitFor();
    const draft = JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}') as Record<string, { name: string; voice_name: string }>;
    const a = auto.locator('[data-testid="auto-speaker"][data-side="A"]');
    const b = auto.locator('[data-testid="auto-speaker"][data-side="B"]');
    expect(await a.innerText()).toContain(draft.speakerA!.name + ' (' + draft.speakerA!.voice_name + ')');
    expect(await b.innerText()).toContain(draft.speakerB!.name + ' (' + draft.speakerB!.voice_name + ')');
    expect(await b.innerText()).toContain('👨');
    expect(await a.innerText()).not.toContain('👩');
    expect(near(await centreColour(a.getByTestId('speaker-photo')), [220, 30, 40])).toBe(true);
    expect(await auto.getByTestId('dialogue-topic').innerText()).toBe('Chủ đề: Du lịch Đà Lạt');
    await auto.getByText(/Bấm nút bên dưới: AI sẽ viết kịch bản, lồng tiếng/).waitFor();

    await page.getByRole('button', { name: 'Tự Soạn / Chỉnh Từng Câu' }).click();
    const editor = page.getByTestId('dialogue-editor');
    const boxA = editor.locator('[data-speaker="A"]').first();
    const boxB = editor.locator('[data-speaker="B"]').first();
    expect(near(await centreColour(boxA.getByTestId('speaker-photo')), [220, 30, 40])).toBe(true);
    expect(await boxB.innerText()).toContain('👨');
    expect(await editor.innerText()).not.toContain('🖼️');
  });

  it('renaming a speaker rebuilds the pasted script with the new name', async () => {
    const { page } = await atStepTwo('dialogue_scene');
    const next = page.getByRole('button', { name: 'Tiếp tục' });
    await next.click();
    await page.getByRole('button', { name: 'Đổi Giọng Đọc Nhân Vật A' }).waitFor();
    const names = JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}') as Record<string, { name: string }>;
    const [nameA, nameB] = [names.speakerA!.name, names.speakerB!.name];
    await next.click();
    await next.click();
    await page.getByRole('button', { name: 'Tự Soạn / Chỉnh Từng Câu' }).click();
    await page.getByRole('button', { name: 'Dán / Nhập Cả Đoạn' }).click();
    const field = page.getByRole('textbox', { name: 'Dán / Nhập Cả Đoạn' });
    await field.fill(`**${nameA}:** Xin chào!\n**${nameB}:** Chào bạn.`);
    await page.getByText('Đã tự động chia thành 2 lượt thoại').waitFor();
    await page.getByRole('button', { name: 'Quay lại' }).click();
    await page.getByRole('button', { name: 'Quay lại' }).click();
    await page.getByRole('button', { name: 'Đổi Giọng Đọc Nhân Vật A' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Tên nhân vật').fill('Zoe');
    await dialog.getByRole('button', { name: 'Xác nhận' }).click();
    await next.click();
    await next.click();
    await page.getByRole('button', { name: 'Dán / Nhập Cả Đoạn' }).click();
    expect(await field.inputValue()).toBe(`**Zoe:** Xin chào!\n\n**${nameB}:** Chào bạn.`);
  });
});

describe('created project card', () => {
  it('"Video hoạt họa đã sẵn sàng! 🎉" shows the first scene\'s picture, back from the editor', async () => {
    const pic = solidPng(32, [30, 160, 70], 1);
    cloud.route('GET /pic\\.png', { body: pic, type: 'image/png' });
    const project = { project_id: 'pr', status: 'completed', visual_style: 'whiteboard_stream_hand', duration_sec: 9.4, scenes: [{ scene_id: 1, image_url: cloud.url + '/pic.png', duration_sec: 4 }, { scene_id: 2, duration_sec: 5 }] };
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project } });
    cloud.route('GET /api/ai/motion/project/pr', { body: { success: true, project } });
    const { page } = await mountTab();
    await page.setViewportSize({ width: 900, height: 900 });
    await toNarration(page, 'Một ý tưởng');
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByTestId('compact-editor').getByRole('button', { name: 'back from editor' }).click();
    const card = page.getByTestId('created-card');
    await card.getByText('Video hoạt họa đã sẵn sàng! 🎉').waitFor();
    expect(await card.innerText()).toContain('2 scenes · 9s · whiteboard stream hand');
    const shown = card.getByTestId('created-picture');
    await expect.poll(() => shown.evaluate((e) => (e as HTMLImageElement).naturalWidth)).toBe(32);
    expect(near(await centreColour(shown), [30, 160, 70])).toBe(true);
  });

  it('a project whose first scene has no picture shows the card without one', async () => {
    const project = { project_id: 'pq', status: 'completed', visual_style: 'whiteboard_stream_hand', duration_sec: 3, scenes: [{ scene_id: 1, duration_sec: 3 }] };
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project } });
    cloud.route('GET /api/ai/motion/project/pq', { body: { success: true, project } });
    const { page } = await mountTab();
    await page.setViewportSize({ width: 900, height: 900 });
    await toNarration(page, 'Ý tưởng');
    await page.getByRole('button', { name: 'Tiếp tục' }).click();
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByTestId('compact-editor').getByRole('button', { name: 'back from editor' }).click();
    await page.getByTestId('created-card').getByText('Video hoạt họa đã sẵn sàng! 🎉').waitFor();
    expect(await page.getByTestId('created-picture').count()).toBe(0);
  });
});

describe('recent strip', () => {
  const LOCAL = { project_id: 'agent_1', local_only: true, title: 'Dự án của trợ lý', visual_style: 'whiteboard_stream_hand', updated_at: '2026-12-01T10:00:00Z', scenes: [] };
  it.each([
    // a guest's list is this machine's alone: the cloud is not asked
    ['signed in', true, ['agent_1', 'c1'], 1],
    ['a guest', false, ['agent_1'], 0],
  ])('%s: the projects kept only on this machine come first', async (_who, signedIn, strip, asked) => {
    // the cloud lists an account's projects only
    cloud.route('GET ' + PROJECTS, (req) => (req.auth ? { body: { projects: [{ project_id: 'c1', title: 'Trên mây' }], total: 1 } } : { status: 401, body: { detail: 'Not authenticated' } }));
    const shell = new FakeShell({
      log_to_file: null,
      list_local_project_files: [{ project_id: 'agent_1', title: LOCAL.title, scenes_count: 0 }],
      load_project_json_file: (a: Record<string, unknown>) => (a.projectId === 'agent_1' ? JSON.stringify(LOCAL) : null),
    });
    const { page } = await mountTab({ signedIn, shell });
    const ids = () => page.evaluate(() => [...document.querySelectorAll('[data-testid="recent-strip"] [data-project-id]')].map((e) => e.getAttribute('data-project-id')));
    await expect.poll(ids, { timeout: 20_000 }).toEqual(strip);
    expect(await page.locator('[data-project-id="agent_1"]').innerText()).toContain('Dự án của trợ lý');
    // by auth: an earlier test's page may still ask with its own account
    expect(seen(PROJECTS).filter((r) => !r.auth)).toEqual([]);
    if (asked) expect(seen(PROJECTS).some((r) => r.auth)).toBe(true);
  });
});
