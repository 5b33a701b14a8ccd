'use client';
// Templates to apply to the open project (the cloud's list when it answers
// one, else five built-in ones) and the cinematic overlay looks.
import { useEffect, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';

export interface EditorTemplatePanelProps {
  onClose: () => void;
  onApplyTemplate: (templateId: string) => void;
  currentTemplateId?: string;
}

export interface EditorTemplate {
  id: string;
  title: string;
  tag: string;
  length: string;
  pictures: string;
  description: string;
  popular: boolean;
}

export const BUILT_IN_TEMPLATES: readonly EditorTemplate[] = [
  { id: 'universal_product_video', title: 'Universal Images Product Video', tag: 'Đa Ngành Hàng / Billboard', length: '10s – 60s', pictures: '1-10 Ảnh', description: 'Video sản phẩm từ 1 đến 10 ảnh, hợp mọi ngành hàng.', popular: true },
  { id: 'animation_ads_image_veo', title: 'Animation Ads Image (VEO 3.1)', tag: '🤖 VEO 3.1', length: '6s, 9s, 12s', pictures: '1 Ảnh Ads Poster', description: 'Biến một poster quảng cáo thành đoạn hoạt hình ngắn.', popular: true },
  { id: 'ads_strobe_teaser', title: 'Strobe Teaser & Big Reveal', tag: 'Trending / Flash Sale', length: '10s – 18s', pictures: '1-3 Ảnh', description: 'Nhịp chớp nhanh dẫn tới màn công bố sản phẩm.', popular: false },
  { id: 'learn_language_video', title: 'Learn Language Video (Song Ngữ)', tag: '📖 Học Tiếng Anh / Reels', length: '15s – 60s', pictures: '1 Video Clip', description: 'Phụ đề song ngữ trên một đoạn video để học ngoại ngữ.', popular: true },
  { id: 'ads_cinematic_showcase', title: 'Cinematic Menu Showcase 22s', tag: 'F&B / Spa / Menu Luxury', length: '22.0s', pictures: '4-8 Ảnh', description: 'Trình chiếu thực đơn sang trọng theo nhạc điện ảnh.', popular: false },
];

export const OVERLAY_LOOKS = [
  { id: 'smoke_steam', name: 'Khói & Hơi Nước', icon: '💨', use: 'Ẩm thực / Trà sữa', description: 'Làn khói mềm bay lên trên món ăn, đồ uống.' },
  { id: 'lens_flare', name: 'Lóa Sáng Lens Flare', icon: '✨', use: 'Điện ảnh / Intro', description: 'Vệt sáng ống kính lướt qua khung hình.' },
  { id: 'film_burn', name: 'Cháy Phim & Xước Cũ', icon: '🎞️', use: 'Vintage / Y2K', description: 'Vệt cháy phim và vết xước của cuộn phim cũ.' },
  { id: 'sparks_gold', name: 'Bụi Vàng Lấp Lánh', icon: '🌟', use: 'Luxury / Mỹ phẩm', description: 'Bụi vàng lấp lánh rơi chậm.' },
  { id: 'brush_stroke', name: 'Vệt Cọ Sơn Xước', icon: '🖌️', use: 'Nghệ thuật', description: 'Nét cọ sơn quét ngang để chuyển cảnh.' },
] as const;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** One cloud template as a card. */
export function cloudTemplate(r: Record<string, unknown>): EditorTemplate {
  const id = str(r.template_id);
  const max = typeof r.max_images === 'number' ? r.max_images : 0;
  return {
    id,
    title: str(r.title_vi) || str(r.title_en) || id,
    tag: str(r.category) || '🎬 Studio',
    length: String(r.duration_sec ?? '') + 's',
    pictures: max > 0 ? '1-' + max + ' Ảnh' : 'Kịch bản AI',
    description: str(r.desc_vi) || str(r.desc_en),
    popular: typeof r.order === 'number' && r.order <= 4,
  };
}

// the outside editor whose template library these looks follow
const LIBRARY_NAME = 'CapCut';

export function EditorTemplatePanel({ onClose, onApplyTemplate, currentTemplateId }: EditorTemplatePanelProps) {
  const { t } = useApp();
  const [tab, setTab] = useState<'templates' | 'overlays'>('templates');
  const [templates, setTemplates] = useState<readonly EditorTemplate[]>(BUILT_IN_TEMPLATES);

  useEffect(() => {
    let live = true;
    fennickService
      .getTemplates()
      .then((a) => {
        const list = Array.isArray(a?.templates) ? (a.templates as Record<string, unknown>[]) : [];
        if (live && a?.success && list.length) setTemplates(list.map(cloudTemplate));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const tabClass = (on: boolean) => 'flex-1 rounded-lg py-1.5 text-xs font-semibold ' + (on ? 'bg-violet-600 text-white' : 'bg-slate-800 text-slate-300');
  return (
    <div className="px-3 text-white" data-testid="editor-template-panel">
      <div className="mb-3 flex items-start justify-between">
        <div>
          <h2 className="text-sm font-bold">Templates & Visual Effects</h2>
          <p className="text-xs text-slate-400">{t('Thư viện mẫu kiểu ' + LIBRARY_NAME + ' và lớp phủ điện ảnh', LIBRARY_NAME + '-style template library and cinematic overlays')}</p>
        </div>
        <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose} className="px-2">
          ✕
        </button>
      </div>
      <div className="mb-3 flex gap-2" role="tablist">
        <button type="button" role="tab" aria-selected={tab === 'templates'} onClick={() => setTab('templates')} className={tabClass(tab === 'templates')}>
          {LIBRARY_NAME} Templates ({templates.length})
        </button>
        <button type="button" role="tab" aria-selected={tab === 'overlays'} onClick={() => setTab('overlays')} className={tabClass(tab === 'overlays')}>
          Overlays Shaders ({OVERLAY_LOOKS.length})
        </button>
      </div>
      {tab === 'templates' ? (
        <ul className="grid grid-cols-1 gap-2 sm:grid-cols-2">
          {templates.map((tp) => (
            <li key={tp.id}>
              <button type="button" data-template={tp.id} aria-current={tp.id === currentTemplateId} onClick={() => onApplyTemplate(tp.id)} className={'w-full rounded-xl p-3 text-left ' + (tp.id === currentTemplateId ? 'bg-violet-600/25 ring-2 ring-violet-400' : 'bg-slate-800')}>
                <span className="text-[10px] font-bold text-amber-300">
                  {tp.tag}
                  {tp.popular && ' HOT'}
                </span>
                <span className="block text-sm font-bold">{tp.title}</span>
                <span className="line-clamp-2 block text-xs text-slate-400">{tp.description}</span>
                <span className="mt-1 flex justify-between text-[11px] text-slate-300">
                  <span>⏱️ {tp.length}</span>
                  <span>🖼️ {tp.pictures}</span>
                  <span className="font-semibold text-violet-300">Áp dụng →</span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <ul className="space-y-2">
          {OVERLAY_LOOKS.map((o) => (
            <li key={o.id} className="flex items-center gap-3 rounded-xl bg-slate-800 p-3">
              <span className="text-2xl">{o.icon}</span>
              <div className="flex-1">
                <p className="text-sm font-bold">{o.name}</p>
                <p className="text-xs text-slate-400">{o.description}</p>
                <p className="text-[10px] text-slate-500">{o.use}</p>
              </div>
              <span className="rounded bg-black/40 px-2 py-0.5 text-[10px]">Screen Mode</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
