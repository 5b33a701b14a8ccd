// The style catalogue shown in the wizard's first step and on the tab's home.
export interface StyleCard {
  id: string;
  /** Title lines, Vietnamese and English. */
  vi: string[];
  en: string[];
  sub?: [string, string];
  hot?: boolean;
}

export interface StyleGroup {
  heading: [string, string];
  cards: StyleCard[];
}

export const STYLE_GROUPS: StyleGroup[] = [
  {
    heading: ['Video Ngắn Doanh Nghiệp', 'Business Short Videos'],
    cards: [
      {
        id: 'business_short_video',
        vi: ['Kho Mẫu Video Ngắn Doanh Nghiệp'],
        en: ['Business Short Video Templates'],
        sub: ['Strobe Teaser, Cinematic Showcase 22s & Motion Video 60fps đỉnh cao', 'Strobe Teaser, Cinematic Showcase 22s & 60fps Business Motion'],
      },
    ],
  },
  {
    heading: ['Tin Tức & Điểm Tin 60s (Video News)', '60s Video News & Daily Digest'],
    cards: [
      {
        id: 'video_news_60s',
        vi: ['Bản Tin Thời Sự 60s', '(Breaking News)'],
        en: ['60s Video News & Daily Digest'],
        sub: [
          'Tự động đọc bài báo từ Link hoặc Dán văn bản, tóm tắt tin tức 60s TikTok, hiệu ứng Ken Burns & thanh tin vắn',
          'Auto-crawl news links or paste text, generate 60s TikTok breaking news reels with Ken Burns & live ticker',
        ],
      },
    ],
  },
  {
    heading: ['Minh Họa & Vẽ Tay', 'Illustrative'],
    cards: [
      { id: 'financial_editorial_motion', vi: ['Financial Editorial Motion'], en: ['Financial Editorial Motion'], hot: true },
      { id: 'whiteboard_stream_hand', vi: ['Whiteboard Tay Vẽ'], en: ['Whiteboard Stream'], hot: true },
      { id: 'handdrawn_fast_doodle', vi: ['Phác Chì & Màu Nước'], en: ['Doodle Quick'] },
      { id: 'character_animation', vi: ['Mascot / Người Que'], en: ['Mascot & Character'] },
    ],
  },
  {
    heading: ['Chuyển Động & Diễn Giải', 'Motion & Explainer'],
    cards: [
      { id: 'music_video_studio', vi: ['Music Video Studio', '(Kinetic Lyrics & Beat)'], en: ['Music Video Studio', '(Kinetic Lyrics & Beat)'], hot: true },
      { id: 'universal_claude_motion', vi: ['Universal Claude Motion', '(Prompt-to-Code)'], en: ['Universal Claude Motion', '(Prompt-to-Code)'], hot: true },
      { id: 'apple_modern_motion', vi: ['Modern Motion Ads', '(Kịch Bản Mẫu)'], en: ['Modern Motion Ads', '(Showcase Template)'] },
      { id: 'dialogue_scene', vi: ['Hội Thoại 2 Người'], en: ['Dialogue Scene'] },
      { id: 'science_explainer', vi: ['Khoa Học STEM'], en: ['Science Explainer'], hot: true },
      { id: 'vox_paper_cutout', vi: ['Cắt Giấy VOX / Collage', '(Phóng Sự Điều Tra)'], en: ['VOX Paper Cutout', '(Documentary Collage)'], hot: true },
    ],
  },
  {
    heading: ['Video Phụ Đề & Học Ngoại Ngữ', 'Video Subtitle & Languages'],
    cards: [
      { id: 'learn_language_video', vi: ['Video Học Ngoại Ngữ', '(Song Ngữ Chuẩn)'], en: ['Learn Language Video', '(Bilingual Preset)'], hot: true },
      { id: 'movie_short_subtitle', vi: ['Movie Short Subtitle', '(Phim & Mờ Viền)'], en: ['Movie Short Subtitle', '(Blurred Border Film)'], hot: true },
      { id: 'video_news_short', vi: ['Video News Short', '(Tin Tức Gradient 1/3)'], en: ['Video News Short', '(1/3 Gradient News)'], hot: true },
    ],
  },
];

export const EMPTY_PROJECT_CARD = {
  vi: 'Dự Án Trống (Tải Lên Tự Do)',
  en: 'Empty Project (Custom Upload)',
  subVi: 'Tự do upload ảnh, video clip, nhạc để cắt ghép và tạo phụ đề tự động',
  subEn: 'Upload your own media & audio clips to edit and create captions',
};
