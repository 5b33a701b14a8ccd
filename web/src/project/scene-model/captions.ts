// The caption look of both tracks as one set of flat `caption_*` / `trans_caption_*`
// fields. The subtitle tab keeps a track's font, glass and blend in `caption_style`
// (`trans_caption_style`) and its width in `subs_width`; those are read here when no
// flat field stands, so projects saved either way draw alike.
import { captionSettingsFromProject, type ExportCaptionLine } from '@/captions/export';
import { rec, type Json } from './values';

type Track = 'original' | 'translated';

const PREFIX: Record<Track, { caption: string; subs: string; record: string }> = {
  original: { caption: 'caption_', subs: '', record: 'caption_style' },
  translated: { caption: 'trans_caption_', subs: 'trans_', record: 'trans_caption_style' },
};

/** Flat field (after the track's prefix) and the subtitle tab's key for the same value. */
const LOOK_KEYS: [string, string][] = [
  ['preset_style', 'preset'],
  ['font_size', 'fontSize'],
  ['font_family', 'fontFamily'],
  ['font_weight', 'fontWeight'],
  ['font_style', 'fontStyle'],
  ['text_decoration', 'textDecoration'],
  ['text_align', 'textAlign'],
  ['text_transform', 'textTransform'],
  ['text_color', 'textColor'],
  ['highlight_color', 'highlightColor'],
  ['is_glass', 'glass'],
  ['glass_blur', 'glassBlur'],
  ['glass_opacity', 'glassOpacity'],
  ['blend_mode', 'blendMode'],
  ['opacity', 'opacity'],
  ['width_percent', 'width'],
];

const given = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The document's caption look as flat fields: flat names first, then the older names and the tab's record. */
export function captionLookFields(doc: unknown): Json {
  const d = rec(doc);
  const out: Json = {};
  for (const track of ['original', 'translated'] as Track[]) {
    const p = PREFIX[track];
    const style = rec(d[p.record]);
    const older: Record<string, unknown> = {
      preset_style: d[p.caption + 'preset'],
      width_percent: d[p.subs + 'subs_width'],
    };
    for (const [flat, key] of LOOK_KEYS) {
      const name = p.caption + flat;
      const v = [d[name], older[flat], style[key]].find(given);
      if (v !== undefined) out[name] = v;
    }
    for (const [flat, key] of [['subs_pos_x', 'posX'], ['subs_pos_y', 'posY']] as const) {
      const name = p.subs + flat;
      const v = [d[name], style[key]].find(given);
      if (v !== undefined) out[name] = v;
    }
  }
  return out;
}

/** The document with its caption look in the flat fields the caption drawing reads. */
export function withCaptionLook<T extends object>(doc: T): T {
  return { ...doc, ...captionLookFields(doc) };
}

/** Both tracks' caption look, the one record the stage's caption layer and the export's caption drawing read. */
export function captionLookOf(doc: unknown): { original: ExportCaptionLine; translated: ExportCaptionLine } {
  const s = captionSettingsFromProject(withCaptionLook(rec(doc)));
  const strip = (l: ExportCaptionLine | undefined): ExportCaptionLine =>
    Object.fromEntries(Object.entries(l ?? {}).filter(([, v]) => given(v))) as ExportCaptionLine;
  return { original: strip(s.original), translated: strip(s.translated) };
}
