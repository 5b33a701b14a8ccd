// Scene code evaluation in Node: the repairs, the transform and export
// resolution, the module shim and the three.js wrapper.
import * as React from 'react';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { describe, expect, it, vi } from 'vitest';
import { createModuleShim, evaluateSceneCode, wrapThree, type SceneApi } from '@/scene-runtime/evaluate';
import { repairSceneCode } from '@/scene-runtime/repairs';
import { AbsoluteFill, Sequence, interpolate, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';

const api: SceneApi = {
  React,
  interpolate: interpolate as never,
  spring: spring as never,
  useCurrentFrame,
  useVideoConfig,
  useRemotion: () => ({}),
  Sequence: Sequence as never,
  AbsoluteFill: AbsoluteFill as never,
  three: { namespace: THREE as unknown as Record<string, unknown>, GLTFLoader },
  SynchronizedVideoScenePlayer: (() => null) as never,
  useSceneMediaSync: (() => ({})) as never,
};

describe('repairSceneCode', () => {
  it.each([
    ['doubled opening quotes', '{""title": "x"}', '{"title": "x"}'],
    ['closing quote only', '{title": "x"}', '{"title": "x"}'],
    ['single then double quote', "{a: 1, 'title\":  \"x\"}", '{a: 1, "title": "x"}'],
    ['double then single quote', '{"title\':"x"}', '{"title": "x"}'],
    ['empty first property', '{a: , b:1}', '{b:1}'],
    ['empty last property', '{b: 1, c: }', '{b: 1, }'],
    ['sound code untouched', 'const o = { "a": 1, b: [2, 3] };', 'const o = { "a": 1, b: [2, 3] };'],
  ])('%s', (_name, input, output) => {
    expect(repairSceneCode(input)).toBe(output);
  });
});

function evaluate(code: unknown) {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  const component = evaluateSceneCode(code, api);
  return { component, warnings: warn.mock.calls.map((c) => String(c[0])) };
}

describe('evaluateSceneCode', () => {
  it.each([
    ['default export', 'export default function A() { return null; }', 'A'],
    ['named Scene_2 export', 'export const Scene_2 = function B() { return null; };', 'B'],
    ['undeclared top-level Scene_2', 'function Scene_2() { return null; }', 'Scene_2'],
    ['top-level Scene beside a helper', 'const helper = 1; const Scene = () => helper;', 'Scene'],
    ['first exported function', 'export const config = 1; export function Other() { return null; }', 'Other'],
    ['default wins over Scene_1', 'export function Scene_1() {} export default function D() {}', 'D'],
    [
      'TSX with imports, types and a repair',
      `import React, { useMemo } from 'react';
       import { AbsoluteFill, useCurrentFrame } from '../RemotionEngine';
       interface P { label?: string }
       const styles = { box": { color: 'red' }, gap: , };
       export default function Typed({ label = 'x' }: P) {
         const f: number = useCurrentFrame();
         return useMemo(() => <AbsoluteFill style={styles.box}>{label}{f}</AbsoluteFill>, [f]);
       }`,
      'Typed',
    ],
  ])('%s', (_name, code, expected) => {
    const { component, warnings } = evaluate(code);
    expect(component?.name).toBe(expected);
    expect(warnings).toEqual([]);
  });

  it.each([
    ['constant only', 'export const data = { a: 1 };'],
    ['syntax error', 'export default function ( {'],
    ['throws while evaluating', 'throw new Error("boom")'],
  ])('%s gives null with the warning', (_name, code) => {
    const { component, warnings } = evaluate(code);
    expect(component).toBeNull();
    expect(warnings).toEqual(['Dynamic scene code evaluation fallback:']);
  });

  it('answers null without a warning for a missing code', () => {
    expect(evaluate(undefined)).toEqual({ component: null, warnings: [] });
  });

  it('sees only the listed names besides the language built-ins', () => {
    const { component } = evaluate(`
      export default function Probe() {
        return [typeof React, typeof require, typeof module, typeof exports, typeof interpolate, typeof spring,
          typeof useCurrentFrame, typeof useVideoConfig, typeof useRemotion, typeof AbsoluteFill, typeof THREE,
          typeof GLTFLoader, typeof useMemo, typeof useState, typeof useEffect, typeof useCallback, typeof useRef,
          typeof useId].join(',');
      }`);
    expect((component as () => string)()).toBe(
      'object,function,object,object,function,function,function,function,function,function,object,function,' +
        'function,function,function,function,function,function',
    );
  });
});

describe('module shim', () => {
  const shim = createModuleShim(api);
  const engine = shim('remotion') as Record<string, unknown>;
  it.each([
    ['', {}],
    ['react', React],
    ['@react-three/fiber', React],
    ['three/examples/jsm/loaders/GLTFLoader.js', { GLTFLoader, default: GLTFLoader }],
    ['three', wrapThree(THREE as unknown as Record<string, unknown>, GLTFLoader)],
    ['three/addons/controls/OrbitControls.js', wrapThree(THREE as unknown as Record<string, unknown>, GLTFLoader)],
    ['../RemotionEngine', engine],
    ['lodash', {}],
  ])('%j', (name, expected) => {
    expect(shim(name)).toStrictEqual(expected);
  });

  it('offers the scene API under the engine names', () => {
    expect(Object.keys(engine).sort()).toEqual(
      ['AbsoluteFill', 'Sequence', 'SynchronizedVideoScenePlayer', 'interpolate', 'spring', 'useCurrentFrame', 'useRemotion', 'useSceneMediaSync', 'useVideoConfig'].sort(),
    );
    expect(engine.interpolate).toBe(api.interpolate);
  });
});

describe('wrapThree', () => {
  it('forces the drawing options, marks the canvas and keeps instance tests', () => {
    const seen: Record<string, unknown>[] = [];
    class FakeRenderer {
      domElement = { attrs: {} as Record<string, string>, setAttribute(k: string, v: string) { this.attrs[k] = v; } };
      constructor(o: Record<string, unknown>) {
        seen.push(o);
      }
    }
    const ns = wrapThree({ WebGLRenderer: FakeRenderer, Mesh: THREE.Mesh }, GLTFLoader);
    const R = ns.WebGLRenderer as new (o: object) => FakeRenderer;
    const r = new R({ antialias: true, alpha: false, preserveDrawingBuffer: false });
    expect(seen).toEqual([{ antialias: true, alpha: true, preserveDrawingBuffer: true, powerPreference: 'high-performance' }]);
    expect(r.domElement.attrs).toEqual({ 'data-threejs': 'true' });
    expect(r instanceof R && r instanceof FakeRenderer).toBe(true);
    expect(ns.GLTFLoader).toBe(GLTFLoader);
    expect(ns.Mesh).toBe(THREE.Mesh);
  });
});
