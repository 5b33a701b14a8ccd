// The AI video tab's cloud roads in Chromium against a fake cloud, the fake
// account service and a stand-in for the maker's static host on 127.0.0.1,
// timers on the browser's clock: templates generated in the cloud (polls,
// percent, failures, the video-model road), the news' tone, the draft, news
// summary and dialogue answers, expired sign-ins, a trending beat played from
// the static host and sent as the video's sound, template roads into the
// wizard, background uploads and the empty project's consent.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { acceptDialogs, ensureExport, startHarness, type Harness } from '../harness/harness';
import { startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';
import { gate, startFakeCloud, type FakeCloud } from '../harness/fake-cloud';
import { startStaticHost, type StaticHost } from '../harness/static-host';
// @ts-expect-error a plain build script without type declarations
import { TEMPLATE_DIR, writeStaticHostMedia } from '../../scripts/make-static-host-media.mjs';

let h: Harness;
let accounts: FakeAccountService;
let cloud: FakeCloud;
let host: StaticHost;
let hostDir: string;

beforeAll(async () => {
  await ensureExport();
  hostDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-static-host-'));
  await writeStaticHostMedia(hostDir, ['bgm_phonk.mp3']);
  host = await startStaticHost(hostDir);
  h = await startHarness();
  accounts = await startFakeAccountService();
  accounts.addAccount({ email: 'mai@example.com', password: 'secret-pass', emailVerified: true });
  cloud = await startFakeCloud();
  // the page's export may wait for a native build that holds the tree's build lock
}, 900_000);
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await cloud?.close();
  await host?.close();
  if (hostDir) fs.rmSync(hostDir, { recursive: true, force: true });
});
beforeEach(() => cloud.reset());

// a busy machine: a whole road through the tab takes long, each step waits on its condition
const SLOW = { timeout: 180_000 };
const CONSENTED = { fennick_ai_consent_accepted_v1: 'true', fennick_has_watched_intro_v1: 'true' };
const seen = (p: string) => cloud.seen.filter((r) => r.path === p);
const body = (p: string, i = 0) => seen(p)[i]!.json as Record<string, unknown>;

async function mountTab(o: { stored?: Record<string, string>; lang?: 'vi' | 'en'; style?: string } = {}) {
  const stored: Record<string, string> = { fennick_lang: o.lang ?? 'vi', ...CONSENTED, ...o.stored };
  if (o.style) stored.fennick_wizard_draft = JSON.stringify({ visualStyle: o.style });
  const m = await h.mount('AuthAiVideoTab', { signInAs: { email: 'mai@example.com', password: 'secret-pass' } }, {
    stored,
    services: {
      aiServiceUrl: cloud.url + '/api',
      staticHostUrl: host.origin,
      authEmulatorUrl: accounts.url,
      firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' },
    },
  });
  const dialogs = acceptDialogs(m.page);
  await m.page.getByTestId('auth-state').getByText('user:mai@example.com').waitFor();
  return { ...m, dialogs };
}

/** The clock installed and held: only `runFor` moves it. */
async function holdClock(page: Page) {
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1_000);
}

/** A new video in the style last used (the draft's), moved on `steps` times from step 1. */
async function inStyle(style: string, steps: number, o: Parameters<typeof mountTab>[0] = {}) {
  const m = await mountTab({ ...o, style });
  await m.page.getByRole('button', { name: o.lang === 'en' ? 'New Project' : 'Tạo Video Mới' }).click();
  await m.page.locator('[data-step="1"]').waitFor();
  for (let i = 0; i < steps; i++) await m.page.getByRole('button', { name: o.lang === 'en' ? 'Continue' : 'Tiếp tục' }).click();
  return m;
}

const next = (page: Page, n = 1) => (async () => {
  for (let i = 0; i < n; i++) await page.getByRole('button', { name: 'Tiếp tục' }).click();
})();

/** The gallery stand-in's template, through the dialog stand-in's apply. */
async function applyTemplate(page: Page, pick: string) {
  await page.getByRole('button', { name: 'Mẫu Dựng Sẵn' }).click();
  await page.getByRole('dialog', { name: 'gallery' }).getByRole('button', { name: pick }).click();
  await page.getByRole('dialog', { name: 'template dialog' }).getByRole('button', { name: 'apply' }).click();
}

const widget = (page: Page) => page.getByTestId('background-job-dialog');


describe('templates generated in the cloud', SLOW, () => {
  it.each(['failed', 'error'])('polls every 8 s with the percent of the elapsed time; "%s" ends the wait with the project\'s error', async (ending) => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'tp', status: 'processing' } } });
    let polls = 0;
    cloud.route('GET /api/ai/motion/project/tp', () => {
      polls++;
      return { body: { success: true, project: { project_id: 'tp', status: polls < 2 ? 'processing' : ending, error: 'Mẫu này tạm ngưng' } } };
    });
    const { page } = await mountTab();
    await holdClock(page);
    await applyTemplate(page, 'pick cloud');
    await widget(page).getByText('Đang tạo hình ảnh & tính toán chuyển động AI...').waitFor();
    expect(await widget(page).getByText('15%').count()).toBe(1);
    expect(body('/api/ai/motion/generate-scenes')).toMatchObject({
      title: 'Mẫu quảng cáo',
      prompt: 'Mẫu quảng cáo',
      visual_style: 'promo_unknown',
      aspect_ratio: '9:16',
      duration_sec: 15,
      product_images: ['https://cdn.example/p.png'],
      language_code: 'vi',
    });
    await page.clock.runFor(7_999);
    expect(polls).toBe(0);
    await page.clock.runFor(1);
    await expect.poll(() => polls).toBe(1);
    // 20 + 8 s / 60 s × 70, rounded
    await widget(page).getByText('29%').waitFor();
    await page.clock.runFor(8_000);
    await widget(page).getByText('Mẫu này tạm ngưng').waitFor();
    await page.clock.runFor(24_000);
    expect(polls).toBe(2);
    expect(await page.getByTestId('ai-video-editor').count()).toBe(0);
    // the failure stays until cancelled
    await widget(page).getByRole('button', { name: 'Hủy bỏ' }).click();
    await widget(page).waitFor({ state: 'detached' });
  });

  it('a template still processing after ten minutes opens as it is', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { project: { project_id: 'tl', status: 'processing' } } });
    // the second poll's answer is held until the clock is past ten minutes, so it
    // cannot land (and the editor open) while the clock is still being moved
    const late = gate();
    cloud.route('GET /api/ai/motion/project/tl', () => ({
      after: polls() > 1 ? late.promise : undefined,
      body: { success: true, project: { project_id: 'tl', title: 'Chưa xong', status: 'processing', scenes: [{ scene_id: 1, image_url: cloud.url + '/i.png', duration_sec: 3 }] } },
    }));
    const polls = () => seen('/api/ai/motion/project/tl').length;
    const { page } = await mountTab();
    await holdClock(page);
    await applyTemplate(page, 'pick cloud');
    await widget(page).getByText('Đang tạo hình ảnh & tính toán chuyển động AI...').waitFor();
    await page.clock.runFor(8_000);
    await expect.poll(polls).toBe(1);
    // the answer is taken (and the next wait due) before the clock jumps
    await widget(page).getByText('29%').waitFor();
    await page.clock.runFor(600_000);
    await expect.poll(polls).toBe(2);
    late.open();
    await widget(page).getByText('✨ Hoàn tất tạo video!').waitFor();
    await page.clock.runFor(800);
    await page.getByTestId('ai-video-editor').waitFor();
    expect(new URL(page.url()).searchParams.get('projectId')).toBe('tl');
    const after = polls();
    await page.clock.runFor(24_000);
    expect(polls()).toBe(after);
  });

  it('a video-model template goes to the video-model generation, is polled and opens', async () => {
    cloud.route('POST /api/ai/motion/veo-animate-ads', { body: { project: { project_id: 'tv', status: 'queued' } } });
    let ready = false;
    cloud.route('GET /api/ai/motion/project/tv', () => ({
      body: { success: true, project: { project_id: 'tv', title: 'Veo', status: ready ? 'completed' : 'processing', scenes: [{ scene_id: 1, video_url: cloud.url + '/v.mp4', duration_sec: 8 }] } },
    }));
    const { page } = await mountTab();
    await holdClock(page);
    await applyTemplate(page, 'pick veo');
    await widget(page).getByText('Google VEO 3.1 đang kết xuất video điện ảnh 60fps...').waitFor();
    expect(body('/api/ai/motion/veo-animate-ads')).toEqual({
      template_id: 'animation_ads_x',
      prompt: 'Hoạt ảnh quảng cáo',
      product_images: ['https://cdn.example/p.png'],
      aspect_ratio: '9:16',
      resolution: '720p',
    });
    expect(seen('/api/ai/motion/generate-scenes')).toHaveLength(0);
    await page.clock.runFor(8_000);
    await expect.poll(() => seen('/api/ai/motion/project/tv').length).toBe(1);
    await widget(page).getByText('29%').waitFor();
    ready = true;
    await page.clock.runFor(8_000);
    await widget(page).getByText('✨ Hoàn tất tạo video!').waitFor();
    await page.clock.runFor(800);
    await page.getByTestId('ai-video-editor').waitFor();
    expect(new URL(page.url()).searchParams.get('projectId')).toBe('tv');
  });
});

describe('templates into the wizard', SLOW, () => {
  it('a whiteboard template opens step 2 with its script; the music template without input, or with a song it cannot be made from, keeps the dialog with its error', async () => {
    const { page } = await mountTab();
    await applyTemplate(page, 'pick whiteboard');
    await page.locator('[data-step="2"]').waitFor();
    await next(page, 3);
    expect(await page.getByRole('textbox', { name: 'Kịch Bản Lời Thoại (Narration Script)' }).inputValue()).toBe('Kịch bản mẫu');

    await page.getByRole('button', { name: 'Thoát về Trang Chủ' }).click();
    await applyTemplate(page, 'pick music');
    await page.getByTestId('template-error').getByText('Thiếu MP3/SRT đã xử lý. Hãy chọn lại file.').waitFor();
    expect(await page.getByRole('dialog', { name: 'template dialog' }).count()).toBe(1);
    // the music video is made while the dialog is open: a failure in the making stays there too
    await page.getByRole('dialog', { name: 'template dialog' }).getByRole('button', { name: 'undecoded song' }).click();
    await page.locator('[data-testid="template-error"][data-attempt="2"]').getByText('Thiếu MP3/SRT đã xử lý. Hãy chọn lại file.').waitFor();
    expect(await page.getByRole('dialog', { name: 'template dialog' }).count()).toBe(1);
    expect(await page.getByTestId('ai-video-editor').count()).toBe(0);
  });
});

describe('the 60-second news', SLOW, () => {
  it('step 3.2 offers the news audiences and broadcast styles, and the summary sends the chosen ones', async () => {
    cloud.route('POST /api/ai/motion/summarize-news', {
      body: { headline: 'Giá vàng lập đỉnh', category: 'KINH TẾ', ticker_text: 'Vàng tăng 2%', full_voice_script: 'Giá vàng hôm nay tăng mạnh.', crawled_images: [], scenes: [] },
    });
    const { page } = await inStyle('video_news_60s', 1);
    await next(page, 2);
    await page.locator('[data-step="3.2"]').waitFor();
    await page.getByText('2. Văn Phong Đọc Tin / Thời Sự').waitFor();
    for (const label of ['👨 Độc Giả Đại Chúng', '⚡ Giới Trẻ TikTok / Trend', '⚡ Tin Nóng Thời Sự (Breaking News)', '🚀 Sôi Nổi TikTok Digest', '🎙️ Phóng Sự Kể Chuyện'])
      await page.getByRole('button', { name: label }).waitFor();
    expect(await page.getByRole('button', { name: '👶 Tiểu Học' }).count()).toBe(0);
    expect(await page.getByText('2. Văn Phong Bài Giảng').count()).toBe(0);
    await page.getByRole('button', { name: '👶 Học Sinh / Đơn Giản' }).click();
    await page.getByRole('button', { name: '📰 Chính Luận Báo Chí' }).click();
    expect(await page.getByRole('button', { name: '📰 Chính Luận Báo Chí' }).getAttribute('aria-pressed')).toBe('true');
    for (let i = 0; i < 2; i++) await page.getByRole('button', { name: 'Quay lại' }).click();
    await page.getByRole('button', { name: 'Dán Nội Dung / Điểm Tin' }).click();
    await page.getByPlaceholder('Dán bài báo hoặc gom nhiều mẩu tin ngắn để tổng hợp điểm tin 60s...').fill('  Giá vàng trong nước tăng mạnh sáng nay.  ');
    await page.getByRole('button', { name: '✨ AI Đọc & Tóm Tắt Bản Tin 60s (Auto-Summarize)' }).click();
    await page.getByText('⚡ Ticker: Vàng tăng 2%').waitFor();
    expect(body('/api/ai/motion/summarize-news')).toMatchObject({ text: 'Giá vàng trong nước tăng mạnh sáng nay.', target_audience: 'kids', script_style: 'scientific', language: 'vi', max_chars: 500 });
    expect('url' in body('/api/ai/motion/summarize-news')).toBe(false);
    await next(page, 3);
    expect(await page.getByRole('textbox', { name: 'Kịch Bản Lời Thoại (Narration Script)' }).inputValue()).toBe('Giá vàng hôm nay tăng mạnh.');
  });

  it('in English the news labels are their English pairs', async () => {
    const { page } = await inStyle('video_news_60s', 3, { lang: 'en' });
    await page.getByText('2. News Broadcast Style').waitFor();
    for (const label of ['👨 General Public', '⚡ Gen Z / TikTok Trend', '👶 Students / Simple', '⚡ Breaking News', '📰 Editorial Journalism', '🚀 Fast TikTok Digest', '🎙️ Investigative Story'])
      await page.getByRole('button', { name: label }).waitFor();
    expect(await page.getByText('2. Script Tone').count()).toBe(0);
  });
});

describe('cloud answers of the wizard', SLOW, () => {
  it('the script draft sends the idea with tone and budget, and its script fills the field', async () => {
    cloud.route('POST /api/ai/motion/draft-script', { body: { script: 'Lá cây hấp thụ ánh sáng mặt trời.' } });
    const { page } = await inStyle('whiteboard_stream_hand', 1);
    await page.getByRole('textbox', { name: 'Mô tả ý tưởng video (Prompt)' }).fill('  Quang hợp  ');
    await next(page, 3);
    await page.getByRole('button', { name: '✨ Soạn Kịch Bản AI' }).click();
    const field = page.getByRole('textbox', { name: 'Kịch Bản Lời Thoại (Narration Script)' });
    await expect.poll(() => field.inputValue()).toBe('Lá cây hấp thụ ánh sáng mặt trời.');
    expect(body('/api/ai/motion/draft-script')).toEqual({ prompt: 'Quang hợp', language_code: 'vi', target_audience: 'teen', script_style: 'explainer', max_chars: 500 });
  });

  it('a dialogue is voiced through its job: the percent shows while it runs, then the turns, audio and length', async () => {
    cloud.route('POST /api/ai/motion/generate-dialogue-audio', { body: { job_id: 'dj' } });
    let done = false;
    cloud.route('GET /api/ai/motion/dialogue-job/dj', () => ({
      body: done
        ? {
            status: 'completed',
            result: {
              audio_url: cloud.url + '/d.wav',
              script: 'A: Chào bạn\nB: Chào',
              dialogue_turns: [
                { id: 't1', speaker: 'A', text: 'Chào bạn' },
                { id: 't2', speaker: 'B', text: 'Chào' },
              ],
              duration_sec: 42,
            },
          }
        : { status: 'processing', progress: 40, status_text: 'Đang thu âm lượt 2/4' },
    }));
    const { page } = await inStyle('dialogue_scene', 1);
    await page.getByRole('textbox', { name: 'Chủ đề hội thoại 2 nhân vật' }).fill('Du lịch Đà Lạt');
    await next(page, 3);
    await page.locator('[data-step="3.3"]').waitFor();
    await holdClock(page);
    await page.getByRole('button', { name: 'Tạo Âm Thanh Hội Thoại AI 🎙️' }).click();
    // the job is known: its first wait is due
    await page.getByTestId('narration-progress').getByText('Đang chuẩn bị tiến trình thu âm... (5%)').waitFor();
    await page.clock.runFor(2_000);
    await page.getByTestId('narration-progress').getByText('Đang thu âm lượt 2/4 (40%)').waitFor();
    done = true;
    await page.clock.runFor(2_000);
    const ready = page.getByTestId('audio-ready');
    await ready.waitFor();
    const sent = body('/api/ai/motion/generate-dialogue-audio');
    expect(sent).toMatchObject({ prompt: 'Du lịch Đà Lạt', language_code: 'vi', max_chars: 500, llm_engine: 'deepseek', podcast_mode: false });
    expect(Object.keys(sent.speaker_a as object)).toEqual(expect.arrayContaining(['name', 'voice_name']));
    const a = (sent.speaker_a as { name: string }).name;
    const b = (sent.speaker_b as { name: string }).name;
    expect(await ready.textContent()).toContain(`42s · ${a} & ${b}`);
    const draft = JSON.parse((await page.evaluate(() => localStorage.getItem('fennick_wizard_draft'))) ?? '{}') as { dialogueTurns: { text: string }[]; audioUrl: string };
    expect([draft.dialogueTurns.map((x) => x.text), draft.audioUrl]).toEqual([['Chào bạn', 'Chào'], cloud.url + '/d.wav']);
  });
});

describe('an expired sign-in', SLOW, () => {
  it('the narration refused with 401 asks to sign in again and ends', async () => {
    cloud.route('POST /api/ai/motion/generate-script-audio', { status: 401, body: { detail: 'Token expired' } });
    const { page, dialogs } = await inStyle('whiteboard_stream_hand', 1);
    await page.getByRole('textbox', { name: 'Mô tả ý tưởng video (Prompt)' }).fill('Quang hợp');
    await next(page, 3);
    await holdClock(page);
    await page.getByRole('button', { name: 'Tạo Âm Thanh AI 🎙️' }).click();
    await page.getByTestId('tab-notice').getByText('🔐 Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại').waitFor();
    await page.clock.runFor(400);
    // the sign-in form stays up over the expired session
    await page.getByRole('textbox', { name: 'Email' }).waitFor();
    await page.clock.runFor(2_000);
    expect(await page.getByRole('textbox', { name: 'Email' }).count()).toBe(1);
    // generating ended
    await page.getByRole('button', { name: 'Tạo Âm Thanh AI 🎙️' }).waitFor();
    expect(dialogs).toEqual([]);
  });

  it('the launch refused with 401 closes the widget, asks to sign in and ends', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { status: 401, body: { detail: '401: phiên đăng nhập không hợp lệ' } });
    const { page } = await inStyle('whiteboard_stream_hand', 1);
    await page.getByRole('textbox', { name: 'Mô tả ý tưởng video (Prompt)' }).fill('Quang hợp');
    await next(page, 4);
    await holdClock(page);
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByTestId('tab-notice').getByText('🔐 Vui lòng đăng nhập để tạo dự án video').waitFor();
    expect(await widget(page).count()).toBe(0);
    await page.clock.runFor(400);
    await page.getByRole('textbox', { name: 'Email' }).waitFor();
    // creating ended: the launch can be pressed again
    expect(await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).isEnabled()).toBe(true);
  });
});

describe('a trending beat', SLOW, () => {
  it('plays from the static host in the preview and is sent as the video\'s sound', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { success: false, message: 'Dừng ở đây' } });
    const { page } = await inStyle('product_ads_motion', 1);
    await page.getByRole('textbox', { name: 'Mô tả sản phẩm & thông điệp quảng cáo (Ad Concept)' }).fill('Giày chạy bộ siêu nhẹ');
    await next(page);
    await page.getByRole('button', { name: 'Nhạc Nền Viral' }).click();
    await page.getByTestId('bgm-beats').locator('[data-beat="viral_phonk"]').click();
    await next(page, 2);
    await page.getByTestId('audio-ready').getByText('15s').waitFor();
    await page.getByTestId('audio-ready').getByRole('button', { name: 'Play' }).click();
    await page.getByTestId('audio-ready').getByRole('button', { name: 'Pause' }).waitFor();
    // the beat's own sound: it plays on, from the stand-in host's file
    await expect.poll(() => page.getByTestId('audio-preview').evaluate((a: HTMLAudioElement) => a.currentTime), { timeout: 30_000 }).toBeGreaterThan(0.2);
    const duration = await page.getByTestId('audio-preview').evaluate((a: HTMLAudioElement) => a.duration);
    expect(duration).toBeGreaterThan(14.5);
    expect(duration).toBeLessThan(15.5);
    expect(host.requests.some((r) => r.startsWith(`/${TEMPLATE_DIR}/bgm_phonk.mp3`))).toBe(true);
    await page.getByTestId('audio-ready').getByRole('button', { name: 'Pause' }).click();
    await next(page);
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByText('Dừng ở đây').waitFor();
    expect(body('/api/ai/motion/generate-scenes')).toMatchObject({ audio_url: `${host.origin}/${TEMPLATE_DIR}/bgm_phonk.mp3`, duration_sec: 15, script: 'Giày chạy bộ siêu nhẹ' });
  });

  it('an idea edited after the beat was chosen drops it from the launch', async () => {
    cloud.route('POST /api/ai/motion/generate-scenes', { body: { success: false, message: 'Dừng ở đây' } });
    const { page } = await inStyle('product_ads_motion', 1);
    const idea = page.getByRole('textbox', { name: 'Mô tả sản phẩm & thông điệp quảng cáo (Ad Concept)' });
    await idea.fill('Giày chạy bộ');
    await next(page);
    await page.getByRole('button', { name: 'Nhạc Nền Viral' }).click();
    await page.getByTestId('bgm-beats').locator('[data-beat="chill_lofi"]').click();
    await page.getByRole('button', { name: 'Quay lại' }).click();
    await idea.fill('Áo khoác gió');
    await page.getByText('Bạn đã sửa chủ đề. Âm thanh cũ sẽ không được dùng cho chủ đề mới.').waitFor();
    await next(page, 4);
    await page.getByRole('button', { name: 'Khởi Tạo Video Hoạt Họa Ngay 🚀' }).click();
    await page.getByText('Dừng ở đây').waitFor();
    const sent = body('/api/ai/motion/generate-scenes');
    expect(['audio_url' in sent, sent.script]).toEqual([false, 'Áo khoác gió']);
  });
});

describe('pictures and the empty project', SLOW, () => {
  it('a background upload replaces its own picture even after an earlier one was removed', async () => {
    const first = gate();
    const second = gate();
    cloud.route('POST /api/ai/motion/upload$', (r) => {
      const name = /^file:(\w)\.png/.exec(r.fields.find(([k]) => k === 'file')?.[1] ?? '')?.[1] ?? '';
      return { after: name === 'a' ? first.promise : name === 'b' ? second.promise : undefined, body: { url: cloud.url + '/up/' + name + '.png' } };
    });
    const { page } = await inStyle('product_ads_motion', 1);
    const png = (n: number) => Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex'), Buffer.from([n])]);
    const src = () => page.getByRole('img', { name: /^Scene/ }).evaluateAll((els) => els.map((e) => e.getAttribute('src')));
    await page.getByTestId('product-slot-1').setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: png(1) });
    await page.getByRole('img', { name: 'Scene 1' }).waitFor();
    await page.getByTestId('product-slot-2').setInputFiles({ name: 'b.png', mimeType: 'image/png', buffer: png(2) });
    await page.getByRole('img', { name: 'Scene 2' }).waitFor();
    await expect.poll(() => seen('/api/ai/motion/upload').length).toBe(2);
    await page.getByRole('button', { name: '✕ Scene 1' }).click();
    await page.getByRole('img', { name: 'Scene 2' }).waitFor({ state: 'detached' });
    // b's answer lands in the first slot, where b now is
    second.open();
    await expect.poll(src).toEqual([cloud.url + '/up/b.png']);
    // the removed picture's late answer goes nowhere: a later picture's whole round trip comes after it
    const late = page.waitForResponse(async (r) => r.url().endsWith('/api/ai/motion/upload') && (await r.text()).includes('/up/a.png'));
    first.open();
    await (await late).finished();
    await page.getByTestId('product-slot-2').setInputFiles({ name: 'c.png', mimeType: 'image/png', buffer: png(3) });
    await expect.poll(src).toEqual([cloud.url + '/up/b.png', cloud.url + '/up/c.png']);
  });

  it('the empty project asks for consent first: declining drops it, accepting creates it', async () => {
    cloud.route('PATCH /api/ai/motion/project/.*', { body: { success: true } });
    const { page } = await mountTab();
    await page.getByRole('button', { name: 'Tạo Video Mới' }).click();
    await page.locator('[data-step="1"]').waitFor();
    await page.evaluate(() => localStorage.removeItem('fennick_ai_consent_accepted_v1'));
    await page.locator('[data-style-id="custom_empty"]').click();
    const consent = page.getByRole('dialog');
    await consent.getByRole('button', { name: 'Không đồng ý' }).click();
    await consent.waitFor({ state: 'detached' });
    expect(await page.getByTestId('ai-video-editor').count()).toBe(0);
    expect(cloud.seen.filter((r) => r.method === 'PATCH')).toHaveLength(0);

    await page.locator('[data-style-id="custom_empty"]').click();
    await consent.getByRole('checkbox').check();
    await consent.getByRole('button', { name: 'Đồng ý & Tiếp tục' }).click();
    await page.getByTestId('ai-video-editor').waitFor();
    await expect.poll(() => cloud.seen.filter((r) => r.method === 'PATCH' && r.path.startsWith('/api/ai/motion/project/empty_')).length).toBe(1);
  });
});
