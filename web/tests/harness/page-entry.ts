// The harness page's script: page modules without React (desktop bridge, notification store, project storage), reachable from tests.
import * as desktop from '@/desktop';
import { StudioNotificationStore } from '@/notifications/notification-store';
import * as project from '@/project';

(window as unknown as { fennick: typeof desktop }).fennick = desktop;
(window as unknown as { fennickFrame: unknown }).fennickFrame = { StudioNotificationStore };
(window as unknown as { fennickProject: typeof project }).fennickProject = project;
// Component tests: mounts a registered component inside the page's providers.
import { fennickMount } from './component-mount';
(window as unknown as { fennickMount: typeof fennickMount }).fennickMount = fennickMount;

// Scene spec and financial scene renderers.
import * as sceneSpec from '@/scene-spec';
import * as finance from '@/finance';
(window as unknown as { fennickScenes: unknown }).fennickScenes = { sceneSpec, finance };
