'use client';

import { useEffect, useRef } from 'react';
import { onPageEvent, type PageEventMap, type PageEventName } from './page-events';
import { subscribeShellEvent, type ShellEventMap, type ShellEventName } from './shell-events';
import { HAND_OFF_EVENT, takeHandOff, type HandOffKind, type HandOffMap } from './hand-off';

// The handler is read through a ref: a new handler on each render neither
// re-subscribes nor misses an event.
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  useEffect(() => {
    ref.current = value;
  });
  return ref;
}

/** Listens to a shell event while mounted; nothing leaks when unmounted before the shell answers. */
export function useShellEvent<K extends ShellEventName>(name: K, handler: (payload: ShellEventMap[K]) => void): void {
  const latest = useLatest(handler);
  useEffect(() => subscribeShellEvent(name, (payload) => latest.current(payload)), [name, latest]);
}

/** Listens to a page event while mounted. */
export function usePageEvent<K extends PageEventName>(name: K, handler: (detail: PageEventMap[K]) => void): void {
  const latest = useLatest(handler);
  useEffect(() => onPageEvent(name, (detail) => latest.current(detail)), [name, latest]);
}

/**
 * Handles the requests of a kind: those left before the screen mounted (at
 * mount) and those posted while it is mounted. Each request reaches one handler once.
 */
export function useHandOff<K extends HandOffKind>(kind: K, handler: (request: HandOffMap[K]) => void): void {
  const latest = useLatest(handler);
  useEffect(() => {
    const drain = () => {
      for (const request of takeHandOff(kind)) latest.current(request);
    };
    drain();
    return onPageEvent(HAND_OFF_EVENT[kind], drain);
  }, [kind, latest]);
}
