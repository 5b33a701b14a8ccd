// The caption checks as one script for the real studio window.
import * as checks from './caption-checks';
(window as unknown as { fennickCaptionChecks: typeof checks }).fennickCaptionChecks = checks;
