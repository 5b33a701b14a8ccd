'use client';

import { useEffect, useState } from 'react';

/** How long the hero keeps moving after the user's last input. */
export const AMBIENT_IDLE_MS = 15_000;

const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

/**
 * Whether the hero's ambient motion runs: while the page is shown, its
 * window has not lost the focus, and the user did something in the last
 * `idleMs`. Every frame of that motion is drawn again by the web view's
 * compositor, in software where there is no GPU (3 s of it cost a bare
 * window's two minutes many times over); an untouched, hidden or unfocused
 * window costs nothing this way. The page opens at rest, pre-rendered so.
 */
export function useAmbientMotion(idleMs: number = AMBIENT_IDLE_MS): boolean {
  const [running, setRunning] = useState(false);
  useEffect(() => {
    let blurred = false;
    let idle = true;
    let timer: number | undefined;
    const update = () => setRunning(!document.hidden && !blurred && !idle);
    const armIdle = (ms: number = idleMs) => {
      window.clearTimeout(timer);
      timer = window.setTimeout(() => {
        idle = true;
        update();
      }, ms);
    };
    const onInput = () => {
      armIdle();
      if (idle) {
        idle = false;
        update();
      }
    };
    const onBlur = () => {
      blurred = true;
      update();
    };
    // the window's own focus at open is no input: only the pointer or keys wake the hero
    const onFocus = () => {
      blurred = false;
      update();
    };
    update();
    for (const type of INPUT_EVENTS) window.addEventListener(type, onInput, { passive: true, capture: true });
    window.addEventListener('blur', onBlur);
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', update);
    return () => {
      window.clearTimeout(timer);
      for (const type of INPUT_EVENTS) window.removeEventListener(type, onInput, { capture: true });
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', update);
    };
  }, [idleMs]);
  return running;
}
