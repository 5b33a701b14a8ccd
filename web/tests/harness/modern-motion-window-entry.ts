// The Modern Motion Suite road for the real studio window (tests/web/modern_motion_window_test.py):
// signed in on the video tab's home, the suite's card opens the wizard; clips and a
// logo are picked as a user picks files and go up to the cloud; "Mở trong Studio 🎬"
// hands the project to the studio editor, whose stage then shows scene 2.
import { until as waitUntil } from './page-wait';

export interface ModernMotionRoadInput {
  email: string;
  password: string;
  /** base64 files by slot: hero_1, hero_2, hero_3, demo (one for the five carousel slots), logo */
  files: Record<'hero_1' | 'hero_2' | 'hero_3' | 'demo' | 'logo', string>;
  company: string;
  brand: string;
  title: string;
  taglines: [string, string];
  /** Where on the timeline the stage is looked at (inside scene 2). */
  lookAtSec: number;
}

const step = (name: string) => console.log('[page-test] step ' + name);
const $ = <T extends Element = HTMLElement>(sel: string, root: ParentNode = document) => root.querySelector<T>(sel);

// a timeout tells the start of the page's text
const until = <T>(what: string, ms: number, probe: () => T | null | undefined | false | 0 | '') => waitUntil(what, ms, probe, () => 'page: ' + document.body.innerText.slice(0, 1200));

const buttons = (root: ParentNode = document) => [...root.querySelectorAll<HTMLButtonElement>('button')];
const button = (text: string, root?: ParentNode) => buttons(root).find((b) => b.textContent?.trim() === text);

/** Clicks `run` again every few seconds (a button may answer a moment after hydration) until `probe` answers. */
function clickUntil<T>(what: string, ms: number, run: () => void, probe: () => T | null | undefined | false) {
  let last = 0;
  return until(what, ms, () => {
    const v = probe();
    if (v) return v;
    if (Date.now() - last > 3000) {
      last = Date.now();
      run();
    }
    return null;
  });
}

function type(el: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

function bytes(b64: string) {
  return Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
}

/** The user's pick in the file chooser, as the input hands it to the page. */
function pick(input: HTMLInputElement, b64: string, name: string, kind: string) {
  const files = new DataTransfer();
  files.items.add(new File([bytes(b64)], name, { type: kind }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

/** Asks the test for a real click at a screen point (WebKit plays media only after a user's gesture). */
export type AskClick = (at: { x: number; y: number }) => void;

export async function runModernMotionRoad(i: ModernMotionRoadInput, askClick?: AskClick) {
  step('home');
  const card = (title: string) =>
    buttons($('[data-testid="ai-video-home"]') ?? document).find((b) => b.firstElementChild?.textContent?.trim() === title);
  await until('the home', 90_000, () => card('Tạo Video Mới'));
  step('sign in');
  const email = await clickUntil('the sign-in form', 90_000, () => card('Tạo Video Mới')?.click(), () => $<HTMLInputElement>('[role="dialog"] input[type="email"]'));
  type(email, i.email);
  type($<HTMLInputElement>('input[autocomplete="current-password"]')!, i.password);
  $<HTMLButtonElement>('[role="dialog"] button[type="submit"]')!.click();
  await until('the sign-in', 60_000, () => !$('[role="dialog"] input[type="email"]'));

  step('open the suite');
  const wizard = await clickUntil(
    'the suite',
    90_000,
    () => $<HTMLButtonElement>('[data-style-id="apple_modern_motion"]')?.click(),
    () => $('#mms-title')?.closest<HTMLElement>('[role="dialog"]') ?? null,
  );
  let reference: { readyState: number; width: number; height: number; objectUrl: boolean; error: number | null } | null = null;
  if (askClick) {
    step('the reference video');
    // the packaged sample plays from a real click on its play button
    const play = await until('the play button', 30_000, () => $<HTMLButtonElement>('button[aria-label="Phát đoạn mẫu"]', wizard));
    const r0 = play.getBoundingClientRect();
    askClick({ x: window.screenX + r0.left + r0.width / 2, y: window.screenY + r0.top + r0.height / 2 });
    const v = await until('the reference video playing', 120_000, () => {
      const el = $<HTMLVideoElement>('[data-testid="mms-reference"]', wizard);
      return el && (el.error || (el.readyState >= 2 && el.videoWidth > 0 && !el.paused)) && el;
    });
    reference = { readyState: v.readyState, width: v.videoWidth, height: v.videoHeight, objectUrl: (v.currentSrc || v.src).startsWith('blob:'), error: v.error?.code ?? null };
    v.pause();
  }
  const next = () => buttons(wizard).find((b) => b.textContent?.trim().startsWith('Tiếp: '));
  const dot = (label: string) => $<HTMLButtonElement>(`nav button[aria-label="${label}"]`, wizard)!;
  const field = (label: string) =>
    [...wizard.querySelectorAll('label')].find((l) => l.textContent?.trim() === label)?.querySelector<HTMLInputElement>('input') ?? null;
  const slotText = (slot: string) => $(`[data-slot="${slot}"]`, wizard)?.textContent ?? '';
  const upload = async (label: string, slot: string, b64: string, name: string, kind: string) => {
    const input = await until('the picker ' + label, 30_000, () => $<HTMLInputElement>(`[data-slot="${slot}"] input[type="file"][aria-label="${label}"]`, wizard));
    pick(input, b64, name, kind);
    await until('the upload of ' + slot, 120_000, () => slotText(slot).includes('✓ Đã tải lên') || $(`[data-slot="${slot}"] [role="alert"]`, wizard));
    const error = $(`[data-slot="${slot}"] [role="alert"]`, wizard)?.textContent;
    if (error) throw new Error(`the upload of ${slot} failed: ${error}`);
  };

  step('clips and texts');
  const blocked: Record<string, boolean> = { start: !!next()?.disabled };
  await upload('Chọn video', 'main_video_1', i.files.hero_1, 'hero-1.mp4', 'video/mp4');
  next()!.click();
  type(await until('the company field', 30_000, () => field('Tên công ty')), i.company);
  type(field('Tên thương hiệu')!, i.brand);
  blocked.noLogo = !!next()?.disabled;
  await upload('Logo', 'logo', i.files.logo, 'logo.png', 'image/png');
  next()!.click();
  type(await until('the title field', 30_000, () => field('Tiêu đề chính')), i.title);
  next()!.click();
  type(await until('the tagline fields', 30_000, () => field('Khẩu hiệu 1')), i.taglines[0]);
  type(field('Khẩu hiệu 2')!, i.taglines[1]);

  dot('Băng chuyền demo').click();
  for (let k = 1; k <= 5; k++) {
    if (k === 5) blocked.fourClips = !!next()?.disabled;
    await upload(`Video demo ${k}`, `train_${k - 1}`, i.files.demo, `demo-${k}.mp4`, 'video/mp4');
  }
  blocked.fiveClips = !!next()?.disabled;
  dot('Video giữa').click();
  await upload('Chọn video', 'main_video_2', i.files.hero_2, 'hero-2.mp4', 'video/mp4');
  dot('Video cuối').click();
  await upload('Chọn video', 'main_video_3', i.files.hero_3, 'hero-3.mp4', 'video/mp4');
  dot('Slogan & giá').click();
  (await until('the result button', 30_000, () => button('Xem kết quả', wizard))).click();

  step('open in the studio');
  (await until('the studio button', 30_000, () => button('Mở trong Studio 🎬', wizard))).click();
  const editor = await until('the suite project in the editor', 180_000, () => {
    const ed = $('[data-testid="studio-editor"]');
    return ed && (new URLSearchParams(location.search).get('projectId') ?? '').startsWith('apple_mm_') && !$('#mms-title') && ed;
  });
  const projectId = new URLSearchParams(location.search).get('projectId');

  step('scene 2');
  const scrub = await until('the scrubber', 60_000, () => $<HTMLInputElement>('input[aria-label="Scrub"]', editor));
  const seek = () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(scrub, String(i.lookAtSec));
    scrub.dispatchEvent(new Event('input', { bubbles: true }));
    scrub.dispatchEvent(new Event('change', { bubbles: true }));
  };
  // the scene as the stage shows it (not a copy kept out of sight)
  const shown = () =>
    [...editor.querySelectorAll<HTMLElement>('[data-style-scene="brand-intro"][data-phase="by"]')].find((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0;
    });
  const by = await clickUntil('scene 2 on the stage', 60_000, seek, shown);
  // the company's line is the one after "By", drawn at full strength a second into the scene
  const lines = [...by.querySelectorAll<HTMLElement>('div')].filter((d) => d.children.length === 0 && d.textContent?.trim());
  const company = await until('the company drawn', 30_000, () => {
    const el = lines.find((d) => d.textContent?.trim() === i.company);
    const holder = el?.parentElement;
    return el && holder && Number(getComputedStyle(holder).opacity) > 0.99 && el;
  });
  const logo = await until('the logo', 60_000, () => {
    const img = $<HTMLImageElement>('img', by);
    return img && img.complete && img.naturalWidth > 0 && img;
  });
  await new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
  const rect = company.getBoundingClientRect();
  return {
    reference,
    blocked,
    projectId,
    lines: lines.map((d) => d.textContent?.trim()),
    logo: logo.currentSrc || logo.src,
    // where the company's text is on the screen, for the test to look at its pixels
    shot: { x: Math.round(window.screenX + rect.left), y: Math.round(window.screenY + rect.top), width: Math.round(rect.width), height: Math.round(rect.height) },
    colour: getComputedStyle(company).color,
  };
}

export interface TextBox {
  phase: string;
  sec: number;
  lines: string[];
  /** the scene's text as fractions of the stage's picture */
  box: { x: number; y: number; width: number; height: number };
}

/** Where the stage draws each text scene's lines at its moment, as fractions of the scene's picture. */
export async function measureTextBoxes(moments: { phase: string; sec: number }[]): Promise<TextBox[]> {
  const editor = $('[data-testid="studio-editor"]')!;
  const scrub = $<HTMLInputElement>('input[aria-label="Scrub"]', editor)!;
  const out: TextBox[] = [];
  for (const m of moments) {
    step('the text of ' + m.phase);
    const seek = () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(scrub, String(m.sec));
      scrub.dispatchEvent(new Event('input', { bubbles: true }));
      scrub.dispatchEvent(new Event('change', { bubbles: true }));
    };
    const root = await clickUntil('scene ' + m.phase + ' on the stage', 60_000, seek, () =>
      [...editor.querySelectorAll<HTMLElement>(`[data-style-scene="brand-intro"][data-phase="${m.phase}"]`)].find((e) => e.getBoundingClientRect().width > 0),
    );
    await new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
    const frame = root.getBoundingClientRect();
    const leaves = [...root.querySelectorAll<HTMLElement>('div, span')].filter((d) => d.children.length === 0 && d.textContent?.trim() && d.getBoundingClientRect().width > 0);
    if (!leaves.length) throw new Error('no text drawn in ' + m.phase);
    const rs = leaves.map((d) => d.getBoundingClientRect());
    const x0 = Math.min(...rs.map((r) => r.left)), y0 = Math.min(...rs.map((r) => r.top));
    const x1 = Math.max(...rs.map((r) => r.right)), y1 = Math.max(...rs.map((r) => r.bottom));
    out.push({
      phase: m.phase,
      sec: m.sec,
      lines: leaves.map((d) => d.textContent!.trim()),
      box: { x: (x0 - frame.left) / frame.width, y: (y0 - frame.top) / frame.height, width: (x1 - x0) / frame.width, height: (y1 - y0) / frame.height },
    });
  }
  return out;
}

/** Where "Download MP4" is on the screen, for the test's real click. */
export function downloadButtonAt() {
  const b = button('Download MP4')!;
  const r = b.getBoundingClientRect();
  return { x: Math.round(window.screenX + r.left + r.width / 2), y: Math.round(window.screenY + r.top + r.height / 2) };
}

const exportDialog = () => [...document.querySelectorAll<HTMLElement>('[role="dialog"]')].find((d) => d.textContent?.includes('Sẵn sàng xuất'));

/** The export dialog, open once the test's real click on "Download MP4" has come (after it looked at the screen). */
export function untilExportDialog() {
  return until('the export dialog', 900_000, exportDialog);
}

/** In the open dialog: the start on this computer, then the export's end. */
export async function exportFromTheDialog() {
  step('export');
  const dialog = await untilExportDialog();
  const local = buttons(dialog as HTMLElement).find((b) => b.getAttribute('role') === 'radio' && b.textContent?.trim() === 'Trên máy này');
  if (local && local.getAttribute('aria-checked') !== 'true') local.click();
  let finished = false;
  window.addEventListener('fennick:refresh-videos', () => (finished = true), { once: true });
  const start = buttons(dialog as HTMLElement).find((b) => b.textContent?.trim().startsWith('Bắt đầu xuất'));
  if (!start) throw new Error('no start button in the export dialog');
  start.click();
  await until('the export started', 60_000, () => $('[role="progressbar"]') || finished);
  // the whole suite at its size through the off-screen capture: long, bounded only as a hang
  await until('the export finished', 3_000_000, () => finished || (!$('[role="progressbar"]') && 'ended'));
  return { finished };
}

(window as unknown as { fennickModernMotionRoad: Record<string, unknown> }).fennickModernMotionRoad = { runModernMotionRoad, measureTextBoxes, downloadButtonAt, untilExportDialog, exportFromTheDialog };
