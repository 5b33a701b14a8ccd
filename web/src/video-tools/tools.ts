// The six tools, in the order the screen lists them.
import type { ToolId } from './rules';

type Pair = [vi: string, en: string];

export interface ToolInfo {
  id: ToolId;
  title: Pair;
  badge: Pair;
  description: Pair;
  icon: string;
  gradient: string;
}

export const TOOLS: ToolInfo[] = [
  {
    id: 'crop', icon: '✂️', gradient: 'from-indigo-500 to-sky-500',
    title: ['Cắt xén Video (Crop)', 'Crop Video'], badge: ['Giữ size gốc', 'Preserve Quality'],
    description: ['Cắt xén khung hình theo tỷ lệ 16:9, 9:16, 1:1 hoặc tự do mà vẫn giữ trọn vẹn chất lượng gốc.', 'Crop video frame to 16:9, 9:16, 1:1 or custom box while preserving source quality.'],
  },
  {
    id: 'trim', icon: '⏱️', gradient: 'from-amber-500 to-orange-600',
    title: ['Cắt ngắn Video (Trim)', 'Trim Video'], badge: ['Nhanh & Chuẩn', 'High Precision'],
    description: ['Cắt lấy đoạn mong muốn với thanh trượt timeline trực quan chính xác từng mili-giây.', 'Trim start and end points with high-precision visual filmstrip scrubber.'],
  },
  {
    id: 'resize', icon: '🗜️', gradient: 'from-emerald-500 to-teal-600',
    title: ['Thay đổi kích thước & Nén', 'Resize & Compress'], badge: ['Tiết kiệm dung lượng', 'Reduce Size'],
    description: ['Giảm dung lượng tệp MP4 hoặc tăng/giảm độ phân giải 4K, 1080p, 720p với thanh trượt nén.', 'Compress MP4 file size or upscale/downscale to 4K, 1080p, 720p with compression slider.'],
  },
  {
    id: 'merge', icon: '🔗', gradient: 'from-fuchsia-500 to-pink-600',
    title: ['Ghép nối Video (Merge)', 'Merge Videos'], badge: ['Ghép đa tệp', 'Multi-clip Stitch'],
    description: ['Ghép 2 hay nhiều video clip liên tiếp thành 1 video duy nhất với thứ tự tuỳ chỉnh.', 'Combine 2 or more video clips sequentially into a single seamless video.'],
  },
  {
    id: 'gif', icon: '🎞️', gradient: 'from-violet-500 to-purple-700',
    title: ['Chuyển đổi sang GIF', 'Convert to GIF'], badge: ['HD Palette', 'HD Palette'],
    description: ['Tạo ảnh động GIF siêu nét từ video clip ngắn với bộ lọc màu tối ưu Lanczos HD.', 'Convert short video clips into crystal-clear animated GIFs with optimized HD palette.'],
  },
  {
    id: 'audio', icon: '🎵', gradient: 'from-rose-500 to-red-600',
    title: ['Tách & Xuất Âm Thanh (Audio)', 'Extract Audio'], badge: ['MP3 / WAV', 'MP3 / WAV'],
    description: ['Tách âm thanh từ video sang tệp MP3 (320kbps Studio) hoặc WAV (Lossless PCM 44.1kHz).', 'Extract audio tracks from video into high-quality MP3 (320kbps) or lossless WAV (PCM 44.1kHz).'],
  },
];

export function toolInfo(id: ToolId): ToolInfo {
  return TOOLS.find((x) => x.id === id) ?? TOOLS[0]!;
}
