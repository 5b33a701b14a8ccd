'use client';
// Small pieces the image tab's panels share.
import { useEffect, useState } from 'react';

/** Whole seconds since `active` became true; 0 again when it is cleared. */
export function useSecondsWhile(active: boolean): number {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    setSeconds(0);
    if (!active) return;
    const timer = setInterval(() => setSeconds((s) => s + 1), 1_000);
    return () => clearInterval(timer);
  }, [active]);
  return seconds;
}

/** What the result card shows. */
export interface ImageResultView {
  image_url: string;
  prompt_used: string;
  aspect_ratio: string;
}

export const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

/** The 16 px checkerboard behind pictures that may be transparent. */
export const CHECKERBOARD = {
  backgroundImage:
    'linear-gradient(45deg, rgba(128,128,128,0.12) 25%, transparent 25%, transparent 75%, rgba(128,128,128,0.12) 75%), linear-gradient(45deg, rgba(128,128,128,0.12) 25%, transparent 25%, transparent 75%, rgba(128,128,128,0.12) 75%)',
  backgroundSize: '32px 32px',
  backgroundPosition: '0 0, 16px 16px',
} as const;

export const panel = 'rounded-2xl border border-slate-200 bg-white p-4 dark:border-white/10 dark:bg-white/5';
export const label = 'text-xs font-bold uppercase tracking-wider text-slate-500 dark:text-slate-400';
export const input =
  'w-full rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm text-slate-900 outline-none focus:border-orange-400 dark:border-white/10 dark:bg-black/30 dark:text-white';
export const chip = (on: boolean) =>
  `rounded-lg px-3 py-1.5 text-xs font-semibold transition ${
    on ? 'bg-orange-500 text-white' : 'bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-white/10 dark:text-slate-300 dark:hover:bg-white/15'
  }`;
