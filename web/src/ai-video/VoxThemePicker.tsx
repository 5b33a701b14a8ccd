'use client';
// The VOX styles' paper theme, chosen before the video is made: the pictures
// are drawn in the same palette.
import { useLanguage } from '@/app-frame/AppProvider';
import { PAPER_PALETTES } from '@/studio/drawer/rules';

// What each palette suits; the titles and colours are the paper palettes' own.
const SUITS: Record<string, [string, string]> = {
  auto: ['AI chọn bảng màu hợp với chủ đề của bạn.', 'The AI picks the palette that suits your subject.'],
  vintage_newspaper: ['Hợp với chuyện lịch sử và tư liệu xưa.', 'Suits history and old documents.'],
  dark_archive: ['Hợp với phóng sự điều tra và hồ sơ bí ẩn.', 'Suits investigations and mysteries.'],
  blueprint_grid: ['Hợp với khoa học, kỹ thuật và công nghệ.', 'Suits science, engineering and technology.'],
  botanical_emerald: ['Hợp với thiên nhiên, môi trường và sinh vật.', 'Suits nature, the environment and living things.'],
  sepia_amber: ['Hợp với tư liệu lưu trữ và hồi ký.', 'Suits archives and memoirs.'],
};

export const VOX_THEMES = PAPER_PALETTES.map((p) => ({ id: p.id, vi: p.titleVi, en: p.title, descVi: SUITS[p.id]?.[0] ?? '', descEn: SUITS[p.id]?.[1] ?? '' }));

const AUTO_DOTS = ['#8B0000', '#075985', '#17634B', '#915015'];

export function voxThemeTitle(id: string, isVietnamese: boolean): string {
  const th = VOX_THEMES.find((x) => x.id === id) ?? VOX_THEMES[0]!;
  return isVietnamese ? th.vi : th.en;
}

export function VoxThemePicker({ value, onChange, disabled }: { value: string; onChange: (id: string) => void; disabled?: boolean }) {
  const { t, isVietnamese } = useLanguage();
  return (
    <fieldset data-testid="vox-theme-picker" disabled={disabled} className="space-y-2 disabled:opacity-60">
      <legend className="font-semibold">{t('Theme video VOX', 'VOX video theme')}</legend>
      <p className="text-xs text-slate-500">
        {t(
          'Chọn màu nền, chữ và đồ họa trước khi tạo video. Hình ảnh được tạo cùng phong cách màu đã chọn.',
          'Choose the paper, typography and graphics palette before creating your video. Images follow the same visual treatment.',
        )}
      </p>
      <div className="grid gap-2 sm:grid-cols-2 lg:grid-cols-3">
        {VOX_THEMES.map((th) => {
          const p = PAPER_PALETTES.find((x) => x.id === th.id)!;
          const on = value === th.id;
          return (
            <label key={th.id} data-vox-theme={th.id} className={`flex cursor-pointer gap-3 rounded-xl border p-2 text-sm ${on ? 'border-red-700 ring-1 ring-red-700' : 'border-slate-200 dark:border-white/10'}`}>
              <input type="radio" name="vox-theme" value={th.id} checked={on} onChange={() => onChange(th.id)} className="sr-only" />
              <span
                aria-hidden
                className="relative block h-16 w-20 shrink-0 overflow-hidden rounded-lg border border-black/10"
                style={{ backgroundColor: p.paper, backgroundImage: p.pattern === 'none' ? undefined : p.pattern, backgroundSize: '14px 14px' }}
              >
                <span className="absolute left-2 top-3 h-8 w-12 -rotate-6 border-2" style={{ borderColor: p.accent }} />
                <span className="absolute left-3 top-3 text-xs font-black" style={{ color: p.ink }}>
                  VOX
                </span>
                <span className="absolute left-3 top-7 text-[9px] font-bold" style={{ color: p.accent }}>
                  STORY
                </span>
                <span className="absolute bottom-1 right-1 text-xs" style={{ color: p.accent }}>
                  ➜
                </span>
                {th.id === 'auto' && (
                  <span className="absolute bottom-1 left-1 flex gap-0.5">
                    {AUTO_DOTS.map((c) => (
                      <span key={c} className="h-1.5 w-1.5 rounded-full" style={{ background: c }} />
                    ))}
                  </span>
                )}
              </span>
              <span className="min-w-0">
                <span className="block font-semibold">
                  {isVietnamese ? th.vi : th.en} {on && '✓'}
                </span>
                <span className="block text-xs text-slate-500">{isVietnamese ? th.descVi : th.descEn}</span>
              </span>
            </label>
          );
        })}
      </div>
      <p className="text-xs text-slate-500">
        {t(
          'Bảng màu giữ thống nhất suốt video. Màu thật của da, trang phục và hiện vật vẫn được tôn trọng.',
          'One palette stays consistent throughout the video. Authentic skin, clothing and artifact colors are preserved.',
        )}
      </p>
    </fieldset>
  );
}
