// What the side drawer writes: elements added by the text library, the dub
// applied or removed, the captions panel's mirrors, the dialogue bubbles'
// font size, and the paper palettes.
import { GRADIENT_BARS, STICKERS, TEXT_STYLE_PRESETS, type TextStylePreset } from '@/captions/catalog';
import { uniqueElementId } from '../inspector/rules';
import type { ElementStyle, StudioElement, StudioScene } from '../inspector/types';

// ---- text library

/** Every added element sits above the scene's own (gradient cards below the texts). */
export function placeNew(el: StudioElement, scene: StudioScene | null | undefined): StudioElement {
  const n = scene?.elements?.length ?? 0;
  return { rotation: 0, scale: 1, ...el, zIndex: (el.type === 'gradient_box' ? 4 : 10) + n };
}

export interface TextTemplate {
  key: string;
  prefix: string;
  type: string;
  content: string;
  x: number;
  y: number;
  style: ElementStyle;
  items?: StudioElement['items'];
}

export const TEXT_TEMPLATES: TextTemplate[] = [
  { key: 'heading', prefix: 'txt_', type: 'text', content: 'Tiêu Đề Video Mới', x: 50, y: 25, style: { fontFamily: '"Montserrat", sans-serif', fontSize: 28, fontWeight: 'bold', color: '#FFFFFF', textAlign: 'center', textShadow: '0 2px 8px rgba(0,0,0,0.8)' } },
  { key: 'subheading', prefix: 'txt_', type: 'text', content: 'Nhập nội dung phụ đề nổi bật...', x: 50, y: 35, style: { fontFamily: '"Be Vietnam Pro", sans-serif', fontSize: 20, fontWeight: 600, color: '#22D3EE', textAlign: 'center' } },
  { key: 'body', prefix: 'txt_', type: 'text', content: 'Nội dung văn bản mô tả...', x: 50, y: 45, style: { fontFamily: '"Outfit", sans-serif', fontSize: 18, fontWeight: 'normal', color: '#FFFFFF', textAlign: 'center' } },
  { key: 'badge', prefix: 'badge_', type: 'badge', content: 'HOT DEAL 🔥', x: 50, y: 18, style: { fontFamily: '"Outfit", sans-serif', fontSize: 16, fontWeight: 'bold', color: '#0F172A', backgroundColor: '#FACC15', borderRadius: 14, padding: '4px 14px', textAlign: 'center' } },
  {
    key: 'vocab',
    prefix: 'vocab_',
    type: 'vocab_card',
    content: 'English Vocabulary',
    x: 50,
    y: 65,
    style: { fontFamily: '"Be Vietnam Pro", sans-serif', fontSize: 16, color: '#0F172A', backgroundColor: 'rgba(255, 255, 255, 0.95)', borderRadius: 16, padding: '12px 18px', borderColor: 'rgba(226, 232, 240, 0.8)', borderWidth: 1 },
    items: [
      { term: 'Journey', type: 'noun', meaning: 'Hành trình' },
      { term: 'Inspire', type: 'verb', meaning: 'Truyền cảm hứng' },
      { term: 'Brilliant', type: 'adj', meaning: 'Xuất sắc' },
    ],
  },
];

export function templateElement(t: TextTemplate, scene: StudioScene | null | undefined, now = Date.now()): StudioElement {
  const el: StudioElement = { id: uniqueElementId(t.prefix, scene?.elements, now), type: t.type, content: t.content, x: t.x, y: t.y, opacity: 1, style: { ...t.style } };
  if (t.items) el.items = t.items.map((i) => ({ ...i }));
  return placeNew(el, scene);
}

export function presetElement(p: TextStylePreset, scene: StudioScene | null | undefined, now = Date.now()): StudioElement {
  const style: ElementStyle = { ...p.style, gradient: p.style.gradient ? { ...p.style.gradient, colors: [...p.style.gradient.colors] } : undefined };
  if (!style.gradient) delete style.gradient;
  if (p.isMirrorGlass) Object.assign(style, { isMirrorGlass: true, mirrorGlassStyle: p.mirrorGlassStyle });
  return placeNew({ id: uniqueElementId('txt_', scene?.elements, now), type: 'text', content: p.name, x: 50, y: 35, style }, scene);
}

export function gradientCardElement(id: string, scene: StudioScene | null | undefined, now = Date.now()): StudioElement | null {
  const bar = GRADIENT_BARS.find((b) => b.id === id);
  if (!bar) return null;
  return placeNew(
    {
      id: uniqueElementId('grad_', scene?.elements, now),
      type: 'gradient_box',
      content: bar.name,
      x: 50,
      y: 85,
      width: 100,
      opacity: bar.opacity,
      style: { gradientColor: bar.color, gradientOpacity: bar.opacity, gradientHeightPercent: 35, backgroundColor: bar.color, borderRadius: 0 },
    },
    scene,
  );
}

export function stickerElement(id: string, scene: StudioScene | null | undefined, now = Date.now()): StudioElement | null {
  const s = STICKERS.find((k) => k.id === id);
  if (!s) return null;
  return placeNew({ id: uniqueElementId('stk_', scene?.elements, now), type: 'sticker', content: s.content, x: 50, y: 40, scale: 1.2, style: { fontSize: 36 } }, scene);
}

export function logoElement(dataUrl: string, scene: StudioScene | null | undefined, now = Date.now()): StudioElement {
  return placeNew({ id: uniqueElementId('img_', scene?.elements, now), type: 'brand_icon', content: dataUrl, x: 18, y: 12, width: 18, opacity: 0.95 }, scene);
}

export const LOGO_TYPES = ['image/png', 'image/webp', 'image/svg+xml'];

export function isLogoFile(file: { type: string; name: string }): boolean {
  return LOGO_TYPES.includes(file.type) || /\.(png|webp|svg)$/i.test(file.name);
}

export { TEXT_STYLE_PRESETS, STICKERS, GRADIENT_BARS };

// ---- dubbing

export interface DubApplied {
  dubbedAudioUrl: string;
  dubbedSegments: unknown[];
  targetLang: string;
  targetVoice: string;
  dubbingMode: string;
  syncSubtitle: boolean;
  /** "smart_ambient": the original sound's level under the new voice. */
  duckingVolume?: number;
}

export interface ExportTrack {
  id: string;
  label: string;
  flag: string;
  url: string;
  langCode: string;
}

export function dubProjectFields(d: DubApplied): Record<string, unknown> {
  return {
    dubbed_audio_url: d.dubbedAudioUrl,
    dubbed_segments: d.dubbedSegments,
    dubbed_language: d.targetLang,
    dubbed_voice: d.targetVoice,
    dubbed_mode: d.dubbingMode,
    dubbed_meta: { target_language: d.targetLang, target_voice: d.targetVoice, dubbing_mode: d.dubbingMode, ...(d.duckingVolume !== undefined ? { ducking_volume: d.duckingVolume } : {}) },
  };
}

export function dubTrack(d: DubApplied): ExportTrack {
  return {
    id: 'dubbed_' + d.targetLang,
    label: `Lồng tiếng ${d.targetLang.toUpperCase()} (${d.targetVoice})`,
    flag: '🌐',
    url: d.dubbedAudioUrl,
    langCode: d.targetLang,
  };
}

export function originalVoiceTrack(url: string): ExportTrack {
  return { id: 'original_voice', label: 'Giọng đọc gốc', flag: '🎙️', url, langCode: 'vi' };
}

// ---- dialogue bubbles

export function dialogueBase(aspect: string | undefined): number {
  return aspect === '9:16' || aspect === '1:1' ? 1080 : 1920;
}

/** The bubble font as % of the frame's base: stored, else from an older px size. */
export function dialogueFontPct(layout: Record<string, unknown> | undefined, aspect: string | undefined): number {
  const pct = layout?.fontSizePct;
  if (typeof pct === 'number' && Number.isFinite(pct)) return pct;
  const px = layout?.fontSize;
  if (typeof px === 'number' && Number.isFinite(px) && px > 0) {
    if (px > 26) return (px / dialogueBase(aspect)) * 100;
    const design = aspect === '9:16' ? 420 : aspect === '1:1' ? 580 : 880;
    return (px / design) * 100;
  }
  return aspect === '9:16' || aspect === '1:1' ? 3.3 : 2;
}

export function dialogueFontFields(pct: number, aspect: string | undefined): { fontSizePct: number; fontSize: number } {
  return { fontSizePct: pct, fontSize: Math.round((pct / 100) * dialogueBase(aspect)) };
}

// ---- paper palettes

export interface PaperPalette {
  id: string;
  title: string;
  titleVi: string;
  paper: string;
  ink: string;
  accent: string;
  pattern: string;
  description: [string, string];
}

export const PAPER_PALETTES: PaperPalette[] = [
  { id: 'auto', title: 'Match the subject', titleVi: 'Tự chọn theo chủ đề', paper: '#F4EFE6', ink: '#1A1815', accent: '#8B0000', pattern: 'none', description: ['Màu giấy chọn theo nội dung video', 'Paper colours picked from the video’s subject'] },
  { id: 'vintage_newspaper', title: 'Vintage · Crimson', titleVi: 'Báo cổ · Đỏ trầm', paper: '#F4EFE6', ink: '#1A1815', accent: '#8B0000', pattern: 'radial-gradient(#D5CFC2 1px, transparent 1px)', description: ['Giấy báo ngà, mực đen, điểm đỏ thẫm', 'Ivory newsprint, black ink, crimson accents'] },
  { id: 'dark_archive', title: 'Dark archive · Red', titleVi: 'Hồ sơ tối · Đỏ sáng', paper: '#14171A', ink: '#F3F4F6', accent: '#EF4444', pattern: 'linear-gradient(#ffffff0a 1px, transparent 1px), linear-gradient(90deg, #ffffff0a 1px, transparent 1px)', description: ['Nền tối lưới mờ, chữ sáng, nhấn đỏ', 'Dark grid paper, light ink, red accents'] },
  { id: 'blueprint_grid', title: 'Blueprint · Blue', titleVi: 'Bản vẽ · Xanh lam', paper: '#EBF3F5', ink: '#0F172A', accent: '#075985', pattern: 'linear-gradient(#D6E6EA 1px, transparent 1px), linear-gradient(90deg, #D6E6EA 1px, transparent 1px)', description: ['Giấy kẻ ô kỹ thuật, nhấn xanh', 'Technical grid paper with blue accents'] },
  { id: 'botanical_emerald', title: 'Botanical · Emerald', titleVi: 'Thiên nhiên · Xanh lục', paper: '#F2F3E9', ink: '#172D24', accent: '#17634B', pattern: 'radial-gradient(#D4DDCD 1px, transparent 1px)', description: ['Giấy thảo mộc, nhấn xanh ngọc', 'Botanical paper with emerald accents'] },
  { id: 'sepia_amber', title: 'Archive · Sepia amber', titleVi: 'Tư liệu · Nâu hổ phách', paper: '#F7EEDC', ink: '#33281C', accent: '#915015', pattern: 'radial-gradient(#D9CDB6 1px, transparent 1px)', description: ['Giấy nâu cổ, nhấn hổ phách', 'Aged sepia paper with amber accents'] },
];

export function paperThemeId(id: unknown): string {
  return typeof id === 'string' && PAPER_PALETTES.some((p) => p.id === id) ? id : 'auto';
}
