'use client';
// The "Modern Motion Suite" wizard: the reference intro phase by phase, the
// brand's texts, logo and clips (uploaded to the cloud), then a 19-scene
// brand-intro project to open in the studio or to render in the cloud.
import { useCallback, useEffect, useRef, useState } from 'react';
import { fennickService } from '@/cloud/service';
import type { MotionProject } from '@/project/types';
import { Modal } from '@/ui/Modal';
import { playableMediaUrl, usePlayableMediaUrl } from '@/playback/packaged-media';
import { Play, X } from '@/ui/icons';
import {
  GLOBAL_FLAG,
  REFERENCE_VIDEO_URL,
  TRAIN_SLOTS,
  buildModernMotionSuiteProject,
  initialModernMotionParams,
  modernMotionPhases,
  phaseReady,
  type ModernMotionParams,
  type ModernMotionPhase,
} from './suite';

export interface ModernMotionSuiteWizardProps {
  isOpen: boolean;
  onClose: () => void;
  isVietnamese?: boolean;
  onOpenStudio: (project: MotionProject) => void;
  user?: { uid?: string } | null;
}

export const EXPORT_POLL_MS = 4_000;
export const UPLOAD_FAILED_TEXT = 'Upload thất bại';

type ExportState = 'idle' | 'saving' | 'queued' | 'rendering' | 'completed' | 'failed';

interface Slot {
  preview: string;
  duration: number;
  progress: number;
  uploading: boolean;
  error: string;
  warning: string;
}

/** A clip's length from its metadata, 0 when it cannot be read. */
function clipLength(url: string): Promise<number> {
  return new Promise((resolve) => {
    const v = document.createElement('video');
    v.preload = 'metadata';
    v.muted = true;
    const done = (d: number) => {
      v.removeAttribute('src');
      v.load();
      resolve(Number.isFinite(d) && d > 0 ? d : 0);
    };
    v.onloadedmetadata = () => done(v.duration);
    v.onerror = () => done(0);
    void playableMediaUrl(url).then((playable) => (v.src = playable));
  });
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

export function ModernMotionSuiteWizard({ isOpen, onClose, isVietnamese = true, onOpenStudio, user }: ModernMotionSuiteWizardProps) {
  const t = (vi: string, en: string) => (isVietnamese ? vi : en);
  const [params, setParams] = useState<ModernMotionParams>(initialModernMotionParams);
  const [slots, setSlots] = useState<Record<string, Slot>>({});
  const [index, setIndex] = useState(0);
  const [view, setView] = useState<'wizard' | 'result'>('wizard');
  const [exportState, setExportState] = useState<ExportState>('idle');
  const [exportProgress, setExportProgress] = useState(0);
  const [mp4Url, setMp4Url] = useState('');
  const referenceSrc = usePlayableMediaUrl(REFERENCE_VIDEO_URL);
  const poll = useRef<ReturnType<typeof setTimeout> | null>(null);
  const refVideo = useRef<HTMLVideoElement | null>(null);
  const urls = useRef<string[]>([]);
  const phase = modernMotionPhases[index]!;

  const stopPolling = useCallback(() => {
    if (poll.current !== null) clearTimeout(poll.current);
    poll.current = null;
  }, []);

  // closing ends the polling and frees the local previews
  useEffect(() => {
    if (isOpen) return;
    stopPolling();
    for (const u of urls.current) URL.revokeObjectURL(u);
    urls.current = [];
  }, [isOpen, stopPolling]);
  useEffect(() => stopPolling, [stopPolling]);

  // the reference video waits paused at the phase's start
  useEffect(() => {
    const v = refVideo.current;
    if (!v || view !== 'wizard') return;
    v.pause();
    try {
      v.currentTime = phase.from;
    } catch {
      /* not loaded yet: the metadata handler seeks */
    }
  }, [phase, view]);

  const set = (patch: ModernMotionParams) => setParams((p) => ({ ...p, ...patch }));
  const setSlot = (key: string, patch: Partial<Slot>) =>
    setSlots((s) => ({ ...s, [key]: { preview: '', duration: 0, progress: 0, uploading: false, error: '', warning: '', ...s[key], ...patch } }));

  const choose = async (key: string, file: File, minSec: number | undefined, apply: (url: string | undefined) => void) => {
    const preview = URL.createObjectURL(file);
    urls.current.push(preview);
    apply(undefined);
    setSlot(key, { preview, duration: 0, progress: 0, uploading: true, error: '', warning: '' });
    if (minSec !== undefined) {
      const duration = await clipLength(preview);
      setSlot(key, { duration, warning: duration < minSec ? `⚠️ Video ngắn hơn ${minSec}s (${duration.toFixed(1)}s)` : '' });
    }
    try {
      const form = new FormData();
      form.append('file', file);
      const answer = (await fennickService.uploadMedia(form, (percent) => setSlot(key, { progress: percent }))) as { url?: unknown };
      const url = str(answer?.url);
      if (!url) throw new Error(UPLOAD_FAILED_TEXT);
      apply(url);
      setSlot(key, { uploading: false, progress: 100 });
    } catch (e) {
      setSlot(key, { uploading: false, error: e instanceof Error && e.message ? e.message : UPLOAD_FAILED_TEXT });
    }
  };

  const setTrain = (i: number, url: string | undefined) =>
    setParams((p) => {
      const list = Array.from({ length: TRAIN_SLOTS }, (_, k) => p.train_videos?.[k] ?? '');
      list[i] = url ?? '';
      return { ...p, train_videos: list };
    });

  const ready = phaseReady(phase, params);
  const next = modernMotionPhases[index + 1];
  const back = () => (index > 0 ? setIndex(index - 1) : onClose());

  const openStudio = async () => {
    const project = buildModernMotionSuiteProject(params, null, user);
    try {
      await fennickService.updateProject(project.project_id, project as unknown as Record<string, unknown>);
      onOpenStudio(project);
    } catch (e) {
      console.error('Lỗi khi mở Studio:', e);
      onOpenStudio(buildModernMotionSuiteProject(params, null, user));
    }
    onClose();
  };

  const exportMp4 = async () => {
    stopPolling();
    setMp4Url('');
    setExportState('saving');
    try {
      const saved = await fennickService.saveModernMotionProject(params as Record<string, unknown>);
      setExportState('queued');
      const job = await fennickService.exportModernMotionMp4(str(saved.project_id));
      const jobId = str(job.job_id);
      if (!jobId) throw new Error('no job');
      setExportState('rendering');
      setExportProgress(5);
      const tick = async () => {
        try {
          const s = await fennickService.getModernMotionExportStatus(jobId);
          if (poll.current === null) return;
          if (typeof s.progress === 'number') setExportProgress(Math.max(5, s.progress));
          if (s.status === 'completed' && str(s.mp4_url)) {
            stopPolling();
            setMp4Url(str(s.mp4_url));
            setExportState('completed');
            return;
          }
          if (s.status === 'failed') {
            stopPolling();
            setExportState('failed');
            return;
          }
        } catch {
          // a failed poll is retried at the next tick
        }
        if (poll.current !== null) poll.current = setTimeout(() => void tick(), EXPORT_POLL_MS);
      };
      poll.current = setTimeout(() => void tick(), EXPORT_POLL_MS);
    } catch {
      setExportState('failed');
    }
  };

  const slotView = (key: string, label: string, minSec: number | undefined, accept: string, apply: (url: string | undefined) => void, value: string | undefined) => {
    const s = slots[key];
    return (
      <div key={key} className="rounded-xl border border-white/10 bg-white/5 p-3" data-slot={key}>
        <label className="block cursor-pointer text-sm font-semibold">
          {label}
          <input
            type="file"
            accept={accept}
            aria-label={label}
            className="mt-2 block w-full text-xs"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              if (file) void choose(key, file, minSec, apply);
            }}
          />
        </label>
        {s?.preview &&
          (accept.startsWith('image') ? (
            <img src={s.preview} alt="" className="mt-2 h-20 rounded object-contain" />
          ) : (
            <video src={s.preview} muted className="mt-2 h-24 rounded" />
          ))}
        {s?.uploading && (
          <div className="mt-2 text-xs text-sky-300" role="status">
            {t('Đang tải lên', 'Uploading')} {s.progress}%
          </div>
        )}
        {s?.warning && <div className="mt-1 text-xs text-amber-300">{s.warning}</div>}
        {s?.error && (
          <div className="mt-1 text-xs text-rose-400" role="alert">
            {s.error}
          </div>
        )}
        {value && !s?.uploading && !s?.error && <div className="mt-1 text-xs text-emerald-400">✓ {t('Đã tải lên', 'Uploaded')}</div>}
      </div>
    );
  };

  const textInput = (key: string, label: string) => {
    const [base, at] = key.split('.') as [keyof ModernMotionParams, string | undefined];
    const value = at !== undefined ? str((params[base] as string[] | undefined)?.[Number(at)]) : str(params[base]);
    return (
      <label key={key} className="block text-sm font-semibold">
        {label}
        <input
          type="text"
          value={value}
          onChange={(e) => {
            const v = e.target.value;
            if (at === undefined) set({ [base]: v } as ModernMotionParams);
            else
              setParams((p) => {
                const list = [...((p[base] as string[] | undefined) ?? [])];
                list[Number(at)] = v;
                return { ...p, [base]: list };
              });
          }}
          className="mt-1 w-full rounded-lg border border-white/15 bg-black/30 px-3 py-2 text-base font-normal"
        />
      </label>
    );
  };

  const inputs = (p: ModernMotionPhase) => {
    switch (p.kind) {
      case 'clip': {
        const key = p.keys[0] as 'main_video_1' | 'main_video_2' | 'main_video_3';
        return slotView(key, t('Chọn video', 'Choose a clip'), p.minSec, 'video/*', (url) => set({ [key]: url }), params[key]);
      }
      case 'brand':
        return (
          <>
            {textInput('brand_company', t('Tên công ty', 'Company name'))}
            {textInput('brand_name', t('Tên thương hiệu', 'Brand name'))}
            {slotView('logo', t('Logo', 'Logo'), undefined, 'image/*', (url) => set({ brand_logo_url: url }), params.brand_logo_url)}
          </>
        );
      case 'clips':
        return (
          <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
            {Array.from({ length: TRAIN_SLOTS }, (_, i) =>
              slotView(`train_${i}`, t(`Video demo ${i + 1}`, `Demo clip ${i + 1}`), p.minSec, 'video/*', (url) => setTrain(i, url), params.train_videos?.[i]),
            )}
          </div>
        );
      case 'flags': {
        const flags = params.language_flags ?? [];
        return (
          <div className="space-y-2">
            <ul className="flex flex-wrap gap-2">
              {flags.map((f, i) => (
                <li key={`${f.flag}-${i}`} className="flex items-center gap-1 rounded-full bg-white/10 px-3 py-1 text-sm">
                  {f.flag} {f.name}
                  {flags.length > 2 && (
                    <button type="button" aria-label={t('Bỏ ', 'Remove ') + f.name} onClick={() => set({ language_flags: flags.filter((_, k) => k !== i) })} className="ml-1 text-xs">
                      ✕
                    </button>
                  )}
                </li>
              ))}
            </ul>
            <button type="button" onClick={() => set({ language_flags: [...flags, { ...GLOBAL_FLAG }] })} className="rounded-lg bg-white/10 px-3 py-1 text-sm">
              + {GLOBAL_FLAG.flag} {GLOBAL_FLAG.name}
            </button>
          </div>
        );
      }
      default:
        return <>{p.keys.map((k, i) => textInput(k, p.keys.length > 1 ? `${t(p.labelVi, p.labelEn)} ${i + 1}` : t(p.labelVi, p.labelEn)))}</>;
    }
  };

  const valueOf = (p: ModernMotionPhase): string => {
    if (p.kind === 'clip') return params[p.keys[0] as 'main_video_1'] ? '✓' : '—';
    if (p.kind === 'clips') return `${(params.train_videos ?? []).filter(Boolean).length}/${TRAIN_SLOTS}`;
    if (p.kind === 'flags') return (params.language_flags ?? []).map((f) => f.flag).join(' ');
    if (p.kind === 'brand') return [params.brand_company, params.brand_name].filter(Boolean).join(' · ') + (params.brand_logo_url ? ' · logo' : '');
    return p.keys
      .map((k) => {
        const [base, at] = k.split('.') as [keyof ModernMotionParams, string | undefined];
        return at !== undefined ? str((params[base] as string[] | undefined)?.[Number(at)]) : str(params[base]);
      })
      .filter(Boolean)
      .join(' / ');
  };

  const statusLine: Partial<Record<ExportState, string>> = {
    saving: 'Đang lưu project...',
    queued: 'Đang chờ render...',
    rendering: 'Đang render MP4 (50.1s)...',
  };
  const busy = exportState === 'saving' || exportState === 'queued' || exportState === 'rendering';

  return (
    <Modal isOpen={isOpen} onClose={onClose} fullScreen labelledBy="mms-title" className="flex flex-col bg-[#08090f] text-slate-100">
      <header className="flex items-center gap-3 border-b border-white/10 px-5 py-3">
        <button type="button" onClick={view === 'result' ? () => setView('wizard') : back} aria-label={t('Quay lại', 'Back')} className="rounded-lg px-2 py-1 hover:bg-white/10">
          ←
        </button>
        <h1 id="mms-title" className="flex-1 text-lg font-bold">
          Modern Motion Suite
        </h1>
        <button type="button" onClick={onClose} aria-label={t('Đóng', 'Close')} className="rounded-lg p-1.5 hover:bg-white/10">
          <X className="h-5 w-5" aria-hidden />
        </button>
      </header>
      {view === 'wizard' ? (
        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto p-5 lg:flex-row">
          <div className="relative mx-auto aspect-[9/16] h-[60vh] max-h-[640px] overflow-hidden rounded-2xl bg-black">
            <video
              ref={refVideo}
              src={referenceSrc}
              muted
              playsInline
              preload="metadata"
              className="h-full w-full object-cover"
              data-testid="mms-reference"
              onLoadedMetadata={(e) => {
                e.currentTarget.currentTime = phase.from;
              }}
              onTimeUpdate={(e) => {
                const v = e.currentTarget;
                if (!v.paused && v.currentTime >= phase.to) {
                  v.pause();
                  v.currentTime = phase.from;
                }
              }}
            />
            <button
              type="button"
              aria-label={t('Phát đoạn mẫu', 'Play the sample')}
              onClick={() => {
                const v = refVideo.current;
                if (!v) return;
                v.currentTime = phase.from;
                void v.play().catch(() => {});
              }}
              className="absolute bottom-3 left-3 rounded-full bg-white/90 p-3 text-black"
            >
              <Play className="h-5 w-5" aria-hidden />
            </button>
          </div>
          <section className="flex min-w-0 flex-1 flex-col gap-3">
            <nav className="flex flex-wrap gap-1.5" aria-label={t('Các phần', 'Parts')}>
              {modernMotionPhases.map((p, i) => (
                <button
                  key={p.id}
                  type="button"
                  aria-label={t(p.labelVi, p.labelEn)}
                  aria-current={i === index ? 'step' : undefined}
                  onClick={() => setIndex(i)}
                  className={`h-3 w-3 rounded-full ${i === index ? 'bg-sky-400' : phaseReady(p, params) ? 'bg-emerald-500/70' : 'bg-white/25'}`}
                />
              ))}
            </nav>
            <h2 className="text-2xl font-bold">{t(phase.labelVi, phase.labelEn)}</h2>
            <p className="text-sm text-slate-300">{t(phase.descVi, phase.descEn)}</p>
            <p className="text-xs text-slate-400">💡 {t(phase.hintVi, phase.hintEn)}</p>
            <div className="space-y-3">{inputs(phase)}</div>
            <div className="mt-auto flex justify-end gap-2 pt-3">
              {next ? (
                <button type="button" disabled={!ready} onClick={() => setIndex(index + 1)} className="rounded-xl bg-sky-500 px-4 py-2 font-semibold text-white disabled:opacity-40">
                  {t('Tiếp: ', 'Next: ') + t(next.labelVi, next.labelEn)}
                </button>
              ) : (
                <button type="button" disabled={!ready} onClick={() => setView('result')} className="rounded-xl bg-emerald-500 px-4 py-2 font-semibold text-white disabled:opacity-40">
                  {t('Xem kết quả', 'See the result')}
                </button>
              )}
            </div>
          </section>
        </div>
      ) : (
        <div className="min-h-0 flex-1 overflow-y-auto p-5">
          <ul className="space-y-2" aria-label={t('Các phần', 'Parts')}>
            {modernMotionPhases.map((p, i) => (
              <li key={p.id} className="flex items-center gap-3 rounded-xl bg-white/5 px-4 py-2">
                <span className="w-48 shrink-0 text-sm font-semibold">{t(p.labelVi, p.labelEn)}</span>
                <span className="min-w-0 flex-1 truncate text-sm text-slate-300">{valueOf(p)}</span>
                <button
                  type="button"
                  onClick={() => {
                    setIndex(i);
                    setView('wizard');
                  }}
                  className="rounded-lg px-2 py-1 text-xs hover:bg-white/10"
                >
                  {t('Sửa', 'Edit')}
                </button>
              </li>
            ))}
          </ul>
          <div className="mt-5 flex flex-wrap items-center gap-3">
            {!busy && (
              <>
                <button type="button" onClick={() => void openStudio()} className="rounded-xl bg-sky-500 px-4 py-2 font-semibold text-white">
                  Mở trong Studio 🎬
                </button>
                <button type="button" onClick={() => void exportMp4()} className="rounded-xl bg-amber-500 px-4 py-2 font-semibold text-black">
                  Xuất MP4 Nhanh ⚡
                </button>
              </>
            )}
            {busy && (
              <div role="status" className="text-sm text-sky-300">
                {statusLine[exportState]} {exportState === 'rendering' ? `${Math.round(exportProgress)}%` : ''}
              </div>
            )}
            {exportState === 'completed' && mp4Url && (
              <a href={mp4Url} download="ModernMotion_50s.mp4" className="rounded-xl bg-emerald-500 px-4 py-2 font-semibold text-white">
                {t('Tải MP4', 'Download MP4')}
              </a>
            )}
            {exportState === 'failed' && (
              <div role="alert" className="text-sm text-rose-400">
                ❌ Render thất bại — thử lại
              </div>
            )}
          </div>
        </div>
      )}
    </Modal>
  );
}
