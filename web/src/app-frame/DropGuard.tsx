'use client';

import { useEffect } from 'react';
import type { ReactNode } from 'react';

export const DROP_ZONE_ATTRIBUTE = 'data-dropzone';

function insideDropZone(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return element?.closest(`[${DROP_ZONE_ATTRIBUTE}]`) != null;
}

/**
 * Files dropped anywhere but a drop zone would make the web view navigate to
 * them, replacing the studio: such drags are refused and such drops swallowed.
 * Listening in the capture phase keeps a screen that stops propagation from
 * slipping past the guard.
 */
export function DropGuard({ children }: { children: ReactNode }) {
  useEffect(() => {
    const onDragOver = (event: DragEvent) => {
      if (insideDropZone(event.target)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    };
    const onDrop = (event: DragEvent) => {
      if (!insideDropZone(event.target)) event.preventDefault();
    };
    window.addEventListener('dragover', onDragOver, true);
    window.addEventListener('drop', onDrop, true);
    return () => {
      window.removeEventListener('dragover', onDragOver, true);
      window.removeEventListener('drop', onDrop, true);
    };
  }, []);
  return <>{children}</>;
}
