// The per-style canvas settings the side drawer writes on a scene, each read by
// one function here: the preview's built-in scenes and the export read them
// through these, so both sides show the same value and the same default.

/** The fields of a scene these rules read (a stored scene record). */
export type StyleSettingsScene = Record<string, unknown>;

const str = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const num = (v: unknown): number | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : undefined;
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface NewsShortGradient {
  color: string;
  /** 0..1 */
  opacity: number;
  /** Height of the band from the bottom, percent of the frame. */
  heightPercent: number;
}

/** The 1/3 news band: `gradient_color` (#991B1B), `gradient_opacity` (0.95), `gradient_height_percent` (46). */
export function newsShortGradient(scene: StyleSettingsScene): NewsShortGradient {
  return {
    color: str(scene.gradient_color) ?? '#991B1B',
    opacity: clamp(num(scene.gradient_opacity) ?? 0.95, 0, 1),
    heightPercent: clamp(num(scene.gradient_height_percent) ?? 46, 0, 100),
  };
}

/** The news short's meta tag: `meta_tag_text`, else `date_text`. */
export function newsMetaTag(scene: StyleSettingsScene): string | undefined {
  return str(scene.meta_tag_text) ?? str(scene.date_text);
}

/** Whether the dialogue's speakers change sides: the project's choice when given, else the scene's `swap_speakers`. */
export function speakersSwapped(scene: StyleSettingsScene, given?: boolean): boolean {
  return given === true || scene.swap_speakers === true;
}

export type DialogueLayoutClass = 'portrait' | 'square' | 'landscape';

export interface DialogueBubbleLayout {
  /** Anchor of the bubble's tail, percent of the frame. */
  anchorX: number;
  anchorY: number;
  widthPct: number;
  maxWidthPct: number;
  background: string;
  color: string;
}

/**
 * A dialogue bubble from `bubble_custom_layout`: the side's anchor (`customPosX`/`customPosY`
 * + side, older `customTopPct` forms), `customWidthPct`, and the speaker's colour pair
 * (`bgColorA`/`textColorA`, `bgColorB`/`textColorB`). The side (A left, B right) holds its
 * anchor when the speakers swap; the speaker keeps its colours.
 */
export function dialogueBubbleLayout(scene: StyleSettingsScene, speaker: 'A' | 'B', side: 'A' | 'B', layout: DialogueLayoutClass): DialogueBubbleLayout {
  const custom = rec(scene.bubble_custom_layout);
  const portrait = layout === 'portrait';
  const right = side === 'B';
  const a = speaker === 'A';
  return {
    anchorX: num(custom['customPosX' + side]) ?? (right ? (portrait ? 64 : 72) : portrait ? 36 : 28),
    anchorY: num(custom['customPosY' + side]) ?? num(custom['customTopPct' + side]) ?? num(custom.customTopPct) ?? (portrait ? 30 : 34),
    widthPct: num(custom.customWidthPct) ?? (portrait ? 82 : layout === 'square' ? 76 : 48),
    maxWidthPct: portrait ? 90 : layout === 'square' ? 84 : 58,
    background: str(custom[a ? 'bgColorA' : 'bgColorB']) ?? (a ? '#132644' : '#1E392A'),
    color: str(custom[a ? 'textColorA' : 'textColorB']) ?? '#FFFFFF',
  };
}

export interface LanguageLessonCaption {
  main?: string;
  translated?: string;
  /** Vertical centre, percent of the frame. */
  posYPercent: number;
  /** Design pixels. */
  fontSize: number;
}

/**
 * The language lesson's own caption: the main subtitle (`main_quote`, else `voice_transcript`)
 * and its translation (`translated_transcript`), at `caption_pos_y` (50) and `caption_font_size` (23).
 */
export function languageLessonCaption(scene: StyleSettingsScene): LanguageLessonCaption {
  return {
    main: str(scene.main_quote) ?? str(scene.voice_transcript),
    translated: str(scene.translated_transcript),
    posYPercent: clamp(num(scene.caption_pos_y) ?? 50, 0, 100),
    fontSize: clamp(num(scene.caption_font_size) ?? 23, 6, 200),
  };
}
