import * as road from './cloud-window';
(window as unknown as { fennickCloudRoad: typeof road }).fennickCloudRoad = road;
