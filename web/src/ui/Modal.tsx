'use client';

import { useEffect, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** Id of the element that names the dialog. */
  labelledBy?: string;
  /** Classes of the dialog box (size, padding). */
  className?: string;
  /** Classes of the layer behind the box (backdrop, placement). */
  layerClassName?: string;
  /** Whether a click beside the box or Escape closes it. */
  dismissible?: boolean;
  /** The box fills the window (no frame of its own). */
  fullScreen?: boolean;
  children: ReactNode;
}

// Open dialogs, oldest first. Only the last one takes keys; everything else
// on the page (earlier dialogs included) is inert while it is open.
const stack: HTMLElement[] = [];
const INERT_MARK = 'data-fennick-inert';

function applyInert(): void {
  const top = stack[stack.length - 1];
  for (const child of Array.from(document.body.children)) {
    if (!(child instanceof HTMLElement)) continue;
    const shouldBeInert = top !== undefined && child !== top;
    if (shouldBeInert && !child.inert) {
      child.inert = true;
      child.setAttribute(INERT_MARK, '');
    } else if (!shouldBeInert && child.hasAttribute(INERT_MARK)) {
      child.inert = false;
      child.removeAttribute(INERT_MARK);
    }
  }
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), video[controls], [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

function focusables(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !el.closest('[inert]') && el.getClientRects().length > 0,
  );
}

/**
 * A centred dialog over a dimmed, blurred page: focus stays inside it, the
 * rest of the page is inert, and of stacked dialogs only the top one answers Escape.
 */
export function Modal({
  isOpen,
  onClose,
  labelledBy,
  className = '',
  layerClassName = 'items-center justify-center bg-black/60 p-4 backdrop-blur-sm',
  dismissible = true,
  fullScreen = false,
  children,
}: ModalProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [layer, setLayer] = useState<HTMLElement | null>(null);
  // Callers pass a fresh onClose on every render; the focus handling below
  // must run only when the dialog opens or closes, not on each parent render.
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  });

  useEffect(() => {
    if (!isOpen) return;
    const node = document.createElement('div');
    node.setAttribute('data-modal-layer', '');
    document.body.appendChild(node);
    stack.push(node);
    applyInert();
    setLayer(node);
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    return () => {
      const at = stack.indexOf(node);
      if (at >= 0) stack.splice(at, 1);
      node.remove();
      applyInert();
      setLayer(null);
      if (previous && previous.isConnected && !previous.closest('[inert]')) previous.focus();
    };
  }, [isOpen]);

  useEffect(() => {
    if (!layer) return;
    const box = boxRef.current;
    if (box && !box.contains(document.activeElement)) box.focus();
    const onKey = (event: KeyboardEvent) => {
      if (stack[stack.length - 1] !== layer || !box) return;
      if (event.key === 'Escape') {
        if (!dismissible) return;
        event.preventDefault();
        event.stopPropagation();
        onCloseRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusables(box);
      if (items.length === 0) {
        event.preventDefault();
        box.focus();
        return;
      }
      const first = items[0]!;
      const last = items[items.length - 1]!;
      const active = document.activeElement;
      const inside = active instanceof HTMLElement && box.contains(active);
      if (event.shiftKey && (!inside || active === first || active === box)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (!inside || active === last)) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [layer, dismissible]);

  if (!isOpen || !layer) return null;
  return createPortal(
    <div
      className={`fixed inset-0 z-[100] flex animate-[fennick-fade-in_160ms_ease-out] ${layerClassName}`}
      onMouseDown={(event) => {
        if (dismissible && event.target === event.currentTarget) onCloseRef.current();
      }}
    >
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        className={
          fullScreen
            ? `relative h-full w-full overflow-hidden outline-none ${className}`
            : `relative max-h-[90vh] w-full overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl outline-none animate-[fennick-pop-in_180ms_ease-out] dark:border-white/10 dark:bg-[#0E131B] dark:text-slate-100 ${className}`
        }
      >
        {children}
      </div>
    </div>,
    layer,
  );
}
