// The export dialog's profile, chosen from the project's visual style.
import type { AspectRatio, ExportResolution } from './types';

type Pair = readonly [vi: string, en: string];

export type ProfileIcon = 'zap' | 'film' | 'image' | 'package' | 'newspaper' | 'languages' | 'clapperboard' | 'pen' | 'presentation' | 'sparkles' | 'messages' | 'atom' | 'smile' | 'square';

export interface ExportProfile {
  id: string;
  title: Pair;
  subtitle: Pair;
  engineTitle: Pair;
  engineDescription: Pair;
  engineTag: Pair;
  audioLabel: Pair;
  audioDescription: Pair;
  startLabel: Pair;
  badge: Pair;
  theme: string;
  icon: ProfileIcon;
  recommendedAspect: AspectRatio;
  lutCentric: boolean;
}

function profile(
  id: string,
  theme: string,
  icon: ProfileIcon,
  recommendedAspect: AspectRatio,
  title: Pair,
  look: Pair,
  audio: Pair,
  lutCentric = false,
): ExportProfile {
  return {
    id,
    title,
    subtitle: look,
    engineTitle: ['Máy dựng nội bộ · FFmpeg gốc', 'Local renderer · native FFmpeg'],
    engineDescription: [
      'Dựng từng khung hình trên máy và mã hóa H.264 bằng phần cứng.',
      'Draws every frame on this computer and encodes H.264 in hardware.',
    ],
    engineTag: lutCentric ? ['Giữ màu LUT gốc', 'LUT colour kept'] : ['H.264 · AAC 48 kHz', 'H.264 · AAC 48 kHz'],
    audioLabel: audio,
    audioDescription: ['Giọng đọc, nhạc nền và âm thanh video được hòa sẵn.', 'Voice, music and video sound pre-mixed.'],
    startLabel: ['Bắt đầu xuất ' + title[0], 'Export ' + title[1]],
    badge: lutCentric ? ['Điện ảnh', 'Cinematic'] : ['Khuyên dùng ' + recommendedAspect, 'Best at ' + recommendedAspect],
    theme,
    icon,
    recommendedAspect,
    lutCentric,
  };
}

export const EXPORT_PROFILES: readonly ExportProfile[] = [
  profile('ads_strobe_teaser', '#F43F5E', 'zap', '9:16', ['Teaser nhấp nháy', 'Strobe teaser'], ['Cắt nhanh theo nhịp, chữ lớn.', 'Beat-cut flashes with bold type.'], ['Nhạc nhịp mạnh', 'Punchy beat']),
  profile('ads_cinematic_showcase', '#F59E0B', 'film', '9:16', ['Trình diễn điện ảnh', 'Cinematic showcase'], ['Chuyển cảnh mượt, ánh sáng ấm.', 'Smooth moves in warm light.'], ['Nhạc điện ảnh', 'Cinematic score']),
  profile('animation_ads_image_veo', '#8B5CF6', 'image', '9:16', ['Quảng cáo ảnh động', 'Animated image ad'], ['Ảnh sản phẩm chuyển động.', 'Product stills brought to life.'], ['Giọng đọc quảng cáo', 'Ad voice-over']),
  profile('animation_ads_image_veo_2', '#7C3AED', 'image', '9:16', ['Quảng cáo ảnh động 2', 'Animated image ad 2'], ['Ảnh động nhiều lớp.', 'Layered moving stills.'], ['Giọng đọc quảng cáo', 'Ad voice-over']),
  profile('product_ads_motion', '#0EA5E9', 'package', '9:16', ['Quảng cáo sản phẩm', 'Product motion ad'], ['Sản phẩm nổi bật, chữ chạy.', 'Product first, moving type.'], ['Nhạc thương mại', 'Commercial track']),
  profile('news_60s', '#DC2626', 'newspaper', '9:16', ['Bản tin 60 giây', '60-second news'], ['Thanh tiêu đề và phụ đề tin.', 'Headline bars and news captions.'], ['Giọng đọc bản tin', 'News voice']),
  profile('learn_language', '#10B981', 'languages', '9:16', ['Học ngôn ngữ', 'Language lesson'], ['Phụ đề song ngữ rõ ràng.', 'Clear bilingual captions.'], ['Giọng đọc bài học', 'Lesson voice']),
  profile('movie_short', '#B45309', 'clapperboard', '9:16', ['Phim ngắn', 'Short film'], ['Màu phim theo LUT, khung hình gốc.', 'Film colour by LUT, native frame.'], ['Âm thanh phim', 'Film sound'], true),
  profile('fast_doodle', '#EAB308', 'pen', '9:16', ['Vẽ tay nhanh', 'Fast doodle'], ['Nét vẽ tay trên nền giấy.', 'Hand-drawn strokes on paper.'], ['Giọng kể chuyện', 'Narration']),
  profile('whiteboard', '#64748B', 'presentation', '16:9', ['Bảng trắng', 'Whiteboard'], ['Bàn tay vẽ trên bảng.', 'A hand drawing on the board.'], ['Giọng giảng giải', 'Explainer voice']),
  profile('apple_motion', '#111827', 'sparkles', '9:16', ['Chuyển động hiện đại', 'Modern motion'], ['Chữ và khối tối giản.', 'Minimal type and shapes.'], ['Nhạc nền nhẹ', 'Light background music']),
  profile('dialogue', '#EC4899', 'messages', '9:16', ['Hội thoại', 'Dialogue'], ['Nhân vật trò chuyện theo lượt.', 'Characters talking in turns.'], ['Các lượt thoại', 'Dialogue turns']),
  profile('science_explainer', '#2563EB', 'atom', '16:9', ['Giải thích khoa học', 'Science explainer'], ['Sơ đồ và công thức động.', 'Moving diagrams and formulas.'], ['Giọng giảng giải', 'Explainer voice']),
  profile('character_mascot', '#F97316', 'smile', '9:16', ['Nhân vật linh vật', 'Character mascot'], ['Linh vật hoạt hình dẫn chuyện.', 'An animated mascot hosts.'], ['Giọng nhân vật', 'Character voice']),
  profile('empty_project', '#6366F1', 'square', '16:9', ['Dự án tự do', 'Free project'], ['Video và màu LUT như bạn dựng.', 'Your clips and LUT colour as edited.'], ['Âm thanh dự án', 'Project sound'], true),
];

const byId = (id: string) => EXPORT_PROFILES.find((p) => p.id === id)!;

export function profileIdForStyle(style: unknown): string {
  const s = typeof style === 'string' ? style.toLowerCase() : '';
  const is = (...ids: string[]) => ids.includes(s);
  if (is('ads_strobe_teaser', 'strobe_teaser')) return 'ads_strobe_teaser';
  if (is('ads_cinematic_showcase', 'cinematic_showcase', 'menu_showcase', 'cinematic_menu')) return 'ads_cinematic_showcase';
  if (is('animation_ads_image_veo')) return 'animation_ads_image_veo';
  if (is('animation_ads_image_veo_2')) return 'animation_ads_image_veo_2';
  if (is('product_ads_motion', 'commercial_ads', 'business_short_video', 'business_ads')) return 'product_ads_motion';
  if (s.includes('news_60s') || is('breaking_news', 'video_news', 'video_news_short', 'news_short')) return 'news_60s';
  if (s.startsWith('learn_language') || is('listen_learn', 'video_subtitle')) return 'learn_language';
  if (s.startsWith('movie_short')) return 'movie_short';
  if (is('handdrawn_fast_doodle', 'doodle', 'doodle_quick')) return 'fast_doodle';
  if (is('whiteboard_stream_hand', 'whiteboard')) return 'whiteboard';
  if (is('apple_modern_motion')) return 'apple_motion';
  if (s.startsWith('dialogue_scene') || is('dialogue')) return 'dialogue';
  if (is('science_explainer', 'science_math')) return 'science_explainer';
  if (is('character_animation', 'character_mascot', 'mascot')) return 'character_mascot';
  return 'empty_project';
}

export function exportProfileFor(style: unknown): ExportProfile {
  return byId(profileIdForStyle(style));
}

export function resolutionChoices(p: ExportProfile): ExportResolution[] {
  return p.lutCentric ? ['original', '1080p', '4k'] : ['1080p', '4k'];
}

/** "original" is kept only by the LUT-centric profiles. */
export function effectiveResolution(p: ExportProfile, selected: string): ExportResolution {
  if (selected === '4k') return '4k';
  if (selected === 'original') return p.lutCentric ? 'original' : '1080p';
  return '1080p';
}

export const PAPER_THEME_PROFILES = ['fast_doodle', 'whiteboard'];

export const PAPER_THEMES: readonly { color: string; label: string }[] = [
  { color: '#FAF7EF', label: 'Paper Cream' },
  { color: '#FFFFFF', label: 'Pure White' },
  { color: '#FFFBEB', label: 'Warm Yellow' },
  { color: '#F1F5F9', label: 'Slate Mist' },
  { color: '#0F172A', label: 'Dark Navy' },
  { color: '#090A0F', label: 'Midnight Black' },
];
