// Choosing between drawing a scene from its spec and running its code.
import { SCENE_SPEC_VERSION, type RouteDecision } from './types';
import { extractEditorialSpecFromCode, validateSceneSpec } from './validate';
import { get, toText } from './values';

/** For scenes without a financial spec: draw directly on a canvas when a spec is there or can be made. */
export function routeSceneRender(scene: unknown): RouteDecision {
  if (scene === undefined || scene === null) {
    return { route: 'dom_compatibility', reason: 'Scene is undefined or null' };
  }
  const spec = get(scene, 'render_spec');
  if (spec !== undefined && spec !== null) {
    const version = get(spec, 'version');
    if (version !== SCENE_SPEC_VERSION) {
      return {
        route: 'dom_compatibility',
        reason: "Unsupported spec version: '" + toText(version) + "', expected '" + SCENE_SPEC_VERSION + "'",
      };
    }
    const checked = validateSceneSpec(spec);
    if (checked.valid) return { route: 'direct_canvas', reason: 'Valid SceneSpec v1 supported', spec: checked.spec };
  }
  const code = get(scene, 'code');
  if (typeof code === 'string') {
    const id = get(scene, 'scene_id');
    const made = extractEditorialSpecFromCode(code, typeof id === 'string' || typeof id === 'number' ? id : null);
    if (made) {
      return {
        route: 'direct_canvas',
        reason: 'Synthesized SceneSpec v1 from editorial code (legacy project upgraded)',
        spec: made,
      };
    }
  }
  return { route: 'dom_compatibility', reason: 'No valid SceneSpec or editorial DATA found (custom TSX project)' };
}
