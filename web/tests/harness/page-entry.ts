// The harness page's script: page modules without React (desktop bridge, notification store), reachable from tests.
import * as desktop from '@/desktop';
import { StudioNotificationStore } from '@/notifications/notification-store';

(window as unknown as { fennick: typeof desktop }).fennick = desktop;
(window as unknown as { fennickFrame: unknown }).fennickFrame = { StudioNotificationStore };
