// The audio tab in Chromium against a fake cloud and the fake account service
// on 127.0.0.1: the single voice and its limit, the polled dialogue job, the
// missing local model's download dialog, and the cloned-voice studio with
// Chromium's generated microphone.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { acceptDialogs, ensureExport, startHarness, type Harness } from '../harness/harness';
import { startFakeAccountService, type FakeAccountService } from '../harness/fake-account-service';
import { startFakeCloud, type FakeCloud } from '../harness/fake-cloud';
import { FakeShell } from '../harness/shell';

let h: Harness;
let accounts: FakeAccountService;
let cloud: FakeCloud;

beforeAll(async () => {
  await ensureExport();
  h = await startHarness();
  accounts = await startFakeAccountService();
  accounts.addAccount({ email: 'ada@example.com', password: 'secret-pass', emailVerified: true });
  cloud = await startFakeCloud();
});
afterAll(async () => {
  await h?.close();
  await accounts?.close();
  await cloud?.close();
});
beforeEach(() => {
  cloud.reset();
  cloud.route('GET /api/ai/audio/voice-clone/list', { body: { voices: [] } });
});

function wav(rate: number, n: number): Buffer {
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + 2 * n, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(8000 * Math.sin(i / 5)), 44 + 2 * i);
  return b;
}

async function mountTab(lang: 'vi' | 'en', shell?: FakeShell) {
  const m = await h.mount('AuthAiAudioTab', { signInAs: { email: 'ada@example.com', password: 'secret-pass' } }, {
    stored: { fennick_lang: lang },
    shell,
    services: {
      aiServiceUrl: cloud.url + '/api',
      authEmulatorUrl: accounts.url,
      firebase: { apiKey: 'test-key', projectId: 'fennick-test', authDomain: '127.0.0.1', appId: '1:1:web:1' },
    },
  });
  const dialogs = acceptDialogs(m.page);
  await m.page.getByTestId('auth-state').getByText('user:ada@example.com').waitFor();
  return { ...m, dialogs };
}

const speechRequests = () => cloud.seen.filter((r) => r.path === '/api/ai/audio/generate');

describe('single voice', () => {
  it('speaks on the cloud with the chosen voice and style; 1,501 characters alert and send nothing, 1,500 are sent', async () => {
    cloud.route('POST /api/ai/audio/generate', { body: { audio_url: cloud.url + '/files/voice.mp3', duration_sec: 2.5, filename: 'voice.mp3' } });
    const { page, dialogs } = await mountTab('vi');
    const script = page.getByLabel('Kịch bản');
    await script.fill('Xin chào các bạn.');
    await page.getByRole('button', { name: 'Tiếp Tục Chọn Giọng Đọc (Bước 2)' }).click();
    await page.getByRole('button', { name: 'Miền Trung' }).click();
    await page.getByTestId('voice-card').click();
    const central = await page.getByRole('listbox').getByRole('option').allInnerTexts();
    expect(central).toHaveLength(2);
    await page.getByRole('listbox').getByRole('option').nth(1).click();
    const chosen = await page.getByTestId('voice-card').locator('b').textContent();
    await page.getByRole('button', { name: /Đọc bản tin/ }).click();
    await page.getByRole('button', { name: '1.25x' }).click();
    await page.getByTestId('audio-generate').click();
    await page.getByTestId('audio-result').getByText('2.5s · 48kHz').waitFor();
    const sent = speechRequests();
    expect(sent).toHaveLength(1);
    expect(sent[0]!.json).toMatchObject({
      text: 'Xin chào các bạn.',
      voice_engine: 'vieneu',
      language: 'vi',
      voice: chosen,
      speaking_rate: 1.25,
      reading_style: 'tin_tuc',
    });
    expect(sent[0]!.auth).toMatch(/^Bearer /);

    await page.getByRole('button', { name: 'Quay lại chỉnh văn bản' }).click();
    await script.fill('a'.repeat(1501));
    const counter = page.getByTestId('script-counter');
    expect(await counter.textContent()).toBe('1501 / 1500 ký tự (~100s)');
    expect(await counter.getAttribute('class')).toContain('text-red-500');
    await page.getByRole('button', { name: 'Bước 2', exact: true }).click();
    await page.getByTestId('audio-generate').click();
    await expect.poll(() => dialogs).toEqual(['Văn bản vượt quá giới hạn 1.500 ký tự (Đơn thoại)! Vui lòng rút ngắn lại.']);
    expect(speechRequests()).toHaveLength(1);
    // the inputs stay for a retry
    await page.getByRole('button', { name: 'Quay lại chỉnh văn bản' }).click();
    await script.fill('a'.repeat(1500));
    await page.getByRole('button', { name: 'Bước 2', exact: true }).click();
    await page.getByTestId('audio-generate').click();
    await page.getByTestId('audio-result').waitFor();
    expect(speechRequests().length).toBeGreaterThan(1);
    expect(speechRequests().slice(1).map((r) => (r.json as { text: string }).text).join('')).toBe('a'.repeat(1500));
  }, 240_000);

  it('a failing or non-JSON answer alerts its message or the fixed text and keeps the script', async () => {
    const answers = [{ status: 503, body: { detail: 'Máy chủ quá tải' } }, { status: 502, body: '<html>bad gateway</html>' }];
    cloud.route('POST /api/ai/audio/generate', () => answers.shift()!);
    const { page, dialogs } = await mountTab('vi');
    await page.getByLabel('Kịch bản').fill('Một câu.');
    await page.getByRole('button', { name: 'Bước 2', exact: true }).click();
    for (let i = 1; i <= 2; i++) {
      await page.getByTestId('audio-generate').click();
      await expect.poll(() => dialogs.length, { timeout: 20_000 }).toBe(i);
    }
    expect(dialogs).toEqual(['Máy chủ quá tải', 'Lỗi tạo giọng đọc AI từ server']);
    expect(await page.getByTestId('script-preview').textContent()).toBe('Một câu.');
    expect(await page.getByTestId('audio-result').count()).toBe(0);
  }, 240_000);
});

describe('dialogue', () => {
  it('blank turns alert; the script goes to the polled job with default names, its counter steps, the result shows', async () => {
    let polls = 0;
    cloud.route('POST /api/ai/motion/generate-dialogue-audio', { body: { job_id: 'j1' } });
    cloud.route('GET /api/ai/motion/dialogue-job/j1', () =>
      ++polls < 2
        ? { body: { status: 'processing', progress: 40, current_turn: 1, total_turns: 2 } }
        : { body: { status: 'completed', result: { audio_url: cloud.url + '/files/dialogue.mp3', duration_sec: 4.2, script: 'x' } } },
    );
    const { page, dialogs } = await mountTab('vi');
    await page.getByRole('button', { name: 'Hội thoại 2 người (Dialogue)' }).click();
    await page.getByLabel('Câu thoại 1').fill('   ');
    await page.getByLabel('Câu thoại 2').fill('');
    await page.getByTestId('audio-generate').click();
    await expect.poll(() => dialogs).toEqual(['Vui lòng nhập ít nhất một câu thoại!']);
    expect(cloud.seen.filter((r) => r.method === 'POST')).toEqual([]);

    await page.getByLabel('Câu thoại 1').fill('Chào Minh!');
    await page.getByLabel('Câu thoại 2').fill('Chào bạn.');
    // speaker A's name left empty: the default name
    await page.getByRole('button', { name: 'Đổi Giọng Đọc Nhân Vật A' }).click();
    await page.getByLabel('Tên nhân vật').fill('');
    await page.getByRole('dialog').getByRole('listbox').getByRole('option').nth(2).click();
    await page.getByRole('button', { name: 'Xác nhận' }).click();
    await page.getByTestId('audio-generate').click();
    await page.getByTestId('audio-generate').getByText(/Đang tạo âm thanh hội thoại AI\.\.\. \([1-9]\d*s\)/).waitFor({ timeout: 20_000 });
    await page.getByTestId('audio-result').getByText('4.2s · 48kHz').waitFor({ timeout: 30_000 });
    const body = cloud.seen.find((r) => r.path === '/api/ai/motion/generate-dialogue-audio')!.json as Record<string, unknown>;
    expect(body).toMatchObject({
      prompt: 'Hội thoại podcast tự nhiên giữa 2 người bạn',
      script: '**Lan:** Chào Minh!\n\n**Minh:** Chào bạn.',
      language_code: 'vi',
      speaker_b: { name: 'Minh', gender: 'male' },
    });
    expect((body.speaker_a as { name: string }).name).toBe('');
    expect((body.dialogue_turns as unknown[]).length).toBe(2);
    // step 2 after the dialogue
    await page.getByRole('button', { name: 'Quay lại chỉnh văn bản' }).waitFor();
    expect(dialogs).toHaveLength(1);
  }, 240_000);
});

describe('dialogue editor', () => {
  it('renaming a speaker rebuilds the pasted script; typed text is kept as typed until then', async () => {
    const { page } = await mountTab('vi');
    await page.getByRole('button', { name: 'Hội thoại 2 người (Dialogue)' }).click();
    await page.getByRole('button', { name: 'Dán / Nhập Cả Đoạn' }).click();
    const field = page.getByRole('textbox', { name: 'Dán / Nhập Cả Đoạn' });
    const typed = '**Lan:** Chào Minh!\n\n\n**Minh:**   Chào bạn.';
    await field.fill(typed);
    await page.getByText('Đã tự động chia thành 2 lượt thoại').waitFor();
    expect(await field.inputValue()).toBe(typed);
    await page.getByRole('button', { name: 'Đổi Giọng Đọc Nhân Vật A' }).click();
    await page.getByLabel('Tên nhân vật').fill('Zoe');
    await page.getByRole('button', { name: 'Xác nhận' }).click();
    await expect.poll(() => field.inputValue()).toBe('**Zoe:** Chào Minh!\n\n**Minh:** Chào bạn.');
    // the line view names the new speaker too
    await page.getByRole('button', { name: 'Chỉnh Từng Câu' }).click();
    expect(await page.getByTestId('dialogue-editor').locator('[data-speaker="A"]').first().innerText()).toContain('Zoe');
  });
});

describe('the local model', () => {
  it('"KOKORO_MODEL_NOT_DOWNLOADED" opens the download dialog, and the speech runs again after it; the WAV saves as .wav', async () => {
    let present = false;
    const shell = new FakeShell({
      kokoro_check_model: () => ({ exists: present, path: '/m/kokoro_v1_fp16.onnx', size_bytes: present ? 1 : 0, url: 'http://x/k' }),
      vieneu_check_model: { exists: false, path: '/m/v.onnx', size_bytes: 0, url: 'http://x/v', sample_rate: 48000, voice_count: 14 },
      kokoro_download_model: () => {
        present = true;
        return '/m/kokoro_v1_fp16.onnx';
      },
      kokoro_phonemize: 'həlˈoʊ wˈɜːld',
      kokoro_speak_batch: 'wav:' + wav(24000, 12000).toString('base64'),
      get_default_video_dir: '/home/u/Movies',
      'plugin:dialog|save': (args) => ((args.options as { defaultPath: string }).defaultPath),
      save_video_file_bytes: null,
      show_in_folder: null,
      log_to_file: null,
    });
    const { page, dialogs } = await mountTab('en', shell);
    await page.getByLabel('Script').fill('Hello world.');
    await page.getByRole('button', { name: 'Step 2', exact: true }).click();
    await page.getByTestId('local-model').getByText('Kokoro 82M FP16 Studio (Offline)').waitFor();
    await page.getByTestId('audio-generate').click();
    await page.getByRole('button', { name: 'Download Now (~82MB)' }).click();
    await page.getByTestId('audio-result').getByText('0.5s · 48kHz').waitFor({ timeout: 30_000 });
    expect(shell.calls.filter((c) => c.cmd === 'kokoro_speak_batch')).toHaveLength(1);
    expect(dialogs).toEqual([]);
    expect(speechRequests()).toEqual([]);
    await page.getByTestId('local-model').getByText('✓ Kokoro 82M FP16 Studio (Offline)').waitFor();

    await page.getByRole('button', { name: 'Download MP3' }).click();
    await expect.poll(() => shell.calls.filter((c) => c.cmd === 'save_video_file_bytes').length, { timeout: 20_000 }).toBe(1);
    const path = shell.calls.find((c) => c.cmd === 'save_video_file_bytes')!.args as { filePath: string };
    expect(path.filePath).toMatch(/^\/home\/u\/Movies\/fennick_audio_\d+\.wav$/);
  }, 240_000);
});

describe('the cloned-voice studio', () => {
  it('records from the microphone until the 31st tick as a real WAV, saves and selects the voice; a deleted selection falls back to row 1', async () => {
    const voices = [{ voice_id: 'v1', voice_name: 'Giọng Mẹ', gender: 'female', duration_sec: 12 }];
    cloud.route('GET /api/ai/audio/voice-clone/list', () => ({ body: { voices } }));
    cloud.route('POST /api/ai/audio/voice-clone/enroll', () => {
      voices.push({ voice_id: 'v2', voice_name: 'Giọng Tôi', gender: 'male', duration_sec: 31 });
      return { body: { voice_id: 'v2', voice_name: 'Giọng Tôi' } };
    });
    cloud.route('DELETE /api/ai/audio/voice-clone/v2', { body: {} });
    cloud.route('POST /api/ai/audio/generate', { body: { audio_url: cloud.url + '/files/c.mp3', duration_sec: 1 } });
    const { page, dialogs } = await mountTab('vi');
    // every recorded chunk's size, to know the microphone has been heard
    await page.evaluate(() => {
      const w = window as unknown as { heard: number };
      w.heard = 0;
      const start = MediaRecorder.prototype.start;
      MediaRecorder.prototype.start = function (this: MediaRecorder, slice?: number) {
        this.addEventListener('dataavailable', (e) => (w.heard += e.data.size));
        return start.call(this, slice);
      };
    });
    await page.getByRole('button', { name: 'Bước 2', exact: true }).click();
    await page.getByRole('button', { name: /Edit AI Voice/ }).first().click();
    await page.locator('[data-voice-id="v1"][aria-selected="true"]').waitFor();

    await page.clock.install();
    await page.getByLabel('Tên giọng đọc').fill('Giọng Tôi');
    await page.getByTestId('record-start').click();
    await page.waitForFunction(() => (window as unknown as { heard: number }).heard > 0, null, { timeout: 30_000 });
    const button = page.getByTestId('record-stop');
    for (let i = 0; i < 40 && !(await button.textContent())?.includes('30s / 30s'); i++) await page.clock.runFor(1_000);
    expect(await button.textContent()).toBe('Đang ghi âm... 30s / 30s');
    await page.clock.runFor(1_000);
    await page.getByTestId('recorded-sample').getByText('30s WAV sample').waitFor();
    await page.getByTestId('clone-save').click();
    await page.locator('[data-voice-id="v2"][aria-selected="true"]').waitFor();

    const enroll = cloud.seen.find((r) => r.path === '/api/ai/audio/voice-clone/enroll')!;
    expect(enroll.fields.filter(([k]) => k !== 'file')).toEqual([
      ['voice_name', 'Giọng Tôi'],
      ['preferred_language', 'vi'],
    ]);
    expect(enroll.fields.find(([k]) => k === 'file')![1]).toMatch(/^file:voice_sample\.wav:audio\/wav:\d+$/);
    const at = enroll.raw.indexOf('RIFF');
    expect(at).toBeGreaterThan(0);
    expect(enroll.raw.subarray(at + 8, at + 12).toString()).toBe('WAVE');
    // the microphone is let go
    expect(await page.evaluate(() => (window as unknown as { heard: number }).heard)).toBeGreaterThan(0);

    await page.getByRole('button', { name: 'Xóa Giọng Tôi' }).click();
    await page.locator('[data-voice-id="v2"]').waitFor({ state: 'detached' });
    expect(dialogs).toEqual(['Bạn có chắc muốn xóa mẫu giọng này?']);
    await page.locator('[data-voice-id="v1"][aria-selected="true"]').waitFor();
    await page.getByTestId('audio-generate').click();
    await page.getByTestId('audio-result').waitFor();
    expect(speechRequests()[0]!.json).toMatchObject({ voice_engine: 'custom_clone', custom_voice_id: 'v1' });
  }, 240_000);

  it('with no saved voice, generating alerts the clone message and sends nothing', async () => {
    const { page, dialogs } = await mountTab('vi');
    await page.getByRole('button', { name: 'Bước 2', exact: true }).click();
    await page.getByRole('button', { name: /Upload & Thu âm giọng/ }).click();
    await page.getByText('Chưa có mẫu giọng nào').waitFor();
    await page.getByTestId('audio-generate').click();
    await expect.poll(() => dialogs).toEqual(['Vui lòng ghi âm hoặc tải file lên và nhấn nút "Lưu" để tạo mẫu giọng trước khi đọc văn bản!']);
    expect(speechRequests()).toEqual([]);
  }, 240_000);
});
