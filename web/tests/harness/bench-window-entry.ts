import * as bench from './looks-bench';
(window as unknown as { fennickLooksBench: typeof bench }).fennickLooksBench = bench;
