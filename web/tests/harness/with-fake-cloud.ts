// The set-up of a screen test file whose pages talk to a fake cloud: one
// harness and one cloud for the file, the cloud's routes reset before each
// test and the pages a test mounted closed after it (a page left open would
// go on polling the routes of the next test).
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { ensureExport, startHarness, type Harness, type MountedComponent } from './harness';
import { startFakeCloud, type FakeCloud } from './fake-cloud';

export interface HarnessWithFakeCloud {
  /** Both are there once the file's beforeAll has run. */
  readonly h: Harness;
  readonly cloud: FakeCloud;
  /** `h.mount`, its page closed after the test. */
  mount: Harness['mount'];
}

export function harnessWithFakeCloud(options: Parameters<typeof startHarness>[0] = {}): HarnessWithFakeCloud {
  let h: Harness | undefined;
  let cloud: FakeCloud | undefined;
  const opened: MountedComponent[] = [];
  const started = <T>(v: T | undefined): T => {
    if (!v) throw new Error('the harness and the fake cloud start in beforeAll');
    return v;
  };
  beforeAll(async () => {
    await ensureExport();
    h = await startHarness(options);
    cloud = await startFakeCloud();
  });
  afterAll(async () => {
    await h?.close();
    await cloud?.close();
  });
  beforeEach(() => started(cloud).reset());
  afterEach(async () => {
    for (const m of opened.splice(0)) await m.context.close().catch(() => undefined);
  });
  return {
    get h() {
      return started(h);
    },
    get cloud() {
      return started(cloud);
    },
    async mount(name, props, mountOptions) {
      const m = await started(h).mount(name, props, mountOptions);
      opened.push(m);
      return m;
    },
  };
}
