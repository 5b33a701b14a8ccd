// The studio editor's cloud tools in Chromium against a fake cloud on
// 127.0.0.1: the scene video's sound processed and switched, the cloud
// mirrors of a cloud project (none for a local-only one), a Veo clip
// extended, a saved template applied, the AI chat over a science scene's
// code and its versions, a finance scene's design, and a picture redrawn
// into the project folder.
import fs from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { harnessWithFakeCloud } from '../harness/with-fake-cloud';

const rig = harnessWithFakeCloud({ fixtures: ['tone.mp4', 'beep-2s.wav', 'green.png'] });
const BOUND = { timeout: 30_000 };

async function mountEditor(project: Record<string, unknown>) {
  const id = String(project.project_id);
  const m = await rig.mount('AIVideoEditorStudio', { projectId: id, projectData: project }, { services: { aiServiceUrl: rig.cloud.url + '/api' } });
  await m.page.getByTestId('studio-editor').waitFor(BOUND);
  return m;
}

async function saved(page: Page, id: string): Promise<Record<string, unknown>> {
  await page.evaluate((k) => localStorage.removeItem(k), 'fennick_project_' + id);
  await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
  await expect.poll(() => page.evaluate((k) => localStorage.getItem(k) !== null, 'fennick_project_' + id), BOUND).toBe(true);
  return page.evaluate((k) => JSON.parse(localStorage.getItem(k)!), 'fennick_project_' + id);
}

const patches = (id: string) => rig.cloud.seen.filter((r) => r.method === 'PATCH' && r.path === '/api/ai/motion/project/' + id).map((r) => r.json as Record<string, unknown>);
async function removeItem(page: Page, id: string) {
  const item = page.locator(`[data-item-id="${id}"]`);
  await item.hover();
  await item.getByRole('button', { name: 'Xóa' }).click();
}
const sceneItems = (page: Page) => page.locator('[data-track-id="track_video"] [data-item-id]').evaluateAll((els) => els.map((e) => (e.textContent ?? '').replace(/⋯✕$/, '')));

describe('audio processing and the cloud mirrors', () => {
  it('processes the scene video’s sound, switches and restores it; aspect, voice removal and a deleted scene reach a cloud project', async () => {
    rig.cloud.route('PATCH /api/ai/motion/project/ct1', { body: { success: true } });
    rig.cloud.route('POST /api/ai/motion/optimize-audio', { body: { success: true, optimized_audio_url: rig.h.fixtureUrl('beep-2s.wav') } });
    const { page, errors } = await mountEditor({ project_id: 'ct1', title: 'Âm thanh', scenes: [{ scene_id: 1, title: 'Clip', duration_sec: 2, video_url: rig.h.fixtureUrl('tone.mp4') }, { scene_id: 2, title: 'Kết', duration_sec: 3 }] });

    await page.getByRole('button', { name: 'Voice & Music Mixer' }).click();
    await page.getByText('Tối ưu âm thanh gốc (AI DSP)', { exact: true }).click();
    await page.getByText('Khôi phục', { exact: true }).waitFor(BOUND);
    const sent = rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/optimize-audio');
    expect(sent.map((r) => r.fields.map(([k, v]) => [k, v.replace(/:\d+$/, '')]))).toEqual([[['file', 'file:extracted_original_audio.wav:audio/wav']]]);
    let doc = await saved(page, 'ct1');
    expect([doc.audio_url, doc.active_audio_mode, doc.is_video_audio_muted]).toEqual([rig.h.fixtureUrl('beep-2s.wav'), 'optimized', true]);

    await page.getByText('🎬 Chế độ A: Gốc (100%)', { exact: true }).click();
    doc = await saved(page, 'ct1');
    expect([doc.active_audio_mode, doc.is_video_audio_muted, doc.video_audio_volume]).toEqual(['original', false, 1]);
    await page.getByText('Xoá Giọng Đọc', { exact: true }).click();
    await expect.poll(() => patches('ct1').filter((p) => p.voice_url === ''), BOUND).toEqual([{ audio_url: '', voice_url: '', voice_duration_sec: 0 }]);
    await page.getByText('Khôi phục', { exact: true }).click();
    doc = await saved(page, 'ct1');
    expect([doc.audio_url, doc.active_audio_mode, doc.optimized_audio_url]).toEqual(['', 'original', '']);

    const before = patches('ct1').length;
    await page.getByRole('combobox', { name: 'Tỉ lệ khung hình' }).selectOption('16:9');
    await expect.poll(() => patches('ct1').slice(before).some((p) => p.aspect_ratio === '16:9'), BOUND).toBe(true);

    await removeItem(page, 'media_2');
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Clip (2s)']);
    await expect.poll(() => patches('ct1').some((p) => Array.isArray(p.scenes) && p.scenes.length === 1 && !('aspect_ratio' in p)), BOUND).toBe(true);
    expect(errors).toEqual([]);
  });

  it('a local-only project mirrors nothing', async () => {
    rig.cloud.route('POST /api/ai/motion/upload', { body: { url: 'https://cdn.example/x.wav' } });
    const { page, errors } = await mountEditor({ project_id: 'ct2', local_only: true, title: 'Riêng', scenes: [{ scene_id: 1, title: 'A', duration_sec: 2 }, { scene_id: 2, title: 'B', duration_sec: 2 }] });
    await page.getByRole('combobox', { name: 'Tỉ lệ khung hình' }).selectOption('1:1');
    await page.getByRole('button', { name: 'Voice & Music Mixer' }).click();
    await page.getByLabel('Tải File Giọng (.mp3)').setInputFiles({ name: 'voice.wav', mimeType: 'audio/wav', buffer: fs.readFileSync(rig.h.fixtures.path('beep-2s.wav')) });
    await expect.poll(() => page.getByText('Xoá Giọng Đọc', { exact: true }).isEnabled(), BOUND).toBe(true);
    await page.getByText('Xoá Giọng Đọc', { exact: true }).click();
    await removeItem(page, 'media_2');
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['A (2s)']);
    const doc = await saved(page, 'ct2');
    expect(doc.aspect_ratio).toBe('1:1');
    expect(rig.cloud.seen.filter((r) => r.method !== 'GET').map((r) => r.path)).toEqual([]);
    expect(errors).toEqual([]);
  });
});

describe('the cloud tools by style', () => {
  it('extends the Veo clip and applies a saved template', async () => {
    rig.cloud.route('POST /api/ai/motion/extend-video', { body: { success: true, video_url: 'https://cdn.example/v2.mp4', duration_sec: 11 } });
    rig.cloud.route('GET /api/ai/motion/templates/user', { body: { templates: [{ id: 't1', name: 'Mẫu vuông', visual_style: 'product_ads_omni', aspect_ratio: '1:1', bg_color: '#101010', caption_text_color: '#FF0000', scenes: [{ video_pos_x: 12, title: 'không lấy' }] }] } });
    rig.cloud.route('PATCH /api/ai/motion/project/ct3', { body: { success: true } });
    const { page, errors } = await mountEditor({ project_id: 'ct3', title: 'Veo', visual_style: 'product_ads_omni', scenes: [{ scene_id: 1, title: 'Clip', duration_sec: 5, video_url: 'https://cdn.example/v.mp4' }] });

    await page.getByRole('button', { name: '🎬 Nối dài video' }).click();
    const veo = page.getByRole('dialog', { name: 'Nối dài video' });
    await veo.getByLabel('Mô tả đoạn nối').fill('Máy quay lùi ra xa');
    await veo.getByLabel('Thời lượng nối').fill('6');
    await veo.getByRole('button', { name: 'Nối dài' }).click();
    await expect.poll(() => sceneItems(page), BOUND).toEqual(['Clip (11s)']);
    const body = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/extend-video')!.json;
    expect(body).toMatchObject({ project_id: 'ct3', video_url: 'https://cdn.example/v.mp4', prompt: 'Máy quay lùi ra xa', duration_sec: 6, resolution: '720p' });

    await page.getByRole('button', { name: '📁 Mẫu của tôi' }).click();
    await page.getByRole('dialog', { name: 'Mẫu của tôi' }).getByRole('button', { name: 'Áp dụng' }).click();
    await expect.poll(() => page.getByRole('combobox', { name: 'Tỉ lệ khung hình' }).inputValue(), BOUND).toBe('1:1');
    const doc = await saved(page, 'ct3');
    const [scene] = doc.scenes as Record<string, unknown>[];
    expect([doc.bg_color, doc.caption_text_color, scene!.video_pos_x, scene!.title, scene!.video_url]).toEqual(['#101010', '#FF0000', 12, 'Clip', 'https://cdn.example/v2.mp4']);
    expect(errors).toEqual([]);
  });

  it('chats over a science scene’s code, applies an older version and redraws a picture into the project folder', async () => {
    rig.cloud.route('GET /api/ai/motion/science-explainer/versions', { body: { version_history: [] } });
    rig.cloud.route('POST /api/ai/motion/science-explainer/edit-code', { body: { success: true, new_code: 'export default function Scene() { return null; } // v2', explanation: 'Thêm quỹ đạo', version_history: [{ version_id: 'v2', version_number: 2, prompt: 'Thêm quỹ đạo', is_applied: true }, { version_id: 'v1', version_number: 1 }] } });
    rig.cloud.route('POST /api/ai/motion/science-explainer/apply-version', { body: { success: true, code: 'export default function Scene() { return null; } // v1' } });
    rig.cloud.route('POST /api/ai/motion/redesign-scene-image', { body: { success: true, images: [rig.h.fixtureUrl('green.png')] } });
    rig.cloud.route('PATCH /api/ai/motion/project/ct4', { body: { success: true } });
    const { page, errors } = await mountEditor({ project_id: 'ct4', title: 'Vật lý', visual_style: 'science_explainer', scenes: [{ scene_id: 1, title: 'Nguyên tử', duration_sec: 4, image_url: rig.h.fixtureUrl('green.png'), voice_transcript: 'Nguyên tử' }] });
    page.on('dialog', (d) => void d.accept('Bầu trời xanh'));

    await page.getByRole('button', { name: '💬 Chat AI' }).click();
    const chat = page.getByRole('dialog', { name: 'Edit by Chat with AI' });
    await chat.getByRole('textbox').fill('Thêm quỹ đạo electron');
    await chat.getByRole('textbox').press('Enter');
    await chat.getByTestId('science-explanation').waitFor(BOUND);
    const edit = rig.cloud.seen.find((r) => r.path === '/api/ai/motion/science-explainer/edit-code')!.json as Record<string, unknown>;
    expect([edit.project_id, edit.scene_id, edit.science_domain, edit.language_code, edit.prompt]).toEqual(['ct4', 1, 'physics', 'vi', 'Thêm quỹ đạo electron']);
    expect(String(edit.current_code)).toContain('Nguyên tử');
    await chat.getByRole('button', { name: /^(Lịch sử|History)/ }).click();
    await chat.getByRole('button', { name: 'Apply' }).click();
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/science-explainer/apply-version').map((r) => r.json), BOUND).toEqual([{ project_id: 'ct4', scene_id: '1', version_id: 'v1' }]);
    await chat.getByRole('button', { name: /^(Đóng|Close)$/ }).click();

    await page.getByRole('button', { name: '🎨 Tái tạo phân cảnh' }).click();
    await expect.poll(() => rig.cloud.seen.filter((r) => r.path === '/api/ai/motion/redesign-scene-image').map((r) => (r.json as Record<string, unknown>).provider), BOUND).toEqual(['gemini']);
    await expect.poll(async () => ((await saved(page, 'ct4')).scenes as Record<string, unknown>[])[0]!.local_image_path, BOUND).toMatch(/^vox_regenerated_\d+_scene_1_1\.png$/);
    const doc = await saved(page, 'ct4');
    expect((doc.scenes as Record<string, unknown>[])[0]!.code).toBe('export default function Scene() { return null; } // v1');
    expect(errors).toEqual([]);
  });

  it('sends a finance scene’s request to the design editor', async () => {
    rig.cloud.route('POST /api/ai/motion/financial/edit-design', { body: { success: true, financial_spec: { theme: 'gold' } } });
    rig.cloud.route('PATCH /api/ai/motion/project/ct5', { body: { success: true } });
    const { page, errors } = await mountEditor({ project_id: 'ct5', title: 'Tài chính', visual_style: 'financial_editorial_motion', scenes: [{ scene_id: 1, title: 'Giá vàng', duration_sec: 4, financial_spec: { theme: 'dark' } }] });
    await page.getByRole('button', { name: '💬 Chat AI' }).click();
    const chat = page.getByRole('dialog', { name: 'Finance AI' });
    await chat.getByLabel('Yêu cầu').fill('Đổi sang tông vàng');
    await chat.getByLabel('Yêu cầu').press('Enter');
    await expect.poll(async () => ((await saved(page, 'ct5')).scenes as Record<string, unknown>[])[0]!.financial_spec, BOUND).toEqual({ theme: 'gold' });
    expect(rig.cloud.seen.find((r) => r.path === '/api/ai/motion/financial/edit-design')!.json).toMatchObject({ project_id: 'ct5', scene_id: 1, financial_spec: { theme: 'dark' }, user_request: 'Đổi sang tông vàng' });
    expect(errors).toEqual([]);
  });
});
