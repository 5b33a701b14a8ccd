// Applying a template from the template dialog: which road a request takes,
// and the projects built in the page for the built-in templates.
import { serviceSettings } from '@/cloud/settings';
import { DEFAULT_LANGUAGE_BACKGROUND_URL, PLACEHOLDER_NEWS_IMAGE_URL } from '@/export/frames/settings';
import type { MotionProject } from '@/project/types';
import type { VocabItem } from '@/templates/catalog';
import type { TemplateApplicationRequest } from '@/templates/dialog';
import { newsOverlayElements } from './news-project';
import { sampleTurns } from './wizard-rules';
import type { WizardState } from './wizard-state';

type Json = Record<string, unknown>;

export interface TemplateRecord {
  id: string;
  template_id?: string;
  visual_style?: string;
  title_vi?: string;
  title_en?: string;
  badge?: string;
  default_params?: Json;
  [key: string]: unknown;
}

/** What the template dialog hands to the tab: the dialog's request, every field optional. */
export type TemplateApplyRequest = Partial<Omit<TemplateApplicationRequest, 'template' | 'musicInput' | 'whisperSegments' | 'whisperTranslatedSegments'>> & {
  template?: TemplateRecord | string;
  musicInput?: unknown;
  whisperSegments?: unknown[];
  whisperTranslatedSegments?: unknown[];
};

export const MUSIC_INPUT_MISSING = 'Thiếu MP3/SRT đã xử lý. Hãy chọn lại file.';

/** Styles whose projects the wizard makes (a template of one opens the wizard at step 2). */
export const WIZARD_STYLES = [
  'financial_editorial_motion', 'whiteboard_stream_hand', 'handdrawn_fast_doodle', 'dialogue_scene', 'video_news_60s',
  'science_explainer', 'character_animation', 'vox_paper_cutout', 'vox_collage',
] as const;

export type TemplateRoute = 'sign_in' | 'music_video' | 'modern_motion' | 'learn_language' | 'news_short' | 'movie_short' | 'wizard' | 'cloud';

export function templateOf(request: TemplateApplyRequest): TemplateRecord | null {
  const t = request.template;
  if (typeof t === 'string') return { id: t, template_id: t, visual_style: t };
  return t ?? null;
}

export function templateStyle(request: TemplateApplyRequest): string {
  const t = templateOf(request);
  return request.visualStyle || t?.visual_style || t?.template_id || t?.id || 'product_ads_motion';
}

/** A template the cloud makes with its video model. */
export function isVideoModelTemplate(t: TemplateRecord | null, flagged = false): boolean {
  if (!t) return false;
  return t.visual_style === 'animation_ads_image_veo' || flagged || (t.template_id ?? '').startsWith('animation_ads');
}

/** The road a request takes, first rule that applies. */
export function templateRoute(request: TemplateApplyRequest, signedIn: boolean, flaggedVideoModel = false): TemplateRoute {
  if (!signedIn) return 'sign_in';
  const t = templateOf(request);
  const style = templateStyle(request);
  const id = t?.id ?? '';
  const tid = t?.template_id ?? '';
  const either = (name: string) => style === name || id === name || tid === name;
  if (style === 'music_video' || style === 'music_video_studio' || id === 'music_video_studio' || t?.visual_style === 'music_video') return 'music_video';
  if (style === 'apple_modern_motion') return 'modern_motion';
  if (style.startsWith('learn_language') || style === 'video_subtitle' || id.startsWith('learn_language') || tid.startsWith('learn_language') || tid.includes('learn_language')) {
    return 'learn_language';
  }
  if (either('video_news_short')) return 'news_short';
  if (either('movie_short_subtitle')) return 'movie_short';
  const noPictures = !request.productImages || request.productImages.length === 0;
  if ((WIZARD_STYLES as readonly string[]).includes(style) || (!isVideoModelTemplate(t, flaggedVideoModel) && noPictures)) return 'wizard';
  return 'cloud';
}

/** The length of a clip template: the asked length, raised to cover the recognition segments. */
export function segmentsLength(durationSec: number | undefined, segments: unknown[] | undefined): number {
  let length = durationSec || 15;
  const ends = (segments ?? []).map((s) => Number((s as Json)?.end)).filter((n) => Number.isFinite(n));
  if (ends.length) {
    const last = Math.max(...ends);
    if (last > length) length = Math.ceil(10 * last) / 10;
  }
  return length;
}

// The built-in templates' demo media on the maker's static file host.
export function demoMedia() {
  const host = serviceSettings().staticHostUrl.replace(/\/$/, '');
  const dir = host + '/ai-generated-images/fennick/ddd110f2dc60_templates/';
  return {
    clips: [1, 2, 3, 4, 5, 6, 7, 8].map((n) => dir + 'demo_clip_' + n + '.mp4'),
    icon: dir + 'fennick_app_icon.png',
    soundtrack: dir + 'modern_motion_soundtrack.mp3',
    beatsDir: dir,
  };
}

const ms = () => Date.now();

export function buildModernMotionProject(r: TemplateApplyRequest): MotionProject {
  const demo = demoMedia();
  const pic = (i: number, fallback: string) => r.productImages?.[i] || fallback;
  const clip1 = pic(0, demo.clips[0]!);
  const train = [1, 2, 3, 4, 5].map((i) => pic(i, demo.clips[(i % demo.clips.length)]!));
  const clip2 = pic(6, demo.clips[6]!);
  const clip3 = pic(7, demo.clips[7]!);
  const logo = pic(8, demo.icon);
  const company = r.brandCompany || 'Orlune';
  const brand = r.brandName || 'Fennick';
  const title = r.titlePrimary || 'AI Video Studio';
  const tag1 = r.tagline1 || 'NEXT-GEN';
  const tag2 = r.tagline2 || 'CREATIVE SUITE';
  const price = r.sloganPrice || '$1';
  const slogan = r.sloganText || 'Create Daily 60s AI Videos From Just';
  const rows: [string, number, number, number, Json][] = [
    ['Hero Video 1: Cinematic Intro', 0, 7, 210, { video_url: clip1 }],
    ['By ' + company + ' & Logo', 7, 9, 60, { brand_company: company, brand_logo_url: logo }],
    [title, 9, 10.2, 36, { title_primary: title }],
    [tag1, 10.2, 11.4, 36, { tagline_1: tag1 }],
    [tag2, 11.4, 12.6, 36, { tagline_2: tag2 }],
    ['DISCOVER OUR TEMPLATES', 12.6, 13.8, 36, { templates_header: 'DISCOVER OUR TEMPLATES' }],
    ['Category: Business.', 13.8, 15, 36, { category_1: 'Business.' }],
    ['Category: News.', 15, 16.2, 36, { category_2: 'News.' }],
    ['Category: Illustrative.', 16.2, 17.4, 36, { category_3: 'Illustrative.' }],
    ['Motion & Explainer Videos', 17.4, 19.5, 63, { category_4: 'Motion & Explainer', category_4_sub: 'Videos' }],
    ['5-Video Conveyor Belt Showcase', 19.5, 28.5, 270, { train_videos: train }],
    ['Hero Video 2: AI Audio Studio', 28.5, 30.5, 60, { video_url: clip2 }],
    ['AI Audio Studio', 30.5, 32.5, 60, { audio_title: 'AI Audio Studio' }],
    ['Natural voices.', 32.5, 34, 45, {}],
    ['Every language.', 34, 35.5, 45, {}],
    ['Every conversation.', 35.5, 37, 45, {}],
    ['World Flags Wave', 37, 39.5, 75, {}],
    ['Hero Video 3: Video Editor Suite', 39.5, 44.5, 150, { video_url: clip3 }],
    ['Offer: From ' + price, 44.5, 47.5, 90, { slogan_text: slogan, slogan_price: price }],
    [brand + ' Outro', 47.5, 50.1, 78, { brand_name: brand }],
  ];
  const scenes = rows.map(([t, start, end, frames, own], i) => ({
    scene_id: i + 1,
    title: t,
    start_sec: start,
    end_sec: end,
    duration_frames: frames,
    visual_style: 'apple_modern_motion',
    ...own,
  }));
  return {
    project_id: 'apple_modern_' + ms(),
    title: 'Modern Motion Suite 50s (' + brand + ')',
    prompt: r.prompt || 'Modern Motion Suite: a 50-second showcase of the studio with hero clips, categories, a conveyor of five clips and an offer.',
    visual_style: 'apple_modern_motion',
    aspect_ratio: r.aspectRatio || '9:16',
    duration_sec: 50.1,
    audio_url: r.bgmUrl || demo.soundtrack,
    status: 'ready',
    scenes,
    default_params: {
      brand_company: company, brand_name: brand, brand_logo_url: logo, title_primary: title, tagline_1: tag1, tagline_2: tag2,
      slogan_text: slogan, slogan_price: price, main_video_1: clip1, main_video_2: clip2, main_video_3: clip3, train_videos: train,
    },
  } as MotionProject;
}

const DEFAULT_VOCAB: VocabItem[] = [
  { word: 'opportunity', pos: '(n.)', meaning: 'cơ hội' },
  { word: 'expect', pos: '(v.)', meaning: 'mong đợi, kỳ vọng' },
  { word: 'least', pos: '(adv.)', meaning: 'ít nhất, ít' },
];

export function buildLanguageLearningProject(r: TemplateApplyRequest): MotionProject {
  const video = r.productImages?.[0] || r.videoUrl || '';
  const bg = r.bgImageUrl || r.productImages?.[1] || DEFAULT_LANGUAGE_BACKGROUND_URL;
  const brand = r.brandName || r.brandCompany || 'Listen & Learn';
  const prefix = r.brandPrefix || 'Listening';
  const hook = r.hookText || 'Better English, Brighter You ♡';
  const quote = r.sloganText || 'Sometimes the best opportunities come when you least expect them.';
  const translation = r.translatedQuote || 'Đôi khi, những cơ hội tốt nhất đến vào lúc bạn ít ngờ tới nhất.';
  const vocab = r.vocabItems?.length ? r.vocabItems : DEFAULT_VOCAB;
  const segments = r.whisperSegments ?? [];
  const translated = r.whisperTranslatedSegments ?? [];
  const length = segmentsLength(r.durationSec, segments);
  const cover = r.coverImageUrl || '';
  const picture = cover || bg;
  const scene = {
    scene_id: 1,
    title: 'Language Reel (' + brand + ')',
    start_sec: 0,
    end_sec: length,
    duration_frames: Math.round(30 * length),
    visual_style: 'learn_language_video',
    video_url: video,
    bg_image_url: bg,
    image_url: picture,
    thumbnailUrl: picture,
    cover_image_url: picture,
    brand_name: brand,
    brand_prefix: prefix,
    brand_tagline_top: hook,
    main_quote: quote,
    voice_transcript: quote,
    translated_transcript: translation,
    highlight_keywords: ['opportunities', 'expect', 'least', 'opportunity'],
    vocab_items: vocab,
    whisper_segments: segments,
    whisper_original_segments: segments,
    whisper_translated_segments: translated,
    caption_preset_style: 'karaoke_glow',
    translated_caption_preset_style: 'block_white_on_black',
    show_whisper_subs: true,
  };
  return {
    project_id: 'learn_lang_' + ms(),
    title: 'Learn Language Video (' + brand + ')',
    prompt: r.prompt || 'Learn Language Video Reel',
    visual_style: 'learn_language_video',
    aspect_ratio: '9:16',
    duration_sec: length,
    audio_url: r.bgmUrl || video || '',
    status: 'ready',
    cover_image_url: picture,
    thumbnail_url: picture,
    scenes: [scene],
    whisper_segments: segments,
    whisper_original_segments: segments,
    whisper_translated_segments: translated,
    caption_segments: segments,
    show_whisper_subs: true,
    caption_preset_style: 'karaoke_glow',
    translated_caption_preset_style: 'block_white_on_black',
    default_params: {
      brand_name: brand, brand_prefix: prefix, brand_tagline_top: hook, main_quote: quote, translated_quote: translation,
      vocab_items: vocab, video_url: video, bg_image_url: bg, cover_image_url: cover,
    },
  } as MotionProject;
}

export const isVideoMedia = (url: string) => url.endsWith('.mp4') || url.includes('video') || url.startsWith('blob:') || url.startsWith('data:video');

export function buildNewsShortProject(r: TemplateApplyRequest, overlay = newsOverlayElements): MotionProject {
  const media = r.productImages?.[0] || r.videoUrl || '';
  const video = !!media && isVideoMedia(media);
  const headline = (r.headlineText || r.prompt || '').trim();
  const meta = (r.metaTagText ?? '').trim();
  const source = (r.sourceText ?? '').trim();
  const brandText = (r.brandLogoText ?? '').trim();
  const logo = (r.brandLogoUrl ?? '').trim();
  const colour = r.gradientColor || '#991B1B';
  const opacity = r.gradientOpacity ?? 0.95;
  const height = r.gradientHeightPercent ?? 46;
  const length = r.durationSec || 15;
  const texts = {
    headline_text: headline, meta_tag_text: meta, source_text: source, brand_logo_text: brandText, brand_logo_url: logo,
    gradient_color: colour, gradient_opacity: opacity, gradient_height_percent: height,
  };
  const scene = {
    scene_id: 1,
    title: headline || 'News Short',
    start_sec: 0,
    end_sec: length,
    duration_frames: Math.round(30 * length),
    visual_style: 'video_news_short',
    video_url: video ? media : '',
    image_url: !video && media ? media : PLACEHOLDER_NEWS_IMAGE_URL,
    ...texts,
    elements: overlay({ headline, metaTag: meta, source, brandText, brandLogoUrl: logo, durationSec: length }),
    whisper_segments: [],
    whisper_original_segments: [],
    whisper_translated_segments: [],
    show_whisper_subs: false,
    show_scene_cards: false,
  };
  return {
    project_id: 'news_short_' + ms(),
    title: headline ? 'News Short: ' + headline.slice(0, 30) : 'News Short Video',
    prompt: headline,
    visual_style: 'video_news_short',
    aspect_ratio: '9:16',
    duration_sec: length,
    audio_url: r.bgmUrl || '',
    status: 'ready',
    scenes: [scene],
    default_params: texts,
  } as MotionProject;
}

export function buildMovieShortProject(r: TemplateApplyRequest, t: (vi: string, en: string) => string): MotionProject {
  const video = r.productImages?.[0] || r.videoUrl || '';
  const header = r.headerTitle || '';
  const brand = r.brandName || '';
  const blur = r.blurIntensity ?? 24;
  const quote = r.sloganText || '';
  const translation = r.translatedQuote || '';
  const segments = r.whisperSegments ?? [];
  const translated = r.whisperTranslatedSegments ?? [];
  const length = segmentsLength(r.durationSec, segments);
  const lists = { whisper_segments: segments, whisper_original_segments: segments, whisper_translated_segments: translated };
  const scene = {
    scene_id: 1,
    title: header || t('Phim & Phụ Đề', 'Movie Short'),
    start_sec: 0,
    end_sec: length,
    duration_frames: Math.round(30 * length),
    visual_style: 'movie_short_subtitle',
    video_url: video,
    header_title: header,
    brand_name: brand,
    blur_intensity: blur,
    main_quote: quote,
    translated_quote: translation,
    voice_transcript: quote,
    ...lists,
    show_whisper_subs: true,
    show_scene_cards: false,
  };
  return {
    project_id: 'movie_short_' + ms(),
    title: header ? 'Movie Short: ' + header.slice(0, 30) : t('Video Phim & Phụ Đề', 'Movie Short Subtitle'),
    prompt: header || t('Phim & Phụ Đề', 'Movie Short'),
    visual_style: 'movie_short_subtitle',
    aspect_ratio: '9:16',
    duration_sec: length,
    audio_url: r.bgmUrl || '',
    status: 'ready',
    scenes: [scene],
    ...lists,
    caption_segments: segments,
    show_whisper_subs: true,
    default_params: { header_title: header, brand_name: brand, blur_intensity: blur, main_quote: quote, translated_quote: translation, video_url: video },
  } as MotionProject;
}

/** The empty project of the catalogue's empty-project card. */
export function buildEmptyProject(now: Date, isVietnamese: boolean): MotionProject {
  const iso = now.toISOString();
  return {
    project_id: 'empty_' + now.getTime(),
    title: 'Empty Project (' + now.toLocaleDateString(isVietnamese ? 'vi-VN' : undefined) + ')',
    prompt: 'Custom Empty Project',
    aspect_ratio: '9:16',
    visual_style: 'custom_empty',
    duration_sec: 0,
    fps: 30,
    language_code: 'vi',
    status: 'ready',
    scenes: [{ scene_id: '1', order: 1, title: isVietnamese ? 'Phân cảnh 1' : 'Scene 1', voice_transcript: '', duration_sec: 0, start_time_sec: 0, actions: [] }],
    created_at: iso,
    updated_at: iso,
  } as MotionProject;
}

const VOX_THEME_IDS = ['auto', 'vintage_newspaper', 'dark_archive', 'blueprint_grid', 'botanical_emerald', 'sepia_amber'];
const SCRIPT_STYLES = ['explainer', 'storytelling', 'humorous', 'scientific'];
const text = (v: unknown) => (typeof v === 'string' && v ? v : '');

/**
 * The wizard at step 2 for a template of a wizard style, from the state just
 * reset for that style: language, the style's own settings and the script.
 */
export function wizardFromTemplate(reset: WizardState, r: TemplateApplyRequest, template: TemplateRecord | null, style: string, isVietnamese: boolean): WizardState {
  const dp = (template?.default_params ?? {}) as Json;
  const badge = template?.badge ?? '';
  const lang = text(dp.language) || (badge.includes('English') ? 'en-US' : badge.includes('中文') ? 'zh' : isVietnamese ? 'vi' : 'en-US');
  const w: WizardState = { ...reset, selectedLang: lang };
  if (style === 'dialogue_scene') {
    const podcast = (template?.template_id ?? '').includes('podcast') || dp.character_subtype === 'podcast_dual' || !!dp.podcast_mode;
    w.characterSubtype = podcast ? 'podcast_dual' : text(dp.character_subtype) || 'pixar_3d';
    if (podcast) w.aspectRatio = '16:9';
    const en = lang.startsWith('en');
    const zh = lang === 'zh';
    const voices = zh ? ['zh_xiaoyan', 'zh_yunxi'] : en ? ['af_bella', 'am_adam'] : [w.speakerA.voice_name, w.speakerB.voice_name];
    const names = [text(dp.speaker_a_name) || (en ? 'Alex' : w.speakerA.name), text(dp.speaker_b_name) || (en ? 'Emma' : w.speakerB.name)];
    w.speakerA = { name: names[0]!, gender: 'female', voice_engine: 'orlune', voice_name: voices[0]!, language_code: lang };
    w.speakerB = { name: names[1]!, gender: 'male', voice_engine: 'orlune', voice_name: voices[1]!, language_code: lang };
    w.dialogueTurns = Array.isArray(dp.dialogue_turns) ? (dp.dialogue_turns as WizardState['dialogueTurns']) : sampleTurns(zh ? 'zh' : en ? 'en' : 'vi');
  }
  if (style === 'financial_editorial_motion') {
    w.financialConfig = { ...w.financialConfig, theme: text(dp.financial_theme) || 'dark_gold' };
    w.maxChars = 1200;
  }
  if (style === 'vox_paper_cutout' || style === 'vox_collage') {
    w.voxPaperTheme = VOX_THEME_IDS.includes(String(dp.vox_paper_theme)) ? String(dp.vox_paper_theme) : 'auto';
    w.scriptStyle = SCRIPT_STYLES.includes(String(dp.script_style)) ? String(dp.script_style) : 'explainer';
    w.maxChars = 1200;
  }
  const script = typeof dp.script === 'string' ? dp.script : typeof dp.narration_script === 'string' ? dp.narration_script : '';
  w.customNarrationText = script;
  w.scriptText = script;
  w.visualStyle = style;
  if (r.aspectRatio) w.aspectRatio = r.aspectRatio;
  if (r.prompt) w.prompt = r.prompt;
  w.step = '2';
  return w;
}
