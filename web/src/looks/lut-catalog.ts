// The built-in looks: categories in tab order and the 73 presets.

export interface LutCategory {
  id: string;
  nameVi: string;
  nameEn: string;
}

export interface LutPreset {
  id: string;
  nameVi: string;
  nameEn?: string;
  category: string;
  cubeUrl: string;
  previewUrl?: string;
  defaultIntensity: number;
  descriptionVi?: string;
  descriptionEn?: string;
}

export const LUT_CATEGORIES: LutCategory[] = [
  { id: 'all', nameVi: 'Tất cả', nameEn: 'All' },
  { id: 'concat_hot', nameVi: 'Concat Hot (45+ Màu)', nameEn: 'Concat Hot (45+ LUTs)' },
  { id: 'cinematic', nameVi: 'Điện ảnh & Hollywood', nameEn: 'Cinematic' },
  { id: 'vintage_film', nameVi: 'Phim Cổ Điển & Kodak', nameEn: 'Vintage Film' },
  { id: 'moody_dark', nameVi: 'Tone Tối & Huyền Ảo', nameEn: 'Moody & Dark' },
  { id: 'vibrant_nature', nameVi: 'Tươi Sáng & Rực Rỡ', nameEn: 'Vibrant & Pop' },
  { id: 'travel_urban', nameVi: 'Du Lịch & Phố Thị', nameEn: 'Travel & Urban' },
  { id: 'custom', nameVi: 'Tùy chỉnh (Đã tải lên)', nameEn: 'Custom Uploads' },
];

export const LUT_BASE_URL = '/assets/luts/';
export const LUT_PREVIEW_BASE_URL = '/assets/luts/previews/';
export const CUSTOM_LUT_ID = 'custom_user_lut';
export const DEFAULT_LUT_INTENSITY = 0.85;

export function cubeUrlFor(file: string): string {
  return `${LUT_BASE_URL}${file}.cube`;
}

// [id, Vietnamese label, English label, Vietnamese description, English description]
type Row = [string, string, string, string, string];

const OWN_FILES: Record<string, Row[]> = {
  cinematic: [
    ['Cinematic_Teal_LUT_Studio_Orange', 'Teal & Cam Điện Ảnh', 'Teal & Orange Studio', 'Bóng đổ xanh teal, da người cam ấm', 'Teal shadows with warm orange skin'],
    ['OPEN___Hollywood_LUTs_Pro', 'Hollywood Bom Tấn', 'Hollywood Blockbuster', 'Tương phản mạnh kiểu phim bom tấn', 'Punchy blockbuster contrast'],
    ['LookupTableCinematicGradePresetpro', 'Tẩy Bạc Điện Ảnh', 'Bleach Bypass Grade', 'Giảm màu, tương phản gắt', 'Desaturated with hard contrast'],
    ['LUTsFilmmakerPresetpro', 'Nhà Làm Phim Mùa Thu', 'Autumn Filmmaker', 'Tông ấm mùa thu, lá vàng cam', 'Warm autumn tones'],
    ['LUTsFilmicPresetpro', 'Filmic Mềm', 'Soft Filmic', 'Đen nhẹ, tương phản mềm', 'Lifted blacks, gentle contrast'],
    ['punch_overlay_lut_filmbro', 'Punch Rực Rỡ', 'Punch Overlay', 'Tương phản và màu đậm', 'Bold contrast and colour'],
    ['OPEN___Binary_Code_LUTs_Pro', 'Mã Nhị Phân Neon', 'Binary Code Neon', 'Tím hồng và xanh neon kiểu cyberpunk', 'Cyberpunk magenta and cyan'],
  ],
  vintage_film: [
    ['OPEN___Kodak_Color_LUTs_Pro', 'Kodak Màu Ấm', 'Kodak Color', 'Da ấm, màu phim nhẹ nhàng', 'Warm skin, gentle film colour'],
    ['LUTsPolaroidColorPresetpro', 'Polaroid Cổ Điển', 'Polaroid Color', 'Bạc màu, đen nâng, ảnh lấy liền', 'Faded instant-film look'],
    ['OPEN___FUJ_Astia_LUT_SP', 'Fuji Astia', 'Fuji Astia', 'Màu trầm kiểu classic chrome', 'Muted classic-chrome colour'],
    ['LUTsVelvia100Presetpro', 'Velvia 100', 'Velvia 100', 'Màu bão hòa mạnh cho phong cảnh', 'Strongly saturated landscapes'],
    ['LUTSAgfaUltraPresetpro', 'Agfa Ultra', 'Agfa Ultra', 'Màu đậm, ấm', 'Rich warm colour'],
    ['LUTsAgfaOptimaPresetpro', 'Agfa Optima Thập Niên 70', 'Agfa Optima 70s', 'Vàng cũ, bạc màu thập niên 70', 'Faded yellow seventies'],
    ['LUTsColor400Presetpro', 'Color 400', 'Color 400', 'Máy ảnh số đời đầu, hơi xanh lá', 'Early digicam, slightly green'],
    ['OPEN___Neopan_LUT_Pro', 'Neopan Đen Trắng', 'Neopan Mono', 'Đen trắng tương phản cao', 'High-contrast black and white'],
    ['LUTsFashionFilmPresetpro', 'Phim Thời Trang', 'Fashion Film', 'Màu trầm sang trọng', 'Muted editorial film'],
    ['LUTsFashionPresetpro', 'Thời Trang', 'Fashion', 'Sáng sạch, da đẹp', 'Clean and bright with good skin'],
  ],
  moody_dark: [
    ['LUTsMoodyStock', 'Moody Stock', 'Moody Stock', 'Bạc màu, xanh rêu kiểu băng VHS', 'Faded VHS greens'],
    ['OPEN___Moody_Lake_LUT_Pro', 'Hồ Trầm Mặc', 'Moody Lake', 'Lạnh, giảm màu kiểu Bắc Âu', 'Cold, muted Nordic tones'],
    ['OPEN___Midnight_LUTs_Pro', 'Nửa Đêm', 'Midnight', 'Gần đen trắng, tối và lạnh', 'Near-mono, dark and cold'],
    ['OPEN___Mood_LUT', 'Tâm Trạng', 'Mood', 'Tối, giảm màu', 'Dark and muted'],
    ['LUTsSandstormStockpresets', 'Bão Cát', 'Sandstorm', 'Vàng cát, bạc màu', 'Dusty sand tones'],
  ],
  vibrant_nature: [
    ['OPEN___Vibrant_Light_LUTs_Pro', 'Ánh Sáng Rực Rỡ', 'Vibrant Light', 'Sáng, màu tươi', 'Bright and vivid'],
    ['OPEN___Flat_Pop_LUTs_Pro', 'Flat Pop', 'Flat Pop', 'Phẳng, sáng như sữa', 'Flat and milky bright'],
    ['OPEN___Lush_Land_LUTs_Pro', 'Đất Xanh Tươi', 'Lush Land', 'Cây lá xanh đậm', 'Deep lush greens'],
    ['LUTsGoldenLightPresetpro', 'Nắng Vàng', 'Golden Light', 'Ánh nắng giờ vàng', 'Golden-hour sunlight'],
    ['OPEN___Cine_Green_LUTs_Pro', 'Xanh Điện Ảnh', 'Cine Green', 'Tông xanh matcha', 'Matcha green cast'],
  ],
  travel_urban: [
    ['LUTsSantoriniPresetpro', 'Santorini', 'Santorini', 'Trời biển xanh, tường trắng ấm', 'Blue sea and sky, warm whites'],
    ['LUTsSeaBreezePresetpro', 'Gió Biển', 'Sea Breeze', 'Mát lạnh mùa đông', 'Cool winter air'],
    ['OPEN___Cali_Vibes_LUTs_Pro', 'Cali Vibes', 'Cali Vibes', 'Nắng ấm California', 'Warm California sun'],
    ['OPEN___City_Skyline_LUTs_Pro', 'Đường Chân Trời Thành Phố', 'City Skyline', 'Hồng tím kiểu vaporwave', 'Vaporwave pink and purple'],
    ['LUTsStreetCarPresetpro', 'Phố Đêm', 'Street Car', 'Bóng đổ xanh, phố Tokyo', 'Teal-shadowed Tokyo streets'],
    ['LUTsTravelFilmPresetpro', 'Phim Du Lịch', 'Travel Film', 'Tương phản và màu kiểu phim tài liệu', 'Documentary contrast and colour'],
    ['OPEN___Warm_Haze_LUTs_Pro', 'Sương Ấm', 'Warm Haze', 'Mờ ấm, đồng thau', 'Warm bronze haze'],
    ['LUTsPastelMorningPresetpro', 'Buổi Sáng Pastel', 'Pastel Morning', 'Pastel nhẹ, mơ màng', 'Soft dreamy pastels'],
    ['LUTsVibePresetpro', 'Vibe', 'Vibe', 'Lo-fi bạc màu ấm', 'Warm faded lo-fi'],
  ],
};

/** The 37 presets that reuse a file, with the look's name. */
const SHARED_FILES: [string, string, string][] = [
  ['concat_autumn', 'LUTsFilmmakerPresetpro', 'Autumn'],
  ['concat_bleach_bypass', 'LookupTableCinematicGradePresetpro', 'Bleach Bypass'],
  ['concat_bronze', 'OPEN___Warm_Haze_LUTs_Pro', 'Bronze'],
  ['concat_classic_chrome', 'OPEN___FUJ_Astia_LUT_SP', 'Classic Chrome'],
  ['concat_cyberpunk', 'OPEN___Binary_Code_LUTs_Pro', 'Cyberpunk'],
  ['concat_daydream', 'LUTsPastelMorningPresetpro', 'Daydream'],
  ['concat_digicam', 'LUTsColor400Presetpro', 'Digicam'],
  ['concat_golden_hour', 'LUTsGoldenLightPresetpro', 'Golden Hour'],
  ['concat_high_contrast_mono', 'OPEN___Neopan_LUT_Pro', 'High Contrast Mono'],
  ['concat_lofi', 'LUTsVibePresetpro', 'Lofi'],
  ['concat_matcha', 'OPEN___Cine_Green_LUTs_Pro', 'Matcha'],
  ['concat_milk', 'OPEN___Flat_Pop_LUTs_Pro', 'Milk'],
  ['concat_noir', 'OPEN___Midnight_LUTs_Pro', 'Noir'],
  ['concat_peach', 'OPEN___Shorey__LUT_SP', 'Peach'],
  ['concat_polaroid', 'LUTsPolaroidColorPresetpro', 'Polaroid'],
  ['concat_retro_70s', 'LUTsAgfaOptimaPresetpro', 'Retro 70s'],
  ['concat_super_8', 'OPEN___Film_Roll_LUTs_Pro', 'Super 8'],
  ['concat_teal_orange', 'Cinematic_Teal_LUT_Studio_Orange', 'Teal Orange'],
  ['concat_vaporwave', 'OPEN___City_Skyline_LUTs_Pro', 'Vaporwave'],
  ['concat_vhs', 'LUTsMoodyStock', 'VHS'],
  ['concat_winter_cool', 'LUTsSeaBreezePresetpro', 'Winter Cool'],
  ['concat_santorini', 'LUTsSantoriniPresetpro', 'Santorini'],
  ['concat_velvia', 'LUTsVelvia100Presetpro', 'Velvia'],
  ['concat_cali_vibes', 'OPEN___Cali_Vibes_LUTs_Pro', 'Cali Vibes'],
  ['concat_lush_nature', 'OPEN___Lush_Land_LUTs_Pro', 'Lush Nature'],
  ['concat_sandstorm', 'LUTsSandstormStockpresets', 'Sandstorm'],
  ['concat_tokyo_street', 'LUTsStreetCarPresetpro', 'Tokyo Street'],
  ['concat_natgeo', 'LUTsTravelFilmPresetpro', 'NatGeo'],
  ['concat_nordic_lake', 'OPEN___Moody_Lake_LUT_Pro', 'Nordic Lake'],
  ['concat_reversal_punch', 'OPEN___Reversal_LUT_Pro', 'Reversal Punch'],
  ['concat_hollywood_pro', 'OPEN___Hollywood_LUTs_Pro', 'Hollywood Pro'],
  ['concat_kodak_portra', 'OPEN___Kodak_Color_LUTs_Pro', 'Kodak Portra'],
  ['concat_vibrant_sun', 'OPEN___Vibrant_Light_LUTs_Pro', 'Vibrant Sun'],
  ['concat_punch_action', 'punch_overlay_lut_filmbro', 'Punch Action'],
  ['concat_fashion_vogue', 'LUTsFashionPresetpro', 'Fashion Vogue'],
  ['concat_fashion_film', 'LUTsFashionFilmPresetpro', 'Fashion Film'],
  ['concat_agfa_ultra', 'LUTSAgfaUltraPresetpro', 'Agfa Ultra'],
];

const WITH_PREVIEW = new Set(['Cinematic_Teal_LUT_Studio_Orange', 'punch_overlay_lut_filmbro']);

function buildPresets(): LutPreset[] {
  const list: LutPreset[] = [];
  for (const [category, rows] of Object.entries(OWN_FILES)) {
    for (const [id, nameVi, nameEn, descriptionVi, descriptionEn] of rows) {
      list.push({
        id,
        nameVi,
        nameEn,
        category,
        cubeUrl: cubeUrlFor(id),
        ...(WITH_PREVIEW.has(id) ? { previewUrl: `${LUT_PREVIEW_BASE_URL}${id}.jpg` } : {}),
        defaultIntensity: id === 'OPEN___Neopan_LUT_Pro' ? 0.9 : DEFAULT_LUT_INTENSITY,
        descriptionVi,
        descriptionEn,
      });
    }
  }
  for (const [id, file, name] of SHARED_FILES) {
    list.push({
      id,
      nameVi: name,
      nameEn: name,
      category: 'concat_hot',
      cubeUrl: cubeUrlFor(file),
      defaultIntensity: DEFAULT_LUT_INTENSITY,
    });
  }
  return list;
}

export const LUT_PRESETS: readonly LutPreset[] = buildPresets();

/** The first built-in look (the on/off switch's choice when a scene has none). */
export const FIRST_BUILTIN_LUT_ID = 'Cinematic_Teal_LUT_Studio_Orange';

/** The 39 file names (without ".cube") the presets use. */
export function lutFileNames(): string[] {
  const names = new Set<string>();
  for (const p of LUT_PRESETS) names.add(p.cubeUrl.slice(LUT_BASE_URL.length, -'.cube'.length));
  return [...names];
}

/** The ids whose tables the page carries, used without a fetch. */
export const BUILTIN_TABLE_IDS = [
  'Cinematic_Teal_LUT_Studio_Orange',
  'OPEN___Hollywood_LUTs_Pro',
  'LookupTableCinematicGradePresetpro',
  'LUTsFilmmakerPresetpro',
  'OPEN___Kodak_Color_LUTs_Pro',
  'LUTsPolaroidColorPresetpro',
  'OPEN___FUJ_Astia_LUT_SP',
  'LUTsVelvia100Presetpro',
  'OPEN___Neopan_LUT_Pro',
  'LUTsMoodyStock',
  'OPEN___Midnight_LUTs_Pro',
  'OPEN___Vibrant_Light_LUTs_Pro',
  'OPEN___Flat_Pop_LUTs_Pro',
  'OPEN___Lush_Land_LUTs_Pro',
  'LUTsSantoriniPresetpro',
  'LUTsSeaBreezePresetpro',
  'OPEN___Cali_Vibes_LUTs_Pro',
  'LUTsStreetCarPresetpro',
  'LUTsTravelFilmPresetpro',
] as const;
