// Caption presets, fonts, stickers, text style presets and gradient bars
// offered by the caption and text panels.

export type CaptionPresetId =
  | 'editorial_walk_talk'
  | 'see_through_glass'
  | 'rolling_shadowing'
  | 'karaoke_glow'
  | 'spring_bounce'
  | 'clean_sentence_text'
  | 'clean_white'
  | 'clean_black'
  | 'block_white_on_black'
  | 'block_black_on_white'
  | 'lyric_slide_left'
  | 'random_size_scatter'
  | 'gradient_wave'
  | 'comic_slant'
  | 'cyberpunk_neon'
  | 'pill_badge'
  | 'minimal_bar'
  | 'fashion_serif'
  | 'news_flash'
  | 'typewriter_cursor';

export type CleanPresetGroup = 'Lyrics' | 'Tin tức' | 'Học ngôn ngữ';

export interface CaptionPreset {
  id: CaptionPresetId;
  label: string;
  description: string;
  icon: string;
  group?: CleanPresetGroup;
}

export const CaptionPresetCatalog: CaptionPreset[] = [
  { id: 'editorial_walk_talk', label: 'Walk & Talk Lyric (kiểu trình dựng phổ biến)', description: 'Cụm lời nhạc so le bốn bố cục, từ khoá to nổi bật như các trình dựng video quen thuộc', icon: '🚶' },
  { id: 'see_through_glass', label: 'Kính Xuyên Thấu (See-Through Glass)', description: 'Chữ trong suốt đổ dải màu, từ đang đọc phóng to có viền trắng', icon: '🔮' },
  { id: 'rolling_shadowing', label: 'Language Focus', description: 'Câu gốc nổi bật, câu dịch bên dưới, câu kế tiếp mờ để luyện nói theo', icon: '🎧', group: 'Học ngôn ngữ' },
  { id: 'karaoke_glow', label: 'Karaoke Glow', description: 'Đổi màu đúng từ đang đọc, chữ đứng yên, không bóng', icon: '🎤', group: 'Lyrics' },
  { id: 'spring_bounce', label: 'News Underline', description: 'Gạch chân màu nhấn dưới từ đang đọc, chữ giữ nguyên màu', icon: '➖', group: 'Tin tức' },
  { id: 'clean_sentence_text', label: 'Chữ Thuần (Không Hộp)', description: 'Cả câu một màu, không hộp, không hiệu ứng', icon: '🅰️' },
  { id: 'clean_white', label: 'Trắng Điện Ảnh', description: 'Chữ trắng, từ đang đọc to hơn với gạch chân màu nhấn', icon: '🎬' },
  { id: 'clean_black', label: 'Đen Tương Phản', description: 'Chữ đậm tối cho nền sáng, từ đang đọc đổi màu nhấn', icon: '⬛' },
  { id: 'block_white_on_black', label: 'Hộp Đen Chữ Trắng', description: 'Hộp đen mờ phía sau, chữ trắng dễ đọc trên mọi nền', icon: '🔲' },
  { id: 'block_black_on_white', label: 'Hộp Trắng Chữ Đen', description: 'Hộp trắng phía sau, chữ tối sắc nét', icon: '⬜' },
  { id: 'lyric_slide_left', label: 'Lyric Trượt Trái', description: 'Từng cụm ba từ trượt vào từ bên phải, từ đang hát phóng to', icon: '⬅️' },
  { id: 'random_size_scatter', label: 'Lyric Chữ To Nhỏ', description: 'Chữ to nhỏ xen kẽ trên nhiều hàng so le, theo kiểu chữ động của các trình dựng video quen thuộc', icon: '🔠' },
  { id: 'gradient_wave', label: 'Lyrics Sweep', description: 'Màu nhấn quét dần qua từng từ theo thời gian đọc', icon: '🌊', group: 'Lyrics' },
  { id: 'comic_slant', label: 'News Headline', description: 'Chữ in hoa trên bảng tối có vạch màu nhấn bên trái', icon: '📰', group: 'Tin tức' },
  { id: 'cyberpunk_neon', label: 'Lyrics Duotone', description: 'Từ đã đọc sáng màu nhấn, từ sắp tới mờ dần', icon: '🌗', group: 'Lyrics' },
  { id: 'pill_badge', label: 'Word Capsule', description: 'Từ đang đọc nằm trong viên nhộng màu nhấn', icon: '💊', group: 'Học ngôn ngữ' },
  { id: 'minimal_bar', label: 'News Lower Third', description: 'Bảng tối phía dưới, từ đang đọc đổi màu nhấn', icon: '📺', group: 'Tin tức' },
  { id: 'fashion_serif', label: 'Editorial Serif', description: 'Chữ có chân nghiêng thanh lịch, gạch chân mảnh dưới từ đang đọc', icon: '✒️', group: 'Lyrics' },
  { id: 'news_flash', label: 'Bản Tin Thời Sự', description: 'Chỉ hiện từ đang đọc, in hoa thật to, giãn chữ', icon: '⚡' },
  { id: 'typewriter_cursor', label: 'Máy Đánh Chữ', description: 'Chữ được gõ dần trên nền tối với con trỏ nhấp nháy', icon: '⌨️' },
];

export const CLEAN_CAPTION_PRESETS: CaptionPresetId[] = [
  'karaoke_glow',
  'spring_bounce',
  'comic_slant',
  'minimal_bar',
  'pill_badge',
  'rolling_shadowing',
  'gradient_wave',
  'cyberpunk_neon',
  'fashion_serif',
];

const CLEAN = new Set<string>(CLEAN_CAPTION_PRESETS);

/** The presets drawn by the canvas painter (those with a group). */
export function isCleanCaptionPreset(preset: string | undefined | null): boolean {
  return !!preset && CLEAN.has(preset);
}

export type FontCategory = 'sans' | 'display' | 'serif' | 'handwriting';

export interface CatalogFont {
  id: string;
  name: string;
  fontFamily: string;
  category: FontCategory;
  isVietnameseSupported: boolean;
  tag: string;
}

const font = (id: string, name: string, face: string, generic: string, category: FontCategory, vi: boolean): CatalogFont => ({
  id,
  name,
  fontFamily: `"${face}", ${generic}`,
  category,
  isVietnameseSupported: vi,
  tag: vi ? '🇻🇳 Tiếng Việt' : '[EN]',
});

export const FontCatalog: CatalogFont[] = [
  font('montserrat', 'Montserrat (Chữ Gương Chuẩn)', 'Montserrat', 'sans-serif', 'sans', true),
  font('inter', 'Inter (Sắc nét)', 'Inter', 'sans-serif', 'sans', true),
  font('be-vietnam-pro', 'Be Vietnam Pro (Bản địa)', 'Be Vietnam Pro', 'sans-serif', 'sans', true),
  font('outfit', 'Outfit (Bo tròn cao cấp)', 'Outfit', 'sans-serif', 'sans', true),
  font('plus-jakarta', 'Plus Jakarta Sans', 'Plus Jakarta Sans', 'sans-serif', 'sans', true),
  font('space-grotesk', 'Space Grotesk (Tech)', 'Space Grotesk', 'sans-serif', 'sans', true),
  font('roboto', 'Roboto', 'Roboto', 'sans-serif', 'sans', true),
  font('anton', 'Anton (Bản dày Quảng cáo)', 'Anton', 'sans-serif', 'display', true),
  font('archivo-black', 'Archivo Black (Siêu đậm)', 'Archivo Black', 'sans-serif', 'display', true),
  font('bangers', 'Bangers (Comic / Nổi loạn)', 'Bangers', 'cursive', 'display', true),
  font('oswald', 'Oswald (Tiêu đề hẹp)', 'Oswald', 'sans-serif', 'display', true),
  font('playfair', 'Playfair Display (Sang trọng)', 'Playfair Display', 'serif', 'serif', true),
  font('dm-serif', 'DM Serif Display (Biên tập)', 'DM Serif Display', 'serif', 'serif', true),
  font('lora', 'Lora (Văn học)', 'Lora', 'serif', 'serif', true),
  font('caveat', 'Caveat (Viết tay)', 'Caveat', 'cursive', 'handwriting', true),
  font('dancing-script', 'Dancing Script', 'Dancing Script', 'cursive', 'handwriting', true),
  font('pacifico', 'Pacifico (Năng động)', 'Pacifico', 'cursive', 'handwriting', true),
  font('comfortaa', 'Comfortaa (Dễ thương)', 'Comfortaa', 'cursive', 'handwriting', true),
  font('bebas-neue', 'Bebas Neue [EN]', 'Bebas Neue', 'sans-serif', 'display', false),
  font('staatliches', 'Staatliches [EN]', 'Staatliches', 'sans-serif', 'display', false),
  font('black-ops-one', 'Black Ops One (Quân đội) [EN]', 'Black Ops One', 'cursive', 'display', false),
  font('londrina-solid', 'Londrina Solid (Vui nhộn) [EN]', 'Londrina Solid', 'cursive', 'display', false),
  font('cinzel', 'Cinzel (Điện ảnh La Mã) [EN]', 'Cinzel', 'serif', 'serif', false),
  font('abril-fatface', 'Abril Fatface [EN]', 'Abril Fatface', 'serif', 'serif', false),
  font('permanent-marker', 'Permanent Marker [EN]', 'Permanent Marker', 'cursive', 'handwriting', false),
  font('rubik-scribble', 'Rubik Scribble (Phác họa) [EN]', 'Rubik Scribble', 'cursive', 'display', false),
  font('pixelify-sans', 'Pixelify Sans (8-Bit Retro) [EN]', 'Pixelify Sans', 'sans-serif', 'display', false),
];

export interface Sticker {
  id: string;
  name: string;
  category: 'badges' | 'social' | 'arrows' | 'reaction';
  type: 'emoji';
  content: string;
}

const sticker = (id: string, name: string, category: Sticker['category'], content: string): Sticker => ({ id, name, category, type: 'emoji', content });

export const STICKERS: Sticker[] = [
  sticker('stk_verified', 'Đã xác minh', 'badges', '✅'),
  sticker('stk_fire', 'Lửa', 'badges', '🔥'),
  sticker('stk_star', 'Ngôi sao', 'badges', '⭐'),
  sticker('stk_sale', 'Giảm giá', 'badges', '🏷️'),
  sticker('stk_100', '100 điểm', 'badges', '💯'),
  sticker('stk_crown', 'Vương miện', 'badges', '👑'),
  sticker('stk_bell', 'Chuông', 'social', '🔔'),
  sticker('stk_subscribe', 'Đăng ký', 'social', '📺'),
  sticker('stk_arrow_down', 'Mũi tên xuống', 'arrows', '⬇️'),
  sticker('stk_arrow_right', 'Mũi tên phải', 'arrows', '➡️'),
  sticker('stk_arrow_curved', 'Mũi tên cong', 'arrows', '↪️'),
  sticker('stk_point_right', 'Chỉ sang phải', 'arrows', '👉'),
  sticker('stk_point_down', 'Chỉ xuống', 'arrows', '👇'),
  sticker('stk_heart', 'Trái tim', 'reaction', '❤️'),
  sticker('stk_sparkles', 'Lấp lánh', 'reaction', '✨'),
  sticker('stk_smile', 'Cười', 'reaction', '😄'),
  sticker('stk_cool', 'Ngầu', 'reaction', '😎'),
  sticker('stk_mindblown', 'Choáng', 'reaction', '🤯'),
  sticker('stk_rocket', 'Tên lửa', 'reaction', '🚀'),
  sticker('stk_bulb', 'Ý tưởng', 'reaction', '💡'),
];

export interface TextStylePreset {
  id: string;
  name: string;
  desc: string;
  category: 'mirror' | 'neon' | 'bold' | 'editorial' | 'candy' | 'minimal';
  style: {
    fontFamily: string;
    fontSize: number;
    fontWeight: number | 'bold';
    color: string;
    gradient?: { enabled: boolean; colors: string[]; direction: string };
    textShadow?: string;
    textAlign: 'left' | 'center' | 'right';
    backgroundColor?: string;
    borderRadius?: number;
    padding?: string;
    borderColor?: string;
    borderWidth?: number;
  };
  animation: { in: { type: string; duration: number } };
  isMirrorGlass?: boolean;
  mirrorGlassStyle?: string;
}

const mirror = (key: string, styleName: string, name: string, desc: string, from: string, to: string, fontFamily = '"Montserrat", sans-serif'): TextStylePreset => ({
  id: `preset_mirror_${key}`,
  name,
  desc,
  category: 'mirror',
  style: {
    fontFamily,
    fontSize: 54,
    fontWeight: 900,
    color: '#FFFFFF',
    gradient: { enabled: true, colors: [from, to], direction: '135deg' },
    textShadow: '0 4px 18px rgba(0, 0, 0, 0.35)',
    textAlign: 'center',
  },
  animation: { in: { type: 'pop', duration: 0.35 } },
  isMirrorGlass: true,
  mirrorGlassStyle: styleName,
});

const plain = (
  id: string,
  name: string,
  desc: string,
  category: TextStylePreset['category'],
  style: Omit<TextStylePreset['style'], 'textAlign'> & { textAlign?: TextStylePreset['style']['textAlign'] },
  animation = 'fade',
): TextStylePreset => ({
  id,
  name,
  desc,
  category,
  style: { textAlign: 'center', ...style },
  animation: { in: { type: animation, duration: 0.4 } },
});

export const TEXT_STYLE_PRESETS: TextStylePreset[] = [
  mirror('crystal', 'crystal', 'Gương Pha Lê', 'Chữ gương trong suốt kiểu tiêu đề của các trình dựng video quen thuộc', '#FFFFFF', '#94A3B8'),
  mirror('ocean_cyan', 'ocean_cyan', 'Gương Đại Dương', 'Gương xanh biển lấp lánh', '#00F2FE', '#0072FF'),
  mirror('sunset', 'sunset', 'Gương Hoàng Hôn', 'Gương cam đỏ ấm áp', '#FF512F', '#F09819'),
  mirror('gold', 'gold_specular', 'Gương Vàng', 'Gương vàng phản chiếu sang trọng', '#FFD700', '#FF8C00'),
  mirror('cyber_neon', 'cyber_neon', 'Gương Neon', 'Gương tím hồng công nghệ', '#D946EF', '#8B5CF6', '"Space Grotesk", sans-serif'),
  mirror('fire_flare', 'fire_flare', 'Gương Lửa', 'Gương đỏ cam rực cháy', '#FF3D00', '#FF9100'),
  mirror('emerald', 'emerald', 'Gương Ngọc Lục Bảo', 'Gương xanh lục sâu', '#10B981', '#047857', '"Playfair Display", serif'),
  mirror('silver', 'silver_chrome', 'Gương Bạc', 'Gương bạc chrome lạnh', '#F8FAFC', '#64748B'),
  mirror('rose', 'rose_quartz', 'Gương Thạch Anh Hồng', 'Gương hồng dịu', '#F472B6', '#DB2777', '"Be Vietnam Pro", sans-serif'),
  plain('preset_neon_cyan', 'Neon Xanh', 'Chữ phát sáng xanh ngọc', 'neon', { fontFamily: '"Space Grotesk", sans-serif', fontSize: 42, fontWeight: 'bold', color: '#22D3EE', textShadow: '0 0 10px #22D3EE, 0 0 25px rgba(34, 211, 238, 0.7)' }),
  plain('preset_neon_pink', 'Neon Hồng', 'Chữ phát sáng hồng', 'neon', { fontFamily: '"Montserrat", sans-serif', fontSize: 42, fontWeight: 800, color: '#F43F5E', textShadow: '0 0 12px #F43F5E, 0 0 30px rgba(244, 63, 94, 0.8)' }),
  plain('preset_bold_caption', 'Phụ Đề Đậm', 'Chữ đen siêu đậm trên nền vàng', 'bold', { fontFamily: '"Anton", sans-serif', fontSize: 46, fontWeight: 900, color: '#000000', backgroundColor: '#FFE600', borderRadius: 12, padding: '8px 18px' }, 'pop'),
  plain('preset_archivo_black', 'Archivo Black', 'Tiêu đề dày viền đen', 'bold', { fontFamily: '"Archivo Black", sans-serif', fontSize: 48, fontWeight: 900, color: '#FFFFFF', borderColor: '#000000', borderWidth: 4, textShadow: '0 4px 12px rgba(0,0,0,0.9)' }, 'pop'),
  plain('preset_comic_bangers', 'Comic Bangers', 'Chữ truyện tranh vàng viền đen', 'bold', { fontFamily: '"Bangers", cursive', fontSize: 52, fontWeight: 'bold', color: '#FBBF24', borderColor: '#000000', borderWidth: 3 }, 'pop'),
  plain('preset_editorial_luxury', 'Biên Tập Sang Trọng', 'Chữ có chân thanh lịch', 'editorial', { fontFamily: '"Playfair Display", serif', fontSize: 40, fontWeight: 700, color: '#F8FAFC', textShadow: '0 2px 8px rgba(0,0,0,0.6)' }),
  plain('preset_dm_serif', 'DM Serif', 'Tiêu đề tạp chí', 'editorial', { fontFamily: '"DM Serif Display", serif', fontSize: 42, fontWeight: 400, color: '#FEF08A' }),
  plain('preset_candy_pop', 'Kẹo Ngọt', 'Chữ trắng trên viên kẹo hồng', 'candy', { fontFamily: '"Comfortaa", cursive', fontSize: 38, fontWeight: 700, color: '#FFFFFF', backgroundColor: '#EC4899', borderRadius: 16, padding: '8px 20px' }, 'pop'),
  plain('preset_creative_pacifico', 'Pacifico Sáng Tạo', 'Chữ viết tay năng động', 'candy', { fontFamily: '"Pacifico", cursive', fontSize: 44, fontWeight: 400, color: '#38BDF8', textShadow: '0 3px 10px rgba(0,0,0,0.5)' }),
  plain('preset_clean_badge', 'Nhãn Gọn', 'Chữ nhỏ gọn trên nhãn tối', 'minimal', { fontFamily: '"Inter", sans-serif', fontSize: 36, fontWeight: 600, color: '#FFFFFF', backgroundColor: 'rgba(15, 23, 42, 0.85)', borderRadius: 10, padding: '6px 16px' }),
  plain('preset_tech_code', 'Mã Công Nghệ', 'Chữ xanh kiểu lập trình trên nền tối', 'minimal', { fontFamily: '"Space Grotesk", sans-serif', fontSize: 36, fontWeight: 700, color: '#10B981', backgroundColor: '#064E3B', borderRadius: 8, padding: '6px 14px' }, 'typewriter'),
];

export interface GradientBar {
  id: string;
  name: string;
  color: string;
  opacity: number;
  heightPercent: number;
  previewGradient: string;
}

const bar = (id: string, name: string, color: string, opacity: number): GradientBar => ({
  id,
  name,
  color,
  opacity,
  heightPercent: 35,
  previewGradient: `linear-gradient(to top, ${color} 0%, transparent 100%)`,
});

export const GRADIENT_BARS: GradientBar[] = [
  bar('grad_dark_slate', 'Dark Slate (Tin Tức Chuẩn)', '#0F172A', 0.9),
  bar('grad_breaking_red', 'Breaking Red (Tin Nóng)', '#991B1B', 0.9),
  bar('grad_navy_blue', 'Navy Blue (Thời Sự)', '#1E3A8A', 0.9),
  bar('grad_deep_purple', 'Deep Purple (Điện Ảnh)', '#581C87', 0.85),
  bar('grad_emerald_green', 'Emerald (Kinh Tế)', '#065F46', 0.88),
];
