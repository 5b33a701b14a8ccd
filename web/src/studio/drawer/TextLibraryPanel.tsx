'use client';
// Texts, curated styles, stickers, logos and gradient cards to add to the
// active scene, and its layer list.
import { useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { Chip, Chips } from '../inspector/controls';
import type { StudioElement, StudioScene } from '../inspector/types';
import {
  GRADIENT_BARS, STICKERS, TEXT_STYLE_PRESETS, TEXT_TEMPLATES, gradientCardElement, isLogoFile, logoElement, presetElement, stickerElement, templateElement,
} from './rules';

export interface TextLibraryPanelProps {
  onClose: () => void;
  activeScene: StudioScene | null;
  activeSceneIndex: number;
  onAddElement: (element: StudioElement) => void;
  onUpdateElement?: (id: string, patch: Partial<StudioElement>) => void;
  onDeleteElement: (id: string) => void;
  onSelectElement: (id: string) => void;
  selectedElementId?: string | null;
}

const CHIPS: ReadonlyArray<readonly [string, string]> = [['all', 'Tất Cả'], ['badges', 'Badges'], ['arrows', 'Mũi Tên'], ['social', 'Mạng Xã Hội'], ['reaction', 'Biểu Cảm']];
const ICONS: Record<string, string> = { text: '🔤', badge: '🏷️', image: '🖼️', brand_icon: '💠', sticker: '✨', gradient_box: '▤', vocab_card: '📇' };

export function TextLibraryPanel(p: TextLibraryPanelProps) {
  const { t } = useLanguage();
  const [tab, setTab] = useState<'text' | 'stickers' | 'layers'>('text');
  const [chip, setChip] = useState('all');
  const [logoError, setLogoError] = useState('');
  const scene = p.activeScene;
  const elements = (scene?.elements ?? []) as StudioElement[];
  const add = (el: StudioElement | null) => {
    if (!el) return;
    p.onAddElement(el);
    if (el.id) p.onSelectElement(el.id);
  };
  const readLogo = (file: File | undefined) => {
    if (!file) return;
    if (!isLogoFile(file)) {
      setLogoError('Logo phải là tệp PNG, WebP hoặc SVG.');
      return;
    }
    setLogoError('');
    const reader = new FileReader();
    reader.onload = () => add(logoElement(String(reader.result), scene));
    reader.onerror = () => setLogoError('Không đọc được tệp logo.');
    reader.readAsDataURL(file);
  };
  return (
    <div className="flex h-full flex-col text-white" data-testid="text-library">
      <header className="flex items-center justify-between border-b border-white/10 p-3">
        <div>
          <h3 className="text-sm font-bold">{t('Văn Bản & Thư Viện', 'Text & Library')}</h3>
          <p className="text-[11px] text-slate-400">{t(`Phân cảnh ${p.activeSceneIndex + 1} (${elements.length} lớp)`, `Scene ${p.activeSceneIndex + 1} (${elements.length} layers)`)}</p>
        </div>
        <button type="button" aria-label={t('Đóng', 'Close')} className="rounded p-1 text-slate-400 hover:bg-white/10" onClick={p.onClose}>✕</button>
      </header>
      <div className="flex gap-1 p-2" role="tablist">
        {([['text', t('Chữ', 'Text')], ['stickers', 'Stickers'], ['layers', `${t('Lớp', 'Layers')} (${elements.length})`]] as const).map(([id, l]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}
            className={`flex-1 rounded-md px-2 py-1 text-xs ${tab === id ? 'bg-orange-500/30' : 'bg-white/5 text-slate-400'}`}>{l}</button>
        ))}
      </div>
      <div className="flex-1 space-y-3 overflow-y-auto p-3">
        {tab === 'text' && (
          <>
            <div className="space-y-1">
              {TEXT_TEMPLATES.map((tpl) => (
                <button key={tpl.key} type="button" data-template={tpl.key} onClick={() => add(templateElement(tpl, scene))}
                  className="block w-full rounded-lg border border-white/10 bg-white/5 p-2 text-left" style={{ fontFamily: tpl.style.fontFamily, color: tpl.style.color, background: tpl.style.backgroundColor }}>
                  {tpl.content}
                </button>
              ))}
            </div>
            <div className="grid grid-cols-2 gap-1">
              {TEXT_STYLE_PRESETS.map((preset) => (
                <button key={preset.id} type="button" data-preset={preset.id} title={preset.desc} onClick={() => add(presetElement(preset, scene))}
                  className="truncate rounded-lg border border-white/10 bg-slate-900 p-2 text-sm"
                  style={{
                    fontFamily: preset.style.fontFamily,
                    fontWeight: preset.style.fontWeight,
                    color: preset.style.color,
                    background: preset.style.backgroundColor,
                    textShadow: preset.style.textShadow,
                    backgroundImage: preset.style.gradient ? `linear-gradient(${preset.style.gradient.direction}, ${preset.style.gradient.colors.join(', ')})` : undefined,
                    WebkitBackgroundClip: preset.style.gradient ? 'text' : undefined,
                    WebkitTextFillColor: preset.style.gradient ? 'transparent' : undefined,
                  }}>
                  {preset.name}
                  <span className="block text-[10px] font-normal text-slate-400" style={{ WebkitTextFillColor: '#94A3B8', fontFamily: 'inherit' }}>{preset.desc}</span>
                </button>
              ))}
            </div>
          </>
        )}
        {tab === 'stickers' && (
          <>
            <label className="block rounded-lg border border-dashed border-white/20 p-2 text-center text-xs text-slate-300">
              {t('Tải logo (PNG, WebP, SVG)', 'Upload a logo (PNG, WebP, SVG)')}
              <input type="file" aria-label="logo" accept=".png,.webp,.svg,image/png,image/webp,image/svg+xml" className="sr-only" onChange={(e) => { readLogo(e.target.files?.[0]); e.target.value = ''; }} />
            </label>
            {logoError && <p role="alert" className="text-[11px] text-rose-400">{logoError}</p>}
            <div className="space-y-1">
              {GRADIENT_BARS.map((bar) => (
                <button key={bar.id} type="button" data-card={bar.id} onClick={() => add(gradientCardElement(bar.id, scene))}
                  className="block w-full rounded-lg p-2 text-left text-xs" style={{ background: bar.previewGradient }}>{bar.name}</button>
              ))}
            </div>
            <Chips>{CHIPS.map(([id, l]) => <Chip key={id} active={chip === id} onClick={() => setChip(id)}>{l}</Chip>)}</Chips>
            <div className="grid grid-cols-5 gap-1">
              {STICKERS.filter((s) => chip === 'all' || s.category === chip).map((s) => (
                <button key={s.id} type="button" data-sticker={s.id} title={s.name} onClick={() => add(stickerElement(s.id, scene))} className="rounded-lg bg-white/5 p-1 text-2xl">{s.content}</button>
              ))}
            </div>
          </>
        )}
        {tab === 'layers' &&
          (elements.length === 0 ? (
            <p className="text-xs text-slate-400">{t('Chưa có phần tử nào trong phân cảnh này', 'No elements in this scene yet')}</p>
          ) : (
            <ul className="space-y-1" data-testid="layers">
              {elements.map((el, i) => (
                <li key={el.id ?? i} className={`flex items-center gap-2 rounded border px-2 py-1 text-xs ${p.selectedElementId === el.id ? 'border-orange-400' : 'border-white/10'}`}>
                  <button type="button" className="flex-1 truncate text-left" onClick={() => el.id && p.onSelectElement(el.id)}>
                    {ICONS[String(el.type)] ?? '•'} {el.type === 'brand_icon' ? 'Logo Thương Hiệu' : String(el.content ?? '')}
                    <span className="ml-1 text-slate-500">{`Tọa độ (${Math.round(el.x ?? 50)}%, ${Math.round(el.y ?? 50)}%)`}</span>
                  </button>
                  <button type="button" aria-label={t('Xoá', 'Delete')} className="text-rose-400" onClick={() => el.id && p.onDeleteElement(el.id)}>🗑</button>
                </li>
              ))}
            </ul>
          ))}
      </div>
    </div>
  );
}

export default TextLibraryPanel;
