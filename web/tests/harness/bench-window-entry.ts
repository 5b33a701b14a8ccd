import * as bench from './looks-bench';
(window as unknown as { fennickLooksBench: typeof bench }).fennickLooksBench = bench;
import * as exportBench from './export-frames-bench';
(window as unknown as { fennickExportBench: typeof exportBench }).fennickExportBench = exportBench;
