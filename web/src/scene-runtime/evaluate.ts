// Turns a generated scene's code text into a component: repairs, transform to
// plain script, evaluation against the scene API only, export resolution.
// This runs inside the isolated scene frame (see frame/), never in the page.
import { transform } from 'sucrase';
import type { ComponentType, CSSProperties, ReactNode } from 'react';
import { repairSceneCode } from './repairs';

export type SceneComponent = ComponentType<Record<string, unknown>>;

/** What a scene's code may use, built for one scene. */
export interface SceneApi {
  React: typeof import('react');
  interpolate: (...args: never[]) => number;
  spring: (...args: never[]) => number;
  useCurrentFrame: () => number;
  useVideoConfig: () => { fps: number; durationInFrames: number; width: number; height: number };
  useRemotion: () => Record<string, unknown>;
  Sequence: ComponentType<never>;
  AbsoluteFill?: ComponentType<never>;
  /** The three.js namespace and its GLTF loader; left out where three.js is not loaded. */
  three?: { namespace: Record<string, unknown>; GLTFLoader?: unknown };
  SynchronizedVideoScenePlayer?: ComponentType<never>;
  useSceneMediaSync?: (...args: never[]) => unknown;
}

export function transformSceneCode(code: string): string {
  return transform(code, { transforms: ['jsx', 'typescript', 'imports'], production: true }).code;
}

const WRAPPED = new WeakMap<object, Record<string, unknown>>();

/**
 * The three.js namespace as scene code sees it: renderers keep their drawing
 * buffer (frames are read back) and mark their canvas; the GLTF loader sits
 * on the namespace when it has none.
 */
export function wrapThree(namespace: Record<string, unknown>, gltfLoader?: unknown): Record<string, unknown> {
  const known = WRAPPED.get(namespace);
  if (known) return known;
  const Base = namespace.WebGLRenderer as (new (o?: object) => { domElement: HTMLCanvasElement }) | undefined;
  const out: Record<string, unknown> = { ...namespace };
  if (typeof Base === 'function') {
    const Wrapped = function WebGLRenderer(options?: object) {
      const renderer = new Base({
        ...(options ?? {}),
        preserveDrawingBuffer: true,
        alpha: true,
        powerPreference: 'high-performance',
      });
      renderer.domElement?.setAttribute?.('data-threejs', 'true');
      return renderer;
    } as unknown as { prototype: unknown };
    Wrapped.prototype = Base.prototype;
    out.WebGLRenderer = Wrapped;
  }
  if (out.GLTFLoader === undefined && gltfLoader !== undefined) out.GLTFLoader = gltfLoader;
  WRAPPED.set(namespace, out);
  return out;
}

/** An equivalent of the engine's full-size layer, for an API without one. */
function makeFill(React: SceneApi['React']) {
  return function AbsoluteFill({ style, ...rest }: { style?: CSSProperties; children?: ReactNode }) {
    return React.createElement('div', {
      ...rest,
      style: {
        position: 'absolute',
        top: 0,
        left: 0,
        right: 0,
        bottom: 0,
        width: '100%',
        height: '100%',
        display: 'flex',
        flexDirection: 'column',
        ...style,
      },
    });
  };
}

/** The `require` scene code gets: the scene API under the names generated code imports. */
export function createModuleShim(api: SceneApi): (name: unknown) => unknown {
  const fill = api.AbsoluteFill ?? makeFill(api.React);
  const three = api.three ? wrapThree(api.three.namespace, api.three.GLTFLoader) : {};
  const loader = api.three?.GLTFLoader ?? null;
  const engine = {
    AbsoluteFill: fill,
    Sequence: api.Sequence,
    interpolate: api.interpolate,
    spring: api.spring,
    useCurrentFrame: api.useCurrentFrame,
    useVideoConfig: api.useVideoConfig,
    useRemotion: api.useRemotion,
    SynchronizedVideoScenePlayer: api.SynchronizedVideoScenePlayer,
    useSceneMediaSync: api.useSceneMediaSync,
  };
  return (request: unknown) => {
    const name = typeof request === 'string' ? request : '';
    if (name === '') return {};
    if (name.includes('react')) return api.React;
    if (name.includes('GLTFLoader')) return { GLTFLoader: loader, default: loader };
    if (name.includes('three')) return three;
    if (name.includes('remotion') || name.includes('Remotion')) return engine;
    return {};
  };
}

const EXPORT_NAMES = ['default', 'Scene_1', 'Scene_2', 'Scene_3', 'Scene', 'SceneComponent', 'STEMScene', 'ScienceScene'];
const TOP_LEVEL_NAMES = ['Scene_1', 'Scene_2', 'Scene'];

const PARAMS = [
  'React',
  'require',
  'module',
  'exports',
  'interpolate',
  'spring',
  'useCurrentFrame',
  'useVideoConfig',
  'useRemotion',
  'AbsoluteFill',
  'THREE',
  'GLTFLoader',
];

// The code runs as an inner function so its own declarations may shadow the
// prelude's names; the top-level scene bindings are read back at its end.
function functionBody(script: string): string {
  const probes = TOP_LEVEL_NAMES.map((n) => `typeof ${n} === 'undefined' ? undefined : ${n}`).join(', ');
  return (
    'const { useMemo, useState, useEffect, useCallback, useRef, useId } = React;\n' +
    "THREE = THREE || require('three');\n" +
    'GLTFLoader = GLTFLoader || null;\n' +
    `return (function () {\n${script}\n;return [${probes}];\n})();`
  );
}

export function resolveSceneExport(moduleExports: unknown, topLevel: readonly unknown[]): unknown {
  const exp = (moduleExports ?? {}) as Record<string, unknown>;
  for (const name of EXPORT_NAMES) {
    const v = exp[name];
    if (v !== undefined && v !== null) return v;
  }
  for (const v of topLevel) if (v !== undefined && v !== null) return v;
  if (typeof moduleExports === 'object' || typeof moduleExports === 'function') {
    for (const v of Object.values(exp)) if (typeof v === 'function') return v;
  }
  return null;
}

function describe(error: unknown): unknown {
  if (error instanceof Error) return error.stack || error.message || error;
  const e = error as { stack?: unknown; message?: unknown } | null;
  return e?.stack || e?.message || error;
}

/** A component for the scene's code, or null (with one warning) when it has none. Never throws. */
export function evaluateSceneCode(code: unknown, api: SceneApi): SceneComponent | null {
  if (typeof code !== 'string') return null;
  try {
    const script = transformSceneCode(repairSceneCode(code));
    const shim = createModuleShim(api);
    const module = { exports: {} as Record<string, unknown> };
    const fill = api.AbsoluteFill ?? makeFill(api.React);
    const three = api.three ? wrapThree(api.three.namespace, api.three.GLTFLoader) : null;
    const run = new Function(...PARAMS, functionBody(script)) as (...args: unknown[]) => unknown[];
    const topLevel = run(
      api.React,
      shim,
      module,
      module.exports,
      api.interpolate,
      api.spring,
      api.useCurrentFrame,
      api.useVideoConfig,
      api.useRemotion,
      fill,
      three,
      api.three?.GLTFLoader ?? null,
    );
    const found = resolveSceneExport(module.exports, Array.isArray(topLevel) ? topLevel : []);
    if (typeof found === 'function') return found as SceneComponent;
    throw new Error('the scene code exports no component');
  } catch (error) {
    console.warn('Dynamic scene code evaluation fallback:', describe(error));
    return null;
  }
}
