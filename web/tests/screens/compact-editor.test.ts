// The compact project screen in Chromium against a fake cloud on 127.0.0.1:
// saving (local copy first, then the cloud), the draft after attaching a
// picture, the export's polling on a fake clock, a scene's sound taken for
// captions, and its two dialogs.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { gate } from '../harness/fake-cloud';
import { harnessWithFakeCloud } from '../harness/with-fake-cloud';

const rig = harnessWithFakeCloud({ fixtures: ['tone.mp4'] });
const BOUND = { timeout: 30_000 };

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
const project = {
  project_id: 'proj12345678',
  title: 'Khám phá',
  visual_style: 'whiteboard_stream_hand',
  aspect_ratio: '9:16',
  scenes: [
    { scene_id: 1, title: 'Mở đầu', image_url: 'https://cdn.example/one.jpg', voice_transcript: 'Xin chào' },
    { scene_id: 2, title: 'Kết', voice_transcript: 'Tạm biệt' },
  ],
};

async function mountEditor(stored: Record<string, string> = {}) {
  const m = await rig.mount('ProjectEditor', { project }, { spies: ['onBack'], stored: { fennick_lang: 'en', ...stored }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
  await m.page.getByTestId('compact-editor').waitFor();
  return m;
}

const patches = () => rig.cloud.seen.filter((r) => r.method === 'PATCH' && r.path === '/api/ai/motion/project/' + project.project_id);
const statusText = (page: Page) => page.getByRole('status').textContent();

describe('saving', () => {
  it('writes the local copy, then sends the cloud-safe document', async () => {
    rig.cloud.route('PATCH /api/ai/motion/project/.*', { body: { success: true } });
    const { page } = await mountEditor();
    await page.getByRole('button', { name: 'Save Project' }).click();
    await expect.poll(() => statusText(page), BOUND).toBe('💾 Project saved locally!');
    await expect.poll(() => patches().length, BOUND).toBe(1);
    const sent = patches()[0]!.json as Record<string, unknown>;
    expect(sent).toMatchObject({ project_id: project.project_id, title: 'Khám phá', visual_style: 'whiteboard_stream_hand', aspect_ratio: '9:16', fps: 30 });
    expect((sent.scenes as unknown[]).length).toBe(2);
    const local = await page.evaluate((id) => localStorage.getItem('fennick_project_' + id), project.project_id);
    expect(JSON.parse(local!)).toMatchObject({ project_id: project.project_id, title: 'Khám phá' });
  });

  it('sends nothing to the cloud when the local copy cannot be written', async () => {
    rig.cloud.route('PATCH /api/ai/motion/project/.*', { body: { success: true } });
    const { page } = await mountEditor();
    await page.evaluate(() => {
      Storage.prototype.setItem = () => {
        throw new Error('storage broken');
      };
      IDBObjectStore.prototype.put = () => {
        throw new Error('storage broken');
      };
    });
    await page.getByRole('button', { name: 'Save Project' }).click();
    await expect.poll(() => statusText(page), BOUND).toBe('❌ Failed to save project');
    expect(patches()).toEqual([]);
  });

  it('keeps no page-memory address in the draft: a reopened scene shows its saved picture', async () => {
    const { page } = await mountEditor();
    await page.getByRole('button', { name: 'Phân cảnh' }).click();
    await page.getByLabel('Scene 1 media').setInputFiles({ name: 'new.png', mimeType: 'image/png', buffer: PNG });
    await expect.poll(() => statusText(page), BOUND).toBe('🖼️ Đã gắn hình ảnh vào phân cảnh!');
    // the picture shows from memory while the screen is open
    expect(await page.getByTestId('scene-row').first().locator('img').getAttribute('src')).toMatch(/^blob:/);
    const draft = JSON.parse((await page.evaluate((id) => localStorage.getItem('fennick_draft_' + id), project.project_id))!);
    expect(JSON.stringify(draft)).not.toContain('blob:');
    expect(draft.scenes[0].image_url).toBe('https://cdn.example/one.jpg');
    expect(draft).toMatchObject({ swap_speakers: false, visual_style: 'whiteboard_stream_hand' });
  });

  it('adds a scene that the draft keeps and that opens first next time', async () => {
    const { page, context } = await mountEditor();
    await page.getByRole('button', { name: 'Phân cảnh' }).click();
    await page.getByRole('button', { name: 'Add New Scene' }).click();
    await expect.poll(() => page.getByTestId('scene-row').count(), BOUND).toBe(3);
    const draft = await page.evaluate((id) => localStorage.getItem('fennick_draft_' + id), project.project_id);
    expect(JSON.parse(draft!).scenes.map((s: { title: string }) => s.title)).toEqual(['Mở đầu', 'Kết', 'Scene 3']);
    await context.close();
    const again = await mountEditor({ ['fennick_draft_' + project.project_id]: draft! });
    expect(await again.page.getByTestId('scene-counter').textContent()).toBe('1 / 3');
  });
});

describe('export', () => {
  const pollsSeen = () => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/export-status/job-1').length;

  async function startExport(status: (n: number) => Record<string, unknown>) {
    let n = 0;
    rig.cloud.route('POST /api/ai/motion/export-mp4', { body: { job_id: 'job-1', status: 'queued' } });
    rig.cloud.route('GET /api/ai/motion/export-status/job-1', () => ({ body: status(++n) }));
    const m = await mountEditor();
    // paused: an installed clock still runs at the machine's pace, which would add polls
    await m.page.clock.install();
    await m.page.clock.pauseAt(Date.now() + 1_000);
    await m.page.getByRole('button', { name: 'MP4' }).click();
    await m.page.getByRole('dialog', { name: '🎬 Rendering MP4 Video...' }).waitFor();
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/export-mp4').length, BOUND).toBe(1);
    // the poll timer is set once the page has the job's answer, and the button is free again
    await expect.poll(() => m.page.locator('button:not([disabled])', { hasText: /^MP4$/ }).count(), BOUND).toBe(1);
    return m;
  }

  it('polls every 5 s and gives up after the 60th poll with the timeout text', async () => {
    const { page } = await startExport(() => ({ status: 'processing' }));
    const body = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/export-mp4')!.json as Record<string, unknown>;
    expect(body).toMatchObject({ project_id: project.project_id, aspect_ratio: '9:16', force_rerender: true, language_code: 'vi', visual_style: 'whiteboard_stream_hand' });
    for (let i = 1; i <= 60; i++) {
      await page.clock.runFor(5_000);
      await expect.poll(pollsSeen, BOUND).toBe(i);
      if (i === 20) {
        await expect.poll(() => page.getByTestId('export-percent').textContent(), BOUND).toBe('90%');
        // the ticker runs on the same held clock: 100 s since the start
        await expect.poll(() => page.getByTestId('export-clock').textContent(), BOUND).toBe('⏱️ 01:40 / 05:00');
      }
    }
    await page.getByRole('dialog', { name: '❌ Export Failed' }).waitFor();
    expect(await page.getByTestId('export-message').textContent()).toBe('Timeout after 5 mins. Please check Videos Library shortly.');
    await page.clock.runFor(20_000);
    expect(pollsSeen()).toBe(60);
  });

  it('counts "done" as completed, also when the dialog was sent to the background', async () => {
    const { page } = await startExport((n) => (n < 2 ? { status: 'processing', progress: 33, message: 'Đang ghép' } : { status: 'done', mp4_url: rig.cloud.url + '/out.mp4' }));
    await page.clock.runFor(5_000);
    await expect.poll(() => page.getByTestId('export-percent').textContent(), BOUND).toBe('33%');
    expect(await page.getByTestId('export-message').textContent()).toBe('Đang ghép');
    await page.getByRole('button', { name: 'Run in Background' }).click();
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.clock.runFor(5_000);
    await page.getByRole('dialog', { name: '🎉 Export Completed!' }).waitFor();
    expect(await page.getByRole('link', { name: 'Download' }).getAttribute('download')).toBe('Fennick_proj1234.mp4');
  });

  it('shows a failed job’s own error and retries from the start', async () => {
    const { page } = await startExport(() => ({ status: 'failed', error: 'GPU busy' }));
    await page.clock.runFor(5_000);
    await page.getByRole('dialog', { name: '❌ Export Failed' }).waitFor();
    expect(await page.getByTestId('export-message').textContent()).toBe('GPU busy');
    await page.getByRole('button', { name: 'Retry' }).click();
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/export-mp4').length, BOUND).toBe(2);
  });
});

describe('tools and chat', () => {
  it('opens a tab’s sheet, closes it on a second tap, and a template applied becomes the style', async () => {
    rig.cloud.route('GET /api/ai/motion/templates', { body: { success: false } });
    const { page } = await mountEditor();
    const sheet = page.getByTestId('bottom-sheet');
    await page.getByRole('button', { name: 'Phụ đề' }).click();
    await sheet.waitFor();
    await page.getByRole('button', { name: 'Mẫu dựng' }).click();
    await page.getByTestId('editor-template-panel').waitFor();
    await page.locator('[data-template="ads_strobe_teaser"]').click();
    await sheet.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Mẫu dựng' }).click();
    expect(await page.locator('[aria-current="true"]').getAttribute('data-template')).toBe('ads_strobe_teaser');
    await page.getByRole('button', { name: 'Mẫu dựng' }).click();
    await sheet.waitFor({ state: 'detached' });
  });

  it('edits a science scene by chat: a starter component goes up, the answered code lands in the scene', async () => {
    rig.cloud.route('GET /api/ai/motion/science-explainer/versions', { body: { version_history: [{ version_id: 'a', version_number: 1, is_applied: true }] } });
    rig.cloud.route('POST /api/ai/motion/science-explainer/edit-code', { body: { success: true, new_code: 'export default () => null;', explanation: 'Laser tím', version_history: [{ version_id: 'a', version_number: 1 }, { version_id: 'b', version_number: 2, prompt: 'tím', is_applied: true }] } });
    const science = { ...project, visual_style: 'science_explainer', scenes: [{ scene_id: 's1', title: 'Ánh sáng', voice_transcript: 'Photon' }] };
    const m = await rig.mount('ProjectEditor', { project: science }, { spies: ['onBack'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    await m.page.getByRole('button', { name: 'AI Chat' }).click();
    await expect.poll(() => m.page.getByTestId('science-version').textContent(), BOUND).toContain('v1');
    await m.page.getByPlaceholder('Type animation changes (Enter to send)...').fill('  tím  ');
    await m.page.keyboard.press('Enter');
    await expect.poll(() => m.page.getByTestId('science-explanation').textContent(), BOUND).toContain('Laser tím');
    const req = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/science-explainer/edit-code')!.json as Record<string, unknown>;
    expect(req).toMatchObject({ project_id: project.project_id, scene_id: 's1', prompt: 'tím', science_domain: 'physics', language_code: 'en' });
    expect(req.current_code).toContain('STEM EXPLAINER');
    expect(req.current_code).toContain('Photon');
    // the versions and the draft follow the answer in later renders
    await expect.poll(() => m.page.getByTestId('science-version').textContent(), BOUND).toContain('v2');
    const draftCode = () => m.page.evaluate((id) => JSON.parse(localStorage.getItem('fennick_draft_' + id) ?? '{}').scenes?.[0]?.code, project.project_id);
    await expect.poll(draftCode, BOUND).toBe('export default () => null;');
  });
});

describe('dialogue bubble', () => {
  it('dragged past the top left corner stops at x 10, y 8 and lands in the draft', async () => {
    const dialogue = { ...project, visual_style: 'dialogue_scene', scenes: [{ scene_id: 'd1', voice_transcript: 'A nói\nB đáp' }] };
    const { page } = await rig.mount('ProjectEditor', { project: dialogue }, { spies: ['onBack'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const bubble = await page.getByTestId('dialogue-bubble').boundingBox();
    const stage = await page.locator('#fennick-video-stage').boundingBox();
    await page.mouse.move(bubble!.x + bubble!.width / 2, bubble!.y + bubble!.height / 2);
    await page.mouse.down();
    await page.mouse.move(stage!.x - 40, stage!.y - 40, { steps: 4 });
    await expect.poll(() => page.getByTestId('dialogue-bubble').textContent(), BOUND).toBe('👤 Speaker A • X:10% Y:8%');
    await page.mouse.up();
    await expect.poll(async () => JSON.parse((await page.evaluate((id) => localStorage.getItem('fennick_draft_' + id), project.project_id)) ?? '{}').scenes?.[0]?.bubble_custom_layout, BOUND).toEqual({ customPosXA: 10, customPosYA: 8, customTopPct: 8 });
  });
});

describe('voice optimisation', () => {
  it('sends the scene video’s own sound as a WAV, plays the optimised voice, and restores the original', async () => {
    const voice = rig.cloud.url + '/voice.mp3';
    rig.cloud.route('POST /api/ai/motion/optimize-audio', { body: { optimized_url: rig.cloud.url + '/opt.mp3', duration_sec: 8 } });
    const scenes = [{ ...project.scenes[0], video_url: rig.h.fixtureUrl('tone.mp4') }, project.scenes[1]];
    const m = await rig.mount('ProjectEditor', { project: { ...project, scenes, audio_url: voice, voice_name: 'Minh' } }, { spies: ['onBack'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    await m.page.getByRole('button', { name: 'Âm thanh' }).click();
    await m.page.getByRole('button', { name: 'Tối ưu âm thanh gốc (AI DSP)' }).click();
    await expect.poll(() => statusText(m.page), BOUND).toBe('🎉 Đã tối ưu âm thanh thành công! Đã tắt tiếng video gốc để tránh vọng âm.');
    const [field] = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/optimize-audio')!.fields;
    expect(field![0]).toBe('file');
    expect(field![1]).toMatch(/^file:extracted_original_audio\.wav:audio\/wav:\d+$/);
    await m.page.getByRole('button', { name: 'Khôi phục' }).click();
    await expect.poll(() => statusText(m.page), BOUND).toBe('🔄 Đã khôi phục âm thanh gốc.');
    // a tap on the backdrop closes the sheet
    await m.page.getByTestId('bottom-sheet').click({ position: { x: 10, y: 10 } });
    await m.page.getByTestId('bottom-sheet').waitFor({ state: 'detached' });
  });
});

describe('scene sound for captions', () => {
  it('takes the first scene video’s sound as the voice, and the transcription sends that sound', async () => {
    rig.cloud.route('POST /api/ai/motion/transcribe-caption-file', { body: { success: true, language: 'vi', segments: [{ id: 1, start: 0, end: 1.5, text: 'Xin chào' }] } });
    rig.cloud.route('PATCH /api/ai/motion/project/.*', { body: { success: true } });
    const scenes = [project.scenes[0], { ...project.scenes[1], video_url: rig.h.fixtureUrl('tone.mp4') }];
    const m = await rig.mount('ProjectEditor', { project: { ...project, scenes } }, { spies: ['onBack'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    await m.page.getByRole('button', { name: 'Phụ đề' }).click();
    // the active scene (the first) has no video: the first scene with one gives its sound
    await m.page.getByRole('button', { name: '🎬 Extract MP3 from scene video' }).click();
    await expect.poll(() => statusText(m.page), BOUND).toBe('🎵 Đã tách MP3 từ video (2.0s). Video gốc 100%, sẵn sàng tạo phụ đề!');
    await m.page.getByRole('tab', { name: /Create New/ }).click();
    await m.page.getByRole('button', { name: 'Generate Voice Captions (Whisper AI)' }).click();
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/transcribe-caption-file').length, BOUND).toBe(1);
    const fields = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/transcribe-caption-file')!.fields;
    expect(fields).toContainEqual(['language', 'vi']);
    // 2 s of 16 kHz mono 16-bit PCM behind a 44-byte header
    const size = Number(/^file:audio_extract\.wav:audio\/wav:(\d+)$/.exec(fields.find(([k]) => k === 'file')![1])![1]);
    expect(Math.abs(size - (44 + 2 * 16_000 * 2))).toBeLessThan(2 * 16_000 * 0.1);
    await expect.poll(() => patches().some((r) => JSON.stringify(r.json).includes('Xin chào')), BOUND).toBe(true);
  });

  it('alerts when no scene has a video, and leaves the voice as it was', async () => {
    const { page } = await mountEditor();
    const alerts: string[] = [];
    page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.dismiss();
    });
    await page.getByRole('button', { name: 'Phụ đề' }).click();
    await page.getByRole('button', { name: '🎬 Extract MP3 from scene video' }).click();
    await expect.poll(() => alerts, BOUND).toEqual(['No video found in scene to extract audio.']);
    expect(await page.getByRole('status').count()).toBe(0);
  });
});

describe('EditorTemplatePanel', () => {
  it('shows the built-in templates until the cloud answers, then the cloud ones; a tap applies', async () => {
    const held = gate();
    rig.cloud.route('GET /api/ai/motion/templates', {
      after: held.promise,
      body: { success: true, templates: [{ template_id: 'vox_news', title_en: 'Vox News', category: 'News', duration_sec: 30, max_images: 6, order: 2 }, { template_id: 'plain', duration_sec: 12 }] },
    });
    const m = await rig.mount('EditorTemplatePanel', { currentTemplateId: 'ads_strobe_teaser' }, { spies: ['onClose', 'onApplyTemplate'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const cards = () => m.page.evaluate(() => [...document.querySelectorAll('[data-template]')].map((e) => e.getAttribute('data-template')));
    await expect.poll(cards, BOUND).toEqual(['universal_product_video', 'animation_ads_image_veo', 'ads_strobe_teaser', 'learn_language_video', 'ads_cinematic_showcase']);
    expect(await m.page.locator('[aria-current="true"]').getAttribute('data-template')).toBe('ads_strobe_teaser');
    held.open();
    await expect.poll(cards, BOUND).toEqual(['vox_news', 'plain']);
    expect(await m.page.locator('[data-template="vox_news"]').textContent()).toContain('News HOT');
    expect(await m.page.locator('[data-template="plain"]').textContent()).toContain('🖼️ Kịch bản AI');
    await m.page.locator('[data-template="vox_news"]').click();
    await m.page.getByRole('tab', { name: 'Overlays Shaders (5)' }).click();
    expect(await m.page.getByText('Screen Mode').count()).toBe(5);
    expect(await m.calls()).toEqual([{ name: 'onApplyTemplate', args: ['vox_news'] }]);
  });
});

describe('MultilingualVoiceoverModal', () => {
  it('starts a Vietnamese project on English with Bella, Gemini picks Puck, a blank custom script sends no script', async () => {
    rig.cloud.route('GET /api/ai/audio/voice-clone/list', { body: { voices: [] } });
    rig.cloud.route('POST /api/ai/motion/generate-script-audio', { body: { audio_url: rig.cloud.url + '/en.mp3', duration_sec: 12.5 } });
    const m = await rig.mount('MultilingualVoiceoverModal', { isOpen: true, currentLangCode: 'vi', baseScript: 'Xin chào', visualStyle: 'product_ads_motion' }, { spies: ['onClose', 'onSuccess'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const { page } = m;
    expect(await page.getByTestId('target-language').textContent()).toBe('🇺🇸 English (US)');
    await page.getByRole('button', { name: '✏️ Custom' }).click();
    expect(await page.getByRole('textbox').inputValue()).toBe('Xin chào');
    await page.getByRole('textbox').fill('   ');
    await page.getByRole('button', { name: 'Continue (Select Voice)' }).click();
    expect(await page.locator('[aria-pressed="true"]').first().textContent()).toContain('Bella');
    await page.getByRole('button', { name: 'Gemini HD' }).click();
    await expect.poll(() => page.locator('section[aria-label="voices"] [aria-pressed="true"]').textContent(), BOUND).toContain('Puck');
    await page.getByRole('button', { name: 'Synthesize Voice ✨' }).click();
    await expect.poll(async () => (await m.calls()).map((c) => c.name), BOUND).toEqual(['onSuccess', 'onClose']);
    const req = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/generate-script-audio')!.json as Record<string, unknown>;
    expect(req).toMatchObject({ prompt: 'Xin chào', language_code: 'en-US', voice_engine: 'gemini', voice_name: 'Puck', reading_style: 'tu_nhien', script_style: 'commercial_ads', max_chars: 600 });
    expect('script' in req).toBe(false);
    expect((await m.calls())[0]!.args[0]).toMatchObject({ audio_url: rig.cloud.url + '/en.mp3', language_code: 'en-US', duration_sec: 12.5, language_name: 'English (US)', flag: '🇺🇸', script: 'Xin chào' });
  });

  it('keeps the choices after a failed synthesis and shows the service’s text', async () => {
    rig.cloud.route('GET /api/ai/audio/voice-clone/list', { body: { voices: [{ voice_id: 'v9', voice_name: 'Giọng Tôi' }] } });
    rig.cloud.route('POST /api/ai/motion/generate-script-audio', { status: 500, body: { detail: 'Hết hạn mức' } });
    const m = await rig.mount('MultilingualVoiceoverModal', { isOpen: true, currentLangCode: 'en-US' }, { spies: ['onSuccess'], stored: { fennick_lang: 'en' }, services: { aiServiceUrl: rig.cloud.url + '/api' } });
    const alerts: string[] = [];
    m.page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.accept();
    });
    expect(await m.page.getByTestId('target-language').textContent()).toBe('🇻🇳 Tiếng Việt');
    await m.page.getByRole('button', { name: 'Continue (Select Voice)' }).click();
    await m.page.getByRole('button', { name: /Edit AI Voice \(1\)/ }).click();
    await m.page.getByRole('button', { name: /Giọng Tôi/ }).waitFor();
    await m.page.getByRole('button', { name: 'Synthesize Voice ✨' }).click();
    await expect.poll(() => alerts, BOUND).toEqual(['Hết hạn mức']);
    const req = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/generate-script-audio')!.json as Record<string, unknown>;
    expect(req).toMatchObject({ voice_engine: 'custom_clone', custom_voice_id: 'v9', voice_name: 'Giọng Tôi', language_code: 'vi', prompt: 'Voiceover narration' });
    expect(await m.page.getByRole('button', { name: /Giọng Tôi/ }).getAttribute('aria-pressed')).toBe('true');
    expect(await m.calls()).toEqual([]);
  });
});
