// The template catalogue: the template record, the gallery's categories and
// language filters, the built-in records (merged behind the cloud's), the
// gallery's filter rules, and the warm-up cache of the demo videos.
import { serviceSettings } from '@/cloud/settings';

export interface VocabItem {
  word: string;
  pos: string;
  meaning: string;
}

/** A template's preset values (the keys the screens read; others pass through). */
export interface TemplateParams {
  prompt?: string;
  topic?: string;
  language?: string;
  script?: string;
  narration_script?: string;
  script_style?: string;
  aspect_ratio?: string;
  music_preset?: string;
  audio_path?: string;
  srt_path?: string;
  hook_text_vi?: string;
  hook_text_en?: string;
  solid_text_vi?: string;
  solid_text_en?: string;
  outline_text_vi?: string;
  outline_text_en?: string;
  slogan_vi?: string;
  slogan_en?: string;
  brand_name?: string;
  brand_prefix?: string;
  brand_tagline_top?: string;
  main_quote?: string;
  translated_quote?: string;
  vocab_items?: VocabItem[];
  header_title?: string;
  blur_intensity?: number;
  subtitle_mode?: string;
  pill_bg_color?: string;
  pill_text_color?: string;
  video_url?: string;
  bg_image_url?: string;
  image_url?: string;
  headline_text?: string;
  meta_tag_text?: string;
  source_text?: string;
  brand_logo_text?: string;
  brand_logo_url?: string;
  gradient_color?: string;
  gradient_opacity?: number;
  gradient_height_percent?: number;
  vox_paper_theme?: string;
  financial_theme?: string;
  [key: string]: unknown;
}

/** A template as the cloud answers it and the built-in lists hold it; every field optional. */
export interface TemplateRecord {
  template_id?: string;
  visual_style?: string;
  category?: string;
  tags?: string[];
  title_vi?: string;
  title_en?: string;
  desc_vi?: string;
  desc_en?: string;
  cover_url?: string;
  cover_ios_url?: string;
  video_demo_url?: string;
  local_video_path?: string;
  bgm_url?: string;
  duration_sec?: number;
  usage_count?: string;
  max_images?: number;
  aspect_class?: string;
  badge?: string;
  order?: number;
  is_active?: boolean;
  default_params?: TemplateParams;
  scenes?: Record<string, unknown>[];
  // camel-case forms (the dialog's own records and older cloud answers)
  id?: string;
  title?: string;
  titleVi?: string;
  titleEn?: string;
  descVi?: string;
  descEn?: string;
  durationSec?: number;
  usageCount?: string;
  coverUrl?: string;
  videoUrl?: string;
  localVideoPath?: string;
  bgmUrl?: string;
  maxImages?: number;
  [key: string]: unknown;
}

export interface TemplateCategory {
  id: string;
  nameVi: string;
  nameEn: string;
  styles: string[];
  icon: string;
}

export interface TemplateLanguageFilter {
  code: string;
  flag: string;
  nameVi: string;
  nameEn: string;
  subVi: string;
  subEn: string;
}

/** What the gallery draws for one record. */
export interface GalleryCard {
  id: string;
  title: string;
  titleVi: string;
  titleEn: string;
  category: string;
  duration: string;
  usageCount: string;
  author: string;
  avatar: string;
  coverUrl: string;
  aspectClass: string;
  badge?: string;
  rawTemplate: TemplateRecord;
}

const cat = (id: string, nameVi: string, nameEn: string, styles: string[], icon: string): TemplateCategory => ({ id, nameVi, nameEn, styles, icon });

export const TemplateCategories: readonly TemplateCategory[] = [
  cat('all', 'Tất cả mẫu', 'All', [], '🔥'),
  cat('music_video_studio', 'Music Video Studio 60fps', 'Music Video Studio (60fps)', ['music_video_studio', 'music_video', 'kinetic_music_video', 'music_kinetic'], '🎵'),
  cat('video_subtitle', 'Video Phụ Đề & Học Ngoại Ngữ', 'Video Subtitle & Languages', ['video_subtitle', 'learn_language_video', 'movie_short_subtitle', 'video_news_short', 'learn_language_chinese', 'learn_language_japanese', 'learn_language_korean', 'language_learning'], '📖'),
  cat('business_short_video', 'Quảng Cáo Doanh Nghiệp', 'Business Short Video', ['business_short_video', 'business_ads', 'animation_ads_image_veo', 'ads_strobe_teaser', 'ads_cinematic_showcase'], '🛍️'),
  cat('video_news_60s', 'Bản Tin Thời Sự (Breaking News)', '60s Video News', ['video_news_60s'], '📰'),
  cat('illustrative', 'Minh Họa & Vẽ Tay', 'Illustrative', ['whiteboard_stream_hand', 'handdrawn_fast_doodle', 'character_animation'], '🎨'),
  cat('motion_explainer', 'Chuyển Động & Diễn Giải', 'Motion Explainer', ['music_video_studio', 'music_video', 'universal_claude_motion', 'claude_motion', 'dialogue_scene', 'science_explainer', 'apple_modern_motion', 'vox_paper_cutout', 'vox_collage'], '💬'),
  cat('financial_editorial_motion', 'Financial Editorial Motion', 'Financial Editorial Motion', ['financial_editorial_motion'], '📈'),
  cat('vox_paper_cutout', 'Cắt Giấy VOX (Collage)', 'VOX Paper Cutout', ['vox_paper_cutout', 'vox_collage'], '✂️'),
  cat('universal_claude_motion', 'Universal Claude Motion (Prompt-to-Code)', 'Universal Claude Motion (BYOK)', ['universal_claude_motion', 'claude_motion'], '✨'),
  cat('learn_language_video', 'Học Tiếng Anh', 'Learn Language Video', ['learn_language_video', 'video_subtitle'], '📖'),
  cat('animation_ads_image_veo', 'Animation Ads (VEO 3.1)', 'Animation Ads (VEO 3.1)', ['animation_ads_image_veo'], '👑'),
  cat('ads_strobe_teaser', 'Strobe Teaser', 'Strobe Teaser', ['ads_strobe_teaser'], '⚡'),
  cat('ads_cinematic_showcase', 'Menu Thực Đơn (F&B)', 'Cinematic Menu (F&B)', ['ads_cinematic_showcase'], '🍔'),
  cat('science_explainer', 'Khoa Học STEM', 'Science STEM', ['science_explainer'], '🔬'),
  cat('whiteboard_stream_hand', 'Vẽ Bảng Trắng', 'Whiteboard', ['whiteboard_stream_hand'], '✏️'),
  cat('handdrawn_fast_doodle', 'Phác Chì & Màu Nước', 'Doodle Quick', ['handdrawn_fast_doodle'], '🎨'),
  cat('dialogue_scene', 'Hội Thoại 2 Người', 'Dialogue Scene', ['dialogue_scene'], '💬'),
  cat('character_animation', 'Mascot & Người Que', 'Stickman & Mascot', ['character_animation'], '🏃'),
  cat('apple_modern_motion', 'Apple UI Glass', 'Modern Motion', ['apple_modern_motion'], '✨'),
];

const lang = (code: string, flag: string, nameVi: string, nameEn: string, subVi: string, subEn: string): TemplateLanguageFilter => ({ code, flag, nameVi, nameEn, subVi, subEn });

export const TemplateLanguageFilters: readonly TemplateLanguageFilter[] = [
  lang('all', '🌐', 'Tất cả ngôn ngữ', 'All Languages', 'Tất cả giọng đọc', 'All Voices'),
  lang('en', '🇺🇸', 'English', 'English', 'Tiếng Anh', 'English'),
  lang('vi', '🇻🇳', 'Tiếng Việt', 'Vietnamese', 'Tiếng Việt', 'Vietnamese'),
  lang('fr', '🇫🇷', 'Français', 'French', 'Tiếng Pháp', 'French'),
  lang('zh', '🇨🇳', '中文', 'Chinese', 'Tiếng Trung', 'Chinese'),
  lang('ko', '🇰🇷', '한국어', 'Korean', 'Tiếng Hàn', 'Korean'),
  lang('ja', '🇯🇵', '日本語', 'Japanese', 'Tiếng Nhật', 'Japanese'),
  lang('ms', '🇲🇾', 'Melayu', 'Malay', 'Tiếng Mã Lai', 'Malay'),
  lang('id', '🇮🇩', 'Indonesia', 'Indonesian', 'Tiếng Indo', 'Indonesian'),
  lang('th', '🇹🇭', 'ภาษาไทย', 'Thai', 'Tiếng Thái', 'Thai'),
  lang('es', '🇪🇸', 'Español', 'Spanish', 'Tây Ban Nha', 'Spanish'),
  lang('pt', '🇵🇹', 'Português', 'Portuguese', 'Bồ Đào Nha', 'Portuguese'),
  lang('hi', '🇮🇳', 'हिन्दी', 'Hindi', 'Tiếng Hindi', 'Hindi'),
  lang('bn', '🇧🇩', 'বাংলা', 'Bengali', 'Tiếng Bengal', 'Bengali'),
];

/** The packaged picture a card without a cover shows. */
export const FALLBACK_COVER_URL = '/assets/motion-styles/template_english_video.jpg';

/** Demo videos packaged with the page: played as they are, never cached. */
export const PACKAGED_DEMOS: readonly string[] = [
  '/templates/animation_ads_image_demo.mp4',
  '/templates/animation_ads_image_demo_2.mp4',
  '/templates/cinematic_showcase_demo.mp4',
  '/templates/strobe_teaser_demo.mp4',
];

/** A file on the maker's static file host (demos and beats that are not packaged). */
export const staticMedia = (file: string) => serviceSettings().staticHostUrl.replace(/\/+$/, '') + '/templates/' + file;

export interface LanguagePreset {
  id: string;
  language: string;
  nameVi: string;
  nameEn: string;
  flag: string;
  brandName: string;
  brandPrefix: string;
  quote: string;
  translation: string;
  vocab: VocabItem[];
  background: string;
}

const v = (word: string, pos: string, meaning: string): VocabItem => ({ word, pos, meaning });

export const LanguageTemplatePresets: readonly LanguagePreset[] = [
  {
    id: 'learn_english', language: 'en', nameVi: 'Tiếng Anh', nameEn: 'English', flag: '🇺🇸', brandName: 'Listen & Learn', brandPrefix: 'Listening',
    quote: 'Sometimes the best opportunities come when you least expect them.',
    translation: 'Đôi khi, những cơ hội tốt nhất đến vào lúc bạn ít ngờ tới nhất.',
    vocab: [v('opportunity', '(n.)', 'cơ hội'), v('expect', '(v.)', 'mong đợi, kỳ vọng'), v('least', '(adv.)', 'ít nhất, ít')],
    background: '/assets/motion-styles/template_english_video.jpg',
  },
  {
    id: 'learn_chinese', language: 'zh', nameVi: 'Tiếng Trung', nameEn: 'Chinese', flag: '🇨🇳', brandName: 'Happy Chinese', brandPrefix: 'Listening',
    quote: '有时候，最好的机会往往出现在你最意想不到的时候。',
    translation: 'Đôi khi, cơ hội tốt nhất lại xuất hiện vào lúc bạn ít ngờ tới nhất.',
    vocab: [v('机会 (jīhuì)', '(n.)', 'cơ hội'), v('出现 (chūxiàn)', '(v.)', 'xuất hiện'), v('意想不到', '(adj.)', 'không ngờ tới')],
    background: '/assets/motion-styles/template_chinese_video.jpg',
  },
  {
    id: 'learn_japanese', language: 'ja', nameVi: 'Tiếng Nhật', nameEn: 'Japanese', flag: '🇯🇵', brandName: 'Nihongo Easy', brandPrefix: 'Listening',
    quote: '時には、最も思いがけない時に最高のチャンスが訪れます。',
    translation: 'Đôi khi, cơ hội tuyệt vời nhất sẽ đến vào lúc bạn ít ngờ tới nhất.',
    vocab: [v('チャンス (chansu)', '(n.)', 'cơ hội'), v('訪れる (otozureru)', '(v.)', 'ghé đến, tới'), v('思いがけない', '(adj.)', 'bất ngờ, không ngờ')],
    background: '/assets/motion-styles/template_japanese_video.jpg',
  },
  {
    id: 'learn_korean', language: 'ko', nameVi: 'Tiếng Hàn', nameEn: 'Korean', flag: '🇰🇷', brandName: 'K-Study Reel', brandPrefix: 'Listening',
    quote: '때로는 가장 예상치 못한 순간에 최고의 기회가 찾아옵니다.',
    translation: 'Đôi khi vào khoảnh khắc ít ngờ nhất, cơ hội tuyệt vời nhất lại tìm đến.',
    vocab: [v('기회 (gihui)', '(n.)', 'cơ hội'), v('순간 (sungan)', '(n.)', 'khoảnh khắc'), v('찾아오다', '(v.)', 'tìm đến, ghé thăm')],
    background: '/assets/motion-styles/template_korean_video.jpg',
  },
];

const HOOKS = ['Better English, Brighter You ♡', '更好的中文 从现在开始 ♡', 'もっと楽しく 日本語を ♡', '더 나은 한국어, 지금 시작하세요 ♡'];

/** A language preset as the built-in records carry it in `default_params`. */
function presetParams(i: number): TemplateParams {
  const p = LanguageTemplatePresets[i]!;
  return {
    brand_name: p.brandName,
    brand_prefix: p.brandPrefix,
    brand_tagline_top: HOOKS[i],
    main_quote: p.quote,
    translated_quote: p.translation,
    vocab_items: p.vocab.map((x) => ({ ...x })),
    bg_image_url: p.background,
  };
}

const cover = (id: string) => '/templates/cover-' + id + '.jpg';

const FINANCE_COVER =
  'data:image/svg+xml;utf8,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 360 640"><rect width="360" height="640" fill="#0B0B0F"/>' +
      '<path d="M30 470 L110 400 L170 430 L250 300 L330 240" stroke="#D4AF37" stroke-width="10" fill="none"/>' +
      '<text x="30" y="120" fill="#D4AF37" font-family="Georgia,serif" font-size="40" font-weight="700">FINANCE</text>' +
      '<text x="30" y="165" fill="#F5E7B2" font-family="Georgia,serif" font-size="24">Editorial Motion</text></svg>',
  );

export const SAMPLE_SONG_TITLE = 'Neon Heartbeat';
/** The sample beat of the copy templates (15 s, packaged). */
export const SAMPLE_BEAT_URL = '/templates/sample_beat_15s.mp3';

export const BuiltInTemplates: readonly TemplateRecord[] = [
  {
    template_id: 'music_video_studio', visual_style: 'music_video_studio', category: 'Music Video Studio 60fps', duration_sec: 64,
    title_vi: 'Music Video Studio 60fps', title_en: 'Music Video Studio 60fps', badge: '🎵 MV 60FPS', usage_count: '12.4K', cover_url: cover('music_video_studio'),
    video_demo_url: staticMedia('music_video_studio_demo.mp4'),
    default_params: { prompt: SAMPLE_SONG_TITLE + ' (136 BPM Kinetic 60fps)', topic: SAMPLE_SONG_TITLE, music_preset: 'geometric-bauhaus', audio_path: '', srt_path: '' },
  },
  {
    template_id: 'financial_editorial_motion_default', visual_style: 'financial_editorial_motion', category: 'Financial Editorial Motion', duration_sec: 60,
    title_vi: 'Bản tin tài chính biên tập', title_en: 'Financial Editorial Motion', tags: ['Financial Editorial Motion', 'Finance', 'Dark Gold'], cover_url: FINANCE_COVER, order: 10, usage_count: '8.1K',
    default_params: {
      prompt: 'Hãy tạo video tài chính từ nội dung sau: [Dán nội dung bài viết, báo cáo hoặc số liệu của bạn vào đây]',
      topic: 'Tài chính', aspect_ratio: '9:16', language: 'vi', financial_theme: 'dark_gold',
    },
  },
  {
    template_id: 'universal_claude_quantum', visual_style: 'universal_claude_motion', category: 'Universal Claude Motion (Prompt-to-Code)', duration_sec: 18,
    title_vi: 'Lượng tử trong 18 giây', title_en: 'Quantum in 18 Seconds', badge: '✨ CLAUDE 5.5 BYOK', usage_count: '5.2K', cover_url: cover('universal_claude_quantum'),
    scenes: [
      ['Qubit', 'A qubit holds zero and one at once until it is measured.', 'Qubit'],
      ['Superposition', 'Superposition lets many answers be explored together.', 'Superposition'],
      ['Entanglement', 'Entangled qubits share one state, however far apart they are.', 'Entanglement'],
    ].map(([title, transcript, word], i) => ({
      scene_id: 'quantum_' + (i + 1),
      title,
      voice_transcript: transcript,
      duration_sec: 6,
      bg_color: '#060B18',
      code:
        'function Scene({ frame }) {\n  const o = Math.min(1, frame / 20);\n' +
        `  return React.createElement('div', { style: { position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#7DD3FC', fontSize: 72, fontWeight: 800, opacity: o } }, ${JSON.stringify(word)});\n}`,
    })),
  },
  {
    template_id: 'learn_language_video', visual_style: 'learn_language_video', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Học Tiếng Anh qua video', title_en: 'Learn English with Video', badge: '📖 4 NGÔN NGỮ', usage_count: '88.5K', cover_url: '/assets/motion-styles/template_english_video.jpg',
    default_params: presetParams(0),
  },
  {
    template_id: 'movie_short_subtitle', visual_style: 'movie_short_subtitle', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Phim ngắn phụ đề song ngữ', title_en: 'Bilingual Movie Short', badge: '🎬 CHỐNG BẢN QUYỀN', usage_count: '41.7K', cover_url: cover('movie_short_subtitle'),
    default_params: {
      header_title: '', brand_name: '', main_quote: '', translated_quote: '', blur_intensity: 24,
      video_url: '/templates/placeholder_movie_clip.mp4', subtitle_mode: 'bilingual', pill_bg_color: '#FFFFFF', pill_text_color: '#0F172A',
    },
  },
  {
    template_id: 'video_news_short', visual_style: 'video_news_short', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Tin tức ngắn 1/3 màn hình', title_en: 'Short News 1/3 Gradient', badge: '🔥 TIN TỨC 1/3', usage_count: '23.9K', cover_url: cover('video_news_short'),
    default_params: {
      headline_text: '', meta_tag_text: '', source_text: '', brand_logo_text: '',
      gradient_color: '#991B1B', gradient_opacity: 0.95, gradient_height_percent: 46, image_url: '/assets/export/news-placeholder.svg',
    },
  },
  {
    template_id: 'learn_language_chinese', visual_style: 'learn_language_chinese', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Học Tiếng Trung', title_en: 'Learn Chinese', badge: '🇨🇳 TIẾNG TRUNG', usage_count: '19.3K', cover_url: '/assets/motion-styles/template_chinese_video.jpg',
    default_params: presetParams(1),
  },
  {
    template_id: 'learn_language_japanese', visual_style: 'learn_language_japanese', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Học Tiếng Nhật', title_en: 'Learn Japanese', badge: '🇯🇵 TIẾNG NHẬT', usage_count: '14.6K', cover_url: '/assets/motion-styles/template_japanese_video.jpg',
    default_params: presetParams(2),
  },
  {
    template_id: 'learn_language_korean', visual_style: 'learn_language_korean', category: 'Video Phụ Đề & Học Ngoại Ngữ', duration_sec: 15,
    title_vi: 'Học Tiếng Hàn', title_en: 'Learn Korean', badge: '🇰🇷 TIẾNG HÀN', usage_count: '16.2K', cover_url: '/assets/motion-styles/template_korean_video.jpg',
    default_params: presetParams(3),
  },
  {
    template_id: 'animation_ads_image_veo', visual_style: 'animation_ads_image_veo', category: 'Quảng Cáo Doanh Nghiệp', duration_sec: 15,
    title_vi: 'Hoạt họa ảnh sản phẩm (VEO 3.1)', title_en: 'Animated Product Ads (VEO 3.1)', usage_count: '31.0K', cover_url: '/templates/cover-animation-ads-image-ios.png',
    local_video_path: '/templates/animation_ads_image_demo.mp4',
  },
  {
    template_id: 'ads_strobe_teaser', visual_style: 'ads_strobe_teaser', category: 'Quảng Cáo Doanh Nghiệp', duration_sec: 12,
    title_vi: 'Strobe Teaser sản phẩm', title_en: 'Strobe Product Teaser', badge: '⚡ STROBE', usage_count: '27.4K', cover_url: cover('ads_strobe_teaser'),
    local_video_path: '/templates/strobe_teaser_demo.mp4', bgm_url: staticMedia('strobe_teaser_beat.mp3'),
  },
  {
    template_id: 'ads_cinematic_showcase', visual_style: 'ads_cinematic_showcase', category: 'Quảng Cáo Doanh Nghiệp', duration_sec: 22,
    title_vi: 'Menu điện ảnh F&B', title_en: 'Cinematic F&B Menu', badge: '💎 REEL', usage_count: '18.8K', cover_url: cover('ads_cinematic_showcase'),
    local_video_path: '/templates/cinematic_showcase_demo.mp4', bgm_url: staticMedia('cinematic_showcase_beat.mp3'),
  },
  {
    template_id: 'dialogue_podcast_studio_en', visual_style: 'dialogue_scene', category: 'Chuyển Động & Diễn Giải', duration_sec: 30,
    title_vi: 'Podcast Studio 2 người', title_en: 'Two-Host Podcast Studio', usage_count: '9.7K', cover_url: cover('dialogue_podcast_studio_en'),
    video_demo_url: staticMedia('dialogue_podcast_studio_demo.mp4'),
  },
  {
    template_id: 'vox_paper_cutout_template', visual_style: 'vox_paper_cutout', category: 'Cắt Giấy VOX (Collage)', duration_sec: 64,
    title_vi: 'Lịch sử kiểu VOX cắt giấy', title_en: 'VOX Paper Cutout History', badge: '📰 VOX Master', usage_count: '11.5K', cover_url: cover('vox_paper_cutout_template'),
    default_params: {
      prompt: 'Câu chuyện con đường tơ lụa kể theo phong cách tài liệu lịch sử',
      topic: 'Con đường tơ lụa', vox_paper_theme: 'vintage_newspaper', script_style: 'historical_documentary', aspect_ratio: '9:16', language: 'vi',
      script:
        'Hơn hai nghìn năm trước, những đoàn lạc đà rời Trường An. Họ mang lụa, gốm và giấy về phía tây. Con đường ấy nối liền phương Đông và phương Tây, và thay đổi thế giới mãi mãi.',
    },
  },
];

/** Covers the built-in records name (the media script draws these). */
export const builtInCoverFiles = (): string[] =>
  BuiltInTemplates.map((r) => r.cover_url ?? '').filter((u) => u.startsWith('/templates/cover-') && u.endsWith('.jpg'));

const str = (x: unknown): string => (typeof x === 'string' ? x : '');
const num = (x: unknown): number | undefined => (typeof x === 'number' && Number.isFinite(x) ? x : undefined);

/** The record as a gallery card. */
export function toGalleryCard(r: TemplateRecord): GalleryCard {
  const id = str(r.template_id) || str(r.id);
  const title = str(r.title);
  return {
    id,
    title,
    titleVi: str(r.title_vi) || str(r.title_en) || title || id,
    titleEn: str(r.title_en) || str(r.title_vi) || title || id,
    category: str(r.category) || 'Video Phụ Đề',
    duration: String(num(r.duration_sec) ?? num(r.durationSec) ?? 15) + 's',
    usageCount: str(r.usage_count) || str(r.usageCount) || '50K',
    author: 'Fennick',
    avatar: '✨',
    coverUrl: str(r.cover_ios_url) || str(r.cover_url) || str(r.coverUrl) || FALLBACK_COVER_URL,
    aspectClass: str(r.aspect_class) || 'aspect-[9/16]',
    badge: str(r.badge) || undefined,
    rawTemplate: r,
  };
}

const categoryKey = (text: string) => text.toLowerCase().replace(/\s+/g, '_');

/** The category chosen for a given category or style id: by id, else by style, else "all". */
export function categoryFor(categories: readonly TemplateCategory[], wanted: string): string {
  return (categories.find((c) => c.id === wanted) ?? categories.find((c) => c.styles.includes(wanted)))?.id ?? 'all';
}

/**
 * The cloud's records followed by the built-in ones it lacks; each record's
 * category that is not a known id (as text or lower-cased key) becomes a chip.
 */
export function mergeTemplates(
  cloud: readonly TemplateRecord[],
  categories: readonly TemplateCategory[] = TemplateCategories,
  builtIn: readonly TemplateRecord[] = BuiltInTemplates,
): { records: TemplateRecord[]; categories: TemplateCategory[] } {
  const ids = new Set(cloud.map((r) => str(r.template_id)).filter(Boolean));
  const records = [...cloud, ...builtIn.filter((r) => !ids.has(str(r.template_id)))];
  const out = [...categories];
  const known = new Set(out.map((c) => c.id));
  for (const r of records) {
    const text = str(r.category);
    if (!text) continue;
    const key = categoryKey(text);
    if (known.has(key) || known.has(text)) continue;
    out.push({ id: key, nameVi: text, nameEn: text, styles: [str(r.visual_style) || key], icon: '🎬' });
    known.add(key);
  }
  return { records, categories: out };
}

export interface CardFilter {
  search: string;
  language: string;
  category: TemplateCategory | undefined;
}

/** The cards that pass the search text, the language filter and the category, in their order. */
export function filterCards(cards: readonly GalleryCard[], { search, language, category }: CardFilter): GalleryCard[] {
  const q = search.trim().toLowerCase();
  return cards.filter((c) => {
    const style = str(c.rawTemplate.visual_style);
    if (q && ![c.titleVi, c.titleEn, c.title, c.category, style].some((x) => x.toLowerCase().includes(q))) return false;
    const own = str(c.rawTemplate.default_params?.language) || 'all';
    if (language !== 'all' && own !== 'all' && own !== language) return false;
    if (!category || category.id === 'all') return true;
    const cc = c.category.toLowerCase();
    return (
      cc === category.nameVi.toLowerCase() ||
      cc === category.nameEn.toLowerCase() ||
      categoryKey(c.category) === category.id ||
      category.styles.length === 0 ||
      category.styles.includes(style)
    );
  });
}

/** The style the blank-project button starts: the category's first style, else its id. */
export const blankProjectStyle = (c: TemplateCategory) => c.styles[0] ?? c.id;

// The cloud's list, handed over by the video tab at start; it marks which ids
// are video-model templates.
let cloudRecords: TemplateRecord[] = [];

/** Keeps the cloud's template list (the video tab hands it over once at start). */
export function setCloudTemplates(list: unknown): void {
  cloudRecords = Array.isArray(list) ? list.filter((r): r is TemplateRecord => !!r && typeof r === 'object') : [];
}

export const cloudTemplates = (): readonly TemplateRecord[] => cloudRecords;

const VIDEO_MODEL_STYLE = 'animation_ads_image_veo';
const isVideoModelRecord = (r: TemplateRecord) => r.visual_style === VIDEO_MODEL_STYLE || str(r.template_id).startsWith('animation_ads') || str(r.id).startsWith('animation_ads');

/** Whether a template is generated by the cloud's video model (by style, id, or its catalogue record). */
export function isVideoModelTemplate(t: TemplateRecord | string | null | undefined): boolean {
  if (!t) return false;
  const r: TemplateRecord = typeof t === 'string' ? { id: t, template_id: t } : t;
  if (isVideoModelRecord(r)) return true;
  const id = str(r.template_id) || str(r.id);
  if (!id) return false;
  return [...cloudRecords, ...BuiltInTemplates].some((c) => (str(c.template_id) === id || str(c.id) === id) && isVideoModelRecord(c));
}

// ---- the demo-video warm-up cache ----

const CACHE_NAME = 'fennick-template-videos-v1';
const WARM_GAP_MS = 350;

const isPackaged = (u: string) => u.startsWith('/templates/');

function cacheStorage(): CacheStorage | null {
  return typeof caches === 'undefined' ? null : caches;
}

let warmUp: AbortController | null = null;

const sleep = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    if (signal.aborted) return resolve();
    const id = setTimeout(done, ms);
    function done() {
      clearTimeout(id);
      signal.removeEventListener('abort', done);
      resolve();
    }
    signal.addEventListener('abort', done);
  });

export const TemplateVideoCache = {
  CACHE_NAME,

  /** The address when the cache holds it, else none. */
  async lookupCachedVideo(url: string): Promise<string | undefined> {
    const store = cacheStorage();
    if (!url || !store) return undefined;
    try {
      const cache = await store.open(CACHE_NAME);
      return (await cache.match(url)) ? url : undefined;
    } catch {
      return undefined;
    }
  },

  /** Fetches and keeps a remote demo; none for packaged ones, an abort or a non-2xx answer. */
  async precacheVideo(url: string, signal?: AbortSignal): Promise<string | undefined> {
    const store = cacheStorage();
    if (!url || isPackaged(url) || !store) return undefined;
    try {
      const cache = await store.open(CACHE_NAME);
      if (await cache.match(url)) return url;
      if (signal?.aborted) return undefined;
      const answer = await fetch(url, { mode: 'cors', signal });
      // a failed answer is not a cached video: the caller keeps streaming the address
      if (!answer.ok) return undefined;
      await cache.put(url, answer);
      return url;
    } catch (e) {
      if (!(e instanceof DOMException && e.name === 'AbortError')) console.warn('Web video pre-cache skipped:', url, e);
      return undefined;
    }
  },

  /** The address to play: a packaged demo as it is, else the remote address, else a non-packaged local path. */
  resolveTemplateVideo(localPath?: string, remoteUrl?: string): string {
    const local = localPath ?? '';
    if (PACKAGED_DEMOS.includes(local)) return local;
    return remoteUrl || (local && !isPackaged(local) ? local : '');
  },

  /** Cancels the running warm-up and, after `delayMs`, fetches the records' remote demos one by one. */
  precacheTemplateVideos(records: readonly TemplateRecord[], delayMs = 2500): Promise<void> {
    TemplateVideoCache.cancelTemplatePrecache();
    const controller = new AbortController();
    warmUp = controller;
    const { signal } = controller;
    const urls = [
      ...new Set(
        records.map((r) => str(r.video_demo_url) || str(r.videoUrl) || str(r.local_video_path)).filter((u) => u && !isPackaged(u)),
      ),
    ];
    return (async () => {
      await sleep(delayMs, signal);
      for (const url of urls) {
        if (signal.aborted) return;
        await TemplateVideoCache.precacheVideo(url, signal).catch(() => undefined);
        if (!signal.aborted) await sleep(WARM_GAP_MS, signal);
      }
    })();
  },

  /** Aborts the running warm-up and forgets it. */
  cancelTemplatePrecache(): void {
    warmUp?.abort();
    warmUp = null;
  },
};
