// The language-version road for the real studio window (tests/web/relocalize_window_test.py).
import { fennickMount } from './component-mount';
import * as storage from '@/project/storage';
import * as checks from './speech-checks';
import { voxProject } from '../fixtures/vox-project';
(window as unknown as Record<string, unknown>).fennickMount = fennickMount;
(window as unknown as Record<string, unknown>).fennickStorage = storage;
(window as unknown as Record<string, unknown>).fennickChecks = checks;
(window as unknown as Record<string, unknown>).fennickVox = voxProject;
