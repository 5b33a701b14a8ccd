// Export frame figures and checks for the real studio window (bench/export_frames_bench.py,
// tests/web/export_frames_window_test.py), and the export's roads (tests/web/export_road_window_test.py).
import * as exportBench from './export-frames-bench';
import * as exportChecks from './export-window-checks';
import * as exportLong from './export-long';
import * as exportRoad from './export-road';
(window as unknown as { fennickExportBench: typeof exportBench }).fennickExportBench = exportBench;
(window as unknown as { fennickExportChecks: typeof exportChecks }).fennickExportChecks = exportChecks;
(window as unknown as { fennickExportRoad: typeof exportRoad }).fennickExportRoad = exportRoad;
(window as unknown as { fennickExportLong: typeof exportLong }).fennickExportLong = exportLong;
