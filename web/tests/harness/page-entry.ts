// The harness page's script: the page's own modules, reachable from tests.
import * as desktop from '@/desktop';
import * as project from '@/project';

const w = window as unknown as { fennick: typeof desktop; fennickProject: typeof project };
w.fennick = desktop;
w.fennickProject = project;
