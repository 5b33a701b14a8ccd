// Pure rules of the media scenes: framing of the movie box, the active
// subtitle, and the subtitle box's placement.
import { firstNum, firstStr, num, type StyleScene } from './common';

export interface CaptionSegment {
  start?: number;
  end?: number;
  text?: string;
  translated_text?: string;
}

const segs = (v: unknown): CaptionSegment[] | undefined => (Array.isArray(v) && v.length > 0 ? (v as CaptionSegment[]) : undefined);

/** The segment index on screen at t: the one holding t, else the last before a later one, else the first (all later) or the last. */
export function activeSegmentIndex(list: CaptionSegment[], t: number): number {
  if (list.length === 0) return -1;
  const start = (s: CaptionSegment) => (typeof s.start === 'number' ? s.start : 0);
  const end = (s: CaptionSegment) => (typeof s.end === 'number' ? s.end : 9999);
  const holding = list.findIndex((s) => start(s) <= t && t < end(s));
  if (holding >= 0) return holding;
  const later = list.findIndex((s) => start(s) > t);
  if (later > 0) return later - 1;
  if (later === 0) return 0;
  return list.length - 1;
}

export interface MovieCaptionInputs {
  captionSegments?: CaptionSegment[];
  originalCaptionSegments?: CaptionSegment[];
  translatedCaptionSegments?: CaptionSegment[];
  subtitleMode?: string;
}

export interface MovieCaption {
  original?: string;
  translated?: string;
  mode: string;
}

export function movieCaption(scene: StyleScene, props: MovieCaptionInputs, t: number): MovieCaption {
  const list = segs(props.captionSegments) ?? segs(props.originalCaptionSegments) ?? segs(scene.whisper_segments) ?? segs(scene.caption_segments) ?? [];
  const mode = firstStr(props.subtitleMode, scene.active_subtitle_mode, scene.displayed_subtitle_track) ?? 'bilingual';
  const i = activeSegmentIndex(list, t);
  if (i < 0) return { mode };
  const seg = list[i]!;
  const translations = segs(props.translatedCaptionSegments) ?? segs(scene.whisper_translated_segments) ?? segs(scene.translated_caption_segments);
  const translated = firstStr(translations?.[i]?.text, seg.translated_text);
  return { original: firstStr(seg.text), translated, mode };
}

const ASPECTS: Record<string, number> = { '1:1': 1, '4:5': 4 / 5, '9:16': 9 / 16, '4:3': 4 / 3, '16:9': 16 / 9 };

/** The movie box: a height percent, else an aspect ratio (auto: the video's own once known, else 16:9). */
export function movieBox(scene: StyleScene, videoAspect: number | null, defaultAspect = 'auto'): { heightPct?: number; aspect?: number } {
  const h = firstNum(scene.video_height_percent, scene.video_height_pct);
  if (h !== undefined && h > 0) return { heightPct: h };
  const a = firstStr(scene.video_aspect_ratio, scene.video_frame_aspect) ?? defaultAspect;
  if (ASPECTS[a]) return { aspect: ASPECTS[a] };
  return { aspect: videoAspect && videoAspect > 0 ? videoAspect : 16 / 9 };
}

/** The subtitle box of the generated-video ad: CSS placement for a position. */
export function adSubsPlacement(pos: unknown, portrait: boolean): { top?: string; bottom?: string; centre?: boolean } {
  if (typeof pos === 'number' && Number.isFinite(pos)) return { top: `${pos}%` };
  const p = typeof pos === 'string' ? pos.trim() : 'bottom';
  if (p.includes('%') && Number.isFinite(parseFloat(p))) return { top: `${parseFloat(p)}%` };
  if (p === 'top') return { top: `${portrait ? 24 : 32}px` };
  if (p === 'middle') return { centre: true };
  return { bottom: `${portrait ? 60 : 36}px` };
}

/** The news short's movie-mode vertical shift: 10..90 is a percent around the middle, else pixels. */
export function newsShortShiftY(v: unknown): number {
  const n = num(v);
  if (n === undefined) return 0;
  return n >= 10 && n <= 90 ? (n - 50) * 3.5 : n;
}

/** The news visual's zoom progress length in frames. */
export function newsLength(scene: StyleScene, fps: number, composition: number): number {
  const frames = num(scene.duration_frames);
  if (frames && frames > 0) return frames;
  const sec = num(scene.duration_sec);
  if (sec && sec > 0) return sec * fps;
  return composition > 0 && Number.isFinite(composition) ? composition : 150;
}

export function headlineShown(scene: StyleScene, headline: string): boolean {
  if (!headline.trim()) return false;
  if (scene.show_headline === true) return true;
  return scene.show_headline !== false && !scene.hide_headline;
}

/** The news layout's headline: its own, else a title that is not a placeholder, else the hook text. */
export function newsHeadline(scene: StyleScene): string {
  const title = typeof scene.title === 'string' ? scene.title : '';
  if (typeof scene.headline === 'string' && scene.headline) return scene.headline;
  if (title && !title.startsWith('Scene') && !title.startsWith('Bản Tin Thời Sự #')) return title;
  return typeof scene.hook_text === 'string' ? scene.hook_text : '';
}
