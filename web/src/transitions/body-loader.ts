'use client';
// The transition bodies on demand: one shared load, then the same record.
import { useEffect, useState } from 'react';
import { DEFAULT_TRANSITION_ID } from './catalog';

type Bodies = Readonly<Record<string, string>>;
let loading: Promise<Bodies> | null = null;
let loaded: Bodies | null = null;

export function loadTransitionBodies(): Promise<Bodies> {
  loading ??= import('./bodies').then((m) => (loaded = m.TransitionBodies));
  return loading;
}

/** The bodies once loaded (null before). */
export function loadedTransitionBodies(): Bodies | null {
  return loaded;
}

export function useTransitionBodies(): Bodies | null {
  const [bodies, setBodies] = useState<Bodies | null>(loaded);
  useEffect(() => {
    if (bodies) return;
    let live = true;
    void loadTransitionBodies().then((b) => live && setBodies(b));
    return () => {
      live = false;
    };
  }, [bodies]);
  return bodies;
}

/**
 * The body a timeline item plays: the one named by its shader, else by its
 * effect id, else the default transition's; undefined (the crossfade) when none.
 */
export function resolveTransitionBody(
  bodies: Bodies | null | undefined,
  shaderName?: string | null,
  effectId?: string | null,
): string | undefined {
  if (!bodies) return undefined;
  for (const name of [shaderName, effectId, DEFAULT_TRANSITION_ID]) {
    if (typeof name === 'string' && Object.prototype.hasOwnProperty.call(bodies, name)) return bodies[name];
  }
  return undefined;
}
