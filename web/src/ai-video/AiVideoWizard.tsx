'use client';
// The four-step creation wizard over the tab's wizard state.
import dynamic from 'next/dynamic';
import { useCallback, useEffect, useRef, useState, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import { readCache } from '@/cloud/cache-store';
import { CLONED_VOICES_KEY } from '@/cloud/service';
import {
  CONTENT_LANGUAGES,
  KOKORO_FEMALE_VOICES,
  KOKORO_MALE_VOICES,
  CLOUD_FEMALE_VOICES,
  CLOUD_MALE_VOICES,
  SPEAKING_STYLES,
  VIETNAMESE_VOICES_CENTRAL,
  VIETNAMESE_VOICES_NORTH,
  VIETNAMESE_VOICES_SOUTH,
  type VoiceOption,
} from '@/i18n/language-voice-tables';
import { audioService } from '@/speech';
import type { MotionProject } from '@/project/types';
import { blobToDataUrl } from '@/export/save-disk';
import { DialogueScriptEditor, SpeakerFace } from './DialogueScriptEditor';
import type { CloudGenerationOptions } from './generation';
import { FinancialPanel } from './FinancialPanel';
import { NewsPictureSlots, NewsVisualSettings } from './NewsPictures';
import { newsPicturesSummary } from './news-pictures';
import { PodcastStudioPanel } from './PodcastStudioPanel';
import { SciencePanel } from './SciencePanel';
import { StyleCatalogue } from './StyleCatalogue';
import { demoMedia } from './templates';
import { exampleIdea, topicIdeas } from './topic-ideas';
import { VoxThemePicker, voxThemeTitle } from './VoxThemePicker';
import { runLaunch, runNarration, runNewsSummary, runScriptDraft, type ActionContext } from './wizard-actions';
import {
  ADVERTISING_STYLES,
  VOX_STYLES,
  VIDEO_LANGUAGES,
  applyEngineRule,
  applyLanguageRule,
  audioFileTooLarge,
  languageHeading,
  languageMarked,
  nextStep,
  previousStep,
  removeDraft,
  type WizardStep,
} from './wizard-rules';
import { resetTopic, type WizardState } from './wizard-state';

const KokoroDownloadModal = dynamic(() => import('@/speech/KokoroDownloadModal').then((m) => m.KokoroDownloadModal), { ssr: false });
const SpeakerVoiceDialog = dynamic(() => import('@/audio-tab/DialoguePieces').then((m) => m.SpeakerVoiceDialog), { ssr: false });
const ImageProviderPicker = dynamic(() => import('@/studio/drawer/ImageProviderPicker').then((m) => m.ImageProviderPicker), { ssr: false });

type T = (vi: string, en: string) => string;

export interface AiVideoWizardProps {
  state: WizardState;
  setState: Dispatch<SetStateAction<WizardState>>;
  user: { uid?: string } | null;
  askSignIn: (message: string) => void;
  later: (ms: number, run: () => void) => void;
  alive: MutableRefObject<boolean>;
  onExit: () => void;
  onStyleCard: (id: string) => void;
  onEmptyProject: () => void;
  onOpenProject: (p: MotionProject) => void;
  onNewVideo: () => void;
  runCloudGeneration: (o: CloudGenerationOptions) => Promise<void>;
  completeInPage: (p: MotionProject) => void;
}

const STEP_BADGES: Record<WizardStep, [string, string]> = {
  '1': ['Bước 1: Chọn Phong Cách', 'Step 1: Visual Style'],
  '2': ['Bước 2: Ý Tưởng & Kịch Bản', 'Step 2: Prompt Concept'],
  '3.1': ['Bước 3.1: Giọng Đọc AI', 'Step 3.1: Voice Setup'],
  '3.2': ['Bước 3.2: Văn Phong & Độ Dài', 'Step 3.2: Tone & Length'],
  '3.3': ['Bước 3.3: Soạn Lời Thoại', 'Step 3.3: Narration Script'],
  '4': ['Bước 4: Khởi Tạo Video', 'Step 4: Launch Video'],
};

const chip = (on: boolean) => `rounded-xl border px-3 py-2 text-sm text-left ${on ? 'border-violet-500 bg-violet-50 text-violet-900 dark:bg-violet-950/40 dark:text-violet-100' : 'border-slate-200 dark:border-white/10'}`;
// Step 3.2's audiences and script tones as [value, Vietnamese, English]: the
// 60-second news speaks to its own readers in its own registers.
type Choice = readonly [id: string, vi: string, en: string];
const AUDIENCES: Record<'news' | 'general', readonly Choice[]> = {
  news: [
    ['adult', '👨 Độc Giả Đại Chúng', '👨 General Public'],
    ['teen', '⚡ Giới Trẻ TikTok / Trend', '⚡ Gen Z / TikTok Trend'],
    ['kids', '👶 Học Sinh / Đơn Giản', '👶 Students / Simple'],
  ],
  general: [
    ['kids', '👶 Tiểu Học', '👶 Kids (6-10)'],
    ['teen', '🧑 THCS - THPT', '🧑 Teens (11-18)'],
    ['adult', '👨 Người Lớn', '👨 Adults / Pro'],
  ],
};
const TONES: Record<'news' | 'general', readonly Choice[]> = {
  news: [
    ['explainer', '⚡ Tin Nóng Thời Sự (Breaking News)', '⚡ Breaking News'],
    ['scientific', '📰 Chính Luận Báo Chí', '📰 Editorial Journalism'],
    ['humorous', '🚀 Sôi Nổi TikTok Digest', '🚀 Fast TikTok Digest'],
    ['storytelling', '🎙️ Phóng Sự Kể Chuyện', '🎙️ Investigative Story'],
  ],
  general: [
    ['explainer', '👨🏫 Sư Phạm Dễ Hiểu', '👨🏫 Clear Explainer'],
    ['storytelling', '📖 Kể Chuyện Hấp Dẫn', '📖 Storytelling'],
    ['humorous', '😄 Hài Hước Sinh Động', '😄 Humorous'],
    ['scientific', '🔬 Chuẩn Xác Khoa Học', '🔬 Scientific Precision'],
  ],
};

/** A group's option buttons, the chosen one pressed. */
function Choices({ options, value, onPick, t }: { options: readonly Choice[]; value: string; onPick: (id: string) => void; t: T }) {
  return (
    <>
      {options.map(([id, vi, en]) => (
        <button key={id} type="button" aria-pressed={value === id} className={chip(value === id)} onClick={() => onPick(id)}>
          {t(vi, en)}
        </button>
      ))}
    </>
  );
}

// Step 3.1's rate presets beside the slider: [rate, Vietnamese, English].
const RATE_PRESETS: readonly (readonly [number, string, string])[] = [
  [0.8, '0.8x', '0.8x'],
  [1, '1x (Chuẩn)', '1x (Standard)'],
  [1.25, '1.25x', '1.25x'],
  [1.5, '1.5x', '1.5x'],
];

/** The persona cards of step 3.1 for an engine and language. */
function personaVoices(engine: string, lang: string): readonly VoiceOption[] {
  if (engine === 'clone') return [];
  if (engine === 'gemini') return [...CLOUD_MALE_VOICES, ...CLOUD_FEMALE_VOICES];
  if (lang === 'vi') return [...VIETNAMESE_VOICES_NORTH, ...VIETNAMESE_VOICES_CENTRAL, ...VIETNAMESE_VOICES_SOUTH];
  return [...KOKORO_FEMALE_VOICES, ...KOKORO_MALE_VOICES];
}

/** The created project's first scene picture, or undefined. */
function firstScenePicture(p: MotionProject): string | undefined {
  const pic = p.scenes?.[0]?.image_url;
  return typeof pic === 'string' && pic.trim() ? pic : undefined;
}

const Spinner = () => <span aria-hidden="true" data-testid="spinner" className="mr-2 inline-block h-4 w-4 animate-spin rounded-full border-2 border-white border-t-transparent align-[-2px]" />;

const mmss = (s: number) => String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');

function ideaHeading(style: string, t: T): string {
  if (style === 'product_ads_motion') return t('Mô tả sản phẩm & thông điệp quảng cáo (Ad Concept)', 'Product Concept & Advertising Message');
  if (style === 'dialogue_scene') return t('Chủ đề hội thoại 2 nhân vật', 'Two-Character Conversation Topic');
  if (style === 'science_explainer') return t('Đề bài toán học / Hiện tượng khoa học', 'STEM Problem / Scientific Concept');
  if (style === 'vox_paper_cutout') return t('Chủ đề phóng sự điều tra / Lịch sử cắt dán VOX', 'Investigative Documentary / VOX Paper Collage Topic');
  return t('Mô tả ý tưởng video (Prompt)', 'Video Prompt Concept');
}

// The advertising styles' trending beats, 15 s each, on the maker's static file host.
const BGM_BEATS = [
  { id: 'chill_lofi', file: 'bgm_chill.mp3', title: 'Chill Lo-fi', moodVi: 'Thư giãn', moodEn: 'Relaxed' },
  { id: 'viral_phonk', file: 'bgm_phonk.mp3', title: 'Viral Phonk', moodVi: 'Sôi động', moodEn: 'Energetic' },
  { id: 'luxury_electro', file: 'bgm_luxury.mp3', title: 'Luxury Electro', moodVi: 'Sang trọng', moodEn: 'Luxury' },
  { id: 'cinematic_drop', file: 'bgm_cinematic.mp3', title: 'Cinematic Drop', moodVi: 'Kịch tính', moodEn: 'Epic' },
] as const;
const beatUrl = (file: string) => demoMedia().beatsDir + file;

export function AiVideoWizard(props: AiVideoWizardProps) {
  const { state: s, setState } = props;
  const { t, isVietnamese } = useLanguage();
  const [kokoroOpen, setKokoroOpen] = useState(false);
  const [speakerDialog, setSpeakerDialog] = useState<'A' | 'B' | null>(null);
  const [playing, setPlaying] = useState(false);
  const [loadingVoices, setLoadingVoices] = useState(false);
  // one saved voice's sample at a time
  const sample = useRef<HTMLAudioElement | null>(null);
  const [sampleOf, setSampleOf] = useState<string | null>(null);
  const previewSample = (id: string, url: string) => {
    sample.current?.pause();
    if (sampleOf === id) return setSampleOf(null);
    const a = new Audio(url);
    sample.current = a;
    setSampleOf(id);
    const stop = () => {
      if (sample.current === a) setSampleOf(null);
    };
    a.onended = stop;
    a.onerror = stop;
    a.play().catch(stop);
  };
  useEffect(() => () => sample.current?.pause(), []);
  const [savedVoices, setSavedVoices] = useState<{ voice_id: string; voice_name?: string; duration_sec?: number; sample_url?: string }[]>(() => {
    const v = readCache(CLONED_VOICES_KEY);
    return Array.isArray(v) ? (v as { voice_id: string }[]) : [];
  });
  const player = useRef<HTMLAudioElement | null>(null);
  const latest = useRef(s);
  useEffect(() => {
    latest.current = s;
  }, [s]);

  const set = useCallback(
    (change: Partial<WizardState> | ((x: WizardState) => Partial<WizardState>)) => {
      // after the tab is gone React drops the update
      setState((x) => {
        const next = { ...x, ...(typeof change === 'function' ? change(x) : change) };
        latest.current = next;
        return next;
      });
    },
    [setState],
  );

  const ctx: ActionContext = {
    get: () => latest.current,
    set,
    t,
    signedIn: () => !!props.user,
    askSignIn: props.askSignIn,
    openKokoroDownload: () => setKokoroOpen(true),
    runCloudGeneration: props.runCloudGeneration,
    completeInPage: props.completeInPage,
  };

  // saved voices: at start, and when the user or the step changes
  const uid = props.user?.uid;
  useEffect(() => {
    let live = true;
    setLoadingVoices(true);
    audioService
      .listClonedVoices()
      .finally(() => live && setLoadingVoices(false))
      .then((list) => {
        if (!live || !Array.isArray(list) || !list.length) return;
        setSavedVoices(list as { voice_id: string }[]);
        try {
          localStorage.setItem(CLONED_VOICES_KEY, JSON.stringify(list));
        } catch {
          /* ignored */
        }
      })
      .catch((e) => console.warn('Failed to load saved cloned voices:', e));
    return () => {
      live = false;
    };
  }, [uid, s.step]);

  // the narration's elapsed seconds, up to 300
  useEffect(() => {
    if (!s.isGeneratingAudio) {
      set({ audioTimerSec: 0 });
      return;
    }
    const id = setInterval(() => set((x) => ({ audioTimerSec: Math.min(300, x.audioTimerSec + 1) })), 1_000);
    return () => clearInterval(id);
  }, [s.isGeneratingAudio, set]);

  const style = s.visualStyle;
  const ads = ADVERTISING_STYLES.includes(style);
  const example = exampleIdea(style);
  const dialogue = style === 'dialogue_scene';
  const busyVoice = s.isGeneratingAudio || s.isDraftingScript;
  const step = s.step;
  const go = (next: WizardStep) => set({ step: next });

  const pickPicture = async (file: File | undefined, field: 'productImages' | 'newsCustomImages', max: number, modeToCustom: boolean) => {
    if (!file) return;
    let data: string;
    try {
      data = await blobToDataUrl(file);
    } catch (e) {
      return void window.alert((e instanceof Error && e.message) || 'Lỗi đọc tệp ảnh');
    }
    set((x) => ({ [field]: [...x[field], data].slice(0, max), ...(modeToCustom ? { newsImageMode: 'custom_upload' } : {}) }) as Partial<WizardState>);
    try {
      const form = new FormData();
      form.append('file', file);
      const answer = (await fennickService.uploadMedia(form)) as { url?: string };
      // by value: the list may have moved while the upload ran
      if (answer?.url) set((x) => ({ [field]: x[field].map((u) => (u === data ? answer.url! : u)) }) as Partial<WizardState>);
    } catch {
      /* the data URL stays; it is not sent at launch */
    }
  };

  const pickAudio = (file: File | undefined) => {
    if (!file) return;
    if (audioFileTooLarge(file.size)) return void window.alert(t('File quá lớn (tối đa 20MB)', 'File too large (max 20MB)'));
    const url = URL.createObjectURL(file);
    set({ uploadedFileName: file.name, audioUrl: url, audioDurationSec: 30 });
    const probe = new Audio();
    probe.preload = 'metadata';
    probe.onloadedmetadata = () => Number.isFinite(probe.duration) && set((x) => (x.audioUrl === url ? { audioDurationSec: Math.round(probe.duration) } : {}));
    probe.src = url;
  };

  const togglePreview = () => {
    const el = player.current;
    if (!el) return;
    if (playing) {
      el.pause();
      setPlaying(false);
      return;
    }
    el.play()
      .then(() => setPlaying(true))
      .catch((e) => {
        console.warn('Could not play audio preview:', e);
        setPlaying(false);
      });
  };

  const voice = { selectedLang: s.selectedLang, voiceModel: s.voiceModel, selectedVoiceName: s.selectedVoiceName, speakerA: s.speakerA, speakerB: s.speakerB };
  const heading = languageHeading(s.selectedLang);
  const changedTopic = !!s.prompt.trim() && !!s.audioUrl && !!s.generatedForPromptRef && s.generatedForPromptRef !== s.prompt.trim();
  const scriptValue = s.customNarrationText || s.scriptText;

  return (
    <div data-testid="ai-video-wizard" data-step={step} className="mx-auto min-h-screen max-w-4xl px-6 pb-24 pt-6">
      <header className="mb-6 flex items-center justify-between">
        <button
          type="button"
          onClick={() => window.confirm(t('Bạn có chắc muốn thoát về trang chủ?', 'Exit back to home?')) && props.onExit()}
          className="rounded-lg bg-slate-100 px-3 py-2 text-sm dark:bg-white/10"
        >
          {t('Thoát về Trang Chủ', 'Exit to Home')}
        </button>
        <span data-testid="step-badge" className="rounded-full bg-violet-600 px-3 py-1 text-sm font-semibold text-white">
          {t(...STEP_BADGES[step])}
        </span>
      </header>

      {step === '1' && <StyleCatalogue onCard={props.onStyleCard} onEmptyProject={props.onEmptyProject} />}

      {step === '2' && (
        <section className="space-y-4">
          {style === 'character_animation' && (
            <div>
              <h3 className="font-semibold">{t('Kiểu nhân vật hoạt hình', 'Character Type')}</h3>
              <div className="mt-2 flex gap-2">
                {[
                  ['stickman', '🏃 Người Que (Stickman)'],
                  ['full_character', '✨ Nhân vật tùy chỉnh (Theo mô tả)'],
                ].map(([id, label]) => (
                  <button key={id} type="button" aria-pressed={s.characterSubtype === id} className={chip(s.characterSubtype === id)} onClick={() => set({ characterSubtype: id })}>
                    {label}
                  </button>
                ))}
              </div>
            </div>
          )}
          {dialogue && (
            <div>
              <h3 className="font-semibold">{t('Phong cách thị giác 2 Nhân vật', '2-Character Visual Subtype')}</h3>
              <div className="mt-2 flex flex-wrap gap-2">
                {[
                  ['pixar_3d', '🎬 3D Cinematic'],
                  ['cartoon_2d', '🎨 2D Comic / Host'],
                  ['podcast_dual', '🎙️ Podcast Studio (Ảnh Thật)'],
                ].map(([id, label]) => {
                  const on = s.characterSubtype === id || (id === 'podcast_dual' && s.characterSubtype === 'podcast_studio');
                  return (
                    <button key={id} type="button" aria-pressed={on} className={chip(on)} onClick={() => set({ characterSubtype: id })}>
                      {label}
                    </button>
                  );
                })}
              </div>
            </div>
          )}
          {ads && (
            <div>
              <h3 className="font-semibold">
                {t('Tải ảnh sản phẩm / Poster (Tối đa 3 ảnh)', 'Upload Product Images / Poster (Max 3)')} · {s.productImages.length}/3 {t('ảnh', 'images')}
              </h3>
              <div className="mt-2 grid grid-cols-3 gap-3">
                {[0, 1, 2].map((i) => {
                  const pic = s.productImages[i];
                  return (
                    <div key={i} className="relative aspect-[3/4] overflow-hidden rounded-xl border border-dashed border-slate-300 dark:border-white/15">
                      {pic ? (
                        <>
                          <img src={pic} alt={'Scene ' + (i + 1)} className="h-full w-full object-cover" />
                          <span className="absolute left-1 top-1 rounded bg-black/60 px-1 text-xs text-white">Scene {i + 1}</span>
                          <button
                            type="button"
                            aria-label={'✕ Scene ' + (i + 1)}
                            className="absolute right-1 top-1 rounded bg-red-600 px-1 text-xs text-white"
                            onClick={() => set((x) => ({ productImages: x.productImages.filter((_, j) => j !== i) }))}
                          >
                            ✕
                          </button>
                        </>
                      ) : (
                        <label className="flex h-full cursor-pointer flex-col items-center justify-center text-xs">
                          <span>Scene {i + 1}</span>
                          <span>{i === 0 ? t('Bắt buộc', 'Required') : t('Tùy chọn', 'Optional')}</span>
                          <input type="file" accept="image/*" className="hidden" data-testid={'product-slot-' + (i + 1)} onChange={(e) => void pickPicture(e.target.files?.[0], 'productImages', 3, false)} />
                        </label>
                      )}
                    </div>
                  );
                })}
              </div>
              <div className="mt-3 grid grid-cols-2 gap-3">
                <label className="text-sm">
                  {t('Tag Ưu Đãi / Khuyến Mãi', 'Offer / Promo Badge')}
                  <input value={s.priceText} placeholder="MUA 1 TẶNG 1" onChange={(e) => set({ priceText: e.target.value })} className="mt-1 w-full rounded-lg border p-2 dark:bg-black/20" />
                </label>
                <label className="text-sm">
                  {t('Nút Kêu Gọi CTA', 'Call to Action')}
                  <input value={s.ctaText} placeholder="MUA NGAY / ĐẶT HÀNG" onChange={(e) => set({ ctaText: e.target.value })} className="mt-1 w-full rounded-lg border p-2 dark:bg-black/20" />
                </label>
              </div>
            </div>
          )}
          {style === 'financial_editorial_motion' && <FinancialPanel config={s.financialConfig} set={set} />}
          {style === 'science_explainer' && <SciencePanel state={s} set={set} />}
          {style === 'video_news_60s' && (
            <div className="space-y-2">
              <h3 className="font-semibold">
                {t('Nguồn tin tức (Link bài báo hoặc dán văn bản)', 'News Source (Article URL or Raw Text)')} <span className="rounded bg-red-500 px-1 text-xs text-white">Auto-60s</span>
              </h3>
              <div className="flex gap-2">
                <button type="button" aria-pressed={s.newsInputMode === 'url'} className={chip(s.newsInputMode === 'url')} onClick={() => set({ newsInputMode: 'url' })}>
                  {t('Dán Link Báo', 'Paste Article URL')}
                </button>
                <button type="button" aria-pressed={s.newsInputMode === 'text'} className={chip(s.newsInputMode === 'text')} onClick={() => set({ newsInputMode: 'text' })}>
                  {t('Dán Nội Dung / Điểm Tin', 'Paste Text / Digest')}
                </button>
              </div>
              {s.newsInputMode === 'url' ? (
                <input aria-label="news url" value={s.newsUrlInput} placeholder="https://vnexpress.net/..." onChange={(e) => set({ newsUrlInput: e.target.value })} className="w-full rounded-lg border p-2 dark:bg-black/20" />
              ) : (
                <textarea
                  rows={4}
                  value={s.newsRawTextInput}
                  placeholder={t('Dán bài báo hoặc gom nhiều mẩu tin ngắn để tổng hợp điểm tin 60s...', 'Paste news article or multiple news snippets for a 60s digest...')}
                  onChange={(e) => set({ newsRawTextInput: e.target.value })}
                  className="w-full rounded-lg border p-2 dark:bg-black/20"
                />
              )}
              <button type="button" disabled={s.isSummarizingNews} onClick={() => void runNewsSummary(ctx)} className="rounded-lg bg-red-600 px-3 py-2 text-sm text-white disabled:opacity-50">
                {s.isSummarizingNews
                  ? t('AI đang đọc & tóm tắt bản tin 60s...', 'AI summarizing news for 60s video...')
                  : t('✨ AI Đọc & Tóm Tắt Bản Tin 60s (Auto-Summarize)', '✨ AI Auto-Summarize 60s Video Script')}
              </button>
              {s.newsHeadline && (
                <div className="rounded-xl border p-3 text-sm dark:border-white/10">
                  <div className="text-xs font-bold">TIÊU ĐỀ HEADLINE:</div>
                  <div className="text-xs">{s.newsCategory}</div>
                  <div className="font-semibold">{s.newsHeadline}</div>
                  <div className="text-xs">⚡ Ticker: {s.newsTickerText}</div>
                </div>
              )}
              <div className="flex justify-between text-sm">
                <span>{t('Ảnh bài báo / Tự đăng ảnh (Tùy chọn tải ngay 1-5 ảnh):', 'Custom News Images (Optional 1-5 images):')}</span>
                <span>{s.newsCustomImages.length}/5</span>
              </div>
              <NewsPictureSlots
                pictures={s.newsCustomImages}
                onPick={(f) => pickPicture(f, 'newsCustomImages', 5, true)}
                onRemove={(i) =>
                  set((x) => {
                    const left = x.newsCustomImages.filter((_, j) => j !== i);
                    return { newsCustomImages: left, ...(left.length ? {} : { newsImageMode: 'ai_generate' }) };
                  })
                }
              />
            </div>
          )}
          <div>
            <div className="flex items-center justify-between">
              <h3 className="font-semibold">{ideaHeading(style, t)}</h3>
              {s.prompt.trim() && (
                <button
                  type="button"
                  title="Xoá chủ đề và làm mới kịch bản"
                  onClick={() => {
                    set((x) => resetTopic(x));
                    props.later(0, removeDraft);
                  }}
                  className="text-sm text-violet-600"
                >
                  {t('Làm mới chủ đề', 'Reset Topic')}
                </button>
              )}
            </div>
            <textarea
              aria-label={ideaHeading(style, t)}
              rows={4}
              value={s.prompt}
              placeholder={example ? t('Ví dụ: ' + example.vi, 'e.g. ' + example.en) : t('Nhập chủ đề chi tiết...', 'Enter detailed topic...')}
              onChange={(e) => set({ prompt: e.target.value })}
              className="mt-2 w-full rounded-xl border border-slate-300 p-3 dark:border-white/15 dark:bg-black/20"
            />
            <div data-testid="topic-ideas" className="mt-2">
              <div className="text-xs font-semibold text-slate-500">{t('✨ Gợi ý chủ đề tiêu biểu', '✨ Topic Inspiration')}</div>
              <div className="mt-1 flex flex-wrap gap-1.5">
                {topicIdeas(style).map((x) => (
                  <button key={x.en} type="button" onClick={() => set({ prompt: t(x.vi, x.en) })} className="rounded-full bg-violet-50 px-2.5 py-1 text-xs text-violet-700 hover:bg-violet-100 dark:bg-violet-950/40 dark:text-violet-200">
                    {t(x.vi, x.en)}
                  </button>
                ))}
              </div>
            </div>
            {changedTopic && (
              <p role="alert" className="mt-1 text-sm text-amber-600">
                ⚠️ {t('Bạn đã sửa chủ đề. Âm thanh cũ sẽ không được dùng cho chủ đề mới.', 'You changed topic. Old audio will not be used for new topic.')}
              </p>
            )}
          </div>
        </section>
      )}

      {step === '3.1' && (
        <section className="space-y-4">
          <div className="flex flex-wrap gap-2">
            {[
              ...(ads ? [['bgm', t('Nhạc Nền Viral', 'Viral BGM')]] : []),
              ['agent', t('AI Lồng Tiếng Chuyên Nghiệp', 'AI Voice Studio')],
              ['upload', t('Tải Tệp Audio Của Bạn', 'Upload Audio')],
            ].map(([id, label]) => (
              <button key={id} type="button" aria-pressed={s.audioMode === id} className={chip(s.audioMode === id)} onClick={() => set({ audioMode: id! })}>
                {label}
              </button>
            ))}
          </div>
          {s.audioMode === 'bgm' && ads && (
            <div data-testid="bgm-beats">
              <h3 className="font-semibold">
                {t('Chọn Nhạc Beat Thịnh Hành (AI Beat-Sync):', 'Select Trending Beat (AI Beat-Sync):')}
                {s.audioUrl && <span className="ml-2 text-sm text-emerald-600">{'✓ ' + t('Đã chọn', 'Selected')}</span>}
              </h3>
              <div className="mt-2 grid gap-2 sm:grid-cols-2">
                {BGM_BEATS.map((b) => {
                  const url = beatUrl(b.file);
                  const on = s.audioUrl === url;
                  return (
                    <button
                      key={b.id}
                      type="button"
                      data-beat={b.id}
                      aria-pressed={on}
                      className={`${chip(on)} text-left`}
                      // chosen for this idea: the launch keeps it as the video's sound until the idea changes
                      onClick={() => set({ audioUrl: url, audioDurationSec: 15, scriptText: s.prompt.trim() || b.title, generatedForPromptRef: s.prompt.trim() })}
                    >
                      <span className="block font-semibold">{b.title}</span>
                      <span className="text-xs opacity-70">
                        {t(b.moodVi, b.moodEn)} · 15s
                      </span>
                    </button>
                  );
                })}
              </div>
            </div>
          )}
          {s.audioMode === 'upload' && (
            <label className="block cursor-pointer rounded-2xl border-2 border-dashed p-8 text-center dark:border-white/15">
              <div className="font-semibold">{s.uploadedFileName || t('Bấm để tải tệp audio lên (.mp3, .wav)', 'Click to upload audio file')}</div>
              <div className="text-xs text-slate-500">{t('Hỗ trợ tối đa 20MB', 'Max size 20MB')}</div>
              <input type="file" accept="audio/*" className="hidden" data-testid="audio-upload" onChange={(e) => pickAudio(e.target.files?.[0])} />
            </label>
          )}
          {s.audioMode === 'agent' && dialogue && (
            <div>
              <span className="rounded bg-fuchsia-600 px-2 py-0.5 text-xs text-white">🎙️ PODCAST DUAL</span>
              <h3 className="mt-2 font-semibold">{t('Phân vai giọng đọc cho 2 nhân vật', 'Assign Dual Voice Personas')}</h3>
              <div className="mt-2 grid grid-cols-2 gap-3">
                {(['A', 'B'] as const).map((k) => {
                  const sp = k === 'A' ? s.speakerA : s.speakerB;
                  return (
                    <div key={k} className="rounded-xl border p-3 text-sm dark:border-white/10">
                      <div className="font-semibold">{k === 'A' ? t('Nhân Vật A (Người dẫn / Host)', 'Speaker A (Host)') : t('Nhân Vật B (Khách mời / Guest)', 'Speaker B (Guest)')}</div>
                      <div>{sp.gender === 'female' ? t('Giọng Nữ', 'Female') : t('Giọng Nam', 'Male')}</div>
                      <div>{sp.name || (k === 'A' ? 'Alex' : 'Emma')}</div>
                      <div className="text-xs text-slate-500">{sp.voice_name}</div>
                      <button type="button" onClick={() => setSpeakerDialog(k)} className="mt-2 rounded-lg bg-slate-100 px-2 py-1 text-xs font-semibold dark:bg-white/10">
                        {t('Đổi Giọng Đọc Nhân Vật ', 'Change Voice ') + k}
                      </button>
                    </div>
                  );
                })}
              </div>
            </div>
          )}
          {s.audioMode === 'agent' && !dialogue && (
            <div className="space-y-4">
              <div>
                <h3 className="font-semibold">{t('1. Chọn Ngôn Ngữ Phát Âm', '1. Spoken Language')}</h3>
                <div className="mt-2 flex flex-wrap gap-2">
                  {CONTENT_LANGUAGES.map((l) => (
                    <button key={l.code} type="button" aria-pressed={s.selectedLang === l.code} className={chip(s.selectedLang === l.code)} onClick={() => set(applyLanguageRule(voice, l.code))}>
                      {l.flag} {l.name}
                    </button>
                  ))}
                </div>
              </div>
              <div>
                <h3 className="font-semibold">{t('2. Bộ Công Nghệ AI Giọng Đọc', '2. AI Voice Engine')}</h3>
                <div className="mt-2 flex flex-wrap gap-2">
                  {[
                    ['orlune', 'Orlune Ultra-HD', 'VieNeu & Kokoro 48kHz'],
                    ['clone', '🎭 Edit AI Voice', savedVoices.length ? savedVoices.length + ' ' + t('mẫu giọng đã lưu', 'saved voices') : t('Thư viện giọng đã lưu', 'Your saved profiles')],
                    ['gemini', 'Gemini Audio', 'Natural Multi-dialect'],
                  ].map(([id, label, sub]) => (
                    <button
                      key={id}
                      type="button"
                      aria-pressed={s.voiceModel === id}
                      className={`${chip(s.voiceModel === id)} text-left`}
                      onClick={() => set(applyEngineRule(voice, id!, savedVoices.map((v) => v.voice_id)))}
                    >
                      <span className="block font-semibold">
                        {label}
                        {id === 'clone' && <span className="ml-1 rounded bg-violet-600 px-1 text-[10px] text-white">{t('MẪU CỦA BẠN', 'SAVED')}</span>}
                      </span>
                      <span className="block text-xs opacity-70">{sub}</span>
                    </button>
                  ))}
                </div>
              </div>
              <div>
                <h3 className="font-semibold">{s.voiceModel === 'clone' ? t('3. Thư Viện Giọng Cá Nhân Đã Lưu (Click để chọn)', '3. Your Saved AI Voices (Click to use)') : t('3. Danh Sách Giọng Đọc AI', '3. Voice Personas')}</h3>
                {s.voiceModel === 'clone' && (
                  <div data-testid="saved-voices" className="mt-2 space-y-2">
                    <div className="text-xs text-slate-500">
                      {loadingVoices && !savedVoices.length ? t('Đang tải danh sách giọng đã lưu...', 'Loading your saved voices...') : savedVoices.length + ' ' + t('mẫu', 'profiles')}
                    </div>
                    {!savedVoices.length && !loadingVoices && (
                      <p className="text-sm text-slate-500">
                        {t('Bạn chưa lưu mẫu giọng cá nhân nào', 'No saved voice profiles found')} ·{' '}
                        {t('Hãy ghi âm hoặc tải lên mẫu 3–30 giây trong trình chỉnh giọng của tab Âm Thanh rồi lưu lại.', "Record or upload a 3–30 s sample in the audio tab's voice editor and save it.")}
                      </p>
                    )}
                    <div className="grid max-h-64 grid-cols-1 gap-2 overflow-y-auto sm:grid-cols-2">
                      {savedVoices.map((v) => (
                        <div key={v.voice_id} className={`${chip(s.selectedVoiceName === v.voice_id)} flex items-center gap-2`}>
                          <button type="button" aria-pressed={s.selectedVoiceName === v.voice_id} className="min-w-0 flex-1 text-left" onClick={() => set({ selectedVoiceName: v.voice_id })}>
                            <span className="block font-semibold">{v.voice_name || v.voice_id}</span>
                            <span className="block text-xs text-slate-500">
                              {(Number(v.duration_sec) > 0 ? Math.round(Number(v.duration_sec)) + 's · ' : '') + t('Mẫu cá nhân', 'Custom profile')}
                            </span>
                          </button>
                          {v.sample_url && (
                            <button type="button" aria-pressed={sampleOf === v.voice_id} className="rounded-full bg-violet-100 px-2 py-1 text-xs dark:bg-violet-900/40" onClick={() => previewSample(v.voice_id, v.sample_url!)}>
                              {sampleOf === v.voice_id ? '■ ' : '▶ '}
                              {t('Nghe thử mẫu', 'Preview sample')}
                            </button>
                          )}
                        </div>
                      ))}
                    </div>
                  </div>
                )}
                <div className="mt-2 grid max-h-64 grid-cols-2 gap-2 overflow-y-auto sm:grid-cols-3">
                  {personaVoices(s.voiceModel, s.selectedLang).map((v) => (
                    <button
                      key={v.code}
                      type="button"
                      data-testid="voice-persona"
                      data-voice={v.code}
                      aria-pressed={s.selectedVoiceName === v.code}
                      className={chip(s.selectedVoiceName === v.code)}
                      onClick={() => set({ selectedVoiceName: v.code })}
                    >
                      <span className="flex items-center justify-between gap-1">
                        <span className="font-semibold">{v.name}</span>
                        {v.tag && <span className="rounded bg-violet-600/10 px-1 text-[10px] text-violet-700 dark:text-violet-200">{v.tag}</span>}
                      </span>
                      <span className="block text-xs opacity-70">{v.desc}</span>
                    </button>
                  ))}
                </div>
              </div>
              {s.selectedLang === 'vi' && (
                <div>
                  <h3 className="font-semibold">{t('Phong cách đọc (Orlune)', 'Reading Style')}</h3>
                  <div className="mt-2 flex gap-2">
                    {SPEAKING_STYLES.map((r) => (
                      <button key={r.code} type="button" aria-pressed={s.readingStyle === r.code} className={chip(s.readingStyle === r.code)} onClick={() => set({ readingStyle: r.code })}>
                        {t(r.nameVi, r.nameEn)}
                      </button>
                    ))}
                  </div>
                </div>
              )}
              <div>
                <h3 className="font-semibold">
                  {t('Tốc độ đọc AI', 'Speaking Rate')} {s.speakingRate}x
                </h3>
                <input
                  type="range"
                  aria-label={t('Tốc độ đọc AI', 'Speaking Rate')}
                  min={0.5}
                  max={2}
                  step={0.05}
                  value={s.speakingRate}
                  onChange={(e) => set({ speakingRate: Number(e.target.value) })}
                  className="w-full"
                />
                <div className="mt-2 flex gap-2">
                  {RATE_PRESETS.map(([rate, vi, en]) => (
                    <button key={rate} type="button" aria-pressed={s.speakingRate === rate} className={chip(s.speakingRate === rate)} onClick={() => set({ speakingRate: rate })}>
                      {t(vi, en)}
                    </button>
                  ))}
                </div>
              </div>
            </div>
          )}
        </section>
      )}

      {step === '3.2' && (
        <section className="space-y-4">
          <div>
            <h3 className="font-semibold">{t('1. Đối Tượng Người Xem', '1. Target Audience')}</h3>
            <div className="mt-2 flex gap-2">
              <Choices options={AUDIENCES[style === 'video_news_60s' ? 'news' : 'general']} value={s.targetAudience} onPick={(id) => set({ targetAudience: id })} t={t} />
            </div>
          </div>
          <div>
            <h3 className="font-semibold">{style === 'video_news_60s' ? t('2. Văn Phong Đọc Tin / Thời Sự', '2. News Broadcast Style') : t('2. Văn Phong Bài Giảng', '2. Script Tone')}</h3>
            <div className="mt-2 flex flex-wrap gap-2">
              <Choices options={TONES[style === 'video_news_60s' ? 'news' : 'general']} value={s.scriptStyle} onPick={(id) => set({ scriptStyle: id })} t={t} />
            </div>
          </div>
          <div>
            <h3 className="font-semibold">{t('3. Thời Lượng Dự Kiến & Giới Hạn Kịch Bản', '3. Estimated Duration & Char Limits')}</h3>
            <div className="mt-2 flex gap-2">
              {(style === 'science_explainer'
                ? [
                    [600, 'Ngắn (~30s)'],
                    [1100, 'Vừa (~60s)'],
                    [1800, 'Chi Tiết (~3p)'],
                  ]
                : [
                    [500, 'Ngắn (~30s)'],
                    [750, 'Vừa (~60s)'],
                    [1100, 'Chi Tiết (~2p)'],
                  ]
              ).map(([n, label]) => (
                <button key={n} type="button" aria-pressed={s.maxChars === n} className={chip(s.maxChars === n)} onClick={() => set({ maxChars: Number(n) })}>
                  {label} · {n} ký tự
                </button>
              ))}
            </div>
          </div>
        </section>
      )}

      {step === '3.3' && (
        <section className="space-y-4">
          {dialogue ? (
            <>
              <div className="flex gap-2">
                <button type="button" aria-pressed={s.scriptMode === 'ai_auto'} className={chip(s.scriptMode === 'ai_auto')} onClick={() => set({ scriptMode: 'ai_auto' })}>
                  {t('✨ AI Tự Soạn', '✨ AI Auto-Write')}
                </button>
                <button type="button" aria-pressed={s.scriptMode === 'custom'} className={chip(s.scriptMode === 'custom')} onClick={() => set({ scriptMode: 'custom' })}>
                  {t('Tự Soạn / Chỉnh Từng Câu', 'Custom Script & Lines')}
                </button>
              </div>
              {s.scriptMode === 'custom' ? (
                <DialogueScriptEditor
                  speakerA={s.speakerA}
                  speakerB={s.speakerB}
                  turns={s.dialogueTurns}
                  onChange={(turns) => set({ dialogueTurns: turns })}
                  busy={busyVoice}
                  onAutoWrite={() => (s.prompt.trim() ? void runNarration(ctx) : window.alert(t('Vui lòng nhập chủ đề hội thoại trước', 'Please enter conversation topic first')))}
                />
              ) : (
                <div data-testid="dialogue-auto" className="space-y-3 rounded-xl border p-4 text-sm dark:border-white/10">
                  <p className="font-semibold">{t('Chế độ AI Tự Động Phân Vai & Tạo Lời Thoại', 'AI Dual-Speaker Script Auto-Generator')}</p>
                  <div className="grid grid-cols-2 gap-3">
                    {(['A', 'B'] as const).map((k) => {
                      const sp = k === 'A' ? s.speakerA : s.speakerB;
                      const name = sp.name || (k === 'A' ? t('Nhân vật A', 'Character A') : t('Nhân vật B', 'Character B'));
                      return (
                        <div key={k} data-testid="auto-speaker" data-side={k} className="flex items-center gap-2 rounded-lg bg-slate-50 p-2 dark:bg-white/5">
                          <SpeakerFace side={k} speaker={sp} name={name} size="h-9 w-9" />
                          <span>
                            <span className="font-semibold">{name}</span> <span className="text-xs text-slate-500">({sp.voice_name})</span>
                          </span>
                        </div>
                      );
                    })}
                  </div>
                  <p data-testid="dialogue-topic">
                    <span className="text-slate-500">{t('Chủ đề:', 'Topic:')}</span> {s.prompt.trim() || t('(chưa có chủ đề)', '(no topic yet)')}
                  </p>
                  <p className="text-xs text-slate-500">
                    {t(
                      '💡 Bấm nút bên dưới: AI sẽ viết kịch bản, lồng tiếng cho cả 2 nhân vật và ghép thành một đoạn hội thoại hoàn chỉnh.',
                      '💡 Press the button below: AI writes the script, voices both speakers and joins them into one dialogue.',
                    )}
                  </p>
                </div>
              )}
            </>
          ) : (
            <div>
              <div className="flex items-center justify-between">
                <h3 className="font-semibold">{t('Kịch Bản Lời Thoại (Narration Script)', 'Narration Script')}</h3>
                <button
                  type="button"
                  title={t('Gemini tự động viết kịch bản chuẩn trong 2-3s', 'AI drafts script in 2-3s')}
                  disabled={busyVoice}
                  onClick={() => void runScriptDraft(ctx)}
                  className="rounded-lg bg-violet-600 px-3 py-1.5 text-sm text-white disabled:opacity-50"
                >
                  {s.isDraftingScript ? t('Đang soạn thảo...', 'Drafting...') : t('✨ Soạn Kịch Bản AI', '✨ AI Draft Script')}
                </button>
              </div>
              <div className="text-xs text-slate-500">
                {scriptValue.length} / {s.maxChars} ký tự (±10%)
              </div>
              <textarea
                aria-label={t('Kịch Bản Lời Thoại (Narration Script)', 'Narration Script')}
                rows={6}
                maxLength={Math.round(1.15 * s.maxChars)}
                value={scriptValue}
                placeholder={t('Nhập kịch bản hoặc bấm "Soạn Kịch Bản AI"...', 'Type a script or press "AI Draft Script"...')}
                onChange={(e) => set({ customNarrationText: e.target.value, scriptText: e.target.value })}
                className="mt-2 w-full rounded-xl border border-slate-300 p-3 dark:border-white/15 dark:bg-black/20"
              />
            </div>
          )}
          <button type="button" disabled={busyVoice} onClick={() => void runNarration(ctx)} className="w-full rounded-xl bg-gradient-to-r from-violet-600 to-fuchsia-600 px-4 py-3 font-semibold text-white disabled:opacity-60">
            {s.isGeneratingAudio ? (
              <span data-testid="narration-progress">
                <Spinner />
                {s.audioStatusText || t('Đang tạo âm thanh AI...', 'Generating AI audio...')}
                {s.audioProgressPercent ? ' (' + Math.round(s.audioProgressPercent) + '%)' : ' (' + mmss(s.audioTimerSec) + ')'}
              </span>
            ) : s.audioUrl ? (
              t('Tạo Lại Âm Thanh AI 🔄', 'Regenerate AI Voice 🔄')
            ) : dialogue ? (
              t('Tạo Âm Thanh Hội Thoại AI 🎙️', 'Generate Dual-Voice Dialogue 🎙️')
            ) : (
              t('Tạo Âm Thanh AI 🎙️', 'Generate AI Voiceover 🎙️')
            )}
          </button>
          {s.audioUrl && !s.isGeneratingAudio && (
            <div data-testid="audio-ready" className="flex items-center gap-3 rounded-xl border p-3 dark:border-white/10">
              <button type="button" aria-label={playing ? 'Pause' : 'Play'} onClick={togglePreview} className="rounded-full bg-violet-600 px-3 py-2 text-white">
                {playing ? '⏸' : '▶'}
              </button>
              <div className="flex-1 text-sm">
                <div>{t('Âm thanh đã sẵn sàng nghe thử', 'Audio preview ready')}</div>
                <div className="text-xs text-slate-500">
                  {s.audioDurationSec}s · {dialogue ? s.speakerA.name + ' & ' + s.speakerB.name : s.selectedVoiceName}
                </div>
              </div>
              <span className="rounded bg-emerald-600 px-2 py-0.5 text-xs text-white">✓ Sẵn sàng</span>
              <audio ref={player} src={s.audioUrl} data-testid="audio-preview" onEnded={() => setPlaying(false)} onError={() => setPlaying(false)} />
            </div>
          )}
        </section>
      )}

      {step === '4' && (
        <section className="space-y-5">
          <ImageProviderPicker value={s.imageProvider} onChange={(p) => set({ imageProvider: p })} disabled={s.isCreatingProject} />
          {dialogue && <PodcastStudioPanel state={s} set={set} />}
          {style === 'video_news_60s' && <NewsVisualSettings state={s} set={set} onPick={(f) => pickPicture(f, 'newsCustomImages', 5, true)} />}
          {style === 'financial_editorial_motion' && <FinancialPanel config={s.financialConfig} set={set} />}
          {!dialogue && (
            <div>
              <h3 className="font-semibold">{t('1. Tỉ Lệ Khung Hình', '1. Aspect Ratio')}</h3>
              <div className="mt-2 flex gap-2">
                {[
                  ['16:9', t('Ngang · YouTube', 'Landscape')],
                  ['9:16', t('Dọc · TikTok/Reels', 'Portrait')],
                  ['1:1', t('Vuông · Post', 'Square')],
                ].map(([id, label]) => (
                  <button key={id} type="button" aria-pressed={s.aspectRatio === id} className={chip(s.aspectRatio === id)} onClick={() => set({ aspectRatio: id! })}>
                    {id} {label}
                  </button>
                ))}
              </div>
            </div>
          )}
          <div>
            <h3 className="font-semibold">
              {t('2. Thời Lượng Video Ads / Animation', '2. Video Duration')} · {s.audioDurationSec}s
            </h3>
            <div className="mt-2 flex gap-2">
              {[
                [10, '⚡ 10s'],
                [15, '🔥 15s'],
                [20, '✨ 20s'],
                [30, '💼 30s'],
                [60, '💎 60s'],
              ].map(([n, label]) => (
                <button key={n} type="button" aria-pressed={s.audioDurationSec === n} className={chip(s.audioDurationSec === n)} onClick={() => set({ audioDurationSec: Number(n) })}>
                  {label}
                </button>
              ))}
            </div>
          </div>
          <div>
            <h3 className="font-semibold" data-testid="language-heading">
              {t('3. Ngôn Ngữ Nội Dung Video', '3. Video Content Language')} · {heading.flag} {heading.label}
            </h3>
            <div className="mt-2 flex flex-wrap gap-2">
              {VIDEO_LANGUAGES.map((l) => (
                <button key={l.code} type="button" aria-pressed={languageMarked(l.code, s.selectedLang)} className={chip(languageMarked(l.code, s.selectedLang))} onClick={() => set({ selectedLang: l.code })}>
                  {l.flag} {l.label} <span className="text-xs text-slate-400">{l.code}</span>
                </button>
              ))}
            </div>
          </div>
          {VOX_STYLES.includes(style) && (
            <VoxThemePicker value={s.voxPaperTheme} onChange={(id) => set({ voxPaperTheme: id })} disabled={s.isCreatingProject || !!s.createdProject} />
          )}
          <div className="rounded-xl border p-4 text-sm dark:border-white/10">
            <h3 className="font-semibold">{t('Tóm Tắt Cấu Hình Dự Án', 'Project Summary')}</h3>
            <div>
              {t('Phong cách:', 'Style:')} {style}
            </div>
            {style === 'video_news_60s' && (
              <div>
                {t('Hình ảnh tin tức:', 'News Images:')} {newsPicturesSummary(s, isVietnamese)}
              </div>
            )}
            {VOX_STYLES.includes(style) && (
              <div>
                {t('Theme VOX:', 'VOX theme:')} {voxThemeTitle(s.voxPaperTheme, isVietnamese)}
              </div>
            )}
            <div>
              {t('Thời lượng:', 'Duration:')} ~{s.audioDurationSec}s
            </div>
            <div>
              {t('Tỉ lệ:', 'Ratio:')} {s.aspectRatio}
            </div>
            <div>
              {t('Ngôn ngữ video:', 'Video Language:')} {heading.flag} {heading.label}
            </div>
          </div>
          {s.createdProject ? (
            <div data-testid="created-card" className="rounded-2xl border border-emerald-500/40 p-4">
              {firstScenePicture(s.createdProject) && (
                <img src={firstScenePicture(s.createdProject)} alt="" data-testid="created-picture" className="mb-3 max-h-56 w-full rounded-xl object-cover" />
              )}
              <div className="font-semibold">{t('Video hoạt họa đã sẵn sàng! 🎉', 'Animation ready! 🎉')}</div>
              <div className="text-sm text-slate-500">
                {(s.createdProject.scenes ?? []).length} scenes · {Math.round(Number(s.createdProject.duration_sec) || 0)}s · {String(s.createdProject.visual_style ?? '').replace(/_/g, ' ')}
              </div>
              <div className="mt-3 flex gap-2">
                <button type="button" onClick={() => props.onOpenProject(s.createdProject!)} className="rounded-lg bg-emerald-600 px-3 py-2 text-sm text-white">
                  {t('Mở Trình Biên Tập Ngay ✨', 'Open Video Editor ✨')}
                </button>
                <button type="button" onClick={props.onNewVideo} className="rounded-lg bg-slate-100 px-3 py-2 text-sm dark:bg-white/10">
                  {t('Tạo Video Mới Khác', 'Create Another Video')}
                </button>
              </div>
            </div>
          ) : (
            <button
              type="button"
              disabled={s.isCreatingProject}
              onClick={() => void runLaunch(ctx)}
              className="w-full rounded-xl bg-gradient-to-r from-orange-500 to-pink-600 px-4 py-3 font-bold text-white disabled:opacity-60"
            >
              {s.isCreatingProject ? '⏳ ' : ''}
              {t('Khởi Tạo Video Hoạt Họa Ngay 🚀', 'Launch AI Animation 🚀')}
            </button>
          )}
        </section>
      )}

      <footer className="fixed inset-x-0 bottom-0 flex justify-between border-t border-slate-200 bg-white/90 px-6 py-3 dark:border-white/10 dark:bg-[#080B10]/90">
        {step !== '1' ? (
          <button type="button" onClick={() => go(previousStep(step))} className="rounded-lg bg-slate-100 px-4 py-2 dark:bg-white/10">
            {t('Quay lại', 'Back')}
          </button>
        ) : (
          <span />
        )}
        {step !== '4' && (
          <button type="button" onClick={() => go(nextStep(step))} className="rounded-lg bg-violet-600 px-4 py-2 font-semibold text-white">
            {t('Tiếp tục', 'Continue')}
          </button>
        )}
      </footer>

      {speakerDialog && (
        <SpeakerVoiceDialog
          side={speakerDialog}
          speaker={speakerDialog === 'A' ? s.speakerA : s.speakerB}
          onClose={() => setSpeakerDialog(null)}
          // the answered record replaces the speaker; its photo stays
          onChange={(side, next) => set(side === 'A' ? { speakerA: { ...s.speakerA, ...next } } : { speakerB: { ...s.speakerB, ...next } })}
        />
      )}
      {kokoroOpen && (
        <KokoroDownloadModal
          isOpen
          isVietnamese={isVietnamese}
          onClose={() => setKokoroOpen(false)}
          onDownloadComplete={() => {
            setKokoroOpen(false);
            void runNarration(ctx);
          }}
          onUseEdgeTts={() => {
            setKokoroOpen(false);
            void runNarration(ctx);
          }}
        />
      )}
    </div>
  );
}
