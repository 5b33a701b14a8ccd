'use client';

import { useEffect } from 'react';
import type { ReactNode } from 'react';

const TEXT_INPUT_TYPES = new Set(['', 'text', 'search', 'url', 'tel', 'email', 'password', 'number']);

/** A text field, whose editing menu (cut, copy, paste) stays. */
export function isTextField(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  const field = element.closest('input, textarea');
  if (field instanceof HTMLTextAreaElement) return true;
  return field instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(field.type.toLowerCase());
}

/**
 * The web view's own menu (Back, Forward, Reload: a reload restarts the
 * studio) is not the studio's: outside text fields a right click opens none.
 */
export function ContextMenuGuard({ children }: { children: ReactNode }) {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (!isTextField(event.target)) event.preventDefault();
    };
    window.addEventListener('contextmenu', onContextMenu, true);
    return () => window.removeEventListener('contextmenu', onContextMenu, true);
  }, []);
  return <>{children}</>;
}
