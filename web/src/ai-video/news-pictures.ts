// The 60-second news' picture styles and the words shown for the pictures.
import type { WizardState } from './wizard-state';

export const NEWS_IMAGE_STYLES = [
  { id: 'news_finance_dark', vi: 'Kinh Tế & Thị Trường 3D', en: '3D Financial Market', short: 'Kinh Tế 3D (Dark)', descVi: 'Biểu đồ 3D nền tối cho tin thị trường', descEn: 'Dark 3D charts for market news' },
  { id: 'news_finance_light', vi: 'Kinh Tế Vĩ Mô & Tăng Trưởng', en: '3D Macro & Growth', short: 'Kinh Tế 3D (Light)', descVi: 'Đồ họa 3D sáng cho tin vĩ mô', descEn: 'Light 3D graphics for macro news' },
  { id: 'news_cinematic_film', vi: 'Ảnh Điện Ảnh Chân Thật', en: 'Cinematic Film Art', short: 'Điện ảnh', descVi: 'Khung hình chân thật như phim', descEn: 'Film-like realistic frames' },
  { id: 'news_infographic_map', vi: 'Infographic & Bản Đồ Sơ Đồ', en: 'Visual Journalism Map', short: 'Infographic', descVi: 'Bản đồ, sơ đồ và số liệu trực quan', descEn: 'Maps, diagrams and visual figures' },
  { id: 'news_doodle_sketch', vi: 'Phác Thảo Bút Kim & Marker', en: 'Editorial Doodle Sketch', short: 'Doodle Vẽ Tay', descVi: 'Nét vẽ tay bút kim và marker', descEn: 'Hand-drawn pen and marker lines' },
  { id: 'news_vox_collage', vi: 'Vox Media Cắt Ghép Xé Giấy', en: 'Vox Torn Paper Collage', short: 'Vox Collage', descVi: 'Cắt ghép giấy xé kiểu Vox', descEn: 'Vox-style torn paper collage' },
  { id: 'news_colored_manga', vi: 'Manga / Comic Sắc Nét', en: 'Sharp Manga Comic', short: 'Manga', descVi: 'Truyện tranh màu nét sắc', descEn: 'Crisp coloured comic panels' },
] as const;

/** The second line of an AI picture count button. */
export function newsCountHint(n: number): string {
  if (n <= 3) return '~' + Math.round(60 / n) + 's';
  return n === 4 ? '~15s/ảnh' : 'Max';
}

/** The summary's words for the news pictures. */
export function newsPicturesSummary(s: Pick<WizardState, 'newsImageMode' | 'newsCustomImages' | 'newsImageStyle' | 'newsImageCount'>, isVietnamese: boolean): string {
  if (s.newsImageMode === 'custom_upload') {
    const n = s.newsCustomImages.length;
    return isVietnamese ? 'Tự tải (' + n + ' ảnh)' : 'Custom (' + n + ' images)';
  }
  if (!isVietnamese) return s.newsImageStyle.replace(/^news_/, '') + ' (' + s.newsImageCount + ' images)';
  const short = NEWS_IMAGE_STYLES.find((x) => x.id === s.newsImageStyle)?.short ?? 'Infographic';
  return short + ' (' + s.newsImageCount + ' ảnh)';
}
