'use client';

import { useEffect, useState } from 'react';

/** How long the hero keeps moving after the user's last input. */
export const AMBIENT_IDLE_MS = 15_000;
/** How long it moves after the page opens before any input: a short greeting, not a minute of idle drawing. */
export const AMBIENT_START_MS = 3_000;

const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

/**
 * Whether the hero's ambient motion runs: while the page is shown, its
 * window has not lost the focus, and the user did something in the last
 * `AMBIENT_IDLE_MS`. Every frame of that motion is drawn again by the web
 * view's compositor, in software where there is no GPU; an untouched,
 * hidden or unfocused window costs nothing this way.
 */
export function useAmbientMotion(idleMs: number = AMBIENT_IDLE_MS, startMs: number = AMBIENT_START_MS): boolean {
  const [running, setRunning] = useState(true);
  useEffect(() => {
    let blurred = false;
    let idle = false;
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
    const onFocus = () => {
      blurred = false;
      onInput();
      update();
    };
    armIdle(Math.min(startMs, idleMs));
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
  }, [idleMs, startMs]);
  return running;
}
