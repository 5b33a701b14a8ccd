// The video tools' road for the real studio window (tests/web/video_tools_window_test.py).
import { fennickMount } from './component-mount';
import * as checks from './speech-checks';
(window as unknown as Record<string, unknown>).fennickMount = fennickMount;
(window as unknown as Record<string, unknown>).fennickChecks = checks;
