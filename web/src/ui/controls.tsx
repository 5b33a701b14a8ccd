'use client';
// The page's shared controls: one look for buttons, icon buttons and cards,
// so that every screen draws them the same way.
import { forwardRef } from 'react';
import type { ButtonHTMLAttributes, ComponentType, HTMLAttributes, ReactNode } from 'react';

export type ButtonVariant = 'primary' | 'accent' | 'secondary' | 'ghost' | 'danger' | 'dark' | 'overlay';
export type ButtonSize = 'sm' | 'md' | 'lg';

const VARIANT: Record<ButtonVariant, string> = {
  primary:
    'bg-gradient-to-r from-orange-500 to-fuchsia-600 text-white shadow-lg shadow-orange-500/25 hover:brightness-110 disabled:shadow-none',
  accent:
    'bg-gradient-to-r from-sky-500 to-indigo-600 text-white shadow-lg shadow-sky-500/25 hover:brightness-110 disabled:shadow-none',
  secondary:
    'border border-slate-200 text-slate-700 hover:bg-slate-100 dark:border-white/10 dark:text-slate-200 dark:hover:bg-white/5',
  ghost:
    'text-slate-600 hover:bg-slate-100 hover:text-slate-900 dark:text-slate-300 dark:hover:bg-white/10 dark:hover:text-white',
  danger: 'text-rose-600 hover:bg-rose-500/10 dark:text-rose-400',
  dark: 'bg-slate-900 text-white hover:bg-slate-800 dark:bg-white/10 dark:hover:bg-white/15',
  overlay: 'border border-white/20 bg-white/10 text-white hover:bg-white/20',
};

const SIZE: Record<ButtonSize, string> = {
  sm: 'gap-1.5 rounded-lg px-2.5 py-1.5 text-xs',
  md: 'gap-2 rounded-xl px-4 py-2.5 text-sm',
  lg: 'gap-2 rounded-xl px-5 py-3 text-sm',
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** An icon before the label. */
  icon?: ComponentType<{ className?: string }>;
  /** Takes the whole width (or its share of a flex row). */
  block?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = 'secondary', size = 'md', icon: Icon, block = false, className = '', type = 'button', children, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={`inline-flex items-center justify-center font-semibold transition disabled:cursor-not-allowed disabled:opacity-40 ${VARIANT[variant]} ${SIZE[size]} ${block ? 'w-full flex-1' : ''} ${className}`}
      {...rest}
    >
      {Icon && <Icon className={size === 'sm' ? 'h-3.5 w-3.5' : 'h-4 w-4'} />}
      {children}
    </button>
  );
});

/**
 * The tooltip of a toggle, drawn by the page (the parent carries `group` and
 * `relative`). The web view's own title tooltip keeps its old text after a
 * click until the pointer moves, so a toggle's hint ("Switch to Light") would
 * name the state it just left; this one is redrawn with the state.
 */
export function ToggleHint({ text }: { text: string }) {
  return (
    <span
      role="tooltip"
      className="pointer-events-none absolute left-1/2 top-full z-50 mt-2 -translate-x-1/2 whitespace-nowrap rounded-lg bg-slate-900 px-2 py-1 text-xs font-medium text-white opacity-0 shadow-lg transition-opacity group-hover:opacity-100 group-hover:delay-500 group-focus-visible:opacity-100 dark:bg-slate-700"
    >
      {text}
    </span>
  );
}

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'children'> {
  /** What the button does, for the title and for assistive technology. */
  label: string;
  icon: ComponentType<{ className?: string }>;
  variant?: 'ghost' | 'danger' | 'overlay';
  size?: 'sm' | 'md';
  /** A small dot on the icon (for example unread notifications). */
  dot?: boolean;
  /** A toggle whose label follows its state: shown as a `ToggleHint`, not a title. */
  toggle?: boolean;
}

const ICON_VARIANT: Record<NonNullable<IconButtonProps['variant']>, string> = {
  ghost: 'text-slate-500 hover:bg-slate-100 hover:text-slate-900 dark:text-slate-400 dark:hover:bg-white/10 dark:hover:text-white',
  danger: 'text-slate-400 hover:bg-rose-500/10 hover:text-rose-500',
  overlay: 'border border-white/15 bg-white/10 text-white hover:bg-white/20',
};

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, icon: Icon, variant = 'ghost', size = 'md', dot = false, toggle = false, className = '', type = 'button', title, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      title={toggle ? undefined : (title ?? label)}
      aria-label={label}
      className={`${toggle ? 'group ' : ''}relative inline-flex items-center justify-center rounded-lg transition disabled:cursor-not-allowed disabled:opacity-40 ${size === 'sm' ? 'p-1.5' : 'p-2'} ${ICON_VARIANT[variant]} ${className}`}
      {...rest}
    >
      <Icon className={size === 'sm' ? 'h-3.5 w-3.5' : 'h-4 w-4'} />
      {dot && <span className="absolute right-1 top-1 h-2 w-2 rounded-full bg-orange-500" aria-hidden="true" />}
      {toggle && <ToggleHint text={label} />}
    </button>
  );
});

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  children?: ReactNode;
  /** Inner spacing; none for cards that lay out their own. */
  padding?: 'none' | 'sm' | 'md';
}

export function Card({ padding = 'md', className = '', children, ...rest }: CardProps) {
  const pad = padding === 'none' ? '' : padding === 'sm' ? 'p-3' : 'p-5';
  return (
    <div
      className={`rounded-2xl border border-slate-200 bg-white shadow-sm dark:border-white/[0.07] dark:bg-white/[0.03] ${pad} ${className}`}
      {...rest}
    >
      {children}
    </div>
  );
}
