import * as checks from './transitions-window';
(window as unknown as { fennickTransitionsWindow: typeof checks }).fennickTransitionsWindow = checks;
