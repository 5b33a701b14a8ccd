// The image tab's fixed tables and its pure rules: what a tool form sends,
// file bounds, the stock-image query and "latest answer only".

export type Pair = readonly [vi: string, en: string];

export const STUDIO_ASPECTS = ['16:9', '1:1', '9:16', '4:3', '3:4', '3:2', '2:3'] as const;
export const TOOL_ASPECTS = ['1:1', '16:9', '9:16', '4:3', '3:4'] as const;

export const TOOL_IMAGE_ACCEPT = 'image/jpeg,image/png,image/webp,image/jpg';
export const TOOL_IMAGE_MAX_BYTES = 15_728_640;
export const REMOVE_BG_MAX_BYTES = 20_971_520;
export const MAX_OVERLAYS = 5;

export const TOOL_SIZE_TEXT: Pair = ['File không được vượt quá 15MB', 'File size must not exceed 15MB'];
export const REMOVE_BG_SIZE_TEXT: Pair = ['File không được vượt quá 20MB', 'File size must not exceed 20MB'];
export const OVERLAY_LIMIT_TEXT: Pair = ['Tối đa 5 ảnh overlay', 'Maximum 5 overlay images'];

/** A file is taken when it is at most `limit` bytes. */
export const withinLimit = (file: { size: number }, limit: number) => file.size <= limit;

/**
 * Overlays chosen at once: all refused when the total would pass 5; else
 * each file over 15 MB is skipped with a message naming it.
 */
export function takeOverlays<F extends { size: number; name: string }>(
  current: number,
  chosen: readonly F[],
  sizeText: string,
): { taken: F[]; alerts: string[] } {
  if (current + chosen.length > MAX_OVERLAYS) return { taken: [], alerts: ['limit'] };
  const taken: F[] = [];
  const alerts: string[] = [];
  for (const f of chosen) {
    if (withinLimit(f, TOOL_IMAGE_MAX_BYTES)) taken.push(f);
    else alerts.push(f.name + ': ' + sizeText);
  }
  return { taken, alerts };
}

export interface InspirationCategory {
  id: string;
  label: Pair;
  query: string;
}

export const INSPIRATION_CATEGORIES: readonly InspirationCategory[] = [
  { id: 'ai-images', label: ['AI Images', 'AI Images'], query: 'AI art digital illustration' },
  { id: 'ai-women', label: ['AI Women', 'AI Women'], query: 'beautiful women portrait AI' },
  { id: 'ai-man', label: ['AI Man', 'AI Man'], query: 'handsome men portrait AI' },
  { id: 'anime', label: ['Anime', 'Anime'], query: 'anime illustration character' },
  { id: 'nature', label: ['Thiên nhiên', 'Nature'], query: 'nature landscape scenery' },
  { id: 'city', label: ['Thành phố', 'City'], query: 'city urban architecture night' },
  { id: 'fantasy', label: ['Fantasy', 'Fantasy'], query: 'fantasy magical art illustration' },
  { id: 'art', label: ['Nghệ thuật', 'Art'], query: 'digital painting concept art' },
  { id: 'portrait', label: ['Chân dung', 'Portrait'], query: 'portrait photography face' },
  { id: 'background', label: ['Background', 'Background'], query: 'abstract background texture wallpaper' },
  { id: 'fashion', label: ['Thời trang', 'Fashion'], query: 'fashion model style outfit' },
  { id: 'food', label: ['Ẩm thực', 'Food'], query: 'food photography delicious' },
];

export const STOCK_PAGE_SIZE = 20;

/** The stock search address, its query keys in the service's order. */
export function stockSearchUrl(base: string, key: string, query: string, lang: 'vi' | 'en', page: number): string {
  return (
    base.replace(/\/+$/, '') +
    '/api/?key=' +
    encodeURIComponent(key) +
    '&q=' +
    encodeURIComponent(query) +
    '&image_type=all&lang=' +
    lang +
    '&safesearch=true&order=popular&per_page=' +
    STOCK_PAGE_SIZE +
    '&page=' +
    page
  );
}

export interface StockHit {
  id: number | string;
  previewURL: string;
  webformatURL: string;
  tags: string;
}

/** The hits of an answer, and whether another page may follow (exactly 20 came back). */
export function readStockAnswer(answer: unknown): { hits: StockHit[]; hasMore: boolean } {
  const raw = answer && typeof answer === 'object' ? (answer as { hits?: unknown }).hits : null;
  const list = Array.isArray(raw) ? raw : [];
  const hits = list
    .filter((h): h is Record<string, unknown> => !!h && typeof h === 'object')
    .map((h) => ({
      id: typeof h.id === 'number' || typeof h.id === 'string' ? h.id : '',
      previewURL: String(h.previewURL ?? ''),
      webformatURL: String(h.webformatURL ?? ''),
      tags: String(h.tags ?? ''),
    }));
  return { hits, hasMore: list.length === STOCK_PAGE_SIZE };
}

// ---- the ten tools ----

export type ToolId =
  | 'photorealistic'
  | 'stylized'
  | 'logo'
  | 'object-edit'
  | 'composition'
  | 'sequential'
  | 'mockup'
  | 'style-transfer'
  | 'inpainting'
  | 'background';

export type ToolOperation =
  | 'generatePhotorealistic'
  | 'generateStylized'
  | 'generateLogo'
  | 'editObjectEdit'
  | 'editComposition'
  | 'generateSequential'
  | 'generateMockup'
  | 'editStyleTransfer'
  | 'editInpainting'
  | 'generateBackground';

export type ToolField =
  | { kind: 'text'; key: string; label: Pair; min: number; max: number; optional?: boolean; long?: boolean }
  /** `optional`: a leading "none" choice that sends nothing; `omit`: a value that is not sent. */
  | { kind: 'choice'; key: string; label: Pair; options: readonly string[]; initial: string; optional?: boolean; omit?: string }
  /** Sent only when its value equals `sendWhen`. */
  | { kind: 'check'; key: string; label: Pair; initial: boolean; sendWhen: boolean; extra?: string }
  | { kind: 'count'; key: string; label: Pair; min: number; max: number; initial: number }
  | { kind: 'percent'; key: string; label: Pair; min: number; max: number; initial: number; omit: number };

/** Which pictures a tool's form takes. */
export type ToolImages = 'none' | 'image' | 'image+mask' | 'base+overlays';

export interface ToolDef {
  id: ToolId;
  type: 'generation' | 'editing';
  name: Pair;
  description: Pair;
  operation: ToolOperation;
  images: ToolImages;
  fields: readonly ToolField[];
  aspect: string;
  /** A field shown (and sent) only while another is ticked. */
  dependsOn?: Record<string, string>;
}

const NEG: ToolField = { kind: 'text', key: 'negative_prompt', label: ['Negative prompt (tùy chọn)', 'Negative prompt (optional)'], min: 0, max: 200, optional: true };
const NEG_FREE: ToolField = { ...NEG, max: 500 };

export const TOOLS: readonly ToolDef[] = [
  {
    id: 'photorealistic', type: 'generation', operation: 'generatePhotorealistic', images: 'none', aspect: '16:9',
    name: ['Ảnh Chân Thực', 'Photorealistic'],
    description: ['Ảnh chụp chân thực với ánh sáng và góc máy tùy chọn', 'Lifelike photos with chosen lighting and camera angle'],
    fields: [
      { kind: 'text', key: 'prompt', label: ['Mô tả ảnh', 'Image description'], min: 10, max: 500, long: true },
      { kind: 'choice', key: 'lighting', label: ['Ánh sáng', 'Lighting'], options: ['Natural', 'Studio', 'Cinematic', 'Golden Hour'], initial: '', optional: true },
      { kind: 'choice', key: 'camera_angle', label: ['Góc máy', 'Camera angle'], options: ['Wide Angle', 'Macro', 'Drone View', 'Eye Level'], initial: '', optional: true },
      NEG,
    ],
  },
  {
    id: 'stylized', type: 'generation', operation: 'generateStylized', images: 'none', aspect: '1:1',
    name: ['Nghệ Thuật Cách Điệu', 'Stylized Art'],
    description: ['Anime, màu nước, sơn dầu, 3D và sticker', 'Anime, watercolor, oil, 3D and stickers'],
    fields: [
      { kind: 'text', key: 'prompt', label: ['Mô tả ảnh', 'Image description'], min: 10, max: 500, long: true },
      { kind: 'choice', key: 'style_preset', label: ['Phong cách', 'Style'], options: ['Anime', 'Watercolor', 'Oil Painting', 'Flat Design', '3D Render', 'Sticker Art'], initial: 'Anime' },
      { kind: 'check', key: 'sticker_mode', label: ['Chế độ sticker', 'Sticker mode'], initial: false, sendWhen: true },
    ],
  },
  {
    id: 'logo', type: 'generation', operation: 'generateLogo', images: 'none', aspect: '1:1',
    name: ['Logo & Chữ', 'Logo & Typography'],
    description: ['Logo thương hiệu với chữ rõ nét', 'Brand logos with crisp lettering'],
    fields: [
      { kind: 'text', key: 'brand_name', label: ['Tên thương hiệu', 'Brand name'], min: 1, max: 50 },
      { kind: 'text', key: 'industry', label: ['Ngành nghề', 'Industry'], min: 1, max: 100 },
      { kind: 'choice', key: 'style', label: ['Phong cách', 'Style'], options: ['Modern', 'Minimalist', 'Vintage', 'Luxury'], initial: 'Modern' },
      { kind: 'text', key: 'tagline', label: ['Khẩu hiệu (tùy chọn)', 'Tagline (optional)'], min: 0, max: 100, optional: true },
      { kind: 'text', key: 'color_palette', label: ['Bảng màu (tùy chọn)', 'Color palette (optional)'], min: 0, max: 100, optional: true },
      { kind: 'text', key: 'visual_elements', label: ['Yếu tố hình ảnh (tùy chọn)', 'Visual elements (optional)'], min: 0, max: 150, optional: true },
    ],
  },
  {
    id: 'object-edit', type: 'editing', operation: 'editObjectEdit', images: 'image', aspect: '1:1',
    name: ['Sửa Đối Tượng', 'Object Edit'],
    description: ['Thay đổi một đối tượng trong ảnh', 'Change one object in a picture'],
    fields: [
      { kind: 'text', key: 'target_object', label: ['Đối tượng cần sửa', 'Object to edit'], min: 1, max: 100 },
      { kind: 'text', key: 'modification', label: ['Thay đổi', 'Modification'], min: 1, max: 200, long: true },
      { kind: 'check', key: 'preserve_background', label: ['Giữ nguyên nền', 'Preserve background'], initial: true, sendWhen: false },
      NEG,
    ],
  },
  {
    id: 'composition', type: 'editing', operation: 'editComposition', images: 'base+overlays', aspect: '1:1',
    name: ['Ghép Ảnh Nâng Cao', 'Advanced Composition'],
    description: ['Ghép tối đa 5 ảnh vào một ảnh nền', 'Blend up to 5 pictures into a base picture'],
    fields: [
      { kind: 'text', key: 'prompt', label: ['Mô tả cách ghép', 'How to compose'], min: 1, max: 300, long: true },
      { kind: 'choice', key: 'composition_style', label: ['Phong cách ghép', 'Composition style'], options: ['realistic', 'artistic', 'professional', 'collage'], initial: 'realistic', omit: 'realistic' },
      { kind: 'check', key: 'lighting_adjustment', label: ['Điều chỉnh ánh sáng', 'Lighting adjustment'], initial: true, sendWhen: false },
      NEG_FREE,
    ],
  },
  {
    id: 'sequential', type: 'generation', operation: 'generateSequential', images: 'none', aspect: '16:9',
    name: ['Truyện Tranh Liên Hoàn', 'Sequential Art'],
    description: ['Kịch bản thành 1-4 khung truyện', 'A script told in 1-4 panels'],
    fields: [
      { kind: 'text', key: 'story_script', label: ['Kịch bản', 'Story script'], min: 10, max: 500, long: true },
      { kind: 'count', key: 'panel_count', label: ['Số khung', 'Panels'], min: 1, max: 4, initial: 2 },
      { kind: 'choice', key: 'style', label: ['Phong cách', 'Style'], options: ['Comic Book', 'Manga', 'Storyboard Sketch'], initial: 'Comic Book' },
    ],
  },
  {
    id: 'mockup', type: 'generation', operation: 'generateMockup', images: 'none', aspect: '4:3',
    name: ['Mockup Sản Phẩm', 'Product Mockup'],
    description: ['Sản phẩm trong bối cảnh thật', 'Products placed in a real scene'],
    fields: [
      { kind: 'text', key: 'scene_description', label: ['Mô tả bối cảnh', 'Scene description'], min: 10, max: 300, long: true },
      { kind: 'choice', key: 'placement_type', label: ['Cách đặt', 'Placement'], options: ['Tabletop', 'Model Wearing', 'Outdoor', 'Studio Backdrop'], initial: 'Tabletop' },
    ],
  },
  {
    id: 'style-transfer', type: 'editing', operation: 'editStyleTransfer', images: 'image', aspect: '1:1',
    name: ['Chuyển Phong Cách', 'Style Transfer'],
    description: ['Vẽ lại ảnh theo một phong cách', 'Repaint a picture in a style'],
    fields: [
      { kind: 'text', key: 'target_style', label: ['Phong cách đích', 'Target style'], min: 1, max: 200 },
      { kind: 'percent', key: 'strength', label: ['Cường độ', 'Strength'], min: 10, max: 100, initial: 80, omit: 80 },
      { kind: 'check', key: 'preserve_structure', label: ['Giữ bố cục', 'Preserve structure'], initial: true, sendWhen: false },
      NEG,
    ],
  },
  {
    id: 'inpainting', type: 'editing', operation: 'editInpainting', images: 'image+mask', aspect: '1:1',
    name: ['Vẽ Vùng Chọn', 'Inpainting'],
    description: ['Thêm, xóa hoặc thay một vùng của ảnh', 'Add, remove or replace part of a picture'],
    fields: [
      { kind: 'choice', key: 'action', label: ['Thao tác', 'Action'], options: ['add', 'remove', 'replace'], initial: 'add' },
      { kind: 'text', key: 'prompt', label: ['Nội dung', 'What to add / replace'], min: 1, max: 200, long: true },
      { kind: 'choice', key: 'blend_mode', label: ['Hòa trộn', 'Blend mode'], options: ['natural', 'seamless', 'artistic'], initial: 'natural', omit: 'natural' },
      NEG_FREE,
    ],
  },
  {
    id: 'background', type: 'generation', operation: 'generateBackground', images: 'none', aspect: '16:9',
    name: ['Ảnh Nền', 'Background'],
    description: ['Ảnh nền với khoảng trống cho chữ', 'Backgrounds with room for text'],
    fields: [
      { kind: 'text', key: 'theme', label: ['Chủ đề', 'Theme'], min: 10, max: 200, long: true },
      { kind: 'check', key: 'minimalist_mode', label: ['Tối giản', 'Minimalist mode'], initial: false, sendWhen: true },
      { kind: 'choice', key: 'negative_space_position', label: ['Vị trí khoảng trống', 'Negative space'], options: ['Center', 'Left', 'Right', 'Top'], initial: 'Center' },
      { kind: 'choice', key: 'color_mood', label: ['Tông màu', 'Color mood'], options: ['Dark', 'Light', 'Pastel', 'Vibrant'], initial: 'Dark' },
    ],
    dependsOn: { negative_space_position: 'minimalist_mode' },
  },
];

export type FieldValue = string | number | boolean;

export interface ToolPictures {
  image?: Blob | null;
  mask?: Blob | null;
  base?: Blob | null;
  overlays?: readonly Blob[];
}

const initialOf = (f: ToolField): FieldValue => (f.kind === 'text' ? '' : f.initial);

export function initialValues(tool: ToolDef): Record<string, FieldValue> {
  return Object.fromEntries(tool.fields.map((f) => [f.key, initialOf(f)]));
}

/** Whether a field takes part (one that depends on an unticked box does not). */
export function fieldActive(tool: ToolDef, key: string, values: Record<string, FieldValue>): boolean {
  const on = tool.dependsOn?.[key];
  return !on || values[on] === true;
}

/**
 * The request of a filled form, or null while it is incomplete (a required
 * text out of bounds, a picture missing). Optional texts go only when given;
 * choices and numbers at their unsent value and boxes other than `sendWhen`
 * stay out.
 */
export function toolRequest(tool: ToolDef, values: Record<string, FieldValue>, pictures: ToolPictures, aspect: string): Record<string, unknown> | null {
  const out: Record<string, unknown> = {};
  if (tool.images === 'image' || tool.images === 'image+mask') {
    if (!pictures.image) return null;
    out.image = pictures.image;
    if (tool.images === 'image+mask' && pictures.mask) out.mask = pictures.mask;
  }
  if (tool.images === 'base+overlays') {
    const overlays = pictures.overlays ?? [];
    if (!pictures.base || overlays.length < 1 || overlays.length > MAX_OVERLAYS) return null;
    out.base_image = pictures.base;
    out.overlay_images = [...overlays];
  }
  for (const f of tool.fields) {
    if (!fieldActive(tool, f.key, values)) continue;
    const v = values[f.key] ?? initialOf(f);
    switch (f.kind) {
      case 'text': {
        const text = String(v ?? '').trim();
        if (!text) {
          if (!f.optional) return null;
          break;
        }
        if (text.length < f.min || text.length > f.max) return null;
        out[f.key] = text;
        break;
      }
      case 'choice':
        if (v === '' || v === f.omit) break;
        out[f.key] = v;
        break;
      case 'check':
        if (v === f.sendWhen) out[f.key] = v;
        break;
      case 'count':
      case 'percent': {
        const n = Number(v);
        if (!Number.isFinite(n) || n < f.min || n > f.max) return null;
        if (f.kind === 'percent' && n === f.omit) break;
        out[f.key] = n;
        break;
      }
    }
  }
  out.aspect_ratio = aspect;
  return out;
}

export interface StylePreset {
  name: string;
  description: Pair;
}

export const STYLE_PRESET_GROUPS: readonly { group: string; presets: readonly StylePreset[] }[] = [
  {
    group: 'Classic Art',
    presets: [
      { name: 'Van Gogh', description: ['Nét cọ xoáy, màu đậm kiểu hậu ấn tượng', 'Swirling strokes and bold post-impressionist colour'] },
      { name: 'Monet', description: ['Ánh sáng mềm, nét chấm ấn tượng', 'Soft light in impressionist dabs'] },
      { name: 'Picasso', description: ['Khối lập thể, góc nhìn đan xen', 'Cubist shapes from many angles'] },
      { name: 'Pop Art', description: ['Màu rực, chấm in và viền đậm', 'Loud colour, halftone dots, heavy outlines'] },
      { name: 'Watercolor', description: ['Màu nước loang nhẹ trên giấy', 'Soft washes of watercolour on paper'] },
      { name: 'Oil Painting', description: ['Sơn dầu dày, chất liệu rõ', 'Thick oil paint with visible texture'] },
      { name: 'Sketch', description: ['Phác thảo bút chì đen trắng', 'Black and white pencil sketch'] },
    ],
  },
  {
    group: 'Anime',
    presets: [
      { name: 'Anime: Shonen', description: ['Hành động mạnh, nét sắc', 'Bold action and sharp lines'] },
      { name: 'Anime: Shojo', description: ['Mắt lấp lánh, tông pastel', 'Sparkling eyes and pastel tones'] },
      { name: 'Anime: Seinen', description: ['Chi tiết, tông trầm người lớn', 'Detailed, mature and muted'] },
      { name: 'Anime: Chibi', description: ['Nhân vật đầu to dễ thương', 'Cute big-headed characters'] },
      { name: 'Anime: Manga', description: ['Trang truyện đen trắng, tram', 'Black and white manga with screentone'] },
      { name: 'Anime: Ghibli', description: ['Phong cảnh mộng mơ vẽ tay', 'Dreamy hand-painted scenery'] },
      { name: 'Anime: Cyberpunk', description: ['Đèn neon, thành phố tương lai', 'Neon lights and future cities'] },
      { name: 'Anime: Dark Fantasy', description: ['U tối, huyền bí', 'Dark and mysterious'] },
      { name: 'Anime: Watercolor', description: ['Anime nền màu nước', 'Anime over watercolour washes'] },
      { name: 'Anime: Pixel Art', description: ['Điểm ảnh kiểu game cổ điển', 'Retro game pixels'] },
    ],
  },
  {
    group: '3D Styles',
    presets: [
      { name: 'Arcane', description: ['3D vẽ tay, ánh sáng kịch tính', 'Painterly 3D with dramatic light'] },
      { name: 'Marvel', description: ['Siêu anh hùng điện ảnh', 'Cinematic superhero look'] },
    ],
  },
];

/** The description shown under the presets: the named preset's, else the text itself. */
export function styleDescription(text: string, english: boolean): string {
  for (const g of STYLE_PRESET_GROUPS) {
    const p = g.presets.find((x) => x.name === text);
    if (p) return english ? p.description[1] : p.description[0];
  }
  return text;
}
