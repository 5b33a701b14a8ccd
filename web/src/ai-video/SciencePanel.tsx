'use client';
// The science style's panel: the ten-second hook (a cinematic opening or the
// user's own presenter), the 3D domain and the lighting.
import { useRef } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { invokeCommand, isDesktopApp } from '@/desktop/shell';
import { blobToDataUrl } from '@/export/save-disk';
import type { WizardState } from './wizard-state';

export const SCIENCE_DOMAIN_CARDS = [
  { id: 'appliance_tech', vi: 'Đời Sống & Thiết Bị 3D', en: 'Living & Appliances 3D', accent: '#F59E0B', subVi: 'Máy móc, đồ gia dụng, công nghệ quanh ta', subEn: 'Machines, home devices, everyday tech', tags: [['Động cơ', 'Mạch điện', 'Cảm biến'], ['Motors', 'Circuits', 'Sensors']] },
  { id: 'physics_field', vi: 'Vật Lý & Trường Lực 3D', en: 'Physics & Fields 3D', accent: '#38BDF8', subVi: 'Lực, sóng, điện từ, quỹ đạo', subEn: 'Forces, waves, electromagnetism, orbits', tags: [['Lực', 'Sóng', 'Điện từ'], ['Forces', 'Waves', 'Fields']] },
  { id: 'chem_bio_micro', vi: 'Hóa - Sinh Phân Tử 3D', en: 'Chemistry & Bio Micro 3D', accent: '#10B981', subVi: 'Phân tử, tế bào, phản ứng', subEn: 'Molecules, cells, reactions', tags: [['Phân tử', 'Tế bào', 'Phản ứng'], ['Molecules', 'Cells', 'Reactions']] },
  { id: 'math_geometry', vi: 'Toán & Không Gian Oxyz 3D', en: 'Math & Coordinates 3D', accent: '#A855F7', subVi: 'Hình học, đồ thị, hệ trục Oxyz', subEn: 'Geometry, graphs, Oxyz axes', tags: [['Hình học', 'Đồ thị', 'Vectơ'], ['Geometry', 'Graphs', 'Vectors']] },
] as const;

/** "light" and "daylight_lab" are the light theme; anything else is dark. */
export const isLightScienceTheme = (theme: string) => theme === 'light' || theme === 'daylight_lab';

const PORTRAIT_TYPES: Record<string, string> = { jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', webp: 'image/webp', heic: 'image/heic' };

export interface SciencePanelProps {
  state: Pick<WizardState, 'scienceHookMode' | 'scienceAvatarImageUrl' | 'scienceAvatarPosition' | 'scienceDomain' | 'scienceTheme'>;
  set: (change: Partial<WizardState>) => void;
}

export function SciencePanel({ state: s, set }: SciencePanelProps) {
  const { t, isVietnamese } = useLanguage();
  const picker = useRef<HTMLInputElement>(null);
  const avatar = s.scienceHookMode === 'custom_avatar';
  const light = isLightScienceTheme(s.scienceTheme);

  const fromPicker = async (file: File | undefined) => {
    if (!file) return;
    try {
      set({ scienceAvatarImageUrl: await blobToDataUrl(file) });
    } catch (e) {
      window.alert((e instanceof Error && e.message) || 'Lỗi đọc tệp ảnh');
    }
  };
  const choosePortrait = async () => {
    if (!isDesktopApp()) return picker.current?.click();
    let answer: string | string[] | null;
    try {
      answer = await invokeCommand<string | string[] | null>('plugin:dialog|open', {
        options: { multiple: false, filters: [{ name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'webp', 'heic'] }] },
      });
    } catch (e) {
      console.warn('[ScienceAvatar] Native dialog error, fallback to HTML file input:', e);
      return picker.current?.click();
    }
    const path = Array.isArray(answer) ? answer[0] : answer;
    if (typeof path !== 'string' || !path) return;
    try {
      const base64 = String(await invokeCommand<string>('read_file_as_base64', { filePath: path }));
      const type = PORTRAIT_TYPES[path.split('.').pop()!.toLowerCase()] ?? 'image/jpeg';
      set({ scienceAvatarImageUrl: 'data:' + type + ';base64,' + base64 });
    } catch (e) {
      window.alert((e instanceof Error && e.message) || 'Lỗi đọc tệp ảnh');
    }
  };

  const card = (on: boolean) => `rounded-xl border p-3 text-left text-sm ${on ? 'border-sky-500 bg-sky-50 dark:bg-sky-950/30' : 'border-slate-200 dark:border-white/10'}`;
  const badge = (text: string) => <span className="ml-1 rounded bg-emerald-600 px-1.5 text-[10px] font-bold text-white">{text}</span>;

  return (
    <div data-testid="science-panel" className="space-y-5">
      <div>
        <h3 className="font-semibold">{t('Chiến Lược Hook 10 Giây Đầu (10s AI Hook)', '10s AI Video Hook Strategy')}</h3>
        <p className="text-xs text-slate-500">{t('10s Video AI Hook + 50s Holographic 3D Explainer', '10s Video Hook + 50s 3D Explainer')}</p>
        <div className="mt-2 grid gap-2 sm:grid-cols-2">
          <button type="button" aria-pressed={!avatar} className={card(!avatar)} onClick={() => set({ scienceHookMode: 'cinematic_scene' })}>
            <div className="font-semibold">
              {t('Cảnh Quay Điện Ảnh Veo 3.1', 'Veo 3.1 Cinematic Hook')}
              {badge(t('Khuyên dùng', 'Default'))}
            </div>
            <div className="text-xs text-slate-500">{t('Mở đầu điện ảnh 9:16 do AI tạo cho 10 giây đầu', 'An AI-made cinematic 9:16 opening for the first 10 s')}</div>
          </button>
          <button type="button" aria-pressed={avatar} className={card(avatar)} onClick={() => set({ scienceHookMode: 'custom_avatar' })}>
            <div className="font-semibold">
              {t('Avatar Thuyết Minh Nhép Môi', 'Custom Avatar Presenter')}
              {badge('Lip-Sync')}
            </div>
            <div className="text-xs text-slate-500">{t('Ảnh chân dung của bạn nói ở 1/3 dưới, 2/3 trên là chủ đề', 'Your portrait speaks in the bottom third, the subject above')}</div>
          </button>
        </div>
        {avatar && (
          <div className="mt-3 flex flex-wrap items-center gap-3">
            <button
              type="button"
              title={t('Bấm để tải ảnh chân dung', 'Click to upload portrait photo')}
              onClick={() => void choosePortrait()}
              className="flex h-24 w-20 items-center justify-center overflow-hidden rounded-xl border border-dashed dark:border-white/15"
            >
              {s.scienceAvatarImageUrl ? <img src={s.scienceAvatarImageUrl} alt={t('Ảnh Chân Dung Người Thuyết Minh', 'Presenter Portrait Photo')} className="h-full w-full object-cover" /> : '👤'}
            </button>
            <input ref={picker} type="file" accept="image/*" className="hidden" data-testid="science-avatar-input" onChange={(e) => void fromPicker(e.target.files?.[0])} />
            <div className="min-w-0 flex-1 text-sm">
              <div className="font-semibold">{t('Ảnh Chân Dung Người Thuyết Minh', 'Presenter Portrait Photo')}</div>
              <div className="text-xs text-slate-500">
                {s.scienceAvatarImageUrl
                  ? t('Đã chọn ảnh thành công! Sẽ tạo chuyển động nhép môi 10s đầu.', 'Portrait ready for 10s lip-sync animation.')
                  : t('Bấm vào đây để chọn ảnh chân dung (JPG/PNG).', 'Click to upload portrait photo for host lip-sync.')}
              </div>
              {s.scienceAvatarImageUrl && (
                <button type="button" className="mt-1 text-xs text-red-600" onClick={() => set({ scienceAvatarImageUrl: '' })}>
                  {t('Xóa', 'Remove')}
                </button>
              )}
            </div>
            <div className="flex items-center gap-2 text-sm">
              <span>{t('Vị trí 1/3:', 'Bottom 1/3:')}</span>
              {(
                [
                  ['bottom_right', t('Góc Phải', 'Right')],
                  ['bottom_center', t('Ở Giữa', 'Center')],
                ] as const
              ).map(([id, label]) => (
                <button key={id} type="button" aria-pressed={s.scienceAvatarPosition === id} className={card(s.scienceAvatarPosition === id)} onClick={() => set({ scienceAvatarPosition: id })}>
                  {label}
                </button>
              ))}
            </div>
          </div>
        )}
      </div>

      <div>
        <h3 className="font-semibold">{t('Chuyên Ngành 3D WebGL (Domain Archetypes)', '3D WebGL Domain Archetypes')}</h3>
        <p className="text-xs text-slate-500">{t('4 Bản Mẫu 3D Cinema Tối Ưu Chống Loãng Prompt', '4 Dedicated 3D Cinema Archetypes')}</p>
        <button type="button" data-domain="auto" aria-pressed={s.scienceDomain === 'auto'} className={`mt-2 w-full ${card(s.scienceDomain === 'auto')}`} onClick={() => set({ scienceDomain: 'auto' })}>
          <span className="font-semibold">{t('Tự động nhận diện không gian 3D', 'Auto-Detect 3D Domain')}</span>
          {badge(t('Khuyên dùng', 'Recommended'))}
        </button>
        <div className="mt-2 grid gap-2 sm:grid-cols-2">
          {SCIENCE_DOMAIN_CARDS.map((d) => {
            const on = s.scienceDomain === d.id;
            return (
              <button
                key={d.id}
                type="button"
                data-domain={d.id}
                aria-pressed={on}
                onClick={() => set({ scienceDomain: d.id })}
                className="rounded-xl border p-3 text-left text-sm dark:border-white/10"
                style={on ? { borderColor: d.accent, boxShadow: 'inset 0 0 0 1px ' + d.accent } : undefined}
              >
                <div className="font-semibold" style={on ? { color: d.accent } : undefined}>
                  {isVietnamese ? d.vi : d.en}
                </div>
                <div className="text-xs text-slate-500">{isVietnamese ? d.subVi : d.subEn}</div>
                <div className="mt-1 flex flex-wrap gap-1">
                  {d.tags[isVietnamese ? 0 : 1].map((tag) => (
                    <span key={tag} className="rounded bg-slate-100 px-1.5 text-[10px] dark:bg-white/10">
                      {tag}
                    </span>
                  ))}
                </div>
              </button>
            );
          })}
        </div>
      </div>

      <div>
        <h3 className="font-semibold">{t('Ánh Sáng & Phông Nền (Lighting & Background)', 'Lighting & Background Theme')}</h3>
        <div className="mt-2 grid gap-2 sm:grid-cols-2">
          <button type="button" data-theme="dark" aria-pressed={!light} className={card(!light)} onClick={() => set({ scienceTheme: 'dark' })}>
            <span className="font-semibold">{t('Hoàng Hôn Rực Rỡ (Radiant Twilight)', 'Radiant Twilight (Style 1)')}</span>
            {badge(t('Khuyên dùng', 'Recommended'))}
          </button>
          <button type="button" data-theme="light" aria-pressed={light} className={card(light)} onClick={() => set({ scienceTheme: 'light' })}>
            <span className="font-semibold">{t('Phòng Lab Ban Ngày (Daylight Studio)', 'Daylight Studio Lab')}</span>
            <span className="ml-1 rounded bg-slate-100 px-1.5 text-[10px] text-slate-700">#F8FAFC</span>
          </button>
        </div>
      </div>
    </div>
  );
}
