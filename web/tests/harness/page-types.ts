// What the harness page offers to `page.evaluate` callbacks.
import type * as desktop from '@/desktop';
import type { StudioNotificationStore } from '@/notifications/notification-store';

export type PageWindow = Window & {
  fennick: typeof desktop;
  fennickFrame: { StudioNotificationStore: typeof StudioNotificationStore };
};
