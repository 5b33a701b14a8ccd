'use client';
// The template dialog: plays a template's demo, then collects in up to two
// steps the media and texts the template needs and hands the application
// request to the caller, which builds and opens the project.
import { useEffect, useRef, useState, type ChangeEvent, type ReactNode } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { invokeCommand } from '@/desktop/shell';
import { captureVideoThumbnail } from '@/desktop/video-thumbnail';
import type { Translate } from '@/i18n/language';
import { prepareMusicInput, type PrepareStep } from '@/music/prepare';
import { ImageProviderPicker } from '@/studio/drawer/ImageProviderPicker';
import { Modal } from '@/ui/Modal';
import { playableMediaUrl, usePlayableMediaUrl } from '@/playback/packaged-media';
import { LanguageTemplatePresets, type LanguagePreset, type TemplateRecord, type VocabItem } from './catalog';
import {
  DIRECT_APPLY_STYLES, appendMedia, buildApplyRequest, clampLength, dialogDefaults, isVideoFile, oversizeMessage, playedDemo, presetFor, sizeMb, templateKind,
  type DialogForm, type Segment, type TemplateApplicationRequest, type TemplateKind,
} from './dialog';
import { SAMPLE_SONG_TITLE } from './catalog';

export interface TemplateWizardProps {
  /** A gallery record or one of the dialog's own records. */
  template: TemplateRecord | null | undefined;
  imageProvider?: string;
  onChangeImageProvider?: (provider: string) => void;
  isOpen: boolean;
  onClose: () => void;
  /** "Back"; `onClose` when not given. */
  onBack?: () => void;
  defaultAspectRatio?: string;
  /** Builds the project; a thrown error's message is shown. */
  onApply: (request: TemplateApplicationRequest) => unknown;
}

type View = 'preview' | 'fill_assets' | 'fill_texts';

const english = LanguageTemplatePresets[0]!;

// Values kept across templates until the page is reloaded.
const kept = {
  resolution: '720p', brandCompany: 'Orlune', brandName: 'Fennick', titlePrimary: 'AI Video Studio', tagline1: 'NEXT-GEN', tagline2: 'CREATIVE SUITE',
  sloganPrice: '$1', songTitle: SAMPLE_SONG_TITLE, musicPreset: 'geometric-bauhaus', audioPath: '', srtPath: '', lyricsText: '', serverAlign: true,
  headerTitle: '', blur: 24, headline: '', metaTag: '', source: '', logoText: '', logoUrl: '', gradientColor: '#991B1B', gradientOpacity: 0.95, gradientHeight: 46,
  spokenLanguage: 'en', recognition: 'auto', background: english.background, translation: english.translation, vocab: english.vocab.map((x) => ({ ...x })) as VocabItem[],
  brandPrefix: 'Listening', target: 'vi', coverFrame: '', translations: [] as Segment[],
};
type Kept = typeof kept;

interface Resettable {
  aspectRatio: string;
  prompt: string;
  hook: string;
  solid: string;
  outline: string;
  slogan: string;
  cta: string;
  media: string[];
  lengthSec: number;
  music: string;
  musicLabel: string;
  musicLength: number;
  segments: Segment[];
}

type State = Kept & Resettable;

const MUSIC_PRESETS: [string, string, string, string][] = [
  ['geometric-bauhaus', 'Bauhaus Beat', '🏛️', 'High Contrast'], ['liquid-flow', 'Liquid Flow', '🌊', 'Fluid Waves'], ['synthwave-80s', '80s Synthwave', '🌆', '3D Outrun'],
  ['shape-morph', 'Shape Morph', '🔷', 'SVG Bezier'], ['variety-pop', 'Variety Pop', '🍬', 'K-Pop Bounce'], ['cyberpunk-flash', 'Cyberpunk Flash', '⚡', 'Word Slam'],
];
const SWATCHES: [string, string, string][] = [
  ['#991B1B', 'Đỏ đô', 'Crimson'], ['#E11D48', 'Đỏ tươi', 'Rose'], ['#1E3A8A', 'Navy', 'Navy'], ['#0F172A', 'Đen Slate', 'Slate'], ['#065F46', 'Xanh lá', 'Emerald'], ['#581C87', 'Tím đậm', 'Purple'],
];
const DURATIONS: [number, string][] = [[10, '⚡ 10s'], [15, '🔥 15s'], [20, '✨ 20s'], [30, '💼 30s'], [60, '💎 60s']];
const MOVIE_TARGETS: [string, string][] = [['vi', 'Dịch sang Tiếng Việt'], ['en', 'Dịch sang Tiếng Anh']];
const LANGUAGE_TARGETS: [string, string][] = [
  ['vi', 'Dịch sang Tiếng Việt'], ['en', 'Dịch sang Tiếng Anh'], ['zh', 'Dịch sang Tiếng Trung'], ['ja', 'Dịch sang Tiếng Nhật'], ['ko', 'Dịch sang Tiếng Hàn'],
  ['fr', 'Dịch sang Tiếng Pháp'], ['es', 'Dịch sang TBN'], ['th', 'Dịch sang Tiếng Thái'],
];
const IMAGE_PROVIDER_STYLES = ['ads_strobe_teaser', 'ads_cinematic_showcase', 'product_ads_motion'];

const message = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');

const MUSIC_STEP_TEXTS: Record<PrepareStep, [string, string]> = {
  read: ['Đang đọc file nhạc và lời…', 'Reading the song and lyrics…'],
  decode: ['Đang giải mã audio…', 'Decoding the audio…'],
  analyse: ['Đang phân tích BPM và nhịp…', 'Analysing tempo and beats…'],
  align: ['Đang căn lời trên vocal (server, tối đa 10 phút)…', 'Aligning lyrics to the vocals (server, up to 10 minutes)…'],
  master: ['Đang mix SFX và master âm thanh…', 'Mixing effects and mastering…'],
};
const musicStepText = (step: PrepareStep, t: Translate) => t(...MUSIC_STEP_TEXTS[step]);

/** Resolves once the page has had a frame to paint (or soon, in a hidden window). */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const done = () => setTimeout(resolve, 0);
    const fallback = setTimeout(resolve, 100);
    requestAnimationFrame(() => {
      clearTimeout(fallback);
      done();
    });
  });
}

/** The length a media file's metadata gives, through a detached video element. */
function mediaDuration(url: string): Promise<number> {
  return new Promise((resolve) => {
    const v = document.createElement(url.match(/\.(mp3|wav|m4a)$/i) ? 'audio' : 'video');
    v.preload = 'metadata';
    v.onloadedmetadata = () => resolve(Number.isFinite(v.duration) ? v.duration : 0);
    v.onerror = () => resolve(0);
    void playableMediaUrl(url).then((playable) => (v.src = playable));
  });
}

/** A packaged demo as something the window's media element plays. */
function usePlayable(url: string): string {
  return usePlayableMediaUrl(url) ?? '';
}

export function TemplateWizard({
  template, imageProvider = 'gemini', onChangeImageProvider, isOpen, onClose, onBack, defaultAspectRatio = '9:16', onApply,
}: TemplateWizardProps) {
  const { t, isVietnamese } = useLanguage();
  const [view, setView] = useState<View>('preview');
  const [paused, setPaused] = useState(false);
  const [started, setStarted] = useState(false);
  const [muted, setMuted] = useState(false);
  const [s, setS] = useState<State>(() => ({ ...kept, ...blankResettable(defaultAspectRatio) }));
  const [busy, setBusy] = useState(false);
  const [transcribing, setTranscribing] = useState(false);
  const [translating, setTranslating] = useState(false);
  const [working, setWorking] = useState(false);
  const [musicStep, setMusicStep] = useState<PrepareStep | null>(null);
  const [uploadingTrack, setUploadingTrack] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [demo, setDemo] = useState('');
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const workingRef = useRef(false);

  const rec = template ?? {};
  const kind: TemplateKind = templateKind(rec);
  const d = dialogDefaults(rec, isVietnamese);
  const style = typeof rec.visual_style === 'string' ? rec.visual_style : '';
  const back = () => (onBack ?? onClose)();

  const set = (patch: Partial<State>) => {
    for (const k of Object.keys(patch)) if (k in kept) (kept as Record<string, unknown>)[k] = (patch as Record<string, unknown>)[k];
    setS((old) => ({ ...old, ...patch }));
  };

  // a new opening, template, language or default ratio starts the form again
  useEffect(() => {
    if (!isOpen || !template) return;
    const dd = dialogDefaults(template, isVietnamese);
    const patch: Partial<State> = {
      ...blankResettable(defaultAspectRatio),
      prompt: dd.title, hook: dd.hook, solid: dd.solid, outline: dd.outline, slogan: dd.slogan, lengthSec: dd.lengthSec, music: dd.music,
    };
    const k = templateKind(template);
    if (k === 'language') Object.assign(patch, presetPatch(presetFor(template), false));
    if (k === 'news') {
      const p = template.default_params ?? {};
      const text = (x: unknown) => (typeof x === 'string' ? x : '');
      Object.assign(patch, { headline: text(p.headline_text), metaTag: text(p.meta_tag_text), source: text(p.source_text), logoText: text(p.brand_logo_text), logoUrl: text(p.brand_logo_url) });
      if (typeof p.gradient_color === 'string') patch.gradientColor = p.gradient_color;
      if (typeof p.gradient_opacity === 'number') patch.gradientOpacity = p.gradient_opacity;
      if (typeof p.gradient_height_percent === 'number') patch.gradientHeight = p.gradient_height_percent;
    }
    set(patch);
    setView('preview');
    setPaused(false);
    setStarted(false);
    setMuted(false);
    setError('');
    setDemo(playedDemo(template));
  }, [isOpen, template, isVietnamese, defaultAspectRatio]);

  const playable = usePlayable(demo);

  // try with sound first; a refusal falls back to muted play
  useEffect(() => {
    const v = videoRef.current;
    if (!v || !playable || view !== 'preview') return;
    v.muted = false;
    v.play().catch((e) => {
      console.warn('Unmuted autoplay blocked by policy, falling back to muted play:', e);
      v.muted = true;
      setMuted(true);
      void v.play().catch(() => undefined);
    });
  }, [playable, view]);

  if (!isOpen || !template) return null;

  const form = (): DialogForm => ({
    title: d.title, defaultLength: d.lengthSec, templateMusic: d.music, prompt: s.prompt, songTitle: s.songTitle, media: s.media, uploadedTrack: s.musicLabel ? s.music : '',
    lengthSec: s.lengthSec, aspectRatio: s.aspectRatio, resolution: s.resolution, coverFrame: s.coverFrame, musicPreset: s.musicPreset, audioPath: s.audioPath,
    srtPath: s.srtPath, lyricsText: s.lyricsText, hook: s.hook, cta: s.cta, solid: s.solid, outline: s.outline, slogan: s.slogan, brandCompany: s.brandCompany,
    brandName: s.brandName, titlePrimary: s.titlePrimary, tagline1: s.tagline1, tagline2: s.tagline2, sloganPrice: s.sloganPrice, brandPrefix: s.brandPrefix,
    translation: s.translation, vocab: s.vocab, headerTitle: s.headerTitle, blur: s.blur, headline: s.headline, metaTag: s.metaTag, source: s.source,
    logoText: s.logoText, logoUrl: s.logoUrl, gradientColor: s.gradientColor, gradientOpacity: s.gradientOpacity, gradientHeight: s.gradientHeight,
    background: s.background, segments: s.segments, translations: s.translations,
  });

  // the step's line is painted before the step's own work holds the page
  const showMusicStep = async (step: PrepareStep) => {
    setMusicStep(step);
    await afterPaint();
  };

  const apply = async () => {
    if (workingRef.current) return;
    setError('');
    workingRef.current = true;
    setWorking(true);
    try {
      let musicInput;
      if (kind === 'music') {
        try {
          musicInput = await prepareMusicInput(s.audioPath, s.srtPath, s.lyricsText, s.serverAlign, { onStep: showMusicStep });
        } catch (e) {
          setError(message(e));
          return;
        }
      }
      const req = buildApplyRequest(template, kind, form(), musicInput);
      if (kind === 'music') {
        req.durationSec = musicInput?.audio.duration ?? 0;
        req.onMusicStep = showMusicStep;
      }
      await onApply(req);
    } catch (e) {
      setError(message(e));
    } finally {
      workingRef.current = false;
      setWorking(false);
      setMusicStep(null);
    }
  };

  const mainButton = () => {
    if (DIRECT_APPLY_STYLES.includes(style)) {
      void (async () => {
        try {
          await onApply({
            template, prompt: (typeof rec.default_params?.prompt === 'string' && rec.default_params.prompt) || d.title, productImages: [], bgmUrl: d.music,
            durationSec: d.lengthSec, aspectRatio: s.aspectRatio,
          });
        } catch (e) {
          setError(message(e));
        }
      })();
      return;
    }
    setView('fill_assets');
  };

  const chooseFiles = async (e: ChangeEvent<HTMLInputElement>) => {
    const input = e.target;
    const files = Array.from(input.files ?? []);
    if (files.length === 0) return;
    setError('');
    const refusal = oversizeMessage(files, isVietnamese);
    if (refusal) {
      setError(refusal);
      input.value = '';
      return;
    }
    const first = files[0]!;
    setBusy(true);
    try {
      if (isVideoFile(first)) {
        captureVideoThumbnail(first)
          .then((th) => set({ coverFrame: th.dataUrl }))
          .catch((err) => console.warn('Frame capture error:', err));
      }
      const mb = sizeMb(first.size);
      if (kind === 'language') {
        setStatus('⚡ Đang đọc video offline (' + mb + ' MB)...');
        const url = URL.createObjectURL(first);
        set({ media: [url] });
        const meta = await mediaDuration(url);
        if (meta > 0) set({ lengthSec: clampLength(meta, 3, 180) });
        setStatus('🎵 Đang tách âm thanh siêu nhanh trên máy (<0.5s)...');
        try {
          const sound = await extractAudioFromVideo(first);
          if (sound.durationSec > 0) set({ lengthSec: clampLength(sound.durationSec, 3, 180) });
          setTranscribing(true);
          setStatus('🎙️ AI đang bóc tách phụ đề từng từ...');
          const answer = await fennickService.transcribeAudio(sound.blob, s.recognition === 'auto' ? '' : s.recognition);
          const segments = (Array.isArray(answer.segments) ? answer.segments : []) as Segment[];
          if (segments.length > 0) {
            const patch: Partial<State> = { segments };
            const end = Number(segments[segments.length - 1]!.end);
            if (end > 0) patch.lengthSec = clampLength(end, 3, 180, true);
            const spoken = segments.map((x) => String(x.text ?? '')).join(' ').trim();
            if (spoken) patch.slogan = spoken;
            set(patch);
          } else console.warn('Transcription answered no segments');
        } catch (err) {
          setError(
            t(
              'Không thể bóc tách phụ đề tự động: ' + (message(err) || 'Lỗi kết nối') + '. Bạn có thể tự gõ phụ đề tại Step 2.',
              'Could not auto-transcribe subtitles: ' + (message(err) || 'Connection error') + '. You can type subtitles in Step 2.',
            ),
          );
        } finally {
          setTranscribing(false);
        }
      } else if (kind === 'news' || kind === 'movie') {
        setStatus('⚡ Đang đọc video (' + mb + ' MB)...');
        const url = URL.createObjectURL(first);
        set({ media: [url] });
        const meta = await mediaDuration(url);
        if (meta > 0) set({ lengthSec: clampLength(meta, 3, 180) });
      } else {
        setStatus('Đang tải tệp lên máy chủ (' + mb + ' MB)...');
        const answers = await Promise.all(
          files.map(async (f) => {
            const body = new FormData();
            body.append('file', f, f.name);
            const a = (await fennickService.uploadMedia(body)) as { url?: unknown };
            return typeof a?.url === 'string' ? a.url : '';
          }),
        );
        setS((old) => {
          const media = appendMedia(old.media, answers.filter(Boolean), d.imageLimit);
          return { ...old, media };
        });
      }
    } catch (err) {
      setError(message(err) || t('Lỗi xử lý video. Vui lòng kiểm tra lại tệp đã chọn.', 'Failed to process video file.'));
    } finally {
      setBusy(false);
      setStatus('');
      input.value = '';
    }
  };

  const uploadTrack = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    setUploadingTrack(true);
    try {
      const body = new FormData();
      body.append('file', file, file.name);
      const a = (await fennickService.uploadMedia(body)) as { url?: unknown };
      if (typeof a?.url === 'string' && a.url) {
        const url = a.url;
        set({ music: url, musicLabel: file.name });
        // the uploaded track sets the video's length too, so the request's durationSec follows it
        void mediaDuration(url).then((sec) => {
          if (sec > 0) set({ musicLength: clampLength(sec, 5, 60), lengthSec: clampLength(sec, 5, 60) });
        });
      }
    } catch (err) {
      console.warn('Audio upload failed:', err);
    } finally {
      setUploadingTrack(false);
    }
  };

  const translate = async () => {
    setTranslating(true);
    const source = s.recognition === 'auto' ? undefined : s.recognition;
    try {
      if (s.segments.length > 0) {
        const a = (await fennickService.translateCaptions(s.segments, s.target, source)) as { segments?: Segment[] };
        const list = Array.isArray(a.segments) ? a.segments : [];
        set({ translations: list, ...(list[0] ? { translation: String(list[0].text ?? '') } : {}) });
      } else if (s.slogan.trim()) {
        const a = (await fennickService.translateCaptions([{ id: 0, start: 0, end: 5, text: s.slogan.trim() }], s.target, source)) as { segments?: Segment[] };
        const first = Array.isArray(a.segments) ? a.segments[0] : undefined;
        if (first && typeof first.text === 'string') set({ translation: first.text });
      }
    } catch (err) {
      console.warn('Auto translate failed:', err);
    } finally {
      setTranslating(false);
    }
  };

  const browse = async (which: 'audio' | 'srt') => {
    try {
      const filter = which === 'audio' ? { name: 'Audio', extensions: ['mp3', 'wav', 'm4a'] } : { name: 'Subtitles', extensions: ['srt', 'txt'] };
      const answer = await invokeCommand<string | string[] | null>('plugin:dialog|open', { options: { multiple: false, filters: [filter] } });
      const path = Array.isArray(answer) ? answer[0] : answer;
      if (typeof path === 'string' && path) set(which === 'audio' ? { audioPath: path } : { srtPath: path });
    } catch (err) {
      console.warn('Dialog not available:', err);
    }
  };

  const disabledNext = busy || transcribing || working;
  const header = (
    <div className="flex items-center gap-2 border-b border-white/10 px-4 py-3">
      <button type="button" onClick={back} title={t('Quay lại danh sách mẫu', 'Back to templates')} className="rounded-full px-3 py-1 text-sm hover:bg-white/10">
        ← {t('Danh sách mẫu', 'Templates')}
      </button>
      <span className="rounded-full bg-amber-500/20 px-2 py-0.5 text-xs text-amber-200">{d.badge}</span>
      <span className="text-xs text-zinc-400">{'🔥 ' + d.usage + ' ' + t('lượt dùng', 'uses')}</span>
      <button type="button" onClick={back} aria-label={t('Đóng', 'Close')} className="ml-auto rounded-full px-2 py-1 hover:bg-white/10">
        ✕
      </button>
    </div>
  );

  const stepHeader = (title: string, toPreview: boolean) => (
    <div className="flex items-center gap-2 border-b border-white/10 px-4 py-3">
      <button type="button" onClick={() => setView(toPreview ? 'preview' : 'fill_assets')} className="rounded-full px-3 py-1 text-sm hover:bg-white/10">
        {toPreview ? '← ' + t('Xem video', 'Back to video') : '← ' + stepOneBack()}
      </button>
      <h3 className="flex-1 text-center text-sm font-bold">{title}</h3>
      <button type="button" onClick={back} aria-label={t('Đóng', 'Close')} className="rounded-full px-2 py-1 hover:bg-white/10">
        ✕
      </button>
    </div>
  );

  const stepOneBack = () =>
    kind === 'language' ? t('Bước 1 (Mẫu & Video)', 'Back to Step 1') : kind === 'video_model' ? t('Bước 1 (Ảnh & Prompt)', 'Back to Step 1') : t('Bước 1 (Ảnh & Tỉ Lệ)', 'Back to Step 1');

  const errorLine = error ? (
    <p role="alert" className="rounded-lg bg-red-500/15 px-3 py-2 text-sm text-red-300">
      {error}
    </p>
  ) : null;

  const field = (label: string, value: string, onChange: (v: string) => void, placeholder = '', rows = 0) => (
    <label className="flex flex-col gap-1 text-xs text-zinc-300">
      {label}
      {rows > 0 ? (
        <textarea rows={rows} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} className="rounded-lg bg-zinc-800 px-3 py-2 text-sm text-white" />
      ) : (
        <input value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} className="rounded-lg bg-zinc-800 px-3 py-2 text-sm text-white" />
      )}
    </label>
  );

  const section = (title: string, children: ReactNode, extra?: ReactNode) => (
    <section className="flex flex-col gap-2 rounded-xl bg-zinc-900 p-3">
      <div className="flex items-center justify-between text-sm font-semibold">
        <span>{title}</span>
        {extra}
      </div>
      {children}
    </section>
  );

  const picker = (label: string, accept: string, multiple = false, text?: ReactNode) => (
    <label className={`flex cursor-pointer flex-col items-center gap-1 rounded-xl border border-dashed border-white/20 p-4 text-center text-xs text-zinc-400 ${busy ? 'opacity-50' : ''}`}>
      {text}
      <input type="file" aria-label={label} accept={accept} multiple={multiple} disabled={busy || transcribing} onChange={(e) => void chooseFiles(e)} className="sr-only" />
    </label>
  );

  const slots = (limit: number) => (
    <div className="grid grid-cols-4 gap-2" data-slots="">
      {Array.from({ length: limit }, (_, i) => {
        const url = s.media[i];
        const label = i === 0 ? t('Chính', 'Main') : String(i + 1);
        return url ? (
          <div key={i} className="relative aspect-square overflow-hidden rounded-lg bg-zinc-800" data-slot={i}>
            <img src={url} alt={label} className="h-full w-full object-cover" />
            <span className="absolute left-1 top-1 rounded bg-black/60 px-1 text-[10px]">{label}</span>
            <button type="button" aria-label={t('Xóa ảnh ', 'Remove image ') + label} onClick={() => set({ media: s.media.filter((_, j) => j !== i) })} className="absolute right-1 top-1 rounded-full bg-black/60 px-1 text-xs">
              ✕
            </button>
          </div>
        ) : (
          <div key={i} className="aspect-square" data-slot={i}>
            {picker(t('Chọn ảnh ', 'Choose image ') + label, 'image/*', true, <span>+ {label}</span>)}
          </div>
        );
      })}
    </div>
  );

  const ratioChoice = section(
    '📐 ' + t('Tỉ Lệ Khung Hình Video', 'Video Aspect Ratio'),
    <div className="flex gap-2">
      {['9:16', '16:9'].map((r) => (
        <button key={r} type="button" aria-pressed={s.aspectRatio === r} onClick={() => set({ aspectRatio: r })} className={`flex-1 rounded-lg px-3 py-2 text-sm ${s.aspectRatio === r ? 'bg-violet-600' : 'bg-zinc-800'}`}>
          {r}
        </button>
      ))}
    </div>,
    <span className="text-xs text-zinc-400">{s.aspectRatio === '16:9' ? t('Ngang (YouTube/TV)', 'Ngang (YouTube/TV)') : t('Dọc (TikTok/Reels)', 'Dọc (TikTok/Reels)')}</span>,
  );

  const chosenMedia = (removeText: string) =>
    s.media[0] ? (
      <div className="relative">
        {s.media[0].endsWith('.mp4') || s.media[0].includes('video') || kind !== 'news' ? (
          <video src={s.media[0]} controls playsInline className="max-h-56 w-full rounded-lg bg-black" />
        ) : (
          <img src={s.media[0]} alt="" className="max-h-56 w-full rounded-lg object-contain" />
        )}
        <button type="button" onClick={() => set({ media: [], segments: [], translations: [] })} className="absolute right-2 top-2 rounded-full bg-black/70 px-2 py-1 text-xs">
          ✕ {removeText}
        </button>
      </div>
    ) : null;

  const nextButton = (
    <button type="button" disabled={disabledNext} onClick={() => setView('fill_texts')} className="w-full rounded-xl bg-violet-600 px-4 py-3 font-bold disabled:opacity-50">
      {transcribing
        ? t('⏳ AI Đang Bóc Tách Phụ Đề...', '⏳ AI Transcribing Subtitles...')
        : kind === 'language'
          ? t('Tiếp theo: Phụ Đề & Từ Vựng (Bước 2) →', 'Next: Subtitles & Vocabulary (Step 2) →')
          : kind === 'video_model'
            ? t('Tiếp theo: Thời Lượng & Độ Phân Giải (Bước 2) →', 'Next: Duration & Resolution (Step 2) →')
            : t('Tiếp theo: Điền Nội Dung Chữ (Bước 2) →', 'Next: Fill in Text Content (Step 2) →')}
    </button>
  );

  const applyButton = (text: string) => (
    <button type="button" disabled={working} onClick={() => void apply()} className="w-full rounded-xl bg-gradient-to-r from-violet-600 to-fuchsia-600 px-4 py-3 font-bold disabled:opacity-50">
      {working && kind === 'music' ? 'Đang xử lý…' : text}
    </button>
  );

  const stepOneTitle: Record<TemplateKind, string> = {
    music: '🎵 Music Video Studio (Prompt - MP3 - SRT)',
    movie: t('🎬 Video & Tiêu Đề Phim', '🎬 Video & Movie Title'),
    news: t('Bước 1/2: Video & Gradient 1/3', 'Step 1/2: Video & 1/3 Gradient'),
    language: t('Bước 1/2: Mẫu Nền & Tải Video', 'Step 1/2: Preset & Upload Video'),
    video_model: t('Bước 1/2: Ý Tưởng & Ảnh Tham Chiếu', 'Step 1/2: Prompt & Reference Media'),
    copy: t('Bước 1/2: Tải Ảnh & Tỉ Lệ', 'Step 1/2: Photos & Ratio'),
  };

  const stepOne = () => {
    switch (kind) {
      case 'music':
        return (
          <>
            {section(
              t('Phong Cách Visual Preset', 'Visual Style Preset'),
              <div className="grid grid-cols-3 gap-2">
                {MUSIC_PRESETS.map(([id, name, icon, tag]) => (
                  <button key={id} type="button" aria-pressed={s.musicPreset === id} onClick={() => set({ musicPreset: id })} className={`rounded-lg p-2 text-xs ${s.musicPreset === id ? 'bg-violet-600' : 'bg-zinc-800'}`}>
                    <span aria-hidden>{icon} </span>
                    {name}
                    <span className="block text-[10px] text-zinc-300">{tag}</span>
                  </button>
                ))}
              </div>,
              <span className="text-xs text-zinc-400">{s.musicPreset}</span>,
            )}
            {field(t('Tên Bài Hát / Ý Tưởng Video', 'Song Title / Creative Prompt'), s.songTitle, (x) => set({ songTitle: x }), 'Nhập tên bài hát hoặc ý tưởng...')}
            {section(
              t('File Nhạc MP3 / WAV', 'Audio Track (MP3/WAV)'),
              <>
                <div className="flex gap-2">
                  <input aria-label={t('File Nhạc MP3 / WAV', 'Audio Track (MP3/WAV)')} value={s.audioPath} placeholder="Đường dẫn file MP3/WAV..." onChange={(e) => set({ audioPath: e.target.value })} className="flex-1 rounded-lg bg-zinc-800 px-3 py-2 text-sm" />
                  <button type="button" onClick={() => void browse('audio')} className="rounded-lg bg-zinc-700 px-3 text-sm">
                    {t('Chọn File', 'Browse')}
                  </button>
                </div>
                <p className="text-[11px] text-zinc-400">BPM và nhịp được phân tích từ audio đã chọn; không dùng dữ liệu mẫu.</p>
              </>,
              <span className="text-[10px] text-zinc-400">Phân tích file khi tạo · 60fps</span>,
            )}
            {section(
              t('Lời Bài Hát & Phụ Đề (.SRT)', 'Lyrics & Subtitles (.SRT)'),
              <>
                <div className="flex gap-2">
                  <input aria-label={t('Lời Bài Hát & Phụ Đề (.SRT)', 'Lyrics & Subtitles (.SRT)')} value={s.srtPath} placeholder="Đường dẫn file .srt..." onChange={(e) => set({ srtPath: e.target.value })} className="flex-1 rounded-lg bg-zinc-800 px-3 py-2 text-sm" />
                  <button type="button" onClick={() => void browse('srt')} className="rounded-lg bg-zinc-700 px-3 text-sm">
                    {t('Chọn SRT', 'Browse')}
                  </button>
                </div>
                <textarea aria-label="Lyrics" rows={3} value={s.lyricsText} placeholder="Dán SRT hoặc lời gốc (lời thuần cần forced alignment). Nội dung dán được ưu tiên hơn file." onChange={(e) => set({ lyricsText: e.target.value })} className="rounded-lg bg-zinc-800 px-3 py-2 text-sm" />
              </>,
              <span className="text-[10px] text-zinc-400">Đọc file thật · NFC</span>,
            )}
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={s.serverAlign} disabled={working} onChange={(e) => set({ serverAlign: e.target.checked })} />
              Forced alignment trên vocal (server)
            </label>
            <p className="text-[11px] text-zinc-400">
              {working
                ? 'Đang đọc audio, căn lời và mix SFX. Căn lời có thể mất vài phút…'
                : s.serverAlign
                  ? 'Giữ nguyên lời gốc; căn từng âm tiết theo giọng hát. Cần server có model alignment.'
                  : 'Dựng thử từ SRT: âm tiết chia theo câu, chưa xác thực khớp giọng hát.'}
            </p>
            {working && musicStep && (
              <p role="status" className="text-[11px] text-violet-300">
                {musicStepText(musicStep, t)}
              </p>
            )}
            <p className="text-[11px] text-zinc-400">Đủ 8 motion skills trên toàn clip · preview/export 60fps</p>
            {errorLine}
            {applyButton(t('Tạo & Mở Music Video 60fps', 'Generate & Open 60fps Music Video'))}
          </>
        );
      case 'movie':
        return (
          <>
            {section(
              t('Tải Video Đoạn Phim Của Bạn', 'Upload Movie Clip'),
              s.media[0] ? chosenMedia(t('Xóa video', 'Remove')) : picker(t('Tải Video Đoạn Phim Của Bạn', 'Upload Movie Clip'), 'video/mp4,video/quicktime,video/webm', false, (
                <>
                  <span>{t('Bấm để chọn video đoạn phim (.mp4, .mov, .webm)', 'Click to upload movie clip (.mp4, .mov, .webm)')}</span>
                  <span>{t('Tối đa 100MB • Viền trên và dưới được làm mờ tự động', 'Up to 100MB • Top and bottom borders are blurred automatically')}</span>
                </>
              )),
              s.media[0] ? <span className="text-xs text-emerald-300">{t('✓ Đã tải video', '✓ Video uploaded')}</span> : undefined,
            )}
            {section(
              '✨ ' + t('Độ mờ viền nền', 'Background border blur'),
              <>
                <input type="range" aria-label={t('Độ mờ viền nền', 'Background border blur')} min={10} max={40} step={2} value={s.blur} onChange={(e) => set({ blur: Number(e.target.value) })} />
                <div className="flex justify-between text-[10px] text-zinc-400">
                  <span>{t('Mờ nhẹ (10px)', 'Light (10px)')}</span>
                  <span>{t('Chuẩn (24px)', 'Standard (24px)')}</span>
                  <span>{t('Mờ sâu (40px)', 'Deep (40px)')}</span>
                </div>
              </>,
              <span className="text-xs">{s.blur}px</span>,
            )}
            {statusLine()}
            {errorLine}
            {applyButton(t('Tạo & Mở Video Studio', 'Generate & Open Studio Result'))}
          </>
        );
      case 'news':
        return (
          <>
            {section(
              t('Tải Video / Ảnh Tin Tức', 'Upload News Video / Image'),
              s.media[0] ? chosenMedia(t('Xóa', 'Remove')) : picker(t('Tải Video / Ảnh Tin Tức', 'Upload News Video / Image'), 'video/mp4,video/quicktime,video/webm,image/*', false, (
                <>
                  <span>Bấm để chọn video (.mp4) hoặc ảnh (.jpg, .png)</span>
                  <span>Định dạng dọc 9:16 hoặc ngang tự động căn giữa</span>
                </>
              )),
            )}
            {section(
              t('Màu Sắc Lớp Gradient 1/3', '1/3 Gradient Color'),
              <>
                <div className="flex flex-wrap gap-2">
                  {SWATCHES.map(([hex, vi, en]) => (
                    <button key={hex} type="button" title={t(vi, en)} aria-label={t(vi, en)} aria-pressed={s.gradientColor.toLowerCase() === hex.toLowerCase()} onClick={() => set({ gradientColor: hex })} style={{ background: hex }} className={`h-8 w-8 rounded-full ${s.gradientColor.toLowerCase() === hex.toLowerCase() ? 'ring-2 ring-white' : ''}`} />
                  ))}
                </div>
                <label className="flex items-center gap-2 text-xs">
                  {t('Tùy chỉnh mã màu:', 'Custom Hex:')}
                  <input type="color" value={/^#[0-9a-f]{6}$/i.test(s.gradientColor) ? s.gradientColor : '#991b1b'} onChange={(e) => set({ gradientColor: e.target.value })} />
                  <input aria-label={t('Tùy chỉnh mã màu:', 'Custom Hex:')} value={s.gradientColor} placeholder="#991B1B" onChange={(e) => set({ gradientColor: e.target.value })} className="w-28 rounded bg-zinc-800 px-2 py-1" />
                </label>
              </>,
              <span className="text-xs">{s.gradientColor}</span>,
            )}
            {section(
              t('Độ Đậm / Trong Suốt Gradient (Opacity)', 'Gradient Opacity'),
              <input type="range" aria-label={t('Độ Đậm / Trong Suốt Gradient (Opacity)', 'Gradient Opacity')} min={0.3} max={1} step={0.05} value={s.gradientOpacity} onChange={(e) => set({ gradientOpacity: Number(e.target.value) })} />,
              <span className="text-xs">{Math.round(s.gradientOpacity * 100)}%</span>,
            )}
            {section(
              t('Chiều Cao Vùng Phủ Gradient (% màn hình)', 'Gradient Height %'),
              <input type="range" aria-label={t('Chiều Cao Vùng Phủ Gradient (% màn hình)', 'Gradient Height %')} min={25} max={60} step={1} value={s.gradientHeight} onChange={(e) => set({ gradientHeight: Number(e.target.value) })} />,
              <span className="text-xs">{s.gradientHeight}%</span>,
            )}
            {statusLine()}
            {errorLine}
            {nextButton}
          </>
        );
      case 'language':
        return (
          <>
            {section(
              t('1. Chọn Mẫu Background Ngôn Ngữ', '1. Choose Language Template'),
              <div className="grid grid-cols-4 gap-2">
                {LanguageTemplatePresets.map((p) => {
                  const on = s.background === p.background || s.spokenLanguage === p.language;
                  return (
                    <button key={p.id} type="button" aria-pressed={on} data-preset={p.id} onClick={() => set(presetPatch(p, true))} className={`overflow-hidden rounded-lg bg-zinc-800 text-[10px] ${on ? 'ring-2 ring-violet-400' : ''}`}>
                      <img src={p.background} alt="" className="aspect-[9/16] w-full object-cover" />
                      <span className="block">{p.flag} {p.nameVi}</span>
                      <span className="block text-zinc-400">{p.brandName}</span>
                    </button>
                  );
                })}
              </div>,
              <span className="text-[10px] text-zinc-400">{t('4 Mẫu Chuẩn', '4 Standard Presets')}</span>,
            )}
            {section(
              t('2. Ngôn Ngữ Trong Video Gốc (AI Nhận Diện)', '2. Spoken Language in Video (AI Detection)'),
              <>
                <select aria-label={t('2. Ngôn Ngữ Trong Video Gốc (AI Nhận Diện)', '2. Spoken Language in Video (AI Detection)')} value={s.recognition} onChange={(e) => set({ recognition: e.target.value })} className="rounded-lg bg-zinc-800 px-3 py-2 text-sm">
                  <option value="auto">{'🌐 ' + t('Tự động nhận diện ngôn ngữ (Auto Detect)', 'Auto Detect Language')}</option>
                  {['en', 'zh', 'ja', 'ko', 'vi'].map((c) => (
                    <option key={c} value={c}>
                      {c}
                    </option>
                  ))}
                </select>
                <p className="text-[11px] text-zinc-400">
                  {t('Chọn đúng ngôn ngữ video giúp AI nhận diện chính xác 100% từng từ và mốc thời gian.', 'Selecting exact spoken language improves AI transcription accuracy to 100%.')}
                </p>
              </>,
            )}
            {section(
              t('3. Tải Video Gốc Của Bạn', '3. Upload Your Video'),
              <>
                {busy || transcribing ? (
                  <div role="status" className="flex flex-col items-center gap-1 p-3 text-xs">
                    <span className="h-5 w-5 animate-spin rounded-full border-2 border-violet-400 border-t-transparent" aria-hidden />
                    <span>{status || (transcribing ? '⏳ AI đang bóc tách phụ đề video...' : 'Đang tách âm thanh & xử lý...')}</span>
                    <span className="text-zinc-400">Vui lòng đợi vài giây...</span>
                  </div>
                ) : null}
                {s.media[0]
                  ? chosenMedia(t('Xóa video', 'Remove'))
                  : !(busy || transcribing) &&
                    picker(t('3. Tải Video Gốc Của Bạn', '3. Upload Your Video'), 'video/*', false, (
                      <>
                        <span>Bấm để chọn video từ máy tính (.mp4, .mov, .webm)</span>
                        <span>Tối đa 100MB • Tự động bóc tách phụ đề và dịch nghĩa</span>
                      </>
                    ))}
                {s.segments.length > 0 && (
                  <p className="text-xs text-emerald-300" data-segments={s.segments.length}>
                    {t('✓ AI đã nhận diện ' + s.segments.length + ' đoạn phụ đề', '✓ AI recognized ' + s.segments.length + ' subtitle segments')}{' '}
                    <span className="text-zinc-400">{t('Đã nạp vào Step 2', 'Loaded into Step 2')}</span>
                  </p>
                )}
              </>,
            )}
            {errorLine}
            {nextButton}
          </>
        );
      case 'video_model':
        return (
          <>
            {ratioChoice}
            {field(t('Ý Tưởng / Mô Tả Hoạt Họa Quảng Cáo', 'Animation Prompt / Commercial Concept'), s.prompt, (x) => set({ prompt: x }), t('Ví dụ: chai nước hoa xoay chậm trên nền đá cẩm thạch, ánh sáng vàng...', 'e.g. a perfume bottle turning slowly on marble in golden light...'), 3)}
            <div className="rounded-xl bg-zinc-900 p-3 text-[11px] text-zinc-300">
              <p className="font-semibold">Hướng dẫn ảnh tham chiếu (Tối đa 5 ảnh):</p>
              <ul className="list-disc pl-4">
                <li>{t('1 ảnh: hoạt họa một ảnh sản phẩm.', '1 image: animates a single product image.')}</li>
                <li>{t('2 ảnh: khung hình đầu và cuối.', '2 images: the first and last frame.')}</li>
                <li>{t('3 - 5 ảnh: thêm góc máy và ảnh tham chiếu phong cách.', '3 - 5 images: extra angles and style references.')}</li>
              </ul>
            </div>
            {section(t('Ảnh Tham Chiếu Hoạt Họa (Tối đa ' + d.imageLimit + ' ảnh)', 'Reference Images (Up to ' + d.imageLimit + ')'), slots(d.imageLimit), <span className="text-xs" data-count="">{s.media.length + '/' + d.imageLimit}</span>)}
            {statusLine()}
            {errorLine}
            {nextButton}
          </>
        );
      default:
        return (
          <>
            {ratioChoice}
            {section(
              '⏱️ ' + t('Thời Lượng Video Ads', 'Video Ad Duration'),
              <div className="flex gap-2">
                {DURATIONS.map(([sec, label]) => (
                  <button key={sec} type="button" aria-pressed={s.lengthSec === sec} onClick={() => set({ lengthSec: sec })} className={`flex-1 rounded-lg px-2 py-2 text-xs ${s.lengthSec === sec ? 'bg-violet-600' : 'bg-zinc-800'}`}>
                    {label}
                  </button>
                ))}
              </div>,
              <span className="text-xs">{s.lengthSec}s</span>,
            )}
            {section(
              t('Nhạc Nền / Audio (AI Phân Tích Beat-Sync)', 'Audio Track (AI Beat-Sync)'),
              <>
                <div className="flex gap-2">
                  <button type="button" onClick={() => set({ music: d.music || s.music, musicLabel: t('Nhạc Mẫu Chuẩn (Beat Mặc Định)', 'Default Template Beat'), musicLength: 15 })} className="flex-1 rounded-lg bg-zinc-800 px-3 py-2 text-xs">
                    🎵 {t('Nhạc Mẫu (15s Beat)', 'Default Beat')}
                  </button>
                  <label className="flex flex-1 cursor-pointer items-center justify-center rounded-lg bg-zinc-800 px-3 py-2 text-xs">
                    📁 {uploadingTrack ? t('Đang tải...', 'Uploading...') : t('Tải Audio Riêng', 'Upload Audio')}
                    <input type="file" aria-label={t('Tải Audio Riêng', 'Upload Audio')} accept="audio/*" disabled={uploadingTrack} onChange={(e) => void uploadTrack(e)} className="sr-only" />
                  </label>
                </div>
                {s.musicLabel && <p className="text-xs text-zinc-300">{'🎶 ' + s.musicLabel}</p>}
              </>,
              s.musicLabel ? <span className="text-xs text-emerald-300">{t('✓ Đã nạp (' + s.musicLength + 's)', '✓ Loaded (' + s.musicLength + 's)')}</span> : undefined,
            )}
            {section(t('Ảnh Sản Phẩm / Tư Liệu (Tối đa ' + d.imageLimit + ' ảnh)', 'Product Photos / Assets (Up to ' + d.imageLimit + ')'), slots(d.imageLimit), <span className="text-xs" data-count="">{s.media.length + '/' + d.imageLimit}</span>)}
            {statusLine()}
            {errorLine}
            {nextButton}
          </>
        );
    }
  };

  function statusLine() {
    return status ? (
      <p role="status" className="text-xs text-violet-200">
        {status}
      </p>
    ) : null;
  }

  const translateButton = (
    <button type="button" disabled={translating || (s.segments.length === 0 && !s.slogan.trim())} onClick={() => void translate()} className="rounded-lg bg-violet-600 px-3 py-1 text-xs disabled:opacity-50">
      {t('Dịch AI (DeepSeek)', 'AI Translate')}
    </button>
  );
  const targetSelect = (list: [string, string][]) => (
    <select aria-label={t('Ngôn ngữ dịch', 'Target language')} value={s.target} onChange={(e) => set({ target: e.target.value })} className="rounded bg-zinc-800 px-2 py-1 text-xs">
      {list.map(([c, label]) => (
        <option key={c} value={c}>
          {label}
        </option>
      ))}
    </select>
  );
  const setSegment = (list: 'segments' | 'translations', i: number, text: string) => set({ [list]: s[list].map((x, j) => (j === i ? { ...x, text } : x)) } as Partial<State>);

  const stepTwoTitle: Record<TemplateKind, string> = {
    music: '',
    movie: t('Bước 2/2: Phụ Đề Song Ngữ Phim', 'Step 2/2: Bilingual Movie Subtitles'),
    news: t('Bước 2/2: Tiêu Đề Tin Nóng & Logo', 'Step 2/2: Breaking Headline & Logo'),
    language: t('Bước 2/2: Phụ Đề & Từ Vựng', 'Step 2/2: Subtitles & Vocabulary'),
    video_model: t('Bước 2/2: Thời Lượng & Chất Lượng', 'Step 2/2: Duration & Quality'),
    copy: t('Bước 2/2: Tên & Nội Dung Chữ', 'Step 2/2: Name & Text Content'),
  };

  const stepTwo = () => {
    if (kind === 'news') {
      return (
        <>
          {field(t('Tiêu Đề Tin Tức Nóng (Headline In Hoa)', 'Breaking News Headline (ALL-CAPS)'), s.headline, (x) => set({ headline: x }), '', 3)}
          <p className="text-[11px] text-zinc-400">Chữ in hoa dày đậm, tương phản cực cao trên nền gradient 1/3.</p>
          {section(
            t('Thẻ Ngày Đăng & Nguồn Tin', 'Meta Tag & Source Citation'),
            <>
              {field('Thẻ ngày đăng / Thể loại', s.metaTag, (x) => set({ metaTag: x }))}
              {field('Nguồn tin tức', s.source, (x) => set({ source: x }))}
            </>,
          )}
          {section(
            t('Logo Thương Hiệu / Badge Kênh', 'Brand Logo & Badge'),
            <>
              {field('Tên Logo Kênh (Badge)', s.logoText, (x) => set({ logoText: x }))}
              {field('Link Logo PNG (Tùy chọn)', s.logoUrl, (x) => set({ logoUrl: x }), 'https://.../logo.png')}
            </>,
          )}
        </>
      );
    }
    if (kind === 'language') {
      return (
        <>
          {section(
            t('Thương Hiệu & Header', 'Brand & Header'),
            <>
              {field('Nhãn danh mục', s.brandPrefix, (x) => set({ brandPrefix: x }), 'Listening')}
              {field('Tên thương hiệu / Kênh', s.brandName, (x) => set({ brandName: x }), 'Listen & Learn')}
            </>,
          )}
          {section(
            t('Phụ Đề Song Ngữ Theo Giây', 'Timed Bilingual Subtitles'),
            <>
              <div className="flex flex-wrap items-center gap-2">
                {targetSelect(LANGUAGE_TARGETS)}
                {translateButton}
                <button
                  type="button"
                  title="Tạo khung dịch thủ công để tự gõ hoặc copy dán theo mốc giây"
                  onClick={() => (s.segments.length > 0 ? set({ translations: s.segments.map((x) => ({ ...x, text: '' })) }) : set({ translation: '' }))}
                  className="rounded-lg bg-zinc-700 px-3 py-1 text-xs"
                >
                  📋 {t('Tự Gõ', 'Manual')}
                </button>
              </div>
              {s.segments.length > 0 ? (
                s.segments.map((seg, i) => (
                  <div key={i} className="flex flex-col gap-1 rounded-lg bg-zinc-800 p-2" data-segment={i}>
                    <div className="flex items-center justify-between text-[10px] text-zinc-400">
                      <span>
                        {Number(seg.start).toFixed(1)}s → {Number(seg.end).toFixed(1)}s
                      </span>
                      <button type="button" onClick={() => void navigator.clipboard?.writeText(String(seg.text ?? '')).catch(() => undefined)}>
                        📋 {t('Chép', 'Copy')}
                      </button>
                    </div>
                    <input aria-label={'Original ' + (i + 1)} value={String(seg.text ?? '')} onChange={(e) => setSegment('segments', i, e.target.value)} className="rounded bg-zinc-900 px-2 py-1 text-sm" />
                    <input aria-label={'Translation ' + (i + 1)} value={String(s.translations[i]?.text ?? '')} placeholder="Dán hoặc nhập bản dịch tiếng Việt (BlackBox)..." onChange={(e) => setTranslation(i, e.target.value)} className="rounded bg-zinc-900 px-2 py-1 text-sm" />
                  </div>
                ))
              ) : (
                <>
                  {field('Phụ đề chính (Tiếng ngoại ngữ trong video)', s.slogan, (x) => set({ slogan: x }), '', 2)}
                  {field('Bản dịch tiếng Việt (BlackBox)', s.translation, (x) => set({ translation: x }), '', 2)}
                </>
              )}
            </>,
            <span className="text-xs text-zinc-400">{s.segments.length + t(' câu', ' segments')}</span>,
          )}
          {section(
            t('3 Dòng Từ Vựng / Mẫu Câu', '3 Vocabulary Lines'),
            <>
              {[0, 1, 2].map((i) => (
                <div key={i} className="grid grid-cols-3 gap-2">
                  {(['word', 'pos', 'meaning'] as const).map((k) => (
                    <input key={k} aria-label={`${k} ${i + 1}`} value={s.vocab[i]?.[k] ?? ''} placeholder={english.vocab[i]![k]} onChange={(e) => set({ vocab: [0, 1, 2].map((j) => (j === i ? { ...(s.vocab[j] ?? { word: '', pos: '', meaning: '' }), [k]: e.target.value } : (s.vocab[j] ?? { word: '', pos: '', meaning: '' }))) })} className="rounded bg-zinc-800 px-2 py-1 text-xs" />
                  ))}
                </div>
              ))}
            </>,
          )}
        </>
      );
    }
    if (kind === 'movie') {
      return (
        <>
          {section(
            t('Tiêu Đề Phim & Kênh', 'Header & Channel'),
            <>
              {field('Header trên cùng', s.headerTitle, (x) => set({ headerTitle: x }), 'Tiêu đề video...')}
              {field('Tên Kênh / Brand', s.brandName, (x) => set({ brandName: x }), 'Tên kênh / thương hiệu...')}
            </>,
          )}
          {section(
            t('Phụ Đề Song Ngữ 2 Tầng', 'Dual-Track Subtitles'),
            <>
              <div className="flex gap-2">
                {targetSelect(MOVIE_TARGETS)}
                {translateButton}
              </div>
              {s.segments.length > 0
                ? s.segments.map((seg, i) => (
                    <div key={i} className="flex flex-col gap-1" data-segment={i}>
                      <input aria-label={'Original ' + (i + 1)} value={String(seg.text ?? '')} onChange={(e) => setSegment('segments', i, e.target.value)} className="rounded bg-zinc-800 px-2 py-1 text-sm" />
                      <input aria-label={'Translation ' + (i + 1)} value={String(s.translations[i]?.text ?? '')} placeholder="Bản dịch tiếng Việt (Hộp Pill trắng)..." onChange={(e) => setTranslation(i, e.target.value)} className="rounded bg-zinc-800 px-2 py-1 text-sm" />
                    </div>
                  ))
                : (
                  <>
                    {field('Phụ đề câu nói trong phim (Tiếng Anh)', s.slogan, (x) => set({ slogan: x }), '', 2)}
                    {field('Bản dịch phụ đề tiếng Việt (Hộp Pill trắng)', s.translation, (x) => set({ translation: x }), '', 2)}
                  </>
                )}
            </>,
          )}
        </>
      );
    }
    if (kind === 'video_model') {
      return (
        <>
          {section(
            '⏱️ ' + t('Thời Lượng Video Quảng Cáo', 'Video Ad Duration'),
            <div className="flex gap-2">
              {([[10, '⚡ 10s', 'Quảng cáo ngắn / Teaser'], [15, '🔥 15s', 'Chuẩn Vàng TikTok & Reels']] as const).map(([sec, label, note]) => (
                <button key={sec} type="button" aria-pressed={s.lengthSec === sec} onClick={() => set({ lengthSec: sec })} className={`flex-1 rounded-lg px-2 py-2 text-xs ${s.lengthSec === sec ? 'bg-violet-600' : 'bg-zinc-800'}`}>
                  {label}
                  <span className="block text-[10px] text-zinc-300">{note}</span>
                </button>
              ))}
            </div>,
          )}
          <div className="rounded-xl bg-zinc-900 p-3 text-[11px] text-zinc-300">
            <p>Âm thanh tự động đồng bộ bởi AI Model: {t('nhạc nền và hiệu ứng do model tạo cùng hình ảnh.', 'music and effects come from the model with the pictures.')}</p>
            <p>{t('Với 2 ảnh, model nội suy từ khung đầu tới khung cuối.', 'With 2 images the model interpolates from the first to the last frame.')}</p>
            <p>{t('Video 15s được nối dài tự động thêm 5s trong lượt thứ hai.', 'A 15 s video is extended by 5 s automatically in a second request.')}</p>
          </div>
          {section(
            '📺 ' + t('Độ Phân Giải Xuất Bản (Resolution)', 'Output Resolution'),
            <>
              <div className="flex gap-2">
                {([['720p', '👑 720p (HD Chuẩn)'], ['360p', '⚡ 360p (Bản Nháp)']] as const).map(([r, label]) => (
                  <button key={r} type="button" aria-pressed={s.resolution === r} onClick={() => set({ resolution: r })} className={`flex-1 rounded-lg px-2 py-2 text-xs ${s.resolution === r ? 'bg-violet-600' : 'bg-zinc-800'}`}>
                    {label}
                  </button>
                ))}
              </div>
              <p className="text-[11px] text-zinc-400">{t('Có thể Upscale 1080p & 4K sau', 'Can upscale to 1080p & 4K later')}</p>
            </>,
            <span className="text-xs">{s.resolution.toUpperCase()}</span>,
          )}
        </>
      );
    }
    if (style === 'apple_modern_motion') {
      return (
        <>
          {section(
            t('Thương Hiệu (Giây thứ 8: By Orlune & Outro)', 'Brand Info (Second 8 & Outro)'),
            <>
              {field('Công ty / Byline (Giây 8)', s.brandCompany, (x) => set({ brandCompany: x }), 'Orlune')}
              {field('Tên Sản Phẩm (Outro)', s.brandName, (x) => set({ brandName: x }), 'Fennick')}
              <p className="text-[11px] text-zinc-400">💡 Logo thương hiệu được lấy từ Slot Logo PNG ở Bước 1 và xuất hiện tại Giây thứ 8 & Cảnh kết.</p>
            </>,
            <span className="text-[10px] text-zinc-400">Tùy chỉnh logo & tên</span>,
          )}
          {section(
            t('Tiêu Đề Chính & Khẩu Hiệu', 'Primary Title & Taglines'),
            <>
              {field('Tiêu đề chính (Giây 10)', s.titlePrimary, (x) => set({ titlePrimary: x }), 'AI Video Studio')}
              {field('Khẩu hiệu 1 (Gradient)', s.tagline1, (x) => set({ tagline1: x }), 'NEXT-GEN')}
              {field('Khẩu hiệu 2 (Gradient)', s.tagline2, (x) => set({ tagline2: x }), 'CREATIVE SUITE')}
            </>,
          )}
          {field(t('Giá Ưu Đãi / Khẩu Hiệu Giá (Xanh lá)', 'Special Price Callout (Green)'), s.sloganPrice, (x) => set({ sloganPrice: x }), '$1')}
        </>
      );
    }
    return (
      <>
        {section(
          t('Tên & Mô Tả Sản Phẩm / Ý Tưởng AI', 'Product Name & Description / AI Concept'),
          field('Kèm mô tả chi tiết', s.prompt, (x) => set({ prompt: x }), t('Ví dụ: Giày chạy bộ siêu nhẹ, đệm êm, giảm 30% hôm nay', 'e.g. Ultra-light running shoes, soft cushioning, 30% off today'), 3),
        )}
        {section(
          'Chữ Điểm Nhấn (Typography)',
          <div className="grid grid-cols-2 gap-2">
            {field(t('Chữ trên (Đặc)', 'Solid Text (Top)'), s.solid, (x) => set({ solid: x }))}
            {field(t('Chữ dưới (Viền rỗng)', 'Outlined Text (Bottom)'), s.outline, (x) => set({ outline: x }))}
          </div>,
        )}
        {field(t('Câu Slogan Marketing Cuối (Editable)', 'Final Marketing Tagline (Editable)'), s.slogan, (x) => set({ slogan: x }), t('⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY', '⚡ DISCOVER THE BEST - ORDER NOW'))}
      </>
    );
  };

  function setTranslation(i: number, text: string) {
    const list = s.segments.map((seg, j) => ({ ...seg, text: String(s.translations[j]?.text ?? '') }));
    if (list[i]) list[i] = { ...list[i]!, text };
    set({ translations: list });
  }

  const preview = () => (
    <>
      {header}
      <div className="relative flex-1 overflow-hidden bg-black">
        {d.cover && (
          <img src={d.cover} alt="" className="absolute inset-0 h-full w-full object-cover opacity-40" />
        )}
        {demo ? (
          <>
            {playable && (
              <video
                ref={videoRef}
                src={playable}
                autoPlay
                loop
                playsInline
                muted={muted}
                data-demo=""
                onPlaying={() => {
                  setStarted(true);
                  setPaused(false);
                }}
                onClick={(e) => {
                  const v = e.currentTarget;
                  if (v.paused) void v.play().catch(() => undefined);
                  else v.pause();
                  setPaused(!v.paused);
                }}
                className="absolute inset-0 h-full w-full object-contain"
              />
            )}
            {!started && (
              <div role="status" className="absolute inset-0 flex flex-col items-center justify-center gap-2 text-sm text-white">
                <span className="h-8 w-8 animate-spin rounded-full border-2 border-white border-t-transparent" aria-hidden />
                {t('Đang mở video mẫu...', 'Loading video preview...')}
              </div>
            )}
            {started && paused && <span className="pointer-events-none absolute inset-0 flex items-center justify-center text-5xl">▶</span>}
          </>
        ) : style === 'financial_editorial_motion' && d.cover ? null : (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 p-6 text-center">
            <span className="text-5xl" aria-hidden>🎬</span>
            <p className="text-lg font-bold">{d.title}</p>
            <p className="text-sm text-zinc-300">
              {d.description ||
                t(
                  'Mẫu quảng cáo thương hiệu 2.5D Parallax thuần Visual (60fps). Bấm nút bên dưới để tải ảnh sản phẩm và tạo video!',
                  '2.5D Parallax pure visual brand ads (60fps). Click button below to upload product images and create video!',
                )}
            </p>
            <span className="rounded-full bg-violet-600/30 px-3 py-1 text-xs">✨ {t('Chuyển động kiểu After Effects', 'After Effects-style motion')}</span>
          </div>
        )}
      </div>
      <div className="flex flex-col gap-2 border-t border-white/10 p-4">
        <p className="font-bold">{isVietnamese ? (typeof rec.titleVi === 'string' ? rec.titleVi : d.title) : typeof rec.titleEn === 'string' ? rec.titleEn : d.title}</p>
        <p className="text-xs text-zinc-400">{isVietnamese ? (typeof rec.descVi === 'string' ? rec.descVi : d.description) : typeof rec.descEn === 'string' ? rec.descEn : d.description}</p>
        <div className="flex items-center gap-2 text-xs">
          <span aria-hidden>🎵</span>
          <span className="flex-1">{t('Âm thanh gốc đã đồng bộ nhịp', 'Original Beat-Synced Audio')}</span>
          <button
            type="button"
            onClick={() => {
              const next = !muted;
              setMuted(next);
              if (videoRef.current) videoRef.current.muted = next;
            }}
            className="rounded-full bg-zinc-800 px-3 py-1"
          >
            {muted ? '🔇 Bật tiếng (Unmute)' : '🔊 Tắt tiếng (Mute)'}
          </button>
        </div>
        {errorLine}
        <button type="button" onClick={mainButton} className="w-full rounded-xl bg-gradient-to-r from-violet-600 to-fuchsia-600 px-4 py-3 font-bold">
          {style === 'financial_editorial_motion' ? t('Tạo project với template này', 'Create project with this template') : t('DÙNG MẪU NHANH (BƯỚC 1/2)', 'USE QUICK TEMPLATE (STEP 1/2)')}
        </button>
      </div>
    </>
  );

  return (
    <Modal isOpen onClose={back} labelledBy="template-wizard-title" className="flex h-[90vh] w-full max-w-lg flex-col overflow-hidden rounded-2xl bg-zinc-950 text-white">
      <h2 id="template-wizard-title" className="sr-only">
        {d.title}
      </h2>
      {view === 'preview' && preview()}
      {view === 'fill_assets' && (
        <>
          {stepHeader(stepOneTitle[kind], true)}
          <div className="flex flex-1 flex-col gap-3 overflow-y-auto p-4" data-view="fill_assets">
            {stepOne()}
          </div>
        </>
      )}
      {view === 'fill_texts' && (
        <>
          {stepHeader(stepTwoTitle[kind], false)}
          <div className="flex flex-1 flex-col gap-3 overflow-y-auto p-4" data-view="fill_texts">
            {IMAGE_PROVIDER_STYLES.includes(style) && kind !== 'video_model' && onChangeImageProvider && <ImageProviderPicker value={imageProvider} onChange={onChangeImageProvider} />}
            {stepTwo()}
            {errorLine}
            {applyButton(kind === 'video_model' ? t('TẠO VIDEO HOẠT HOẠ QUẢNG CÁO', 'GENERATE ANIMATION ADS') : t('TẠO VIDEO & MỞ STUDIO', 'CREATE VIDEO & OPEN STUDIO'))}
          </div>
        </>
      )}
    </Modal>
  );
}

function blankResettable(aspectRatio: string): Resettable {
  return { aspectRatio, prompt: '', hook: '', solid: '', outline: '', slogan: '', cta: 'ORDER NOW', media: [], lengthSec: 12, music: '', musicLabel: '', musicLength: 0, segments: [] };
}

/** A language preset's values; choosing one by hand also sets the brand prefix. */
function presetPatch(p: LanguagePreset, byHand: boolean): Partial<State> {
  return {
    background: p.background, spokenLanguage: p.language, recognition: p.language, brandName: p.brandName, slogan: p.quote, translation: p.translation,
    vocab: p.vocab.map((x) => ({ ...x })), ...(byHand ? { brandPrefix: p.brandPrefix } : {}),
  };
}

export default TemplateWizard;
