// The product ad's block timeline: which block holds a time, and its texts.
import { firstStr, num, rec, str, type StyleScene } from './common';

export interface TimelineBlock {
  index: number;
  start: number;
  end: number;
  raw: StyleScene;
}

export function timelineBlocks(scene: StyleScene): TimelineBlock[] {
  const list = rec(scene.dynamic_timeline).timeline_blocks;
  if (!Array.isArray(list)) return [];
  return list.map((b, index) => {
    const raw = rec(b);
    const start = num(raw.start_time) ?? 0;
    return { index, start, end: num(raw.end_time) ?? start, raw };
  });
}

/** The block at T: the one holding it, else the last at or past its end (15 s without one), else the first. */
export function blockAt(blocks: TimelineBlock[], T: number): { block: TimelineBlock; progress: number } | null {
  if (blocks.length === 0) return null;
  const last = blocks[blocks.length - 1]!;
  const lastEnd = num(last.raw.end_time) ?? 15;
  const block = blocks.find((b) => b.start <= T && T < b.end) ?? (T >= lastEnd ? last : blocks[0]!);
  const progress = Math.min(1, Math.max(0, (T - block.start) / Math.max(0.01, block.end - block.start)));
  return { block, progress };
}

export interface BlockTexts {
  headline?: string;
  subCaption?: string;
  strobe: string;
  badge: string;
  cta: string;
  solid: string;
  outline: string;
}

export function blockTexts(raw: StyleScene): BlockTexts {
  const typo = rec(raw.typography);
  const params = rec(raw.params);
  const words = Array.isArray(params.words) ? params.words : [];
  const headline = firstStr(raw.headline, typo.headline, params.headline, words[0]);
  const subCaption = firstStr(raw.sub_caption, typo.sub_caption, params.sub_caption, words[1]);
  const headWords = (headline ?? '').trim().split(/\s+/).filter(Boolean);
  return {
    headline,
    subCaption,
    strobe: firstStr(raw.strobe_text, raw.headline, params.text, words[0]) ?? 'FLASH DEAL',
    badge: firstStr(raw.badge_text, params.badge) ?? 'ƯU ĐÃI',
    cta: firstStr(raw.cta_button, params.cta_button) ?? '⚡ ĐẶT HÀNG NGAY ➔',
    solid: str(raw.solid_word) ?? headWords[0] ?? 'TRÀ',
    outline: str(raw.outline_word) ?? headWords.slice(1).join(' '),
  };
}

export interface ProductImage {
  image?: string;
  cutout?: string;
}

/** Image and cut-out n of the ad: from `all_scenes`, else the scene alone. */
export function productImages(scene: StyleScene): ProductImage[] {
  const all = Array.isArray(scene.all_scenes) && scene.all_scenes.length > 0 ? scene.all_scenes.map(rec) : [scene];
  return all.map((s) => {
    const image = firstStr(s.original_image_url, s.image_url);
    return { image, cutout: firstStr(s.cutout_url) ?? image };
  });
}

/** The transition into the next block: opacity q during the last `duration` seconds, or null. */
export function blockTransition(blocks: TimelineBlock[], block: TimelineBlock, T: number): number | null {
  if (block.index >= blocks.length - 1) return null;
  const d = num(rec(block.raw.transition_out).duration) ?? 0.5;
  if (d <= 0 || T < block.end - d || T >= block.end) return null;
  return Math.min(1, Math.max(0, (T - (block.end - d)) / d));
}
