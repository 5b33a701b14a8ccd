// The compact project screen's road for the real studio window
// (tests/web/compact_editor_window_test.py): a scene added, a clip attached
// through the scene's file input, the project saved and opened again, then
// exported through the cloud renderer and saved where the save dialog says.
import { setAccountSourceForTests } from '@/cloud/auth-link';
import { loadProjectLocal } from '@/project/storage';
import type { MotionProject } from '@/project';
import { fennickMount } from './component-mount';
import { until as waitUntil } from './page-wait';

// no account in this road: the cloud client asks nobody for a token
setAccountSourceForTests(null);

type Shell = { invoke: (cmd: string, args?: unknown, options?: unknown) => Promise<unknown> };

const step = (name: string) => console.log('[page-test] step ' + name);

// a timeout tells the status line's last text
const until = <T>(what: string, ms: number, probe: () => T | null | undefined | false) => waitUntil(what, ms, probe, () => 'status: ' + status());

const button = (text: string, root: ParentNode = document) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
const status = () => document.querySelector('[role=status]')?.textContent ?? '';
const draftScenes = (id: string): Record<string, unknown>[] => {
  try {
    return (JSON.parse(localStorage.getItem('fennick_draft_' + id) ?? '{}') as { scenes?: Record<string, unknown>[] }).scenes ?? [];
  } catch {
    return [];
  }
};

export interface CompactRoadInput {
  project: MotionProject;
  /** The clip as base64 MP4. */
  clip: string;
  /** What the save dialog answers. */
  savePath: string;
}

async function openEditor(project: MotionProject): Promise<HTMLElement> {
  fennickMount.mount('ProjectEditor', { project }, ['onBack']);
  return until('the editor', 120_000, () => document.querySelector<HTMLElement>('[data-testid=compact-editor]'));
}

async function openScenes(): Promise<void> {
  (await until('the scenes tab', 30_000, () => button('🎞️Phân cảnh'))).click();
  await until('the scenes sheet', 30_000, () => button('Add New Scene'));
}

export async function runCompactRoad({ project, clip, savePath }: CompactRoadInput) {
  const id = String(project.project_id);
  const shell = (window as unknown as { __VANTREL_INTERNALS__: Shell }).__VANTREL_INTERNALS__;
  const invoke = shell.invoke.bind(shell);
  const dialogs: unknown[] = [];
  let revealed = '';
  // the script stands in for the user at the save dialog; the file manager is not opened
  shell.invoke = (cmd, args, options) => {
    if (cmd === 'plugin:dialog|save') {
      dialogs.push(args);
      return Promise.resolve(savePath);
    }
    if (cmd === 'show_in_folder') {
      revealed = String((args as { filePath?: string })?.filePath ?? '');
      return Promise.resolve(null);
    }
    return invoke(cmd, args, options);
  };

  step('open');
  await openEditor(project);
  await openScenes();
  step('add a scene');
  button('Add New Scene')!.click();
  const input = await until('the second scene', 30_000, () => document.querySelector<HTMLInputElement>('input[aria-label="Scene 2 media"]'));
  step('attach the clip');
  const files = new DataTransfer();
  files.items.add(new File([Uint8Array.from(atob(clip), (c) => c.charCodeAt(0))], 'beach clip.mp4', { type: 'video/mp4' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until('the clip attached', 120_000, () => status().startsWith('🎥'));
  const attached = status();
  const beforeSave = draftScenes(id)[1] ?? null;

  step('save');
  (await until('the save button', 30_000, () => button('Save Project'))).click();
  await until('the save', 180_000, () => status() === '💾 Project saved locally!' || status() === '❌ Failed to save project');
  const saved = status();
  const afterSave = draftScenes(id)[1] ?? null;

  step('reopen');
  fennickMount.unmount();
  const loaded = await loadProjectLocal(id);
  if (!loaded) throw new Error('the saved project does not load');
  await openEditor(loaded);
  await openScenes();
  const rows = await until('two scene rows', 30_000, () => {
    const r = document.querySelectorAll<HTMLElement>('[data-testid=scene-row]');
    return r.length === 2 && r;
  });
  rows[1]!.click();
  // the saved address plays in the window's own media element (through the shell's loopback media server)
  const probe = document.createElement('video');
  probe.muted = true;
  probe.preload = 'metadata';
  probe.src = String((loaded.scenes as Record<string, unknown>[])[1]?.video_url ?? '');
  const played = await until('the saved clip', 120_000, () => (probe.readyState >= 1 && probe.videoWidth > 0) || probe.error).catch(() => null);
  const preview = { src: probe.currentSrc.slice(0, 16), width: probe.videoWidth, height: probe.videoHeight, error: probe.error?.code ?? (played ? null : 'timed out') };
  probe.removeAttribute('src');
  probe.load();
  (document.querySelector<HTMLElement>('[data-testid=bottom-sheet]'))?.click();

  step('export');
  (await until('the MP4 button', 30_000, () => button('MP4'))).click();
  const dialog = await until('the export end', 240_000, () => {
    const d = document.querySelector<HTMLElement>('[role=dialog][data-phase]');
    return d && d.dataset.phase !== 'rendering' && d;
  });
  const phase = dialog.dataset.phase;
  if (phase === 'completed') await until('the saved file', 120_000, () => revealed);
  return {
    attached,
    saved,
    draftBeforeSave: beforeSave && { video_url: beforeSave.video_url ?? null },
    draftAfterSave: afterSave && { video_url: afterSave.video_url ?? null },
    loaded: (loaded.scenes as Record<string, unknown>[]).map((s) => ({ video_url: s.video_url ?? null, local_video_path: s.local_video_path ?? null })),
    draftText: localStorage.getItem('fennick_draft_' + id) ?? '',
    preview,
    phase,
    message: dialog.textContent,
    dialogs,
    revealed,
  };
}

(window as unknown as { fennickCompactRoad: { runCompactRoad: typeof runCompactRoad } }).fennickCompactRoad = { runCompactRoad };
