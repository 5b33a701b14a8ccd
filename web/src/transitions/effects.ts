// The 56 picture and sound effects in display order, with the drawer's category tabs.
import type { CatalogCategory } from './catalog';

export type EffectCategoryId = 'audio' | 'glitch' | 'light' | 'distortion' | 'color' | 'camera';

export interface EffectEntry {
  id: string;
  name: string;
  category: EffectCategoryId;
  tag: string;
  desc: string;
  icon: string;
  gradient: string;
}

export interface EffectCategory {
  id: string;
  name: string;
  vi?: string;
  en?: string;
}

export const EFFECT_CATEGORIES: readonly EffectCategory[] = [
  { id: 'all', name: 'All', vi: 'Tất cả', en: 'All' },
  { id: 'audio', name: 'Audio & Waveform', vi: 'Sóng âm & Âm thanh', en: 'Audio & Waveform' },
  { id: 'glitch', name: 'Glitch & Retro' },
  { id: 'light', name: 'Light & Glow', vi: 'Ánh sáng & Rực rỡ', en: 'Light & Glow' },
  { id: 'distortion', name: 'Distortion & Blur', vi: 'Biến dạng & Mờ', en: 'Distortion & Blur' },
  { id: 'color', name: 'Color & Art', vi: 'Màu sắc & Nghệ thuật', en: 'Color & Art' },
  { id: 'camera', name: 'Camera & Film', vi: 'Máy quay & Phim nhựa', en: 'Camera & Film' },
];

export function effectCategoryLabel(c: EffectCategory | CatalogCategory, isVietnamese: boolean): string {
  const label = isVietnamese ? c.vi : c.en;
  return label || ('name' in c ? c.name : c.en);
}

const GRADIENTS: Record<EffectCategoryId, string> = {
  audio: 'from-emerald-500 to-teal-600',
  glitch: 'from-fuchsia-500 to-cyan-500',
  light: 'from-amber-400 to-orange-600',
  distortion: 'from-sky-500 to-indigo-600',
  color: 'from-pink-500 to-violet-600',
  camera: 'from-slate-500 to-stone-700',
};

type Row = [id: string, name: string, tag: string, desc: string, icon: string];

const ROWS: Record<EffectCategoryId, Row[]> = {
  audio: [
    ['audio_waveform', 'Audio Waveform', 'Canvas Bars', 'Thanh sóng âm nhảy theo nhịp ở cuối khung hình', '🎵'],
    ['concat_audio_echo', 'Echo', 'Concat Audio', 'Tiếng vọng lặp lại như trong hang động', '🔁'],
    ['concat_cathedral', 'Cathedral Reverb', 'Concat Audio', 'Âm vang rộng như trong thánh đường', '⛪'],
    ['concat_chipmunk', 'Chipmunk Voice', 'Concat Audio', 'Giọng cao vút vui nhộn như sóc chuột', '🐿️'],
    ['concat_megaphone', 'Megaphone', 'Concat Audio', 'Giọng qua loa phóng thanh, dải tần hẹp', '📢'],
    ['concat_robot', 'Robot Voice', 'Concat Audio', 'Giọng máy móc như người máy', '🤖'],
    ['concat_whisper', 'Whisper', 'Concat Audio', 'Giọng thì thầm nhẹ và gần', '🤫'],
    ['concat_voice_enhance', 'Voice Enhance', 'Concat Audio', 'Làm giọng nói rõ và ấm hơn', '🎙️'],
  ],
  glitch: [
    ['horizontal_scanline_rgb_glitch', 'Scanline RGB Glitch', 'PixiJS Glitch', 'Nhiễu quét ngang tách kênh màu RGB', '📺'],
    ['vhs_retro_tape_noise', 'VHS Tape Noise', 'Retro Noise', 'Nhiễu băng từ VHS hoài cổ', '📼'],
    ['crt_monitor_curvature', 'CRT Monitor', 'CRT Shader', 'Màn hình CRT cong với vạch quét', '🖥️'],
    ['rgb_split_chromatic', 'RGB Split', 'Chromatic', 'Tách lệch ba kênh màu đỏ, lục, lam', '🌈'],
    ['pixel_mosaic_shatter', 'Pixel Mosaic', 'Pixi Mosaic', 'Vỡ khung hình thành các ô điểm ảnh', '🧩'],
    ['halftone_pop_art', 'Halftone Pop Art', 'Halftone', 'Chấm in halftone phong cách pop art', '🔴'],
    ['ascii_matrix_rain', 'ASCII Matrix Rain', 'ASCII', 'Mưa ký tự xanh như trong Ma trận', '💻'],
    ['cross_hatch_sketch', 'Cross-Hatch Sketch', 'Sketch', 'Nét gạch chéo như tranh phác chì', '✏️'],
    ['concat_chromatic_aberration', 'Chromatic Aberration', 'Concat FX', 'Viền màu lệch như ống kính rẻ tiền', '🔮'],
    ['concat_glitch_warp', 'Glitch Warp', 'Concat FX', 'Khung hình giật và méo theo nhịp', '⚡'],
  ],
  light: [
    ['godray_volumetric_light', 'God Rays', 'Volumetric', 'Tia sáng xuyên qua không gian', '☀️'],
    ['advanced_bloom_dreamy', 'Dreamy Bloom', 'Pixi Bloom', 'Vùng sáng lan toả mơ màng', '💫'],
    ['neon_cyber_glow', 'Neon Cyber Glow', 'Glow', 'Viền sáng neon phong cách cyberpunk', '🌃'],
    ['prism_rainbow_flare', 'Prism Flare', 'Lens Flare', 'Lóa sáng cầu vồng qua lăng kính', '🔆'],
    ['golden_bokeh_particles', 'Golden Bokeh', 'Particles', 'Hạt bokeh vàng lấp lánh bay lơ lửng', '✨'],
    ['specular_metallic_sheen', 'Metallic Sheen', 'Specular', 'Vệt sáng kim loại lướt qua khung hình', '🪙'],
    ['strobe_flash_beat', 'Strobe Flash', 'Beat Flash', 'Nháy sáng theo nhịp nhạc', '💥'],
    ['flash_blast_silhouette', 'Flash Blast', 'Silhouette', 'Bùng sáng trắng để lại bóng đen', '🌟'],
    ['night_vision_military', 'Night Vision', 'Night Vision', 'Kính nhìn đêm quân sự màu xanh lục', '🪖'],
    ['concat_bloom_pulse', 'Bloom Pulse', 'Concat FX', 'Ánh sáng phập phồng theo nhịp', '💡'],
    ['concat_film_burn', 'Film Burn', 'Concat FX', 'Vệt cháy phim loé sáng ở rìa', '🔥'],
    ['concat_halation', 'Halation', 'Concat FX', 'Quầng đỏ quanh vùng sáng như phim nhựa', '🌅'],
  ],
  distortion: [
    ['shockwave_water_ripple', 'Shockwave Ripple', 'Pixi Shockwave', 'Sóng xung kích lan ra như mặt nước', '🌊'],
    ['liquid_wave_distortion', 'Liquid Wave', 'Displacement', 'Khung hình uốn lượn như chất lỏng', '💧'],
    ['twist_vortex_swirl', 'Vortex Swirl', 'Twist', 'Xoáy hút vào tâm khung hình', '🌀'],
    ['bulge_pinch_lens', 'Bulge Lens', 'Bulge Pinch', 'Phồng hoặc chụm như ống kính mắt cá', '🔍'],
    ['radial_zoom_warp', 'Radial Zoom', 'Zoom Blur', 'Mờ phóng to toả ra từ tâm', '🎯'],
    ['motion_blur_velocity', 'Motion Blur', 'Motion Blur', 'Vệt mờ chuyển động tốc độ cao', '💨'],
    ['perspective_3d_float', '3D Float', 'Perspective', 'Khung hình nghiêng trôi trong không gian 3D', '🧊'],
    ['water_puddle_reflection', 'Puddle Reflection', 'Reflection', 'Phản chiếu gợn sóng như vũng nước', '🪞'],
    ['concat_swirl', 'Swirl', 'Concat FX', 'Xoáy nhẹ chuyển động quanh tâm', '🍥'],
  ],
  color: [
    ['thermal_heatmap_matrix', 'Thermal Heatmap', 'Color Map', 'Bản đồ nhiệt như camera hồng ngoại', '🌡️'],
    ['duotone_cyber_pink_cyan', 'Duotone Pink Cyan', 'Duotone', 'Hai tông hồng và xanh cyan', '🎨'],
    ['sobel_edge_neon_lines', 'Neon Edges', 'Sobel Edge', 'Viền cạnh phát sáng như nét neon', '🖍️'],
    ['technicolor_vintage_film', 'Technicolor', 'Color Matrix', 'Màu Technicolor của phim cổ điển', '🎞️'],
    ['polaroid_fade_warm', 'Polaroid Warm', 'Color Matrix', 'Tông ấm phai màu như ảnh Polaroid', '📷'],
    ['lsd_psychedelic_shift', 'Psychedelic Shift', 'Hue Shift', 'Màu sắc biến đổi liên tục ảo giác', '🍄'],
    ['grayscale_underlayer_push', 'Grayscale Push', 'Grayscale', 'Chuyển dần sang đen trắng', '⚫'],
    ['color_wash_tint', 'Color Wash', 'Tint', 'Phủ một lớp màu lên toàn khung hình', '🖌️'],
  ],
  camera: [
    ['tilt_shift_miniature', 'Tilt-Shift Miniature', 'Tilt Shift', 'Làm mờ hai đầu như cảnh thu nhỏ', '🏙️'],
    ['kenburns_continuous_zoom', 'Ken Burns Zoom', 'Ken Burns', 'Phóng to chậm và liên tục', '🔎'],
    ['film_grain_vintage', 'Vintage Film Grain', 'Film Grain', 'Hạt nhiễu phim nhựa cổ điển', '🎬'],
    ['kaleidoscope_8x_mirror', 'Kaleidoscope 8x', 'Mirror', 'Gương vạn hoa tám cánh', '🔯'],
    ['kawase_frosted_glass', 'Frosted Glass', 'Kawase Blur', 'Mờ như nhìn qua kính mờ', '🧊'],
    ['vignette_dark_corner', 'Dark Vignette', 'Vignette', 'Tối dần ở bốn góc khung hình', '⭕'],
    ['cartoon_outline_stroke', 'Cartoon Outline', 'Outline', 'Viền nét đậm như phim hoạt hình', '🖊️'],
    ['concat_falling_dust', 'Falling Dust', 'Concat FX', 'Bụi rơi lơ lửng trong ánh sáng', '🌫️'],
    ['concat_cinematic_rain', 'Cinematic Rain', 'Concat FX', 'Mưa rơi phong cách điện ảnh', '🌧️'],
  ],
};

const ALL: EffectEntry[] = (Object.keys(ROWS) as EffectCategoryId[]).flatMap((category) =>
  ROWS[category].map(([id, name, tag, desc, icon]) => ({ id, name, category, tag, desc, icon, gradient: GRADIENTS[category] })),
);

const isConcat = (e: EffectEntry) => e.id.startsWith('concat_');

/** Display order: the effects with their own previews first, then the "concat_" ones. */
export const EffectCatalog: readonly EffectEntry[] = [...ALL.filter((e) => !isConcat(e)), ...ALL.filter(isConcat)];

export const EFFECT_PREVIEW_SECONDS = 1.5;

/** The preview picture of an effect, or null when it shows its icon. */
export function effectPreviewUrl(id: string): string | null {
  return id.startsWith('concat_') ? null : '/previews/effects/' + id + '.gif';
}
