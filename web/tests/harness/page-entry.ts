// The harness page's script: page modules without React (desktop bridge, notification store, project storage), reachable from tests.
import * as desktop from '@/desktop';
import { StudioNotificationStore } from '@/notifications/notification-store';
import * as project from '@/project';

(window as unknown as { fennick: typeof desktop }).fennick = desktop;
(window as unknown as { fennickFrame: unknown }).fennickFrame = { StudioNotificationStore };
(window as unknown as { fennickProject: typeof project }).fennickProject = project;

// Colour looks and video plumbing.
import * as looks from '@/looks';
import * as video from '@/video';
(window as unknown as { fennickLooks: typeof looks }).fennickLooks = looks;
(window as unknown as { fennickVideo: typeof video }).fennickVideo = video;
import { createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
let root: Root | null = null;
(window as unknown as { fennickReact: unknown }).fennickReact = {
  mount(el: HTMLElement, props: Record<string, unknown>) {
    root ??= createRoot(el);
    root.render(createElement(video.LutVideoRenderer, props));
  },
  unmount() {
    root?.unmount();
    root = null;
  },
};
import * as looksChecks from './looks-checks';
(window as unknown as { fennickLooksChecks: typeof looksChecks }).fennickLooksChecks = looksChecks;
