// What the harness page offers to `page.evaluate` callbacks.
import type * as desktop from '@/desktop';
import type * as project from '@/project';

export type PageWindow = Window & { fennick: typeof desktop };
export type ProjectPageWindow = Window & { fennickProject: typeof project };
