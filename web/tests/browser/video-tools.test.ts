// The video tools mounted by name with a fake shell: the three steps, the
// arguments each export hands the FFmpeg commands, the progress and the
// failure text, and the source copies of files picked through the input.
import fs from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureExport, startHarness, type Harness } from '../harness/harness';
import { Failure, FakeShell, type RawArgs } from '../harness/shell';

let h: Harness;
beforeAll(async () => {
  await ensureExport();
  h = await startHarness({ fixtures: ['pattern30.webm'] });
});
afterAll(() => h?.close());

function gate() {
  let open!: () => void;
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { open, opened };
}

const stored = { fennick_lang: 'en' };
const byName = (page: Page, name: string | RegExp) => page.getByRole('button', { name, exact: typeof name === 'string' });

async function chooseTool(page: Page, title: string) {
  await page.getByRole('button', { name: new RegExp(title) }).first().click();
  await page.getByTestId('video-tools-zone').click();
}

describe('video tools', () => {
  it('shows 10, 30 and 100 % for a letterbox crop of a native pick, and switches tools inside step 3', async () => {
    const folder = gate();
    const ffmpeg = gate();
    const shell = new FakeShell({
      'plugin:dialog|open': '/clips/Holiday clip.mp4',
      get_default_video_dir: async () => (await folder.opened, '/home/u/Movies'),
      ffmpeg_compress_resize_video: async (a: Record<string, unknown>) => (await ffmpeg.opened, a.outputPath),
      show_in_folder: null,
    });
    const m = await h.mount('VideoTools', { isOpen: true }, { spies: ['onClose', 'onOpenInStudio'], stored, shell });
    const { page } = m;
    await page.getByText('Step 1: Choose video processing tool').waitFor();
    await chooseTool(page, 'Crop Video');
    await page.getByText('Step 3: Customize settings & Export').waitFor();
    const dialog = shell.calls.find((c) => c.cmd === 'plugin:dialog|open')!.args as { options: { multiple: boolean; filters: unknown } };
    expect(dialog.options).toEqual({ multiple: false, filters: [{ name: 'Video Files', extensions: ['mp4', 'mov', 'webm', 'mkv', 'avi', 'm4v', 'flv', 'wmv'] }] });

    await byName(page, '4:5 (Post)').click();
    await byName(page, 'Export & Download').click();
    const progress = page.getByTestId('video-tools-progress');
    await progress.getByText('10%').waitFor();
    expect(await byName(page, 'Export & Download').isDisabled()).toBe(true);
    folder.open();
    await progress.getByText('30%').waitFor();
    ffmpeg.open();
    const result = page.getByTestId('video-tools-result');
    await result.getByText('File exported successfully!').waitFor();
    const call = shell.calls.find((c) => c.cmd === 'ffmpeg_compress_resize_video')!.args as Record<string, unknown>;
    expect(call).toMatchObject({
      inputPath: '/clips/Holiday clip.mp4',
      scaleFilter: 'scale=1080:1350:force_original_aspect_ratio=decrease,pad=1080:1350:(ow-iw)/2:(oh-ih)/2:black',
      crf: 18,
      isMuted: false,
    });
    expect(String(call.outputPath)).toMatch(/^\/home\/u\/Movies\/Fennick_Cropped_\d+\.mp4$/);
    expect(await result.textContent()).toContain(String(call.outputPath));
    await result.getByRole('button', { name: 'Show in Folder' }).click();
    await expect.poll(() => shell.calls.filter((c) => c.cmd === 'show_in_folder').map((c) => c.args)).toEqual([{ filePath: call.outputPath }]);

    // the quick switch keeps the clip; a native pick is estimated from 45 MB
    await page.getByRole('button', { name: /Resize & Compress/ }).last().click();
    await byName(page, '4K UHD (2160p)').click();
    await byName(page, 'High Quality').click();
    expect(await page.getByTestId('video-tools-estimate').textContent()).toContain('Original 45.0 MB → Target 64.8 MB (44%)');
    await page.getByRole('button', { name: /Extract Audio/ }).last().click();
    await page.getByRole('button', { name: /^WAV/ }).click();
    expect(await page.getByTestId('video-tools-estimate').textContent()).toContain('Target 11.3 MB (-75%)');
    expect(m.errors).toEqual([]);
    await m.unmount();
  });

  it("sends the even crop box and shows FFmpeg's failure text", async () => {
    const shell = new FakeShell({
      'plugin:dialog|open': ['/clips/a.mp4'],
      get_default_video_dir: new Failure('no folder'),
      ffmpeg_crop_video: new Failure('FFmpeg failed: Invalid too big or non positive size for width'),
    });
    const m = await h.mount('VideoTools', { isOpen: true }, { stored, shell });
    const { page } = m;
    await chooseTool(page, 'Crop Video');
    await byName(page, /Crop & Fill/).click();
    await byName(page, 'Unlocked').or(byName(page, 'Locked')).click();
    await byName(page, 'Unlocked').waitFor();
    for (const [label, value] of [['Width (W)', '1001'], ['Height (H)', '563'], ['Position X (Left)', '919'], ['Position Y (Top)', '517']] as const)
      await page.getByLabel(label).fill(value);
    await byName(page, 'Export & Download').click();
    await page.getByTestId('video-tools-error').getByText('FFmpeg failed: Invalid too big or non positive size for width').waitFor();
    const call = shell.calls.find((c) => c.cmd === 'ffmpeg_crop_video')!.args as Record<string, unknown>;
    // the folder could not be read: the output lands in "."
    expect(call).toMatchObject({ inputPath: '/clips/a.mp4', x: 919, y: 517, width: 1000, height: 562 });
    expect(String(call.outputPath)).toMatch(/^\.\/Fennick_Cropped_\d+\.mp4$/);
    expect(await byName(page, 'Export & Download').isDisabled()).toBe(false);
    await m.unmount();
  });

  it('copies input picks for a merge under distinct names, sends them in list order and empties them on close', async () => {
    const written = new Map<string, number>();
    const ffmpeg = gate();
    const shell = new FakeShell({
      'plugin:dialog|open': null,
      get_default_video_dir: '/home/u/Movies/',
      // copies arrive as raw slices, the emptying as the plain empty array
      save_video_file_bytes: (a: Record<string, unknown>, raw?: RawArgs) => {
        if (!raw) return void written.set(String(a.filePath), (a.data as number[]).length);
        const p = decodeURIComponent(raw.headers['x-file-path']!);
        expect(Number(raw.headers['x-offset'])).toBe(written.get(p) ?? 0);
        written.set(p, Number(raw.headers['x-offset']) + raw.raw.length);
        return p;
      },
      ffmpeg_merge_videos: async (a: Record<string, unknown>) => (await ffmpeg.opened, a.outputPath),
    });
    const m = await h.mount('VideoTools', { isOpen: true }, { spies: ['onClose'], stored, shell });
    const { page } = m;
    const file = h.fixtures.path('pattern30.webm');
    const size = fs.statSync(file).size;
    const chooser = page.waitForEvent('filechooser');
    await chooseTool(page, 'Merge Videos');
    await (await chooser).setFiles([file, file]);
    await page.getByText('Clips to Merge (2)').waitFor();
    // the preview reads the clip's own length
    await page.getByTestId('video-tools-clock').getByText(/\/ 2\.0\ds$/).waitFor();

    const copies = [...written.keys()];
    expect(copies).toHaveLength(2);
    expect(new Set(copies).size).toBe(2);
    for (const p of copies) expect(p).toMatch(/^\/home\/u\/Movies\/fennick_tools_src_\d+_pattern30\.webm$/);
    expect([...written.values()]).toEqual([size, size]);

    await byName(page, 'Export & Download').click();
    await expect.poll(() => shell.names()).toContain('ffmpeg_merge_videos');
    const merge = shell.calls.find((c) => c.cmd === 'ffmpeg_merge_videos')!.args as Record<string, unknown>;
    expect(merge.inputPaths).toEqual(copies);

    // closed while FFmpeg still reads the copies: they are emptied only once it is done
    await byName(page, 'Close').click();
    await expect.poll(async () => (await m.calls()).map((c) => c.name)).toEqual(['onClose']);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
    expect(copies.map((p) => written.get(p))).toEqual([size, size]);
    ffmpeg.open();
    await expect.poll(() => copies.map((p) => written.get(p))).toEqual([0, 0]);
    await m.unmount();
  });

  it('keeps the trim start before the end and ends every export with the source-path error outside the desktop', async () => {
    const m = await h.mount('VideoTools', { isOpen: true }, { stored });
    const { page } = m;
    const chooser = page.waitForEvent('filechooser');
    await chooseTool(page, 'Trim Video');
    await (await chooser).setFiles(h.fixtures.path('pattern30.webm'));
    await page.getByTestId('video-tools-clock').getByText(/\/ 2\.0\ds$/).waitFor();
    expect(await page.getByText(/^Selected: 2\.0\ds$/).count()).toBe(1);

    // the start handle dragged past the end stops 0.1 s before it; a typed start at the end changes nothing
    const endTitle = async () => parseFloat((await page.locator('[title^="End: "]').getAttribute('title'))!.slice(5));
    const handle = (await page.locator('[title^="Start: "]').boundingBox())!;
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(handle.x + 2000, handle.y + handle.height / 2, { steps: 4 });
    await page.mouse.up();
    // the end follows the video's own length, which a busy machine may settle only now
    await expect
      .poll(async () => [await page.locator('[title^="Start: "]').getAttribute('title'), `Start: ${((await endTitle()) - 0.1).toFixed(2)}s`], { timeout: 120_000 })
      .toSatisfy(([a, b]) => a === b);
    const end = await endTitle();
    const stopped = `Start: ${(end - 0.1).toFixed(2)}s`;
    await page.getByLabel('Start Time').fill(String(end));
    await page.getByLabel('Start Time').fill(String(end + 1));
    expect(await page.locator(`[title="${stopped}"]`).count()).toBe(1);
    await byName(page, 'Export & Download').click();
    await page.getByTestId('video-tools-error').getByText('Source video path not found.').waitFor();
    await m.unmount();
  });
});
