// A project saved by the page through the real project store, then loaded by
// a fresh page (empty browser storage) from disk alone.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../harness/harness';
import type { ProjectPageWindow } from '../harness/page-types';
import { RealCoreShell } from '../harness/shell';

const STORE_COMMANDS = [
  'save_project_json_file',
  'load_project_json_file',
  'write_project_media_chunk',
  'find_project_voice_file',
];

let h: Harness;
let shell: RealCoreShell;
beforeAll(async () => {
  h = await startHarness();
  shell = new RealCoreShell();
});
afterAll(async () => {
  await shell?.close();
  await h?.close();
});

describe('project storage against the real core', () => {
  it('saves a project with a media blob and loads it back from disk byte-identical', async (ctx) => {
    const missing = await shell.missing(STORE_COMMANDS);
    if (missing.length > 0) {
      console.warn(`Skipped: the project store commands ${missing.join(', ')} are not in this build yet`);
      ctx.skip();
      return;
    }
    // Two slices: one full 8 MiB slice and a short one.
    const bytes = crypto.randomBytes(8_388_608 + 123_457);
    const first = await h.open({ shell });
    const saved = await first.page.evaluate(async (b64) => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      const bin = atob(b64);
      const data = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) data[i] = bin.charCodeAt(i);
      const picture = new File([data], 'ảnh nền.png', { type: 'image/png' });
      const ok = await fennickProject.saveProjectLocal('local_1700000000000', {
        project_id: 'local_1700000000000',
        title: 'Dự án thật',
        later_field: { kept: [1, 2] },
        scenes: [{ scene_id: 's1', _rawFile: picture, duration_sec: 3 }],
      });
      return { ok };
    }, bytes.toString('base64'));
    expect(saved.ok).toBe(true);
    await first.context.close();

    const fresh = await h.open({ shell });
    const loaded = await fresh.page.evaluate(async () => {
      const { fennickProject } = window as unknown as ProjectPageWindow;
      const keys = Object.keys(localStorage);
      const doc = await fennickProject.loadProjectLocal('local_1700000000000');
      return { keys, doc: doc && JSON.parse(JSON.stringify(doc)) };
    });
    expect(loaded.keys).toEqual([]);
    const doc = loaded.doc!;
    expect(doc.title).toBe('Dự án thật');
    expect(doc.later_field).toEqual({ kept: [1, 2] });
    const file = doc.scenes[0].local_image_path as string;
    const mediaDir = path.join(shell.home, '.local/share/com.orlune.fennick/projects/local_1700000000000/media');
    expect(path.dirname(file)).toBe(mediaDir);
    expect(path.basename(file)).toMatch(/^scene_s1_image_\d{13}__nh_n_n\.png$/);
    expect(doc.scenes[0].image_url).toBe('asset://localhost/' + encodeURIComponent(file));
    expect(fs.readFileSync(file).equals(bytes)).toBe(true);
  });
});
