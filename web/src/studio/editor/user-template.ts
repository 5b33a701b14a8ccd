// A saved user template applied to the open project: its look (style, aspect
// ratio, background colour, caption styles) and each scene's layout fields.
import type { StudioScene } from './scene-rules';

type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const LAYOUT_KEY = /(_pos_x|_pos_y|_scale|_width|_fit)$/;
const CAPTION_KEY = /^(trans_)?(caption|subs)_/;

/** The project fields a template sets, by their project names. */
export function templateFields(template: Json): Json {
  const out: Json = {};
  for (const k of ['visual_style', 'aspect_ratio', 'bg_color']) if (typeof template[k] === 'string' && template[k]) out[k] = template[k];
  for (const [k, v] of [...Object.entries(rec(template.captions_config)), ...Object.entries(template)]) if (CAPTION_KEY.test(k) && v !== undefined && v !== null) out[k] = v;
  return out;
}

/** Each scene with the layout fields of the template's scene at its position. */
export function withTemplateLayouts(scenes: StudioScene[], template: Json): StudioScene[] {
  const layouts = Array.isArray(template.scenes) ? template.scenes.map(rec) : [];
  if (!layouts.length) return scenes;
  return scenes.map((s, i) => {
    const fields = Object.entries(layouts[i] ?? {}).filter(([k]) => LAYOUT_KEY.test(k));
    return fields.length ? { ...s, ...Object.fromEntries(fields) } : s;
  });
}
