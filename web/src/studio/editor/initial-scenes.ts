// The scenes a project opens with: its own, else the caller's, else a style's
// built-in start (an ad's single scene, the modern-motion brand intro, a
// sample explainer); then stretched to the project's length and given the
// vocabulary rows or news labels of their style.
import type { MotionProject, OverlayElement } from '@/project/types';
import { BRAND_INTRO_DEFAULTS, BRAND_MEDIA_FILES, BRAND_PHASES, BRAND_START_FRAME_KEY, DEFAULT_AUDIO_TAGLINES } from '@/style-scenes/brand-intro-model';
import { templateMedia } from '@/style-scenes/common';
import { round2 } from '@/transcription/segments';
import { finite, normalizeScenes, sceneSeconds, STUDIO_FPS, type StudioScene } from './scene-rules';

type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const first = (...v: unknown[]) => v.map(str).find((s) => s.trim() !== '') ?? '';
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

export const AD_STYLES = ['product_ads_motion', 'ads_strobe_teaser', 'ads_cinematic_showcase'];
export const AD_SCENE_SEC = 15;
const LANGUAGE_PREFIXES = ['learn_language', 'video_subtitle', 'language_learning'];
const NEWS_STYLES = ['video_news_short', 'news_short_video', 'video_news_60s'];

function adScene(project: MotionProject, style: string): StudioScene {
  const images = [...list(project.product_images), ...list(project.product_image_urls), project.product_image_url, rec(project.default_params).product_image_url];
  const picture = first(...images.map((i) => (typeof i === 'string' ? i : rec(i).url))) || `/templates/cover-${style === 'product_ads_motion' ? 'ads_cinematic_showcase' : style}.jpg`;
  return {
    scene_id: 1,
    title: first(project.hook_text) || 'SIÊU PHẨM MỚI',
    duration_sec: AD_SCENE_SEC,
    duration_frames: AD_SCENE_SEC * STUDIO_FPS,
    image_url: picture,
    shader_name: 'GlitchMemories',
    transition_out: { shader_name: 'GlitchMemories', duration: 0.8 },
    hook_text: first(project.hook_text) || 'SIÊU PHẨM MỚI',
    price_text: first(project.price_text) || 'ƯU ĐÃI',
    cta_text: first(project.cta_text) || 'MUA NGAY',
  };
}

const PHASE_TITLES: Record<string, string> = {
  hero_1: 'Hero clip 1', by: 'Brand & logo', title: 'Title', tagline_1: 'Tagline 1', tagline_2: 'Tagline 2', circle: 'Circle reveal',
  templates: 'Templates header', category_1: 'Category 1', category_2: 'Category 2', category_3: 'Category 3', category_4: 'Category 4',
  carousel: 'Demo conveyor', title_again: 'Audio title', audio_taglines: 'Audio showcase', languages: 'Languages', hero_2: 'Hero clip 2', editor: 'Editor showcase',
  hero_3: 'Hero clip 3', slogan: 'Offer', outro: 'Outro',
};

/** The brand intro laid out as one scene per phase (20 scenes, 50.1 s), from the project's parameters or the samples. */
export function modernMotionScenes(params: Json = {}): StudioScene[] {
  const t = (k: keyof typeof BRAND_INTRO_DEFAULTS) => first(params[k]) || BRAND_INTRO_DEFAULTS[k];
  const trains = list(params.train_videos).map(str).filter(Boolean);
  const shared: Json = {
    ...Object.fromEntries((Object.keys(BRAND_INTRO_DEFAULTS) as (keyof typeof BRAND_INTRO_DEFAULTS)[]).map((k) => [k, t(k)])),
    brand_logo_url: first(params.brand_logo_url) || templateMedia(BRAND_MEDIA_FILES.logo),
    main_video_1: first(params.main_video_1) || templateMedia(BRAND_MEDIA_FILES.main_video_1),
    main_video_2: first(params.main_video_2) || templateMedia(BRAND_MEDIA_FILES.main_video_2),
    main_video_3: first(params.main_video_3) || templateMedia(BRAND_MEDIA_FILES.main_video_3),
    train_videos: trains.length === 5 ? trains : BRAND_MEDIA_FILES.train_videos.map(templateMedia),
    audio_taglines: DEFAULT_AUDIO_TAGLINES,
  };
  const texts: Record<string, string> = {
    by: 'By ' + t('brand_company'), title: t('title_primary'), tagline_1: t('tagline_1'), tagline_2: t('tagline_2'), templates: t('templates_header'),
    category_1: t('category_1'), category_2: t('category_2'), category_3: t('category_3'), category_4: t('category_4') + '\n' + t('category_4_sub'),
    title_again: first(params.audio_title) || 'AI Audio Studio', audio_taglines: DEFAULT_AUDIO_TAGLINES.join('\n'), editor: t('editor_headline_1') + '\n' + t('editor_headline_2'),
    slogan: t('slogan_text') + ' ' + t('slogan_price'), outro: t('brand_name'),
  };
  const media: Record<string, Json> = {
    hero_1: { video_url: shared.main_video_1 }, hero_2: { video_url: shared.main_video_2 }, hero_3: { video_url: shared.main_video_3 },
    carousel: { video_url: (shared.train_videos as string[])[0] }, by: { image_url: shared.brand_logo_url }, outro: { image_url: shared.brand_logo_url },
    slogan: { price_text: t('slogan_price') },
  };
  const total = Math.round(50.1 * STUDIO_FPS);
  return BRAND_PHASES.map((p, i) => {
    const frames = (BRAND_PHASES[i + 1]?.from ?? total) - p.from;
    const text = texts[p.id] ?? '';
    return {
      scene_id: i + 1,
      title: PHASE_TITLES[p.id] ?? p.id,
      duration_sec: round2(frames / STUDIO_FPS),
      duration_frames: frames,
      voice_transcript: text,
      ...(text ? { hook_text: text } : {}),
      ...media[p.id],
      default_params: { ...shared, ...(p.id === 'title_again' ? { title_primary: text } : {}), [BRAND_START_FRAME_KEY]: p.from },
    };
  });
}

/** The explainer a project without scenes and without a style of its own starts from. */
export function sampleScenes(): StudioScene[] {
  const rows: [string, string, number][] = [
    ['Mở đầu', 'Bạn có biết mỗi ngày chúng ta đưa ra hàng nghìn quyết định nhỏ?', 8.4],
    ['Vấn đề', 'Phần lớn trong số đó diễn ra tự động, theo thói quen.', 9.1],
    ['Giải thích', 'Bộ não tiết kiệm năng lượng bằng cách lặp lại những gì đã quen.', 10.2],
    ['Ví dụ', 'Đổi một thói quen nhỏ mỗi tuần sẽ tạo ra thay đổi lớn sau một năm.', 8.52],
    ['Kết', 'Hãy bắt đầu từ hôm nay với một việc thật nhỏ.', 8.4],
  ];
  return rows.map(([title, text, sec], i) => ({ scene_id: i + 1, title, text, voice_transcript: text, duration_sec: sec, duration_frames: Math.round(sec * STUDIO_FPS) }));
}

function segmentEnds(v: unknown): number[] {
  return list(v).map((s) => finite(rec(s).end) ?? finite(rec(s).end_sec) ?? 0);
}

const CAPTION_LISTS = ['whisper_original_segments', 'whisper_translated_segments', 'whisper_segments', 'caption_segments', 'original_caption_segments', 'translated_caption_segments', 'subtitles_original', 'subtitles_translated'];

/** The project's length: its own, its captions' ends, its frames and its scenes' lengths. */
export function projectLengthSec(project: MotionProject, scenes: StudioScene[]): number {
  const firstScene = rec(scenes[0]);
  const ends = [finite(project.duration_sec) ?? 0, (finite(project.total_frames) ?? 0) / STUDIO_FPS];
  for (const k of CAPTION_LISTS) ends.push(...segmentEnds(rec(project)[k]), ...segmentEnds(firstScene[k]));
  for (const s of scenes) ends.push(finite(s.duration_sec) ?? 0);
  return Math.max(0, ...ends);
}

/** Up to four vocabulary rows of a language-learning project's first scene. */
export function vocabularyElements(project: MotionProject): OverlayElement[] {
  const own = list(project.vocab_items ?? project.vocabulary ?? rec(project.default_params).vocab_items).map(rec).filter((v) => first(v.word));
  const rows = own.length ? own : [{ word: 'opportunity', pos: '(n.)', meaning: 'cơ hội' }, { word: 'expect', pos: '(v.)', meaning: 'mong đợi' }, { word: 'least', pos: '(adv.)', meaning: 'ít nhất' }];
  return rows.slice(0, 4).map((v, row) => ({
    id: 'vocab_' + row,
    type: 'text',
    content: `${first(v.word)}${first(v.pos) ? ' ' + first(v.pos) : ''}: ${first(v.meaning)}`,
    x: 50,
    y: round2(75.5 + 5.2 * row),
    width: 86,
    zIndex: 25 + row,
    style: { fontSize: 14, fontWeight: 600, color: '#0F172A', textAlign: 'left' },
  }));
}

/** The labels of a news project's first scene: source, brand, meta and headline. */
export function newsElements(scene: StudioScene, project: MotionProject): OverlayElement[] {
  const d = rec(project.default_params);
  const s = scene as Json;
  const pick = (...keys: string[]) => first(...keys.map((k) => s[k]), ...keys.map((k) => d[k]));
  const out: OverlayElement[] = [];
  const domain = pick('source_domain');
  out.push({ id: 'news_source', type: 'text', content: pick('source_tag', 'source_badge_text') || (domain ? 'TIN MỚI TỪ ' + domain.toUpperCase() : 'TIN MỚI'), x: 25, y: 8, zIndex: 30, style: { fontSize: 14, fontWeight: 800, color: '#FFFFFF' } });
  const logo = pick('brand_logo_url');
  const brand = pick('brand_name');
  if (logo) out.push({ id: 'news_logo', type: 'image', media_url: logo, x: 18, y: 72, width: 26, zIndex: 31 });
  else if (brand) out.push({ id: 'news_brand', type: 'text', content: '⭐ ' + brand, x: 22, y: 72, zIndex: 31, style: { fontSize: 14, fontWeight: 800, color: '#FFFFFF' } });
  out.push({ id: 'news_meta', type: 'text', content: pick('meta_text', 'news_meta', 'published_at') || 'TIN NÓNG', x: logo || brand ? 52 : 25, y: 72, zIndex: 32, style: { fontSize: 13, fontWeight: 700, color: '#FFFFFF' } });
  const headline = pick('headline', 'hook_text', 'title') || 'BẢN TIN';
  out.push({ id: 'news_headline', type: 'text', content: headline.toUpperCase(), x: 50, y: 83, width: 88, zIndex: 33, style: { fontSize: 24, fontWeight: 900, color: '#FFFFFF' } });
  return out;
}

const hasPrefix = (els: unknown, prefix: string) => list(els).some((e) => str(rec(e).id).startsWith(prefix));

/** The scenes a project opens with, each with its id, seconds and frames. */
export function buildInitialScenes(project: MotionProject | undefined, given: StudioScene[], style: string): StudioScene[] {
  const p = project ?? ({} as MotionProject);
  const own = list(p.scenes).length ? (list(p.scenes) as StudioScene[]) : given;
  let scenes: StudioScene[];
  if (own.length) scenes = own.map((s) => ({ ...s }));
  else if (AD_STYLES.includes(style)) scenes = [adScene(p, style)];
  else if (style === 'apple_modern_motion') scenes = modernMotionScenes(rec(p.default_params));
  else scenes = sampleScenes();

  const length = projectLengthSec(p, scenes);
  if (scenes.length === 1 && length > sceneSeconds(scenes[0]!)) scenes[0] = { ...scenes[0]!, duration_sec: round2(length), duration_frames: Math.round(length * STUDIO_FPS) };
  const head = scenes[0]!;
  if (LANGUAGE_PREFIXES.some((k) => style.startsWith(k)) && !hasPrefix(head.elements, 'vocab_')) {
    scenes[0] = { ...head, elements: [...list(head.elements), ...vocabularyElements(p)] as OverlayElement[] };
  } else if (NEWS_STYLES.includes(style) && !hasPrefix(head.elements, 'news_')) {
    scenes[0] = { ...head, elements: [...list(head.elements), ...newsElements(head, p)] as OverlayElement[] };
  }
  return normalizeScenes(scenes);
}
