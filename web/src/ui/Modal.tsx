'use client';

import { useEffect, useRef } from 'react';
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** Id of the element that names the dialog. */
  labelledBy?: string;
  /** Classes of the dialog box (size, padding). */
  className?: string;
  /** Whether a click beside the box or Escape closes it. */
  dismissible?: boolean;
  children: ReactNode;
}

/** A centred dialog over a dimmed, blurred page. */
export function Modal({ isOpen, onClose, labelledBy, className = '', dismissible = true, children }: ModalProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  // Callers pass a fresh onClose on every render; the focus handling below
  // must run only when the dialog opens or closes, not on each parent render.
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!isOpen) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    boxRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && dismissible) onCloseRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      previous?.focus();
    };
  }, [isOpen, dismissible]);

  if (!isOpen || typeof document === 'undefined') return null;
  return createPortal(
    <div
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm animate-[fennick-fade-in_160ms_ease-out]"
      onMouseDown={(event) => {
        if (dismissible && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        className={`relative max-h-[90vh] w-full overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl outline-none animate-[fennick-pop-in_180ms_ease-out] dark:border-white/10 dark:bg-[#0E131B] dark:text-slate-100 ${className}`}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
