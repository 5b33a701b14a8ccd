// News projects built in the page: the overlay of a news scene and the
// 60-second news project of the wizard's launch.
import type { MotionProject, OverlayElement } from '@/project/types';

type Json = Record<string, unknown>;

export interface NewsOverlayTexts {
  headline: string;
  metaTag: string;
  source: string;
  brandText: string;
  brandLogoUrl?: string;
  durationSec: number;
}

/**
 * The overlay elements of a news scene (source tag, brand badge, meta tag and
 * headline), each lasting the whole scene.
 */
export function newsOverlayElements(x: NewsOverlayTexts): OverlayElement[] {
  const span = { start_time: 0, end_time: x.durationSec, duration_sec: x.durationSec };
  const el = (kind: string, content: string, extra: Json = {}): OverlayElement => ({ id: 'news_' + kind, type: 'text', role: 'news_' + kind, content, ...span, ...extra });
  return [
    el('source', x.source),
    el('brand', x.brandText, x.brandLogoUrl ? { media_url: x.brandLogoUrl } : {}),
    el('meta_tag', x.metaTag),
    el('headline', x.headline),
  ];
}

export interface NewsBuildInput {
  idea: string;
  script: string;
  audio: string | undefined;
  audioUrl: string | null;
  audioDurationSec: number;
  aspectRatio: string;
  selectedLang: string;
  newsHeadline: string;
  newsCategory: string;
  newsTickerText: string;
  newsScenes: { scene_id?: string | number; headline?: string; narration?: string }[];
  customImages: string[];
  crawledImages: string[];
  placeholder: string;
  now: Date;
}

/** The 60-second news project, built in the page. */
export function buildNews60Project(x: NewsBuildInput, overlay: (t: NewsOverlayTexts) => OverlayElement[] = newsOverlayElements): MotionProject {
  const total = x.audioDurationSec || 15;
  const pictures = x.customImages.length ? x.customImages : x.crawledImages.length ? x.crawledImages : [x.placeholder];
  const meta = x.newsCategory || 'THỜI SỰ';
  const source = x.newsTickerText || 'Tin tức 24h';
  const scene = (i: number, n: number, headline: string, title: string, transcript: string, id: string) => {
    const length = total / n;
    return {
      scene_id: id,
      order: i + 1,
      title,
      voice_transcript: transcript,
      duration_sec: length,
      start_time_sec: i * length,
      visual_style: 'video_news_60s',
      image_url: pictures[i % pictures.length],
      headline_text: headline,
      meta_tag_text: meta,
      source_text: source,
      elements: overlay({ headline, brandText: meta, metaTag: meta, source, durationSec: length }),
      actions: [],
    };
  };
  let scenes;
  let headlineForTitle: string;
  if (x.newsScenes.length) {
    const n = x.newsScenes.length;
    scenes = x.newsScenes.map((s, i) => {
      const h = s.headline || x.newsHeadline || x.idea.slice(0, 40);
      return scene(i, n, h, h, s.narration || '', String(s.scene_id ?? i + 1));
    });
    headlineForTitle = x.newsHeadline;
  } else {
    const n = pictures.length;
    const h = x.newsHeadline || x.idea.slice(0, 40);
    scenes = pictures.map((_, i) => scene(i, n, h, h || 'Phân cảnh ' + (i + 1), x.script, String(i + 1)));
    headlineForTitle = x.newsHeadline;
  }
  const iso = x.now.toISOString();
  const head = headlineForTitle.slice(0, 35) || x.idea.slice(0, 35);
  return {
    project_id: 'news_60s_' + x.now.getTime(),
    title: head ? 'News 60s: ' + head : 'News 60s Video',
    prompt: x.idea,
    aspect_ratio: x.aspectRatio,
    visual_style: 'video_news_60s',
    duration_sec: total,
    fps: 30,
    language_code: x.selectedLang,
    audio_url: x.audio || x.audioUrl || '',
    status: 'ready',
    scenes,
    created_at: iso,
    updated_at: iso,
  } as MotionProject;
}
