// The template dialog's own records and its pure rules: the kind of a
// template, the values derived from it, the file limits and the application
// request it hands to the video tab.
import type { MusicInput, StepReport } from '@/music/prepare';
import {
  LanguageTemplatePresets, PACKAGED_DEMOS, SAMPLE_BEAT_URL, SAMPLE_SONG_TITLE, TemplateVideoCache, staticMedia,
  type LanguagePreset, type TemplateRecord, type VocabItem,
} from './catalog';

type Texts = [vi: string, en: string];

interface DialogRecordInput {
  id: string;
  titleVi: string;
  titleEn: string;
  descVi: string;
  descEn: string;
  durationSec: number;
  maxImages: number;
  videoUrl: string;
  bgmUrl?: string;
  badge: string;
  usageCount: string;
  hook: Texts;
  solid: Texts;
  outline: Texts;
  slogan: Texts;
}

function rec(r: DialogRecordInput): TemplateRecord {
  return {
    id: r.id, titleVi: r.titleVi, titleEn: r.titleEn, descVi: r.descVi, descEn: r.descEn, durationSec: r.durationSec, videoUrl: r.videoUrl,
    bgmUrl: r.bgmUrl, badge: r.badge, usageCount: r.usageCount, maxImages: r.maxImages,
    defaultHookVi: r.hook[0], defaultHookEn: r.hook[1], defaultSolidVi: r.solid[0], defaultSolidEn: r.solid[1],
    defaultOutlineVi: r.outline[0], defaultOutlineEn: r.outline[1], defaultSloganVi: r.slogan[0], defaultSloganEn: r.slogan[1],
  };
}

const same = (s: string): Texts => [s, s];
const NONE: Texts = ['', ''];
const NEW_ARRIVAL: Texts = ['SIÊU PHẨM MỚI', 'NEW ARRIVAL'];
const LUXURY_SLOGAN: Texts = ['⚡ TRẢI NGHIỆM ĐẲNG CẤP - ĐẶT HÀNG NGAY', '⚡ EXPERIENCE LUXURY - ORDER NOW'];
const quote = (i: number) => same(LanguageTemplatePresets[i]!.quote);

export const TemplateDialogCatalog: readonly TemplateRecord[] = [
  rec({ id: 'music_video_studio', titleVi: 'Music Video Studio 60fps', titleEn: 'Music Video Studio 60fps', descVi: 'Lời bài hát nhảy theo nhịp 60fps từ file MP3 và SRT của bạn.', descEn: 'Kinetic 60fps lyrics from your MP3 and SRT.', durationSec: 64, maxImages: 1, videoUrl: staticMedia('music_video_studio_demo.mp4'), bgmUrl: '', badge: '🎵 MV 60FPS', usageCount: '12.4K', hook: same(SAMPLE_SONG_TITLE), solid: same('BEAT'), outline: same('DROP'), slogan: same('⚡ FENNICK KINETIC MUSIC VIDEO STUDIO') }),
  rec({ id: 'dialogue_podcast_studio_en', titleVi: 'Podcast Studio 2 người', titleEn: 'Two-Host Podcast Studio', descVi: 'Hai người dẫn trò chuyện, phụ đề theo từng lượt.', descEn: 'Two hosts talking, captions per turn.', durationSec: 30, maxImages: 2, videoUrl: staticMedia('dialogue_podcast_studio_demo.mp4'), badge: '🎙️ PODCAST', usageCount: '9.7K', hook: same('PODCAST STUDIO'), solid: same('DEEP'), outline: same('DIVE'), slogan: ['⚡ LẮNG NGHE & KHÁM PHÁ - PODCAST HÔM NAY', '⚡ LISTEN & DISCOVER - NEW EPISODE OUT NOW'] }),
  rec({ id: 'animation_ads_image_veo', titleVi: 'Hoạt họa ảnh sản phẩm (VEO 3.1)', titleEn: 'Animated Product Ads (VEO 3.1)', descVi: 'Biến ảnh sản phẩm thành đoạn quảng cáo chuyển động.', descEn: 'Turn product photos into a moving ad.', durationSec: 15, maxImages: 5, videoUrl: PACKAGED_DEMOS[0]!, badge: '👑 VEO 3.1', usageCount: '31.0K', hook: NEW_ARRIVAL, solid: same('LUXURY'), outline: same('EDITION'), slogan: LUXURY_SLOGAN }),
  rec({ id: 'animation_ads_image_veo_2', titleVi: 'Hoạt họa một ảnh (6s)', titleEn: 'One-Photo Animation (6s)', descVi: 'Một ảnh sản phẩm, một chuyển động ngắn.', descEn: 'One product photo, one short move.', durationSec: 6, maxImages: 1, videoUrl: PACKAGED_DEMOS[1]!, badge: '👑 VEO 3.1', usageCount: '14.2K', hook: NEW_ARRIVAL, solid: same('DISCOVER'), outline: same('NOW'), slogan: LUXURY_SLOGAN }),
  rec({ id: 'ads_strobe_teaser', titleVi: 'Strobe Teaser sản phẩm', titleEn: 'Strobe Product Teaser', descVi: 'Ảnh sản phẩm nháy theo nhịp beat.', descEn: 'Product shots flashing on the beat.', durationSec: 11.7, maxImages: 3, videoUrl: PACKAGED_DEMOS[3]!, bgmUrl: staticMedia('strobe_teaser_beat.mp3'), badge: '⚡ STROBE', usageCount: '27.4K', hook: NEW_ARRIVAL, solid: same('STAY'), outline: same('TUNED'), slogan: ['⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY', '⚡ DISCOVER THE BEST - ORDER NOW'] }),
  rec({ id: 'ads_cinematic_showcase', titleVi: 'Menu điện ảnh F&B', titleEn: 'Cinematic F&B Menu', descVi: 'Thực đơn trình chiếu như phim.', descEn: 'A menu shown like a film reel.', durationSec: 22, maxImages: 8, videoUrl: PACKAGED_DEMOS[2]!, bgmUrl: staticMedia('cinematic_showcase_beat.mp3'), badge: '💎 REEL', usageCount: '18.8K', hook: same('BEST MENU'), solid: same('SPECIAL'), outline: same('CHOICE'), slogan: ['⚡ TRẢI NGHIỆM ĐẲNG CẤP - ĐẶT HÀNG NGAY', '⚡ TASTE THE PERFECTION - ORDER NOW'] }),
  rec({ id: 'learn_language_video', titleVi: 'Học Tiếng Anh qua video', titleEn: 'Learn English with Video', descVi: 'Phụ đề song ngữ và 3 từ vựng.', descEn: 'Bilingual subtitles and 3 words.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('learn_language_demo.mp4'), badge: '📖 4 NGÔN NGỮ', usageCount: '88.5K', hook: same('Better English, Brighter You ♡'), solid: same('Listen & Learn'), outline: same('Listening'), slogan: quote(0) }),
  rec({ id: 'learn_language_chinese', titleVi: 'Học Tiếng Trung', titleEn: 'Learn Chinese', descVi: 'Phụ đề Trung - Việt và 3 từ vựng.', descEn: 'Chinese subtitles and 3 words.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('learn_language_demo.mp4'), badge: '🇨🇳 TIẾNG TRUNG', usageCount: '19.3K', hook: same('更好的中文 从现在开始 ♡'), solid: same('Happy Chinese'), outline: same('Listening'), slogan: quote(1) }),
  rec({ id: 'learn_language_japanese', titleVi: 'Học Tiếng Nhật', titleEn: 'Learn Japanese', descVi: 'Phụ đề Nhật - Việt và 3 từ vựng.', descEn: 'Japanese subtitles and 3 words.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('learn_language_demo.mp4'), badge: '🇯🇵 TIẾNG NHẬT', usageCount: '14.6K', hook: same('もっと楽しく 日本語を ♡'), solid: same('Nihongo Easy'), outline: same('Listening'), slogan: quote(2) }),
  rec({ id: 'learn_language_korean', titleVi: 'Học Tiếng Hàn', titleEn: 'Learn Korean', descVi: 'Phụ đề Hàn - Việt và 3 từ vựng.', descEn: 'Korean subtitles and 3 words.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('learn_language_demo.mp4'), badge: '🇰🇷 TIẾNG HÀN', usageCount: '16.2K', hook: same('더 나은 한국어, 지금 시작하세요 ♡'), solid: same('K-Study Reel'), outline: same('Listening'), slogan: quote(3) }),
  rec({ id: 'movie_short_subtitle', titleVi: 'Phim ngắn phụ đề song ngữ', titleEn: 'Bilingual Movie Short', descVi: 'Video phim với viền mờ và phụ đề hai tầng.', descEn: 'A movie clip with blurred borders and two-line subtitles.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('movie_short_demo.mp4'), badge: '🎬 CHỐNG BẢN QUYỀN', usageCount: '41.7K', hook: NONE, solid: NONE, outline: NONE, slogan: NONE }),
  rec({ id: 'video_news_short', titleVi: 'Tin tức ngắn 1/3 màn hình', titleEn: 'Short News 1/3 Gradient', descVi: 'Tiêu đề tin nóng trên lớp gradient 1/3.', descEn: 'A breaking headline over a 1/3 gradient.', durationSec: 15, maxImages: 1, videoUrl: staticMedia('video_news_demo.mp4'), badge: '🔥 TIN TỨC 1/3', usageCount: '23.9K', hook: NONE, solid: NONE, outline: NONE, slogan: NONE }),
];

export { SAMPLE_BEAT_URL };

export type TemplateKind = 'music' | 'movie' | 'news' | 'language' | 'video_model' | 'copy';

const s = (x: unknown): string => (typeof x === 'string' ? x : '');
const n = (x: unknown): number | undefined => (typeof x === 'number' && Number.isFinite(x) ? x : undefined);

const LANGUAGE_STYLES = ['learn_language_video', 'learn_language_chinese', 'learn_language_japanese', 'learn_language_korean', 'video_subtitle'];
const MUSIC_STYLES = ['music_video', 'music_video_studio'];

/** The dialog's kind of a template (music, movie, news, language, video model, else copy). */
export function templateKind(t: TemplateRecord): TemplateKind {
  const style = s(t.visual_style);
  const id = s(t.id);
  const tid = s(t.template_id);
  const named = (x: string) => style === x || id === x || tid === x;
  if (MUSIC_STYLES.includes(style) || id === 'music_video_studio' || tid === 'music_video_studio' || id === 'music_video') return 'music';
  if (named('movie_short_subtitle')) return 'movie';
  if (named('video_news_short')) return 'news';
  if (LANGUAGE_STYLES.includes(style) || id.startsWith('learn_language') || tid.startsWith('learn_language')) return 'language';
  if (named('animation_ads_image_veo')) return 'video_model';
  return 'copy';
}

/** Styles whose main button applies at once (the wizard builds them). */
export const DIRECT_APPLY_STYLES = [
  'financial_editorial_motion', 'science_explainer', 'video_news_60s', 'whiteboard_stream_hand', 'handdrawn_fast_doodle',
  'dialogue_scene', 'character_animation', 'vox_paper_cutout', 'vox_collage',
];

export interface DialogDefaults {
  title: string;
  description: string;
  lengthSec: number;
  demoUrl: string;
  cover: string;
  music: string;
  badge: string;
  usage: string;
  imageLimit: number;
  hook: string;
  solid: string;
  outline: string;
  slogan: string;
}

/** The values the dialog derives from a record in the interface language. */
export function dialogDefaults(t: TemplateRecord, isVietnamese: boolean): DialogDefaults {
  const videoModel = templateKind(t) === 'video_model';
  const local = s(t.local_video_path) || s(t.localVideoPath);
  const demo = PACKAGED_DEMOS.includes(local) ? local : s(t.video_demo_url) || s(t.videoUrl) || (local && !local.startsWith('/templates/') ? local : '');
  const p = t.default_params;
  const pick = (vi: string, en: string, fallback: string) => s(isVietnamese ? t[vi] : t[en]) || fallback;
  const texts = p
    ? {
        hook: s(isVietnamese ? p.hook_text_vi : p.hook_text_en),
        solid: s(isVietnamese ? p.solid_text_vi : p.solid_text_en),
        outline: s(isVietnamese ? p.outline_text_vi : p.outline_text_en),
        slogan: s(isVietnamese ? p.slogan_vi : p.slogan_en),
      }
    : {
        hook: pick('defaultHookVi', 'defaultHookEn', isVietnamese ? 'SIÊU PHẨM MỚI' : 'NEW ARRIVAL'),
        solid: pick('defaultSolidVi', 'defaultSolidEn', 'SPECIAL'),
        outline: pick('defaultOutlineVi', 'defaultOutlineEn', 'CHOICE'),
        slogan: pick('defaultSloganVi', 'defaultSloganEn', isVietnamese ? '⚡ TRẢI NGHIỆM ĐẲNG CẤP - ĐẶT HÀNG NGAY' : '⚡ EXPERIENCE LUXURY - ORDER NOW'),
      };
  // an empty default text stands as it is (the movie and news records carry none)
  if (!p) {
    for (const k of ['Hook', 'Solid', 'Outline', 'Slogan'] as const) {
      const key = ('default' + k + (isVietnamese ? 'Vi' : 'En')) as string;
      if (t[key] === '') texts[k.toLowerCase() as 'hook'] = '';
    }
  }
  return {
    title: isVietnamese ? s(t.title_vi) || s(t.titleVi) || s(t.title) : s(t.title_en) || s(t.titleEn) || s(t.title),
    description: isVietnamese ? s(t.desc_vi) || s(t.descVi) : s(t.desc_en) || s(t.descEn),
    lengthSec: n(t.duration_sec) ?? n(t.durationSec) ?? (videoModel ? 15 : 12),
    demoUrl: demo,
    cover: s(t.cover_ios_url) || s(t.cover_url) || s(t.coverUrl) || s(t.cover),
    music: s(t.bgm_url) || s(t.bgmUrl) || s(t.local_bgm_path),
    badge: s(t.badge) || '💎 AI VIDEO',
    usage: s(t.usage_count) || s(t.usageCount) || '50K',
    imageLimit: n(t.max_images) ?? n(t.maxImages) ?? (videoModel ? 5 : 10),
    ...texts,
  };
}

/** The language preset a language-learning template opens with. */
export function presetFor(t: TemplateRecord): LanguagePreset {
  const id = (s(t.id) + ' ' + s(t.template_id)).toLowerCase();
  const badge = s(t.badge).toUpperCase();
  const [en, zh, ja, ko] = LanguageTemplatePresets as [LanguagePreset, LanguagePreset, LanguagePreset, LanguagePreset];
  if (id.includes('chinese') || badge.includes('TRUNG')) return zh;
  if (id.includes('japanese') || badge.includes('NHẬT')) return ja;
  if (id.includes('korean') || badge.includes('HÀN')) return ko;
  return en;
}

/** The address the dialog plays: the record's demo through the warm-up cache's rule. */
export const playedDemo = (t: TemplateRecord) =>
  TemplateVideoCache.resolveTemplateVideo(s(t.local_video_path) || s(t.localVideoPath), dialogDefaults(t, true).demoUrl);

export const MAX_FILE_BYTES = 104_857_600;

export const sizeMb = (bytes: number) => (bytes / (1024 * 1024)).toFixed(1);

/** The refusal of the first file above 100 MB, else none. */
export function oversizeMessage(files: readonly { name: string; size: number }[], isVietnamese: boolean): string | undefined {
  const big = files.find((f) => f.size > MAX_FILE_BYTES);
  if (!big) return undefined;
  const mb = sizeMb(big.size);
  return isVietnamese
    ? `⚠️ Video "${big.name}" quá lớn (${mb} MB). Giới hạn tối đa là 100 MB. Vui lòng nén video hoặc chọn tệp nhỏ hơn.`
    : `⚠️ Video "${big.name}" is too large (${mb} MB). Maximum size allowed is 100 MB. Please compress or choose a smaller file.`;
}

export const isVideoFile = (f: { name: string; type: string }) => f.type.startsWith('video/') || /\.(mp4|mov|webm|mkv)$/i.test(f.name);

/** A length in whole seconds within the bounds (rounded, or rounded up for a transcript's end). */
export function clampLength(sec: number, min: number, max: number, up = false): number {
  const r = up ? Math.ceil(sec) : Math.round(sec);
  return Math.max(min, Math.min(max, r));
}

/** Media after an upload: the answered addresses appended, cut to the limit. */
export const appendMedia = (media: readonly string[], added: readonly string[], limit: number) => [...media, ...added].slice(0, Math.max(0, limit));

export interface Segment {
  id?: number;
  start: number;
  end: number;
  text: string;
  [key: string]: unknown;
}

/** The request the dialog hands to the video tab. */
export interface TemplateApplicationRequest {
  musicInput?: MusicInput;
  /** The dialog's progress line for the steps the tab still runs on the song. */
  onMusicStep?: StepReport;
  template: TemplateRecord;
  visualStyle?: string;
  prompt: string;
  productImages: string[];
  bgmUrl: string;
  durationSec: number;
  aspectRatio: string;
  resolution?: string;
  coverImageUrl?: string;
  musicPreset?: string;
  audioPath?: string;
  srtPath?: string;
  lyricsText?: string;
  hookText?: string;
  ctaText?: string;
  solidText?: string;
  outlineText?: string;
  sloganText?: string;
  brandCompany?: string;
  brandName?: string;
  titlePrimary?: string;
  tagline1?: string;
  tagline2?: string;
  sloganPrice?: string;
  brandPrefix?: string;
  translatedQuote?: string;
  vocabItems?: VocabItem[];
  headerTitle?: string;
  blurIntensity?: number;
  headlineText?: string;
  metaTagText?: string;
  sourceText?: string;
  brandLogoText?: string;
  brandLogoUrl?: string;
  gradientColor?: string;
  gradientOpacity?: number;
  gradientHeightPercent?: number;
  videoUrl?: string;
  bgImageUrl?: string;
  whisperSegments?: Segment[];
  whisperTranslatedSegments?: Segment[];
}

/** The form's values the request is built from. */
export interface DialogForm {
  title: string;
  defaultLength: number;
  templateMusic: string;
  prompt: string;
  songTitle: string;
  media: string[];
  uploadedTrack: string;
  lengthSec: number;
  analysedDuration?: number;
  aspectRatio: string;
  resolution: string;
  coverFrame: string;
  musicPreset: string;
  audioPath: string;
  srtPath: string;
  lyricsText: string;
  hook: string;
  cta: string;
  solid: string;
  outline: string;
  slogan: string;
  brandCompany: string;
  brandName: string;
  titlePrimary: string;
  tagline1: string;
  tagline2: string;
  sloganPrice: string;
  brandPrefix: string;
  translation: string;
  vocab: VocabItem[];
  headerTitle: string;
  blur: number;
  headline: string;
  metaTag: string;
  source: string;
  logoText: string;
  logoUrl: string;
  gradientColor: string;
  gradientOpacity: number;
  gradientHeight: number;
  background: string;
  segments: Segment[];
  translations: Segment[];
}

const trimmed = (x: string) => x.trim() || undefined;

/** The application request of a form (the copy, language, news, movie, video-model and music kinds). */
export function buildApplyRequest(template: TemplateRecord, kind: TemplateKind, f: DialogForm, musicInput?: MusicInput): TemplateApplicationRequest {
  const english = LanguageTemplatePresets[0]!;
  const music = kind === 'music';
  const language = kind === 'language';
  const prompt = music ? (f.songTitle.trim() || f.prompt.trim() || 'Fennick Music Video').trim() : f.prompt.trim() || f.title || '';
  const styleOf: Partial<Record<TemplateKind, string>> = { music: 'music_video', news: 'video_news_short', movie: 'movie_short_subtitle', language: 'learn_language_video' };
  const plain = kind === 'news' || kind === 'movie';
  const req: TemplateApplicationRequest = {
    musicInput,
    template,
    visualStyle: styleOf[kind],
    prompt,
    productImages: f.media.length ? [...f.media] : [],
    bgmUrl: music ? f.audioPath || f.uploadedTrack || f.templateMusic || '' : f.uploadedTrack || f.templateMusic || '',
    durationSec: music ? (f.analysedDuration ?? musicInput?.audio.duration ?? 0) : f.lengthSec || f.defaultLength || 15,
    aspectRatio: f.aspectRatio,
    resolution: f.resolution,
    coverImageUrl: f.coverFrame || '',
    hookText: trimmed(f.hook) ?? (language ? 'Better English, Brighter You ♡' : undefined),
    ctaText: trimmed(f.cta),
    solidText: trimmed(f.solid),
    outlineText: trimmed(f.outline),
    sloganText: trimmed(f.slogan) ?? (language ? english.quote : undefined),
    brandCompany: trimmed(f.brandCompany) ?? 'Orlune',
    brandName: trimmed(f.brandName) ?? (language ? 'Listen & Learn' : 'Fennick'),
    titlePrimary: trimmed(f.titlePrimary) ?? 'AI Video Studio',
    tagline1: trimmed(f.tagline1) ?? 'NEXT-GEN',
    tagline2: trimmed(f.tagline2) ?? 'CREATIVE SUITE',
    sloganPrice: trimmed(f.sloganPrice) ?? '$1',
    brandPrefix: trimmed(f.brandPrefix) ?? 'Listening',
    translatedQuote: trimmed(f.translation) ?? english.translation,
    vocabItems: [0, 1, 2].map((i) => {
      const row = f.vocab[i];
      const d = english.vocab[i]!;
      return { word: row?.word.trim() || d.word, pos: row?.pos.trim() || d.pos, meaning: row?.meaning.trim() || d.meaning };
    }),
    videoUrl: f.media[0] ?? '',
    bgImageUrl: (language ? f.background : '') || f.media[1] || '',
    whisperSegments: plain ? [] : f.segments,
    whisperTranslatedSegments: plain ? [] : f.translations,
  };
  if (music) Object.assign(req, { musicPreset: f.musicPreset, audioPath: f.audioPath, srtPath: f.srtPath, lyricsText: f.lyricsText });
  if (kind === 'movie') Object.assign(req, { headerTitle: f.headerTitle, blurIntensity: f.blur });
  if (kind === 'news') {
    Object.assign(req, {
      headlineText: f.headline.trim(), metaTagText: f.metaTag.trim(), sourceText: f.source.trim(), brandLogoText: f.logoText.trim(), brandLogoUrl: f.logoUrl.trim(),
      gradientColor: f.gradientColor, gradientOpacity: f.gradientOpacity, gradientHeightPercent: f.gradientHeight,
    });
  }
  return req;
}
