// The shared look and reader checks as one script for the real studio window.
import * as checks from './looks-checks';
(window as unknown as { fennickLooksChecks: typeof checks }).fennickLooksChecks = checks;
