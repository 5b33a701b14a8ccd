// The studio editor's canvas in Chromium with the real playback provider: an
// SRT given to the translated track shows both lines on the canvas, and the
// caption lane's add button puts a caption at the playhead.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(() => h?.close());

const projectData = {
  project_id: 'cv1',
  local_only: true,
  title: 'Canvas',
  aspect_ratio: '9:16',
  scenes: [{ scene_id: 1, title: 'One', duration_sec: 6, bg_color: '#223344' }],
  whisper_original_segments: [{ id: 'a', start: 0, end: 5, text: 'Hello world' }],
  subtitle_mode: 'original',
};

const SRT = '1\n00:00:00,000 --> 00:00:05,000\nXin chào thế giới\n';

describe('studio canvas captions', () => {
  it('shows the translated line beside the original once an SRT is given to the translated track', async () => {
    const m = await h.mount('AIVideoEditorStudio', { projectId: 'cv1', projectData }, { spies: ['onBack'] });
    const { page } = m;
    const stage = page.locator('#corvane-video-stage');
    await stage.waitFor();
    // the original line is the canvas painter's; no translation yet
    await expect.poll(() => stage.locator('canvas').count()).toBeGreaterThan(0);
    expect(await stage.getByText('Xin chào thế giới').count()).toBe(0);

    await page.getByRole('button', { name: 'Auto-Captions AI (Phụ Đề Tự Động)' }).click();
    await page.getByRole('tab', { name: /^Create New/ }).click();
    await page.getByLabel('SRT file').setInputFiles({ name: 'vi.srt', mimeType: 'application/x-subrip', buffer: Buffer.from(SRT) });
    await page.getByRole('button', { name: 'Translated track' }).click();
    await expect.poll(() => stage.getByText('Xin chào thế giới').count(), { timeout: 30_000 }).toBeGreaterThan(0);
    expect(await stage.locator('canvas').count()).toBeGreaterThan(0);
    expect(await page.getByTestId('sub-box-trans').textContent()).toContain('(Sub 2)');
    expect(m.errors).toEqual([]);
  });

  it('adds a caption of three words at the playhead from the caption lane', async () => {
    const m = await h.mount('AIVideoEditorStudio', { projectId: 'cv2', projectData: { ...projectData, project_id: 'cv2', whisper_original_segments: [] } }, { spies: ['onBack'] });
    const { page } = m;
    await page.getByRole('slider', { name: 'Scrub' }).fill('2');
    await page.locator('[data-track-id="track_captions"]').getByRole('button', { name: /Thêm Chữ \/ Sub/ }).click();
    await expect.poll(() => page.locator('[data-track-id="track_captions"] [data-item-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-item-id')))).toEqual(['cap_0']);
    await page.getByTestId('subtitles-panel').waitFor();
    await page.getByRole('button', { name: 'Lưu Dự Án' }).click();
    await expect
      .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('fennick_project_cv2') ?? 'null')?.whisper_original_segments ?? null), { timeout: 30_000 })
      .toMatchObject([
        {
          start: 2,
          end: 4.5,
          text: 'Văn bản mới',
          words: [
            { word: 'Văn', start: 2, end: 2.8 },
            { word: 'bản', start: 2.8, end: 3.6 },
            { word: 'mới', start: 3.6, end: 4.4 },
          ],
        },
      ]);
  });
});
