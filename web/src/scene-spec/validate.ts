// Checking a SceneSpec and building one from older editorial scene code.
import {
  COMPOSITIONS,
  EXIT_DIRECTIONS,
  PRIMITIVES,
  REGIONS,
  SCENE_SPEC_VERSION,
  type SceneSpec,
  type SceneSpecValidation,
} from './types';
import { get, isList, isObject, numOr, toNumber, toText, type Obj } from './values';

function check(spec: unknown): string | null {
  if (typeof spec !== 'object' || spec === null) return 'SceneSpec must be a non-null object';
  const version = get(spec, 'version');
  if (version !== SCENE_SPEC_VERSION) {
    return "Unsupported SceneSpec version '" + toText(version) + "', expected '" + SCENE_SPEC_VERSION + "'";
  }
  if (!isObject(get(spec, 'identity'))) return "SceneSpec missing 'identity'";
  const clock = get(spec, 'clock');
  if (!isObject(clock)) return "SceneSpec missing 'clock'";
  const fps = toNumber(get(clock, 'fps'));
  if (!Number.isFinite(fps) || fps <= 0 || fps > 120) return 'Invalid fps: ' + fps;
  const frames = toNumber(get(clock, 'duration_frames'));
  if (!Number.isFinite(frames) || frames < 2) return 'Invalid duration_frames: ' + frames;
  const design = get(spec, 'design');
  if (!design) return "SceneSpec missing 'design'";
  const width = toNumber(get(design, 'width'));
  const height = toNumber(get(design, 'height'));
  if (!Number.isFinite(width) || !Number.isFinite(height) || width < 100 || height < 100) {
    return 'Invalid canvas dimensions: ' + width + 'x' + height;
  }
  const composition = get(design, 'composition');
  if (!(COMPOSITIONS as readonly unknown[]).includes(composition)) return 'Unsupported composition: ' + toText(composition);
  const colors = get(design, 'colors');
  const filled = (key: string) => {
    const v = get(colors, key);
    return typeof v === 'string' && v !== '';
  };
  if (!colors || !filled('ink') || !filled('accent') || !filled('paper')) {
    return 'SceneSpec colors must contain ink, accent and paper';
  }
  const layout = get(spec, 'layout');
  if (!layout) return "SceneSpec missing 'layout'";
  for (const name of REGIONS) {
    const rect = get(layout, name);
    if (!isList(rect) || rect.length !== 4 || !rect.every((v) => typeof v === 'number' && Number.isFinite(v))) {
      return "Invalid layout rect for region '" + name + "'";
    }
  }
  if (!isList(get(spec, 'assets'))) return "SceneSpec missing 'assets' array";
  if (!get(spec, 'text')) return "SceneSpec missing 'text'";
  const motion = get(spec, 'motion');
  const systems = get(motion, 'systems');
  if (!motion || !isList(systems)) return "SceneSpec missing 'motion.systems' array";
  const seen = new Set<string>();
  for (const system of systems) {
    if (typeof system !== 'object' || system === null) return 'Motion system item must be an object';
    const id = get(system, 'id');
    if (typeof id !== 'string' || id === '') return 'Motion system missing ID';
    if (seen.has(id)) return "Duplicate motion system ID: '" + id + "'";
    seen.add(id);
    const primitive = get(system, 'primitive');
    if (!(PRIMITIVES as readonly unknown[]).includes(primitive)) {
      return "Unsupported primitive: '" + toText(primitive) + "' in system '" + id + "'";
    }
    const start = get(system, 'start_frame');
    const end = get(system, 'end_frame');
    const ok = typeof start === 'number' && typeof end === 'number' && Number.isFinite(start) && Number.isFinite(end);
    if (!ok || start > end) {
      return 'Invalid frame range [' + toText(start) + ', ' + toText(end) + "] in system '" + id + "'";
    }
  }
  const exit = get(spec, 'exit');
  if (!exit) return "SceneSpec missing 'exit'";
  const direction = get(exit, 'direction');
  if (!(EXIT_DIRECTIONS as readonly unknown[]).includes(direction)) {
    return "Unsupported exit direction: '" + toText(direction) + "'";
  }
  return null;
}

/** Checks a value against the SceneSpec rules; the first broken rule names the fault. Never throws. */
export function validateSceneSpec(value: unknown): SceneSpecValidation {
  let error: string | null;
  try {
    error = check(value);
  } catch {
    // only a hostile object (a revoked proxy, say) gets here
    error = 'SceneSpec must be a non-null object';
  }
  return error === null ? { valid: true, spec: value as SceneSpec } : { valid: false, error };
}

const DATA_PATTERN = /const\s+DATA(?:\s*:\s*any)?\s*=\s*(\{[\s\S]*?\};)/;

const textOr = (v: unknown, fallback: string): string => (v ? toText(v) : fallback);
const rectOr = (v: unknown, fallback: number[]): unknown => v || fallback;

/** Builds a SceneSpec from the DATA constant of older editorial scene code, or null. */
export function extractEditorialSpecFromCode(code: unknown, sceneId?: string | number | null): SceneSpec | null {
  if (typeof code !== 'string' || code === '') return null;
  const match = DATA_PATTERN.exec(code);
  if (!match) return null;
  let data: unknown;
  try {
    data = JSON.parse(match[1]!.slice(0, -1));
  } catch {
    return null;
  }
  if (!isObject(data) || !data.layout || !data.exit) return null;
  const D = data;
  const fps = numOr(D.fps, 30);
  const frames = numOr(D.frames, 180);
  const d = frames / fps;
  const index = numOr(D.index, 1);
  const plan = (D.plan || {}) as Obj;
  const systems = Array.isArray(plan.systems) ? plan.systems : [];
  const colors = (D.colors || {}) as Obj;
  const layout = D.layout as Obj;
  const exit = D.exit as Obj;
  const short = Math.min(1, d / 5);
  const width = numOr(D.width, 1080);
  const height = numOr(D.height, 1920);
  const text = (D.text && typeof D.text === 'object' ? D.text : D) as Obj;
  const elements = Array.isArray(D.elements) ? D.elements : [];
  const spec = {
    version: SCENE_SPEC_VERSION,
    identity: {
      scene_id: sceneId != null && sceneId !== '' ? String(sceneId) : 'scene_' + String(index).padStart(2, '0'),
      scene_index: index,
      total_scenes: numOr(D.total_scenes, 7),
      content_hash: 'hydrated_' + index,
      spec_revision: 1,
    },
    clock: {
      fps,
      duration_frames: frames,
      duration_sec: Math.round(d * 1000) / 1000,
      motion_seed: plan.narrative ? toText(plan.narrative) : '',
      timing_ratios: {
        short_factor: short,
        delay_sec: index > 1 ? 0.12 * short : 0,
        context_enter_sec: numOr(D.context_enter_sec, Math.min(2.4, 0.3 * d)),
      },
    },
    design: {
      width,
      height,
      aspect_ratio: height > width ? '9:16' : '16:9',
      composition: D.composition || 'center',
      colors: {
        ink: textOr(colors.ink, '#1A1A1A'),
        accent: textOr(colors.accent, '#C82925'),
        paper: textOr(colors.paper, '#FAF8F5'),
        pattern: textOr(colors.pattern, 'none'),
        patternSize: textOr(colors.patternSize, '24px 24px'),
      },
    },
    layout: {
      hero: rectOr(layout.hero, [38, 576, 572, 922]),
      context: rectOr(layout.context, [615, 1190, 367, 422]),
      title: rectOr(layout.title, [594, 230, 421, 768]),
      explanation: rectOr(layout.explanation, [108, 1613, 864, 173]),
      align: layout.align || 'left',
    },
    assets: elements.map((item: unknown, i: number) => {
      const el = isObject(item) ? item : {};
      const role = i === 0 ? 'hero' : 'context';
      return { id: el.id ? toText(el.id) : 'asset_' + i, url: el.url ? toText(el.url) : '', role, region: role };
    }),
    text: {
      kicker: textOr(text.kicker, ''),
      headline: textOr(text.headline, ''),
      support: textOr(text.support, ''),
      headline_font_size: numOr(text.headline_font_size, 64),
      support_font_size: numOr(text.support_font_size, 31),
      align: layout.align || 'left',
    },
    motion: {
      version: plan.version || 'semantic-motion-v2',
      metaphor: plan.metaphor || 'editorial narrative',
      systems,
    },
    exit: {
      direction: exit.direction || 'horizontal',
      start_sec: numOr(exit.start_sec, Math.max(0, d - 1.5)),
      travel_sec: numOr(exit.travel_sec, 1.4),
    },
  };
  const checked = validateSceneSpec(spec);
  return checked.valid ? checked.spec : null;
}
