// The music library on top of the real studio window (tests/web/music_audition_window_test.py):
// the picked cut lands on `window.musicPicked`.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { AppProvider } from '@/app-frame/AppProvider';
import { MusicLibraryBrowser } from '@/music/MusicLibraryBrowser';

export function openMusicLibrary(): void {
  const box = document.createElement('div');
  box.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;display:flex;flex-direction:column';
  document.body.appendChild(box);
  const w = window as unknown as { musicPicked: unknown; musicClosed: boolean };
  createRoot(box).render(
    createElement(AppProvider, null, createElement(MusicLibraryBrowser, {
      isOpen: true,
      onClose: () => {
        w.musicClosed = true;
      },
      onSelectTrackForVideo: (url: string, label: string) => {
        w.musicPicked = { url, label };
      },
    })),
  );
}

(window as unknown as { fennickMusicAudition: { openMusicLibrary: typeof openMusicLibrary } }).fennickMusicAudition = { openMusicLibrary };
