import { describe, expect, it } from 'vitest';
import { sceneSpecFrameState, type SceneSpec } from '@/scene-spec';
import { sceneSpecSample } from '../../harness/scene-samples';

const S = (v: number) => {
  const c = Math.min(1, Math.max(0, v));
  return c * c * (3 - 2 * c);
};
const spec = (over: Record<string, unknown> = {}) => sceneSpecSample(over) as unknown as SceneSpec;

describe('sceneSpecFrameState', () => {
  it('reveals pictures and text by their offsets, and moves the camera out at the end', () => {
    const s = spec({ assets: [{ id: 'a', url: 'u', role: 'hero' }, { id: 'b', url: 'v', role: 'context' }] });
    const at = (frame: number) => sceneSpecFrameState(s, frame, 30);
    // k = 1, first scene (no delay): hero reveal S((t - 0.5) / 0.7), context S((t - 1.8) / 0.7)
    expect(at(0).visible).toBe(true);
    expect(at(0).pictures.map((p) => p.opacity)).toEqual([0, 0]);
    const mid = at(30); // t = 1
    expect(mid.pictures[0]!.opacity).toBeCloseTo(S(0.5 / 0.7), 10);
    expect(mid.pictures[0]).toMatchObject({ region: 'hero', rotation: 0 });
    expect(mid.pictures[1]).toMatchObject({ region: 'context', rotation: -4, opacity: 0 });
    expect(mid.pictures[0]!.offsetY).toBeCloseTo(65 * 1 * (1 - S(0.5 / 0.7)), 10);
    expect(mid.pictures[0]!.scale).toBeCloseTo(0.97 + 0.03 * S(0.5 / 0.7), 10);
    expect(mid.text.kickerOpacity).toBeCloseTo(S(0.95 / 0.65), 10);
    expect(mid.text.dividerProgress).toBeCloseTo(S(0.45 / 0.65), 10);
    expect(mid.camera).toEqual({ dx: 0, dy: 0, exit: 0 });
    const end = at(179); // t = 5.967, exit S((t - 4.6) / 1.4)
    expect(end.camera.exit).toBeCloseTo(S((179 / 30 - 4.6) / 1.4), 10);
    expect(end.camera.dx).toBeCloseTo(-(1080 + 20) * end.camera.exit, 8);
    expect(end.camera.dy).toBe(0);
    expect(end.pictures.map((p) => p.opacity)).toEqual([1, 1]);
  });

  it('waits the delay in later scenes, moves diagonally, and reads motifs on the SceneSpec clock', () => {
    const s = spec({
      identity: { scene_id: 's2', scene_index: 2, total_scenes: 3, content_hash: 'h', spec_revision: 1 },
      exit: { direction: 'diagonal', start_sec: 0, travel_sec: 1 },
    });
    expect(sceneSpecFrameState(s, 3, 30).visible).toBe(false); // 0.1 s < 0.12 s
    expect(sceneSpecFrameState(s, 4, 30).visible).toBe(true);
    const state = sceneSpecFrameState(s, 15, 30);
    expect(state.camera.dy).toBe(state.camera.dx);
    // a 60 fps playback reaches spec frame 20 at its frame 40
    const byId = (frame: number, fps: number) => Object.fromEntries(sceneSpecFrameState(s, frame, fps).systems.map((x) => [x.id, x]));
    expect(byId(40, 60).t).toEqual({ id: 't', visible: true, progress: 0 });
    expect(byId(39, 60).t!.visible).toBe(false);
    expect(byId(80, 60).t!.progress).toBeCloseTo(S(20 / 40), 10);
  });

  it('never shows a motif whose exit frame is its start frame, and hides one from its exit frame', () => {
    const s = spec();
    s.motion.systems[0]!.exit_frame = s.motion.systems[0]!.start_frame;
    s.motion.systems[1]!.exit_frame = 30;
    for (let f = 0; f < 180; f++) expect(sceneSpecFrameState(s, f, 30).systems[0]!.visible).toBe(false);
    expect(sceneSpecFrameState(s, 29, 30).systems[1]!.visible).toBe(true);
    expect(sceneSpecFrameState(s, 30, 30).systems[1]!.visible).toBe(false);
  });

  it('is a pure function of its arguments', () => {
    const s = spec();
    const before = JSON.stringify(s);
    expect(sceneSpecFrameState(s, 77, 24)).toEqual(sceneSpecFrameState(structuredClone(s), 77, 24));
    expect(JSON.stringify(s)).toBe(before);
    // without a playback rate the SceneSpec's own is used
    expect(sceneSpecFrameState(s, 60, undefined)).toEqual(sceneSpecFrameState(s, 60, 30));
  });
});
