// The scene runtime checks as one script for the real studio window.
import * as checks from './scene-checks';
(window as unknown as { fennickSceneChecks: typeof checks }).fennickSceneChecks = checks;
