// Checks of the studio's panels for the real studio window
// (tests/web/studio_panels_window_test.py).
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { toAssetUrl } from '@/desktop/shell';
import { setAccountSourceForTests } from '@/cloud/auth-link';
import { ElementPanel } from '@/studio/inspector/ElementPanel';
import { AudioFlyoutUI } from '@/studio/audio-panel/AudioFlyoutUI';
import { runVocalFilter } from './vocal-filter-checks';

// no account in these checks: the cloud client asks nobody for a token
setAccountSourceForTests(null);

const until = <T>(what: string, ms: number, start: (done: (v: T) => void) => void) =>
  new Promise<T>((resolve, reject) => {
    // the window's reports carry the stack only: name the wait there
    const timer = setTimeout(() => reject(new Error('timed out: ' + what)), ms);
    start((v) => {
      clearTimeout(timer);
      resolve(v);
    });
  });

function host(): HTMLElement {
  const el = document.createElement('div');
  document.body.appendChild(el);
  return el;
}

/** The vocal filter on a file of the disk, decoded by the web view. */
export function vocalFilterOnFile(path: string) {
  return runVocalFilter(toAssetUrl(path));
}

/** Choosing a font in the inspector: its face is loaded by the time the choice is written. */
export async function fontLoadedBeforeWrite(family: string) {
  const el = host();
  const root = createRoot(el);
  const written = until<{ family: unknown; check: boolean; loaded: boolean }>('font write', 30_000, (done) => {
    const element = { id: 'txt_1', type: 'text', content: 'Ngưỡng cửa', style: { fontFamily: '"Montserrat", sans-serif', fontSize: 28 } };
    const onUpdate = (patch: { style?: { fontFamily?: unknown } }) => {
      const name = family.replace(/^"([^"]+)".*$/, '$1');
      done({
        family: patch.style?.fontFamily,
        check: document.fonts.check('16px ' + family),
        loaded: [...document.fonts].some((f) => f.family.replace(/"/g, '') === name && f.status === 'loaded'),
      });
    };
    root.render(createElement(ElementPanel, { element, sceneDuration: 5, onUpdate, onDelete: () => {}, onDuplicate: () => {}, onReorder: () => {} }));
    const choose = () => {
      const select = el.querySelector<HTMLSelectElement>('select[aria-label="Phông chữ"]');
      if (!select) return void setTimeout(choose, 20);
      select.value = family;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    };
    choose();
  });
  try {
    return await written;
  } finally {
    root.unmount();
    el.remove();
  }
}

/** A project voice previewed from the audio panel: the element the panel plays, once it has loaded or failed. */
export async function previewProjectVoice(path: string) {
  const el = host();
  const root = createRoot(el);
  const NativeAudio = window.Audio;
  let media: HTMLMediaElement | null = null;
  // the panel plays through a detached audio element: keep the one it makes
  window.Audio = function (src?: string) {
    const a = src === undefined ? new NativeAudio() : new NativeAudio(src);
    media = a;
    return a;
  } as unknown as typeof Audio;
  try {
    root.render(createElement(AudioFlyoutUI, { onClose: () => {}, scenes: [], voiceTracks: [{ id: 'v1', url: toAssetUrl(path), flag: '🎙️', label: 'Giọng dự án' }] }));
    const button = await until<HTMLButtonElement>('preview button', 10_000, (done) => {
      const find = () => {
        const b = [...el.querySelectorAll('button')].find((x) => x.textContent === 'Nghe thử');
        if (b) done(b);
        else setTimeout(find, 20);
      };
      find();
    });
    button.click();
    const m = await until<HTMLMediaElement>('preview element', 5_000, (done) => {
      const tick = () => (media ? done(media) : setTimeout(tick, 20));
      tick();
    });
    await until<void>('preview load', 30_000, (done) => {
      if (m.readyState >= 1 || m.error) return done();
      m.addEventListener('loadedmetadata', () => done(), { once: true });
      m.addEventListener('error', () => done(), { once: true });
    });
    return { src: m.src, currentSrc: m.currentSrc, readyState: m.readyState, error: m.error ? m.error.code : null, duration: m.duration };
  } finally {
    window.Audio = NativeAudio;
    root.unmount();
    el.remove();
  }
}

(window as unknown as { fennickStudioPanels: unknown }).fennickStudioPanels = { vocalFilterOnFile, fontLoadedBeforeWrite, previewProjectVoice };
