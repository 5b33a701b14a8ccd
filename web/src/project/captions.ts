// Makes a document's caption lists and caption style consistent: the lists are
// kept under several names by different editors, and older documents keep the
// style only in the studio configuration.

import type { MotionProject, ProjectScene } from './types';

type Rec = Record<string, unknown>;

const ORIGINAL_NAMES = ['whisper_original_segments', 'original_caption_segments', 'subtitles_original'];
const TRANSLATED_NAMES = ['whisper_translated_segments', 'translated_caption_segments', 'subtitles_translated'];
const SHOWN_NAMES = ['caption_segments', 'whisper_segments', 'subtitles'];

function rec(v: unknown): Rec | undefined {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : undefined;
}

function firstList(sources: (Rec | undefined)[], names: string[]): unknown[] {
  for (const src of sources) {
    if (!src) continue;
    for (const n of names) {
      const v = src[n];
      if (Array.isArray(v) && v.length > 0) return v;
    }
  }
  return [];
}

/** How a value qualifies: texts (and font sizes) skip empty or zero values, the rest only missing ones. */
type Kind = 'text' | 'size' | 'value';

interface StyleField {
  field: string;
  fallback: unknown;
  kind: Kind;
  /** Keys of the caption configuration, tried in order before the prefixed name. */
  configKeys: string[];
  /** Also read from studio_config.settings. */
  settings?: boolean;
}

const PAIRED: [string, unknown, Kind][] = [
  ['font_family', 'Outfit, Montserrat, sans-serif', 'text'],
  ['text_color', '#FFFFFF', 'text'],
  ['width_percent', 90, 'value'],
  ['font_weight', 'bold', 'value'],
  ['font_style', 'normal', 'text'],
  ['text_decoration', 'none', 'text'],
  ['text_align', 'center', 'text'],
  ['text_transform', 'none', 'text'],
  ['is_glass', false, 'value'],
  ['glass_blur', 12, 'value'],
  ['glass_opacity', 0.75, 'value'],
  ['blend_mode', 'normal', 'text'],
  ['opacity', 1, 'value'],
];

export const CAPTION_STYLE_FIELDS: StyleField[] = [
  { field: 'caption_preset_style', fallback: 'karaoke_glow', kind: 'text', configKeys: ['preset_style', 'preset'] },
  { field: 'caption_font_size', fallback: 28, kind: 'size', configKeys: ['font_size'] },
  { field: 'caption_highlight_color', fallback: '#FACC15', kind: 'text', configKeys: ['highlight_color'] },
  ...PAIRED.flatMap(([name, fallback, kind]): StyleField[] => [
    { field: `caption_${name}`, fallback, kind, configKeys: [name] },
    { field: `trans_caption_${name}`, fallback, kind, configKeys: [`trans_${name}`] },
  ]),
  { field: 'subs_pos_y', fallback: 82, kind: 'value', configKeys: ['position_y'], settings: true },
  { field: 'subs_pos_x', fallback: 50, kind: 'value', configKeys: ['position_x'], settings: true },
  { field: 'trans_caption_preset_style', fallback: 'block_white_on_black', kind: 'text', configKeys: ['trans_preset_style', 'trans_preset'] },
  { field: 'trans_caption_font_size', fallback: 16, kind: 'size', configKeys: ['trans_font_size'] },
  { field: 'trans_caption_highlight_color', fallback: '#67E8F9', kind: 'text', configKeys: ['trans_highlight_color'] },
  { field: 'trans_subs_pos_y', fallback: 88, kind: 'value', configKeys: ['trans_position_y'], settings: true },
  { field: 'trans_subs_pos_x', fallback: 50, kind: 'value', configKeys: ['trans_position_x'], settings: true },
];

function usable(v: unknown, kind: Kind): boolean {
  if (v === undefined || v === null) return false;
  if (kind === 'text') return v !== '' && v !== 0;
  if (kind === 'size') return v !== '' && v !== 0 && v !== '0';
  return true;
}

/** Fills the caption lists, subtitle mode and caption style of a document in place. */
export function applyCaptionConsistency(doc: MotionProject): void {
  const studio = rec(doc.studio_config);
  const captions = rec(studio?.captions);
  const captionsConfig = rec(studio?.captions_config);
  const scenes = Array.isArray(doc.scenes) ? doc.scenes : [];
  const first = rec(scenes[0]) as ProjectScene | undefined;
  const docRec = doc as Rec;

  const projectSources = [docRec, captions, captionsConfig];
  let original = firstList(projectSources, [...ORIGINAL_NAMES, ...SHOWN_NAMES]);
  if (original.length === 0) original = firstList([first], [...ORIGINAL_NAMES, ...SHOWN_NAMES]);
  let translated = firstList(projectSources, TRANSLATED_NAMES);
  if (translated.length === 0) translated = firstList([first], TRANSLATED_NAMES);

  if (original.length > 0 || translated.length > 0) {
    const shown = original.length > 0 ? original : translated;
    for (const target of [docRec, first]) {
      if (!target) continue;
      for (const n of ORIGINAL_NAMES) target[n] = original;
      for (const n of TRANSLATED_NAMES) target[n] = translated;
      for (const n of SHOWN_NAMES) target[n] = shown;
    }
    if (doc.show_whisper_subs === undefined || doc.show_whisper_subs === null) doc.show_whisper_subs = true;
    if (!doc.subtitle_mode || doc.subtitle_mode === 'off') {
      doc.subtitle_mode =
        original.length > 0 && translated.length > 0 ? 'bilingual' : original.length > 0 ? 'original' : 'translated';
    }
  }

  const config = captionsConfig ?? captions;
  const settings = rec(studio?.settings);
  for (const f of CAPTION_STYLE_FIELDS) {
    const candidates: unknown[] = [docRec[f.field]];
    if (config) {
      for (const k of f.configKeys) candidates.push(config[k]);
      candidates.push(config[f.field]);
    }
    if (f.settings && settings) candidates.push(settings[f.field]);
    if (first) candidates.push((first as Rec)[f.field]);
    const found = candidates.find((v) => usable(v, f.kind));
    docRec[f.field] = found === undefined ? f.fallback : found;
  }
}
