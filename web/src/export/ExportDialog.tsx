'use client';
// The export dialog: engine, audio track, aspect ratio, quality and paper colour.
import { useEffect, useRef } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { Button } from '@/ui/controls';
import { Modal } from '@/ui/Modal';
import { effectiveResolution, exportProfileFor, PAPER_THEME_PROFILES, PAPER_THEMES, resolutionChoices } from './profiles';

export interface ExportAudioTrackOption {
  url: string;
  flag?: string;
  label: string;
}

export interface ExportDialogProps {
  isOpen: boolean;
  onClose: () => void;
  audioTracks: ExportAudioTrackOption[];
  selectedAudioUrl: string;
  onSelectAudio: (url: string) => void;
  aspectRatio: string;
  onAspectRatioChange: (ratio: string) => void;
  resolution: string;
  onResolutionChange: (resolution: string) => void;
  bgColor: string;
  onBgColorChange: (color: string) => void;
  paperThemes?: readonly { color: string; label: string }[];
  previewingAudioUrl?: string | null;
  onTogglePreview?: (url: string | null) => void;
  visualStyle?: string;
  scenes?: unknown[];
  title?: string;
  engine?: 'local' | 'cloud';
  onEngineChange?: (engine: 'local' | 'cloud') => void;
  isDesktop?: boolean;
  onStartExport: (audioUrl: string, aspectRatio: string, bgColor: string, engine: 'local' | 'cloud', resolution: string, localEngineMode: string) => void;
}

const RATIOS = ['9:16', '16:9', '1:1'] as const;

function Section({ n, title, children }: { n: number; title: string; children: React.ReactNode }) {
  return (
    <section className="space-y-2">
      <h3 className="text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
        {n}. {title}
      </h3>
      {children}
    </section>
  );
}

function choice(active: boolean, theme: string): { className: string; style?: React.CSSProperties } {
  return {
    className:
      'rounded-xl border px-3 py-2 text-sm transition ' +
      (active ? 'text-white shadow' : 'border-slate-200 text-slate-700 hover:bg-slate-100 dark:border-white/10 dark:text-slate-200 dark:hover:bg-white/5'),
    style: active ? { background: theme, borderColor: theme } : undefined,
  };
}

export function ExportDialog(props: ExportDialogProps) {
  const { t } = useLanguage();
  const profile = exportProfileFor(props.visualStyle);
  const pair = (p: readonly [string, string]) => t(p[0], p[1]);
  const engine = props.engine ?? (props.isDesktop ? 'local' : 'cloud');
  const previewRef = useRef<HTMLAudioElement | null>(null);
  const stopPreview = () => {
    previewRef.current?.pause();
    previewRef.current = null;
    props.onTogglePreview?.(null);
  };
  useEffect(() => () => previewRef.current?.pause(), []);
  const togglePreview = (url: string) => {
    const playing = props.previewingAudioUrl === url;
    previewRef.current?.pause();
    previewRef.current = null;
    if (playing) return props.onTogglePreview?.(null);
    const audio = new Audio(url);
    audio.play().catch(() => {});
    previewRef.current = audio;
    props.onTogglePreview?.(url);
  };
  const close = () => {
    stopPreview();
    props.onClose();
  };
  const start = () => {
    stopPreview();
    props.onStartExport(props.selectedAudioUrl, props.aspectRatio, props.bgColor, engine, effectiveResolution(profile, props.resolution), 'ffmpeg');
  };
  const selectedResolution = effectiveResolution(profile, props.resolution);
  const themes = props.paperThemes ?? PAPER_THEMES;
  return (
    <Modal isOpen={props.isOpen} onClose={close} labelledBy="export-dialog-title" className="max-h-[90vh] w-full max-w-lg overflow-y-auto rounded-2xl bg-white p-6 shadow-2xl dark:bg-slate-900">
      <div className="mb-4 space-y-1">
        <div className="flex items-center gap-2">
          <h2 id="export-dialog-title" className="text-lg font-bold text-slate-900 dark:text-white">
            {pair(profile.title)}
          </h2>
          <span className="rounded-full px-2 py-0.5 text-[10px] font-semibold text-white" style={{ background: profile.theme }}>
            {pair(profile.badge)}
          </span>
        </div>
        <p className="text-sm text-slate-500 dark:text-slate-400">{props.title ? props.title + ' · ' : ''}{pair(profile.subtitle)}</p>
      </div>
      <div className="space-y-5">
        <Section n={1} title={t('Bộ máy dựng', 'Render engine')}>
          <div className="grid grid-cols-2 gap-2" role="radiogroup" aria-label={t('Bộ máy dựng', 'Render engine')}>
            {(['local', 'cloud'] as const).map((e) => (
              <button key={e} type="button" role="radio" aria-checked={engine === e} onClick={() => props.onEngineChange?.(e)} {...choice(engine === e, profile.theme)}>
                {e === 'local' ? t('Trên máy này', 'On this computer') : t('Máy chủ đám mây', 'Cloud server')}
              </button>
            ))}
          </div>
          <p className="text-xs text-slate-500 dark:text-slate-400">
            <strong>{pair(profile.engineTitle)}</strong> · {pair(profile.engineTag)}
          </p>
        </Section>
        <Section n={2} title={t('Âm thanh', 'Audio')}>
          {props.audioTracks.length === 0 ? (
            <div className="rounded-xl border border-slate-200 px-3 py-2 text-sm dark:border-white/10">
              <strong>{pair(profile.audioLabel)}</strong>
              <p className="text-xs text-slate-500">{pair(profile.audioDescription)}</p>
            </div>
          ) : (
            <ul className="space-y-1" role="radiogroup" aria-label={t('Âm thanh', 'Audio')}>
              {props.audioTracks.map((track) => (
                <li key={track.url} className="flex items-center gap-2">
                  <label className="flex flex-1 items-center gap-2 text-sm">
                    <input type="radio" name="export-audio" checked={props.selectedAudioUrl === track.url} onChange={() => props.onSelectAudio(track.url)} />
                    <span>{track.flag ? track.flag + ' ' : ''}{track.label}</span>
                  </label>
                  <Button size="sm" variant="ghost" onClick={() => togglePreview(track.url)} aria-label={t('Nghe thử ', 'Preview ') + track.label}>
                    {props.previewingAudioUrl === track.url ? t('Dừng', 'Stop') : t('Nghe', 'Play')}
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </Section>
        <Section n={3} title={t('Tỉ lệ khung hình', 'Aspect ratio')}>
          <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label={t('Tỉ lệ khung hình', 'Aspect ratio')}>
            {RATIOS.map((r) => (
              <button key={r} type="button" role="radio" aria-checked={props.aspectRatio === r} onClick={() => props.onAspectRatioChange(r)} {...choice(props.aspectRatio === r, profile.theme)}>
                {r}
                {r === profile.recommendedAspect ? ' ★' : ''}
              </button>
            ))}
          </div>
        </Section>
        <Section n={4} title={t('Chất lượng', 'Quality')}>
          <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label={t('Chất lượng', 'Quality')}>
            {resolutionChoices(profile).map((r) => (
              <button key={r} type="button" role="radio" aria-checked={selectedResolution === r} onClick={() => props.onResolutionChange(r)} {...choice(selectedResolution === r, profile.theme)}>
                {r === 'original' ? t('Gốc', 'Original') : r === '4k' ? '4K' : '1080p'}
              </button>
            ))}
          </div>
        </Section>
        {PAPER_THEME_PROFILES.includes(profile.id) && (
          <Section n={5} title={t('Màu giấy', 'Paper colour')}>
            <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label={t('Màu giấy', 'Paper colour')}>
              {themes.map((p) => (
                <button key={p.color} type="button" role="radio" aria-checked={props.bgColor === p.color} onClick={() => props.onBgColorChange(p.color)} {...choice(props.bgColor === p.color, profile.theme)}>
                  <span className="mr-1 inline-block h-3 w-3 rounded-full border border-slate-300 align-middle" style={{ background: p.color }} />
                  {p.label}
                </button>
              ))}
            </div>
          </Section>
        )}
      </div>
      <footer className="mt-6 space-y-3">
        <p className="text-xs text-slate-500 dark:text-slate-400">
          {t('Sẵn sàng xuất ', 'Ready to export ')}
          {pair(profile.title)} · {props.aspectRatio} · {selectedResolution}
        </p>
        <div className="flex gap-2">
          <Button block onClick={close}>
            {t('Hủy bỏ', 'Cancel')}
          </Button>
          <Button block variant="primary" onClick={start}>
            {pair(profile.startLabel)}
          </Button>
        </div>
      </footer>
    </Modal>
  );
}
