'use client';
// The dialogue's studio background: the speakers' reference photos, the
// studio's frame and look, and the cloud's studio picture.
import { useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import { blobToDataUrl } from '@/export/save-disk';
import { isPictureAddress } from './wizard-rules';
import type { WizardState } from './wizard-state';

export const STUDIO_STYLES = ['news_cinematic_film', 'news_colored_manga', 'anime_art'] as const;
export type StudioStyle = (typeof STUDIO_STYLES)[number];

export interface PodcastStudioPanelProps {
  state: Pick<WizardState, 'speakerA' | 'speakerB' | 'aspectRatio' | 'podcastImageUrl' | 'prompt' | 'imageProvider'>;
  set: (change: Partial<WizardState>) => void;
}

export function PodcastStudioPanel({ state: s, set }: PodcastStudioPanelProps) {
  const { t } = useLanguage();
  const [studioStyle, setStudioStyle] = useState<StudioStyle>('news_cinematic_film');
  const [ratio, setRatio] = useState(s.aspectRatio || '16:9');
  const [busy, setBusy] = useState(false);
  const picture = s.podcastImageUrl;

  const pickPhoto = async (side: 'A' | 'B', file: File | undefined) => {
    if (!file) return;
    try {
      const data = await blobToDataUrl(file);
      if (side === 'A') set({ speakerA: { ...s.speakerA, image_url: data } });
      else set({ speakerB: { ...s.speakerB, image_url: data } });
    } catch (e) {
      console.error('Lỗi đọc ảnh nhân vật tham chiếu:', e);
      window.alert((e instanceof Error && e.message) || 'Lỗi đọc ảnh tham chiếu');
    }
  };
  const removePhoto = (side: 'A' | 'B') => {
    const { image_url: _drop, ...rest } = side === 'A' ? s.speakerA : s.speakerB;
    set(side === 'A' ? { speakerA: rest } : { speakerB: rest });
  };

  const generate = async () => {
    setBusy(true);
    try {
      const answer = (await fennickService.generatePodcastImage({
        image_provider: s.imageProvider,
        topic: s.prompt.trim() || 'Chương trình Podcast Đối thoại Chuyên sâu',
        speaker_a_name: s.speakerA.name,
        speaker_b_name: s.speakerB.name,
        speaker_a_image_url: s.speakerA.image_url,
        speaker_b_image_url: s.speakerB.image_url,
        aspect_ratio: ratio,
        studio_style: studioStyle,
      })) as { image_url?: unknown };
      if (typeof answer?.image_url === 'string' && answer.image_url) set({ podcastImageUrl: answer.image_url });
    } catch (e) {
      console.error('Lỗi tạo ảnh Podcast Studio AI:', e);
      window.alert((e instanceof Error && e.message) || 'Lỗi tạo ảnh Podcast Studio');
    } finally {
      setBusy(false);
    }
  };

  const ratios: [string, string, string][] = [
    ['16:9', '16:9 Ngang', 'YouTube / TV'],
    ['9:16', '9:16 Dọc', 'TikTok / Shorts / Reels'],
    ['1:1', '1:1 Vuông', 'Instagram / Post'],
  ];
  const styles: Record<StudioStyle, [string, string]> = {
    news_cinematic_film: ['Studio chân thực (Điện ảnh)', 'Photoreal Studio (Cinematic)'],
    news_colored_manga: ['Truyện tranh 2D (Manga màu)', '2D Comic (Colored Manga)'],
    anime_art: ['Anime 2D', '2D Anime'],
  };
  const chip = (on: boolean) =>
    `rounded-xl border px-3 py-2 text-left text-sm ${on ? 'border-fuchsia-500 bg-fuchsia-50 dark:bg-fuchsia-950/30' : 'border-slate-200 dark:border-white/10'}`;
  const frame = ratio === '9:16' ? 'aspect-[9/16] max-h-96' : ratio === '1:1' ? 'aspect-square max-h-80' : 'aspect-video';

  return (
    <section data-testid="podcast-studio" className="space-y-4 rounded-2xl border border-fuchsia-200 p-4 dark:border-fuchsia-500/30">
      <div className="flex items-center gap-2">
        <h3 className="font-semibold">{t('Cấu Hình Ảnh Nền Podcast Studio AI', 'AI Podcast Studio Background')}</h3>
        <span className="rounded bg-fuchsia-600 px-2 py-0.5 text-[10px] font-bold text-white">Gemini 3.1 Multimodal</span>
      </div>

      <div>
        <h4 className="text-sm font-semibold">{t('1. Ảnh chân dung 2 nhân vật (Tùy chọn - Giữ diện mạo AI)', '1. Character Reference Photos (AI Likeness)')}</h4>
        <div className="mt-2 grid grid-cols-2 gap-3">
          {(['A', 'B'] as const).map((side) => {
            const photo = (side === 'A' ? s.speakerA : s.speakerB).image_url;
            return (
              <div key={side} data-testid={'studio-photo-' + side} className="group relative rounded-xl border border-dashed p-3 text-center text-sm dark:border-white/15">
                {photo ? (
                  <img src={photo} alt={t('Ảnh nhân vật ', 'Speaker photo ') + side} className="mx-auto h-20 w-20 rounded-full object-cover" />
                ) : (
                  <div className="text-2xl">{side === 'A' ? '👩' : '👨'}</div>
                )}
                <div className="mt-1 text-xs text-slate-500">{photo ? t('Đã tải ảnh nhân vật ' + side, 'Photo uploaded') : t('Chưa có ảnh (AI vẽ tự do)', 'No photo (AI fantasy)')}</div>
                <div className={`mt-2 flex justify-center gap-2 ${photo ? 'opacity-0 group-focus-within:opacity-100 group-hover:opacity-100' : ''}`}>
                  <label className="cursor-pointer rounded-lg bg-slate-100 px-2 py-1 text-xs font-semibold dark:bg-white/10">
                    {photo ? t('Thay đổi ảnh', 'Change photo') : '+ Ảnh ' + side}
                    <input type="file" accept="image/*" className="sr-only" aria-label={'+ Ảnh ' + side} onChange={(e) => void pickPhoto(side, e.target.files?.[0])} />
                  </label>
                  {photo && (
                    <button type="button" onClick={() => removePhoto(side)} className="rounded-lg bg-red-50 px-2 py-1 text-xs font-semibold text-red-600 dark:bg-red-950/30">
                      {t('Xóa ảnh', 'Remove photo')}
                    </button>
                  )}
                </div>
              </div>
            );
          })}
        </div>
      </div>

      <div>
        <h4 className="text-sm font-semibold">{t('2. Tỉ lệ khung hình Studio', '2. Studio Aspect Ratio')}</h4>
        <div className="mt-2 flex flex-wrap gap-2">
          {ratios.map(([id, label, sub]) => (
            <button
              key={id}
              type="button"
              aria-pressed={ratio === id}
              className={chip(ratio === id)}
              onClick={() => {
                setRatio(id);
                set({ aspectRatio: id });
              }}
            >
              <div className="font-semibold">{label}</div>
              <div className="text-xs text-slate-500">{sub}</div>
            </button>
          ))}
        </div>
      </div>

      <div>
        <h4 className="text-sm font-semibold">{t('3. Phong cách thị giác Studio (3 Styles)', '3. Visual Style Presets (3 Styles)')}</h4>
        <div className="mt-2 flex flex-wrap gap-2">
          {STUDIO_STYLES.map((id) => (
            <button key={id} type="button" aria-pressed={studioStyle === id} data-studio-style={id} className={chip(studioStyle === id)} onClick={() => setStudioStyle(id)}>
              {t(styles[id][0], styles[id][1])}
            </button>
          ))}
        </div>
      </div>

      <button
        type="button"
        disabled={busy}
        onClick={() => void generate()}
        className="w-full rounded-xl bg-gradient-to-r from-fuchsia-600 to-violet-600 px-4 py-2.5 font-semibold text-white disabled:opacity-60"
      >
        {busy ? t('Đang tạo ảnh Studio...', 'Generating Studio...') : picture ? t('Tạo Lại Ảnh Studio 🔄', 'Regenerate Studio 🔄') : t('Tạo Ảnh Studio AI ✨', 'Generate Studio AI ✨')}
      </button>

      {isPictureAddress(picture) && (
        <div data-testid="studio-picture" className="space-y-2">
          <div className={`mx-auto overflow-hidden rounded-xl bg-black ${frame}`}>
            <img src={picture} alt={t('Ảnh Nền Podcast Studio', 'Podcast Studio Background')} className="h-full w-full object-cover" />
          </div>
          <div className="flex items-center justify-between text-sm">
            <span className="font-semibold text-emerald-600">{t('Ảnh Nền Podcast Studio Đã Sẵn Sàng', 'Podcast Studio Background Ready')}</span>
            <span className="flex gap-2">
              <button type="button" disabled={busy} onClick={() => void generate()} className="text-violet-600 disabled:opacity-50">
                {t('Tạo lại', 'Regenerate')}
              </button>
              <button type="button" onClick={() => set({ podcastImageUrl: null })} className="text-red-600">
                {t('Xóa', 'Remove')}
              </button>
            </span>
          </div>
        </div>
      )}
    </section>
  );
}
