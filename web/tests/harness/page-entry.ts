// The harness page's script: the page's own desktop modules, reachable from tests.
import * as desktop from '@/desktop';

(window as unknown as { fennick: typeof desktop }).fennick = desktop;
