// What the harness page offers to `page.evaluate` callbacks.
import type * as desktop from '@/desktop';

export type PageWindow = Window & { fennick: typeof desktop };
