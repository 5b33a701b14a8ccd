import { describe, expect, it } from 'vitest';
import { extractEditorialSpecFromCode, routeSceneRender, validateSceneSpec } from '@/scene-spec';
import { sceneSpecSample } from '../../harness/scene-samples';

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
const edit = (change: (s: Json) => void) => {
  const s = sceneSpecSample();
  change(s);
  return s;
};

describe('validateSceneSpec', () => {
  it('accepts the sample as the same object, and fps given as text', () => {
    const s = sceneSpecSample();
    expect(validateSceneSpec(s)).toEqual({ valid: true, spec: s });
    expect(validateSceneSpec(s).valid && (validateSceneSpec(s) as { spec: unknown }).spec).toBe(s);
    expect(validateSceneSpec(edit((x) => (x.clock.fps = '30'))).valid).toBe(true);
  });

  it.each<[string, unknown, string]>([
    ['null', null, 'SceneSpec must be a non-null object'],
    ['a number', 7, 'SceneSpec must be a non-null object'],
    ['another version', edit((s) => (s.version = 'v0')), "Unsupported SceneSpec version 'v0', expected 'vox-scene-v1'"],
    ['no identity', edit((s) => delete s.identity), "SceneSpec missing 'identity'"],
    ['no clock', edit((s) => (s.clock = 'x')), "SceneSpec missing 'clock'"],
    ['fps above 120', edit((s) => (s.clock.fps = 121)), 'Invalid fps: 121'],
    ['fps not a number', edit((s) => (s.clock.fps = 'fast')), 'Invalid fps: NaN'],
    ['one frame', edit((s) => (s.clock.duration_frames = 1)), 'Invalid duration_frames: 1'],
    ['no design', edit((s) => delete s.design), "SceneSpec missing 'design'"],
    ['a narrow canvas', edit((s) => (s.design.width = 99)), 'Invalid canvas dimensions: 99x1920'],
    ['an unknown composition', edit((s) => (s.design.composition = 'grid')), 'Unsupported composition: grid'],
    ['no paper colour', edit((s) => (s.design.colors.paper = '')), 'SceneSpec colors must contain ink, accent and paper'],
    ['no layout', edit((s) => delete s.layout), "SceneSpec missing 'layout'"],
    ['a rect with a text number', edit((s) => (s.layout.title = [1, 2, '3', 4])), "Invalid layout rect for region 'title'"],
    ['a rect of three numbers', edit((s) => (s.layout.hero = [1, 2, 3])), "Invalid layout rect for region 'hero'"],
    ['assets not a list', edit((s) => (s.assets = {})), "SceneSpec missing 'assets' array"],
    ['no text', edit((s) => delete s.text), "SceneSpec missing 'text'"],
    ['no systems list', edit((s) => (s.motion = {})), "SceneSpec missing 'motion.systems' array"],
    ['a system that is not an object', edit((s) => s.motion.systems.push(3)), 'Motion system item must be an object'],
    ['a system without id', edit((s) => (s.motion.systems[0].id = '')), 'Motion system missing ID'],
    ['a repeated id', edit((s) => (s.motion.systems[1].id = 'f')), "Duplicate motion system ID: 'f'"],
    ['an unknown motif', edit((s) => (s.motion.systems[0].primitive = 'spin')), "Unsupported primitive: 'spin' in system 'f'"],
    ['start after end', edit((s) => (s.motion.systems[0].start_frame = 50)), "Invalid frame range [50, 40] in system 'f'"],
    ['no exit', edit((s) => delete s.exit), "SceneSpec missing 'exit'"],
    ['an unknown exit', edit((s) => (s.exit.direction = 'up')), "Unsupported exit direction: 'up'"],
  ])('refuses %s', (_name, value, error) => {
    expect(validateSceneSpec(value)).toEqual({ valid: false, error });
  });

  it('never throws on hostile values', () => {
    const hostile = new Proxy({}, { get: () => { throw new Error('boom'); } });
    const deep: Json = {};
    let at = deep;
    for (let i = 0; i < 10_000; i++) at = at.next = {};
    const huge = edit((s) => (s.motion.systems = Array.from({ length: 20_000 }, (_, i) => ({ id: 'x' + i, primitive: 'frame', start_frame: 0, end_frame: 1 }))));
    const { proxy, revoke } = Proxy.revocable({}, {});
    revoke();
    for (const v of [hostile, proxy, edit((s) => (s.clock.fps = Symbol('x'))), edit((s) => (s.clock.fps = Infinity)), edit((s) => (s.version = Symbol('v')))]) {
      expect(() => validateSceneSpec(v)).not.toThrow();
      expect(validateSceneSpec(v).valid).toBe(false);
    }
    expect(validateSceneSpec(huge).valid).toBe(true);
    expect(validateSceneSpec(edit((s) => (s.identity = deep))).valid).toBe(true);
  });
});

const editorial = (data: Json) => `import x from 'y';\nconst DATA: any = ${JSON.stringify(data)};\nexport default function S() {}`;

describe('extractEditorialSpecFromCode', () => {
  it('builds a full spec from a DATA constant with defaults', () => {
    const spec = extractEditorialSpecFromCode(
      editorial({ fps: 30, frames: 150, index: 3, layout: {}, exit: {}, elements: [{ id: 'p', url: 'u1' }, { url: 'u2' }], plan: { narrative: 'n', systems: [] } }),
      null,
    );
    expect(spec).toEqual({
      version: 'vox-scene-v1',
      identity: { scene_id: 'scene_03', scene_index: 3, total_scenes: 7, content_hash: 'hydrated_3', spec_revision: 1 },
      clock: { fps: 30, duration_frames: 150, duration_sec: 5, motion_seed: 'n', timing_ratios: { short_factor: 1, delay_sec: 0.12, context_enter_sec: 1.5 } },
      design: { width: 1080, height: 1920, aspect_ratio: '9:16', composition: 'center', colors: { ink: '#1A1A1A', accent: '#C82925', paper: '#FAF8F5', pattern: 'none', patternSize: '24px 24px' } },
      layout: { hero: [38, 576, 572, 922], context: [615, 1190, 367, 422], title: [594, 230, 421, 768], explanation: [108, 1613, 864, 173], align: 'left' },
      assets: [
        { id: 'p', url: 'u1', role: 'hero', region: 'hero' },
        { id: 'asset_1', url: 'u2', role: 'context', region: 'context' },
      ],
      text: { kicker: '', headline: '', support: '', headline_font_size: 64, support_font_size: 31, align: 'left' },
      motion: { version: 'semantic-motion-v2', metaphor: 'editorial narrative', systems: [] },
      exit: { direction: 'horizontal', start_sec: 3.5, travel_sec: 1.4 },
    });
    expect(extractEditorialSpecFromCode(editorial({ layout: {}, exit: {}, width: 1920, height: 1080 }), 'given')).toMatchObject({
      identity: { scene_id: 'given', scene_index: 1 },
      clock: { fps: 30, duration_frames: 180, timing_ratios: { delay_sec: 0 } },
      design: { aspect_ratio: '16:9' },
    });
  });

  it.each([
    ['empty code', ''],
    ['no DATA', 'const OTHER = {"layout":{},"exit":{}};'],
    ['DATA without exit', editorial({ layout: {} })],
    ['"};" inside a string', editorial({ layout: {}, exit: {}, headline: 'a };b' })],
    ['a DATA that makes an invalid spec', editorial({ layout: { hero: [1, 2] }, exit: {} })],
  ])('answers null for %s', (_name, code) => {
    expect(extractEditorialSpecFromCode(code, 's')).toBeNull();
  });
});

describe('routeSceneRender', () => {
  const code = editorial({ layout: {}, exit: {} });
  it.each<[string, unknown, string, string, boolean]>([
    ['no scene', null, 'dom_compatibility', 'Scene is undefined or null', false],
    ['a valid spec', { render_spec: sceneSpecSample() }, 'direct_canvas', 'Valid SceneSpec v1 supported', true],
    ['another spec version, even with editorial code', { render_spec: { version: 'vox-scene-v0' }, code }, 'dom_compatibility', "Unsupported spec version: 'vox-scene-v0', expected 'vox-scene-v1'", false],
    ['an invalid spec with editorial code', { render_spec: sceneSpecSample({ exit: null }), code }, 'direct_canvas', 'Synthesized SceneSpec v1 from editorial code (legacy project upgraded)', true],
    ['custom code', { code: 'export default () => null;' }, 'dom_compatibility', 'No valid SceneSpec or editorial DATA found (custom TSX project)', false],
  ])('%s', (_name, scene, route, reason, hasSpec) => {
    const decision = routeSceneRender(scene);
    expect(decision).toMatchObject({ route, reason });
    expect(!!decision.spec).toBe(hasSpec);
  });
});
