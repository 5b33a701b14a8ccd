'use client';
// The financial style's panel (Vietnamese only): the theme and the video's
// brand, whose colour is read from its logo.
import { useState } from 'react';
import { fennickService } from '@/cloud/service';
import { brandColour, logoRefused } from './wizard-rules';
import type { FinancialConfig, WizardState } from './wizard-state';

export const FINANCIAL_THEMES = [
  { id: 'dark_gold', name: 'Dark Gold', description: 'Giá vàng · dầu · ngoại tệ — biểu giá đen/vàng', swatches: ['#080A09', '#F5BD23', '#F5F2E8'] },
  { id: 'corporate_editorial', name: 'Corporate Editorial', description: 'Doanh nghiệp · định giá — ảnh, KPI, cột và donut', swatches: ['#F5F1E8', '#247451', '#893C53'] },
  { id: 'market_green_purple', name: 'Market Editorial', description: 'Chứng khoán · ảnh nền sáng, bảng điện xanh lơ · xanh lá · đỏ', swatches: ['#F7F8F2', '#18583F', '#52C9DE', '#DB6762'] },
] as const;

const NO_BRAND = { name: '', logo_url: '', primary: '#18583F' };

/** The logo's pixels drawn into 64 × 64. */
async function logoPixels(file: File): Promise<Uint8ClampedArray> {
  const bitmap = await createImageBitmap(file);
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(bitmap, 0, 0, 64, 64);
    return ctx.getImageData(0, 0, 64, 64).data;
  } finally {
    bitmap.close();
  }
}

export interface FinancialPanelProps {
  config: FinancialConfig;
  set: (change: Partial<WizardState>) => void;
}

export function FinancialPanel({ config, set }: FinancialPanelProps) {
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const brand = config.brand ?? NO_BRAND;
  const setConfig = (patch: Partial<FinancialConfig>) => set({ financialConfig: { ...config, ...patch } });
  const setBrand = (patch: Partial<typeof brand>) => setConfig({ brand: { ...brand, ...patch } });

  const upload = async (file: File | undefined) => {
    if (!file) return;
    setError('');
    if (logoRefused(file.type, file.size)) return setError('Chọn logo PNG, JPEG hoặc WebP, tối đa 5 MB.');
    setLoading(true);
    try {
      const colour = brandColour(await logoPixels(file));
      const form = new FormData();
      form.append('file', file);
      const answer = (await fennickService.uploadMedia(form)) as { url?: unknown };
      if (typeof answer?.url !== 'string' || !answer.url) throw new Error('Upload logo chưa thành công');
      setBrand({ logo_url: answer.url, primary: colour ? '#' + colour : brand.primary });
    } catch (e) {
      setError((e instanceof Error && e.message) || 'Không tải được logo');
    } finally {
      setLoading(false);
    }
  };

  return (
    <div data-testid="financial-panel" className="space-y-4 rounded-2xl border border-amber-300/50 p-4">
      <h3 className="font-semibold">Financial Editorial Motion</h3>
      <div className="grid gap-2 sm:grid-cols-3">
        {FINANCIAL_THEMES.map((th) => (
          <button
            key={th.id}
            type="button"
            data-theme={th.id}
            aria-pressed={config.theme === th.id}
            onClick={() => setConfig({ theme: th.id })}
            className={`rounded-xl border p-3 text-left text-sm ${config.theme === th.id ? 'border-amber-500 bg-amber-50 dark:bg-amber-950/30' : 'border-slate-200 dark:border-white/10'}`}
          >
            <div className="mb-1 flex gap-1">
              {th.swatches.map((c) => (
                <span key={c} className="h-4 w-4 rounded-full border border-black/10" style={{ background: c }} />
              ))}
            </div>
            <div className="font-semibold">{th.name}</div>
            <div className="text-xs text-slate-500">{th.description}</div>
          </button>
        ))}
      </div>

      <div className="space-y-2">
        <h4 className="text-sm font-semibold">Thương hiệu của video</h4>
        <label className="block text-sm">
          Tên thương hiệu
          <input
            value={brand.name}
            maxLength={80}
            placeholder="Tên thương hiệu (không bắt buộc)"
            onChange={(e) => setBrand({ name: e.target.value.slice(0, 80) })}
            className="mt-1 w-full rounded-lg border p-2 dark:bg-black/20"
          />
        </label>
        <div className="flex flex-wrap items-center gap-3">
          <label className={`cursor-pointer rounded-lg bg-slate-100 px-3 py-1.5 text-sm font-semibold dark:bg-white/10 ${loading ? 'pointer-events-none opacity-60' : ''}`}>
            {loading ? 'Đang tải logo…' : 'Upload logo'}
            <input type="file" accept="image/png,image/jpeg,image/webp" className="sr-only" aria-label="Upload logo" disabled={loading} onChange={(e) => void upload(e.target.files?.[0])} />
          </label>
          {brand.logo_url && (
            <>
              <img src={brand.logo_url} alt="Logo thương hiệu" className="h-10 w-10 rounded object-contain" />
              <button type="button" onClick={() => setBrand({ logo_url: '' })} className="text-sm text-red-600">
                Bỏ logo
              </button>
            </>
          )}
          <label className="flex items-center gap-2 text-sm">
            Màu nhận diện
            <input type="color" value={brand.primary} onChange={(e) => setBrand({ primary: e.target.value })} className="h-8 w-10" />
          </label>
        </div>
        <p className="text-xs text-slate-500">Logo xuất hiện xuyên suốt video. Màu được lấy từ logo, có thể chỉnh lại; màu tăng xanh lá và giảm đỏ được giữ đúng ý nghĩa.</p>
        {error && (
          <p role="alert" className="text-sm text-red-600">
            {error}
          </p>
        )}
      </div>
      <p className="text-sm">Dán nội dung, số liệu hoặc báo cáo vào prompt bên dưới. AI director tự phân tích dữ liệu, chọn biểu đồ, KPI và hình ảnh phù hợp với theme.</p>
    </div>
  );
}
