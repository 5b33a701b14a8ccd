// What the harness page offers to `page.evaluate` callbacks.
import type * as desktop from '@/desktop';
import type { StudioNotificationStore } from '@/notifications/notification-store';
import type * as project from '@/project';

export type PageWindow = Window & {
  fennick: typeof desktop;
  fennickFrame: { StudioNotificationStore: typeof StudioNotificationStore };
};
export type ProjectPageWindow = Window & { fennickProject: typeof project };
export type ScenesPageWindow = Window & {
  fennickScenes: { sceneSpec: typeof import('@/scene-spec'); finance: typeof import('@/finance') };
};
