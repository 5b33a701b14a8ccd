'use client';
// Canvas settings of the project's visual style: news cards, language
// learning, dialogue bubbles, news overlays or the plain canvas colours.
import { useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import { Chip, Chips, Section, Slider } from '../inspector/controls';
import { ColorField } from '../inspector/ColorField';
import type { ScenePatch, StudioScene } from '../inspector/types';
import { ImageProviderPicker } from './ImageProviderPicker';
import { dialogueFontFields, dialogueFontPct } from './rules';

export interface CanvasSettingsPanelProps {
  onClose: () => void;
  project: Record<string, unknown>;
  /** Writes project fields (with history). */
  onUpdateProject: (patch: Record<string, unknown>) => void;
  /** Shown for the paper-cutout styles when given. */
  onChangeLanguage?: () => void;
  visualStyle: string;
  aspectRatio: string;
  scenes: StudioScene[];
  activeSceneId?: unknown;
  /** Writes one scene's fields with history; `sceneId` null means every scene. */
  onUpdateScene: (sceneId: unknown, patch: ScenePatch) => void;
  swapSpeakers?: boolean;
  onSwapSpeakers?: (value: boolean) => void;
  canvasColor?: string;
  onCanvasColor?: (colour: string) => void;
  showSceneCard?: boolean;
  sceneCardPosition?: 'top' | 'middle' | 'bottom';
  onSceneCard?: (show: boolean) => void;
  onSceneCardPosition?: (pos: 'top' | 'middle' | 'bottom') => void;
  subtitlesOn?: boolean;
  subtitlePosition?: number;
  onOpenCaptions?: () => void;
  uploadedImages?: { url: string; type?: string; name?: string }[];
  onUploadImage?: (file: File, objectUrl: string) => void;
  onOpenAssets?: () => void;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const FULL_HEX = /^#[0-9A-Fa-f]{6}$/;

export function styleKind(style: string): 'news_short' | 'learn' | 'dialogue' | 'news' | 'other' {
  const s = style.toLowerCase();
  if (['video_news_short', 'news_short_video'].includes(s)) return 'news_short';
  if (['learn_language_video', 'video_subtitle', 'language_learning'].includes(s)) return 'learn';
  if (['dialogue_scene', 'conversation'].includes(s)) return 'dialogue';
  if (['video_news_60s', 'news_video', 'video_news', 'breaking_news'].includes(s)) return 'news';
  return 'other';
}

const LEARN_TEMPLATES = [
  { id: 'en', flag: '🇺🇸', name: 'English', brand_name: 'Listen & Learn', bg: '/assets/motion-styles/template_english_video.jpg' },
  { id: 'zh', flag: '🇨🇳', name: 'Chinese', brand_name: 'Happy Chinese', bg: '/assets/motion-styles/template_chinese_video.jpg' },
  { id: 'ja', flag: '🇯🇵', name: 'Japanese', brand_name: 'Nihongo Easy', bg: '/assets/motion-styles/template_japanese_video.jpg' },
  { id: 'ko', flag: '🇰🇷', name: 'Korean', brand_name: 'K-Study Reel', bg: '/assets/motion-styles/template_korean_video.jpg' },
];
const LEARN_COLOURS = ['#FAF7EF', '#FFFFFF', '#0F172A', '#1E293B', '#18181B', '#FEF3C7', '#F0FDF4', '#EFF6FF', '#FDF2F8'];
const CANVAS_COLOURS: ReadonlyArray<readonly [string, string]> = [
  ['Vintage Cream', '#FAF7EF'], ['Pure White', '#FFFFFF'], ['Paper Gray', '#F1F5F9'], ['Midnight Slate', '#0F172A'], ['Deep Dark', '#0B0F19'], ['Emerald Forest', '#052E16'],
];
const PAIRS: ReadonlyArray<readonly [string, string, string, string, string]> = [
  ['Navy & Forest', '#132644', '#1E392A', '#FFFFFF', '#FFFFFF'],
  ['Obsidian & Amber', '#18181B', '#78350F', '#FFFFFF', '#FEF3C7'],
  ['Midnight & Indigo', '#0F172A', '#312E81', '#FFFFFF', '#E0E7FF'],
  ['Pure Milk & Slate', '#F8FAFC', '#E2E8F0', '#0F172A', '#0F172A'],
];

function TextArea({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="block text-xs text-slate-300">
      {label}
      <textarea aria-label={label} className="mt-1 h-14 w-full rounded border border-white/15 bg-black/30 p-2 text-xs text-white" value={value}
        onChange={(e) => onChange(e.target.value)}
        onFocus={(e) => { const el = e.currentTarget; setTimeout(() => el.scrollIntoView?.({ block: 'center' }), 250); }} />
    </label>
  );
}

function LearnSection({ scene, write, p }: { scene: StudioScene; write: (patch: ScenePatch) => void; p: CanvasSettingsPanelProps }) {
  const [colourText, setColourText] = useState('');
  const [translating, setTranslating] = useState(false);
  const bg = str(scene.bg_image_url);
  const applyTemplate = (tpl: (typeof LEARN_TEMPLATES)[number]) => write({ brand_prefix: 'Listening', brand_name: tpl.brand_name, bg_image_url: tpl.bg, bg_color: undefined });
  const solid = (c: string) => {
    write({ bg_color: c, bg_image_url: '' });
    p.onCanvasColor?.(c);
  };
  const translate = async () => {
    const text = str(scene.main_quote || scene.voice_transcript).trim();
    if (!text) return;
    setTranslating(true);
    try {
      const answer = await fennickService.translateCaptions([{ id: 0, start: 0, end: 5, text }], 'vi');
      const first = Array.isArray(answer.segments) ? (answer.segments[0] as { text?: unknown } | undefined) : undefined;
      // an answer without text keeps the translation there is
      if (typeof first?.text === 'string' && first.text.trim()) write({ translated_transcript: first.text });
    } catch (e) {
      console.warn('Translate failed:', e);
    } finally {
      setTranslating(false);
    }
  };
  return (
    <>
      <Section title="Mẫu ngôn ngữ">
        <Chips>
          {LEARN_TEMPLATES.map((tpl) => <Chip key={tpl.id} active={bg === tpl.bg} onClick={() => applyTemplate(tpl)}>{`${tpl.flag} ${tpl.name}`}</Chip>)}
          <Chip onClick={() => { applyTemplate(LEARN_TEMPLATES[0]!); p.onCanvasColor?.('#FAF7EF'); }}>{p.onChangeLanguage ? 'Mặc định' : 'Mặc định'}</Chip>
        </Chips>
        <Chips>
          {LEARN_COLOURS.map((c) => (
            <button key={c} type="button" aria-label={c} aria-pressed={bg === '' && str(scene.bg_color).toUpperCase() === c} className="h-6 w-6 rounded-full border border-white/20" style={{ background: c }} onClick={() => solid(c)} />
          ))}
        </Chips>
        <input aria-label="Màu nền (hex)" maxLength={7} placeholder="#FAF7EF" value={colourText} aria-invalid={colourText !== '' && !FULL_HEX.test(colourText)}
          className="w-24 rounded border border-white/15 bg-black/30 px-2 py-1 font-mono text-xs text-white"
          onChange={(e) => {
            const v = e.target.value.startsWith('#') || e.target.value === '' ? e.target.value : '#' + e.target.value;
            setColourText(v);
            if (FULL_HEX.test(v)) solid(v.toUpperCase());
          }} />
        <div className="flex flex-wrap gap-1">
          {(p.uploadedImages ?? []).filter((i) => !/video/.test(i.type ?? '')).map((i) => (
            <button key={i.url} type="button" onClick={() => write({ bg_image_url: i.url, bg_color: undefined })} className="h-10 w-10 overflow-hidden rounded border border-white/20">
              <img src={i.url} alt={i.name ?? ''} className="h-full w-full object-cover" />
            </button>
          ))}
          <label className="flex h-10 w-10 cursor-pointer items-center justify-center rounded border border-dashed border-white/30 text-lg">
            +
            <input type="file" accept="image/*" className="sr-only" aria-label="Tải ảnh nền" onChange={(e) => {
              const f = e.target.files?.[0];
              if (!f) return;
              const url = URL.createObjectURL(f);
              write({ bg_image_url: url, bg_color: undefined });
              p.onUploadImage?.(f, url);
            }} />
          </label>
        </div>
      </Section>
      <Section title="Khung video">
        <Slider label="X" value={num(scene.video_pos_x, 0)} min={-150} max={150} onChange={(v) => write({ video_pos_x: v })} />
        <Slider label="Y" value={num(scene.video_pos_y, 0)} min={-200} max={200} onChange={(v) => write({ video_pos_y: v })} />
        <Slider label="Zoom" value={num(scene.video_scale, 1)} min={0.5} max={1.5} step={0.02} onChange={(v) => write({ video_scale: v })} />
        <Chip onClick={() => write({ video_pos_x: 0, video_pos_y: 0, video_scale: 1 })}>Đặt lại</Chip>
      </Section>
      <Section title="Chữ">
        <label className="block text-xs text-slate-300">brand_prefix<input className="mt-1 w-full rounded bg-black/30 p-1 text-white" value={str(scene.brand_prefix)} onChange={(e) => write({ brand_prefix: e.target.value })} /></label>
        <label className="block text-xs text-slate-300">brand_name<input className="mt-1 w-full rounded bg-black/30 p-1 text-white" value={str(scene.brand_name)} onChange={(e) => write({ brand_name: e.target.value })} /></label>
        <TextArea label="Phụ đề chính" value={str(scene.main_quote || scene.voice_transcript)} onChange={(v) => write({ main_quote: v, voice_transcript: v })} />
        <TextArea label="Bản dịch" value={str(scene.translated_transcript)} onChange={(v) => write({ translated_transcript: v })} />
        <Chip disabled={translating} onClick={() => void translate()}>AI Translate</Chip>
        <Slider label="Vị trí phụ đề" value={num(scene.caption_pos_y, 50)} min={15} max={85} onChange={(v) => write({ caption_pos_y: v })} />
        <Slider label="Cỡ chữ phụ đề" value={num(scene.caption_font_size, 23)} min={14} max={32} onChange={(v) => write({ caption_font_size: v })} />
      </Section>
    </>
  );
}

function DialogueSection({ scene, write, p }: { scene: StudioScene; write: (patch: ScenePatch) => void; p: CanvasSettingsPanelProps }) {
  const tall = p.aspectRatio === '9:16';
  const square = p.aspectRatio === '1:1';
  const layout = (scene.bubble_custom_layout ?? {}) as Record<string, unknown>;
  const setLayout = (patch: Record<string, unknown>) => write({ bubble_custom_layout: { ...layout, ...patch } });
  const d = tall ? { ax: 36, ay: 30, bx: 64, by: 30 } : { ax: 28, ay: 34, bx: 72, by: 34 };
  const fontPct = dialogueFontPct(layout, p.aspectRatio);
  const [lo, hi] = tall || square ? [2.2, 5] : [1.4, 3.2];
  return (
    <Section title="Khung hội thoại">
      <Chip active={!!p.swapSpeakers} onClick={() => p.onSwapSpeakers?.(!p.swapSpeakers)}>⇄ Đổi vị trí người nói</Chip>
      <Slider label="A · X" value={num(layout.customPosXA, d.ax)} min={10} max={90} onChange={(v) => setLayout({ customPosXA: v, customLeftPctA: v, customLeftPct: v })} />
      <Slider label="A · Y" value={num(layout.customPosYA, d.ay)} min={8} max={90} onChange={(v) => setLayout({ customPosYA: v, customTopPctA: v })} />
      <Slider label="B · X" value={num(layout.customPosXB, d.bx)} min={10} max={90} onChange={(v) => setLayout({ customPosXB: v, customLeftPctB: v })} />
      <Slider label="B · Y" value={num(layout.customPosYB, d.by)} min={8} max={90} onChange={(v) => setLayout({ customPosYB: v, customTopPctB: v })} />
      <Slider label="Độ rộng bong bóng" value={num(layout.customWidthPct, tall ? 82 : square ? 76 : 48)} min={45} max={95} onChange={(v) => setLayout({ customWidthPct: v })} />
      <Slider label="Cỡ chữ" value={Math.round(fontPct * 10) / 10} min={lo} max={hi} step={0.1} shown={`${fontPct.toFixed(1)}% (${dialogueFontFields(fontPct, p.aspectRatio).fontSize}px)`}
        onChange={(v) => setLayout(dialogueFontFields(v, p.aspectRatio))} />
      <Slider label="Ký tự mỗi bong bóng" value={num(layout.maxCharsPerBubble, tall ? 65 : square ? 70 : 80)} min={35} max={120} step={5} onChange={(v) => setLayout({ maxCharsPerBubble: v })} />
      <Chips>
        {PAIRS.map(([l, a, b, ta, tb]) => <Chip key={l} active={layout.bgColorA === a && layout.bgColorB === b} onClick={() => setLayout({ bgColorA: a, bgColorB: b, textColorA: ta, textColorB: tb })}>{l}</Chip>)}
      </Chips>
      <TextArea label="Lời thoại" value={str(scene.voice_transcript)} onChange={(v) => write({ voice_transcript: v, summary_text: v })} />
    </Section>
  );
}

function NewsSection({ scene, index, write, p }: { scene: StudioScene; index: number; write: (patch: ScenePatch) => void; p: CanvasSettingsPanelProps }) {
  const { t } = useLanguage();
  const headlineOn = scene.show_headline === true || (scene.show_headline !== false && !scene.hide_headline);
  const title = str(scene.title);
  const headline = str(scene.headline) || (title && !/^(Scene|Bản Tin Thời Sự #)/.test(title) ? title : '') || str(scene.hook_text);
  const badgeOn = scene.show_news_badge === true || (scene.show_news_badge !== false && !scene.hide_news_badge);
  const badgeText = str(scene.source_badge_text) || 'TIN MỚI TỪ ' + str(scene.source_domain).toUpperCase();
  const tickerOn = scene.show_news_ticker === true;
  const labelOn = scene.show_ticker_label !== false;
  return (
    <Section title={`Scene ${index + 1}`}>
      <Chip active={headlineOn} onClick={() => write({ show_headline: !headlineOn, hide_headline: headlineOn })}>Lower-third headline</Chip>
      <TextArea label="Headline" value={headline} onChange={(v) => write({ headline: v, title: v, hook_text: v })} />
      <Chip active={badgeOn} onClick={() => write({ show_news_badge: !badgeOn, hide_news_badge: badgeOn })}>Source badge</Chip>
      <TextArea label="Nguồn tin" value={badgeText} onChange={(v) => write({ source_badge_text: v })} />
      <Slider label="Badge X" value={num(scene.source_badge_pos_x, 5)} min={2} max={80} onChange={(v) => write({ source_badge_pos_x: v })} />
      <Slider label="Badge Y" value={num(scene.source_badge_pos_y, 5)} min={2} max={80} onChange={(v) => write({ source_badge_pos_y: v })} />
      <Chip onClick={() => p.onUpdateScene(null, { source_badge_text: badgeText, source_badge_pos_x: num(scene.source_badge_pos_x, 5), source_badge_pos_y: num(scene.source_badge_pos_y, 5), show_news_badge: badgeOn, hide_news_badge: !badgeOn })}>
        {t('⚡ Áp dụng Nguồn Tin cho TẤT CẢ phân cảnh', '⚡ Apply Source Badge to ALL Scenes')}
      </Chip>
      <Chip active={tickerOn} onClick={() => write({ show_news_ticker: !tickerOn, hide_news_ticker: tickerOn })}>Ticker</Chip>
      <Chip active={labelOn} onClick={() => write({ show_ticker_label: !labelOn })}>Ticker label</Chip>
      <TextArea label="Ticker label" value={str(scene.ticker_label) || 'BREAKING NEWS'} onChange={(v) => write({ ticker_label: v })} />
      <TextArea label="Ticker" value={str(scene.ticker_text)} onChange={(v) => write({ ticker_text: v })} />
      <Chip onClick={() => p.onUpdateScene(null, { ticker_text: str(scene.ticker_text), ticker_label: str(scene.ticker_label) || 'BREAKING NEWS', show_news_ticker: tickerOn, hide_news_ticker: !tickerOn, show_ticker_label: labelOn })}>
        {t('⚡ Áp dụng Ticker cho TẤT CẢ phân cảnh', '⚡ Apply Ticker to ALL Scenes')}
      </Chip>
      <TextArea label="Lời thoại" value={str(scene.voice_transcript)} onChange={(v) => write({ voice_transcript: v })} />
    </Section>
  );
}

export function CanvasSettingsPanel(p: CanvasSettingsPanelProps) {
  const { t } = useLanguage();
  const kind = styleKind(p.visualStyle);
  const index = Math.max(0, p.scenes.findIndex((s) => s.scene_id === p.activeSceneId));
  const scene = p.scenes[index] ?? {};
  const write = (patch: ScenePatch) => p.onUpdateScene(scene.scene_id, patch);
  const projectId = str(p.project.id) || str(p.project.project_id);
  const titles = {
    news_short: t('Cài Đặt Tin Tức Gradient 1/3', '1/3 Gradient News Settings'),
    learn: t('Cài Đặt Video Học Tiếng Anh (Learn Language)', 'Learn Language Video Settings'),
    dialogue: t('Cài Đặt Khung Hội Thoại (Dialogue Bubble)', 'Dialogue Bubble Settings'),
    news: t('Cài Đặt Tin Tức & Khung Chữ (News Canvas)', 'News Canvas & Text Settings'),
    other: t('Cài Đặt Khung Hình (Canvas Settings)', 'Canvas Settings'),
  };
  const chooseProvider = async (provider: string) => {
    if (!p.project.local_only && projectId) await fennickService.updateProject(projectId, { image_provider: provider });
    p.onUpdateProject({ image_provider: provider });
    p.onUpdateScene(null, { image_provider: provider });
  };
  const paper = ['vox_paper_cutout', 'vox_collage', 'vox'].includes(p.visualStyle.toLowerCase());
  return (
    <div className="flex h-full flex-col text-white" data-testid="canvas-settings">
      <header className="flex items-center justify-between border-b border-white/10 p-3">
        <h3 className="text-sm font-bold">{titles[kind]}</h3>
        <button type="button" aria-label={t('Đóng', 'Close')} className="rounded p-1 text-slate-400 hover:bg-white/10" onClick={p.onClose}>✕</button>
      </header>
      <div className="flex-1 space-y-3 overflow-y-auto p-3">
        {projectId && <ImageProviderPicker value={str(p.project.image_provider) || 'gemini'} onChange={chooseProvider} />}
        {paper && p.onChangeLanguage && <Chip onClick={p.onChangeLanguage}>🌐 Change language</Chip>}
        {kind === 'news_short' && (
          <Section title="Tin tức gradient">
            <TextArea label="Headline" value={str(scene.headline_text) || str(scene.title) || str(scene.voice_transcript)} onChange={(v) => write({ headline_text: v })} />
            <ColorField label="Màu gradient" value={str(scene.gradient_color) || '#991B1B'} defaultValue="#991B1B"
              swatches={['#991B1B', '#E11D48', '#1E3A8A', '#0F172A', '#065F46', '#581C87'].map((c) => [c, c] as const)} onChange={(c) => write({ gradient_color: c })} />
            <Slider label="Độ đậm" value={num(scene.gradient_opacity, 0.95)} min={0.3} max={1} step={0.05} onChange={(v) => write({ gradient_opacity: v })} />
            <Slider label="Chiều cao" value={num(scene.gradient_height_percent, 46)} min={25} max={60} onChange={(v) => write({ gradient_height_percent: v })} />
            <TextArea label="meta_tag_text" value={str(scene.meta_tag_text)} onChange={(v) => write({ meta_tag_text: v })} />
            <TextArea label="source_text" value={str(scene.source_text)} onChange={(v) => write({ source_text: v })} />
          </Section>
        )}
        {kind === 'learn' && <LearnSection scene={scene} write={write} p={p} />}
        {kind === 'dialogue' && <DialogueSection scene={scene} write={write} p={p} />}
        {kind === 'news' && <NewsSection scene={scene} index={index} write={write} p={p} />}
        {kind === 'other' && (
          <Section title={t('Màu nền', 'Canvas colour')}>
            <Chips>{CANVAS_COLOURS.map(([l, c]) => <Chip key={c} active={(p.canvasColor ?? '').toUpperCase() === c} onClick={() => p.onCanvasColor?.(c)}>{l}</Chip>)}</Chips>
            <Chip active={!!p.showSceneCard} onClick={() => p.onSceneCard?.(!p.showSceneCard)}>{t('Thẻ Tóm Tắt AI (White Card)', 'AI Scene Note Card (White Card)')}</Chip>
            <Chips>{(['top', 'middle', 'bottom'] as const).map((pos) => <Chip key={pos} active={p.sceneCardPosition === pos} onClick={() => p.onSceneCardPosition?.(pos)}>{pos}</Chip>)}</Chips>
            <TextArea label="summary_text" value={str(scene.summary_text)} onChange={(v) => write({ summary_text: v })} />
          </Section>
        )}
        <button type="button" onClick={p.onOpenCaptions} className="w-full rounded-lg border border-white/10 bg-white/5 p-2 text-left text-xs">
          {p.subtitlesOn ? t(`Phụ đề: đang bật (${num(p.subtitlePosition, 82)}%) →`, `Subtitles: on (${num(p.subtitlePosition, 82)}%) →`) : t('Phụ đề: đang tắt →', 'Subtitles: off →')}
        </button>
      </div>
    </div>
  );
}

export default CanvasSettingsPanel;
