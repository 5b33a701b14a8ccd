// Every console line of the page is mirrored into the native debug log; the
// mirror is installed once per page load, however many providers mount.
import { DesktopLogger } from '@/desktop/desktop-logger';

let installed = false;

export function installConsoleMirror(): void {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  DesktopLogger.install();
}
