'use client';
// The 60-second news' pictures: the user's own five slots, and at the launch
// the choice between them and pictures the AI draws in one of seven styles.
import { useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { NEWS_IMAGE_STYLES, newsCountHint } from './news-pictures';
import type { WizardState } from './wizard-state';

type Pick5 = (file: File | undefined) => Promise<void>;

/** Five 9:16 slots of the user's own news pictures. */
export function NewsPictureSlots({ pictures, onPick, onRemove }: { pictures: string[]; onPick: Pick5; onRemove: (index: number) => void }) {
  const [loading, setLoading] = useState<number | null>(null);
  return (
    <div className="grid grid-cols-5 gap-2" data-testid="news-slots">
      {[0, 1, 2, 3, 4].map((i) => {
        const pic = pictures[i];
        return (
          <div key={i} className="relative aspect-[9/16] overflow-hidden rounded-lg border border-dashed border-slate-300 text-xs dark:border-white/15">
            {pic ? (
              <>
                <img src={pic} alt={'Ảnh ' + (i + 1)} className="h-full w-full object-cover" />
                <button type="button" aria-label={'✕ Ảnh ' + (i + 1)} className="absolute right-1 top-1 rounded bg-red-600 px-1 text-white" onClick={() => onRemove(i)}>
                  ✕
                </button>
              </>
            ) : (
              <label className={`flex h-full flex-col items-center justify-center ${loading !== null ? 'cursor-wait opacity-60' : 'cursor-pointer'}`}>
                <span>{loading === i ? '…' : 'Ảnh ' + (i + 1)}</span>
                <input
                  type="file"
                  accept="image/*"
                  className="hidden"
                  aria-label={'Ảnh ' + (i + 1)}
                  disabled={loading !== null}
                  onChange={(e) => {
                    const file = e.target.files?.[0];
                    e.target.value = '';
                    setLoading(i);
                    void onPick(file).finally(() => setLoading(null));
                  }}
                />
              </label>
            )}
          </div>
        );
      })}
    </div>
  );
}

export interface NewsVisualSettingsProps {
  state: Pick<WizardState, 'newsImageMode' | 'newsCustomImages' | 'newsImageStyle' | 'newsImageCount'>;
  set: (change: Partial<WizardState>) => void;
  onPick: Pick5;
}

/** Step 4 of the 60-second news: AI pictures in a style and number, or the user's own. */
export function NewsVisualSettings({ state: s, set, onPick }: NewsVisualSettingsProps) {
  const { t, isVietnamese } = useLanguage();
  const chip = (on: boolean) => `rounded-xl border px-3 py-2 text-left text-sm ${on ? 'border-red-500 bg-red-50 dark:bg-red-950/30' : 'border-slate-200 dark:border-white/10'}`;
  const custom = s.newsImageMode === 'custom_upload';
  return (
    <div data-testid="news-visuals" className="space-y-3">
      <h3 className="font-semibold">{t('Thiết Lập Hình Ảnh Bản Tin (News Visuals)', 'News Visual Settings')}</h3>
      <div className="flex flex-wrap gap-2">
        <button type="button" aria-pressed={!custom} className={chip(!custom)} onClick={() => set({ newsImageMode: 'ai_generate' })}>
          {'🤖 ' + t('AI Tạo Ảnh Tự Động', 'AI Auto-Generate')}
        </button>
        <button type="button" aria-pressed={custom} className={chip(custom)} onClick={() => set({ newsImageMode: 'custom_upload' })}>
          {'📤 ' + t('Tự Tải Ảnh Lên (1-5 ảnh)', 'Upload Own Images')}
        </button>
      </div>
      {custom ? (
        <div className="space-y-2">
          <div className="flex justify-between text-sm">
            <span>{t('Tải lên từ 1 đến 5 ảnh bài báo / sự kiện của bạn:', 'Upload 1 to 5 news event images:')}</span>
            <span>{s.newsCustomImages.length}/5 ảnh</span>
          </div>
          {/* removing here leaves the mode as it is */}
          <NewsPictureSlots pictures={s.newsCustomImages} onPick={onPick} onRemove={(i) => set({ newsCustomImages: s.newsCustomImages.filter((_, j) => j !== i) })} />
        </div>
      ) : (
        <div className="space-y-3">
          <div>
            <div className="text-sm">{t('Chọn phong cách hình ảnh AI:', 'Select AI Visual Style:')}</div>
            <div className="mt-1 grid gap-2 sm:grid-cols-2">
              {NEWS_IMAGE_STYLES.map((st) => (
                <button key={st.id} type="button" data-news-style={st.id} aria-pressed={s.newsImageStyle === st.id} className={chip(s.newsImageStyle === st.id)} onClick={() => set({ newsImageStyle: st.id })}>
                  <span className="block font-semibold">{isVietnamese ? st.vi : st.en}</span>
                  <span className="block text-xs text-slate-500">{isVietnamese ? st.descVi : st.descEn}</span>
                </button>
              ))}
            </div>
          </div>
          <div>
            <div className="text-sm">{t('Số lượng ảnh AI tạo (1 đến 5 ảnh):', 'Number of AI images (1 to 5):')}</div>
            <div className="mt-1 flex gap-2">
              {[1, 2, 3, 4, 5].map((n) => (
                <button key={n} type="button" aria-pressed={s.newsImageCount === n} className={chip(s.newsImageCount === n)} onClick={() => set({ newsImageCount: n })}>
                  <span className="block font-semibold">{n} ảnh</span>
                  <span className="block text-xs text-slate-500">{newsCountHint(n)}</span>
                </button>
              ))}
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
