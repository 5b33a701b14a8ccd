// The export frame figures for bench/export_frames_bench.py (the real studio window).
import * as exportBench from './export-frames-bench';
(window as unknown as { fennickExportBench: typeof exportBench }).fennickExportBench = exportBench;
