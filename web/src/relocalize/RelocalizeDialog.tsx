'use client';
// "Change language": a new, independent project from a paper-cutout
// explainer in another language. Step 1 translates and reviews every text;
// step 2 takes new narration audio, finds the scene ends in it and builds
// the project.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Modal } from '@/ui/Modal';
import { AudioStepControls, type AudioStepValue, type SavedVoice } from '@/audio-step/AudioStepControls';
import { CONTENT_LANGUAGES } from '@/i18n/language-voice-tables';
import { fennickService } from '@/cloud/service';
import { invokeNative, isDesktopApp } from '@/project/bridge';
import { persistMedia } from '@/project/media';
import { saveProjectLocal } from '@/project/storage';
import type { MotionProject, ProjectScene } from '@/project/types';
import { allTranslated, collectScene, initialTranslations, isPlainRecord, loadTypeScript, type SceneBundle, type Ts } from './collect';
import { alignAudio, defaultVoice, generateNarrationAudio, hasVoiceTableEntry, readAudioDuration, translateBundles, type LocalizationCloud } from './flow';
import { createLocalizedProject, type NewAudio } from './localize';
import { defaultTargetLanguage, georgiaMeasure, sceneBoundaries, type Alignment, type TimedSegment } from './timing';

export interface RelocalizeDialogProps {
  /** The finished project to make a language version of; it is never changed. */
  source: MotionProject;
  onClose: () => void;
  /** The new project, already saved locally. */
  onCreated: (project: MotionProject) => void;
}

const cloud: LocalizationCloud = fennickService as unknown as LocalizationCloud;

interface AudioState {
  audio: NewAudio;
  segments: TimedSegment[];
  alignment: Alignment;
  ends: string[];
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const sourceDuration = (p: MotionProject) =>
  Number(p.duration_sec) || (Array.isArray(p.scenes) ? (p.scenes as ProjectScene[]).reduce((s, x) => s + (Number(x.duration_sec) || 0), 0) : 0);

function savedVoicesOf(list: unknown[]): SavedVoice[] {
  return list.filter(isPlainRecord).flatMap((v) => {
    const id = String(v.voice_id ?? v.id ?? '');
    return id ? [{ voice_id: id, voice_name: typeof v.voice_name === 'string' ? v.voice_name : undefined, duration_sec: Number(v.duration_sec) || undefined }] : [];
  });
}

export function RelocalizeDialog({ source, onClose, onCreated }: RelocalizeDialogProps) {
  const sourceLanguage = String(source.language_code || 'vi');
  const [ts, setTs] = useState<Ts | null>(null);
  const [bundles, setBundles] = useState<SceneBundle[]>([]);
  const [ready, setReady] = useState(false);
  const [step, setStep] = useState<1 | 2>(1);
  const [language, setLanguage] = useState(() => defaultTargetLanguage(sourceLanguage));
  const [map, setMap] = useState<Record<string, string>>({});
  const [choice, setChoice] = useState<AudioStepValue>(() => ({
    audioMode: 'agent',
    selectedLang: language,
    voiceModel: 'orlune',
    selectedVoiceName: defaultVoice('orlune', defaultTargetLanguage(sourceLanguage), []),
    readingStyle: 'tu_nhien',
    speakingRate: 1,
  }));
  const [saved, setSaved] = useState<SavedVoice[]>([]);
  const [audio, setAudio] = useState<AudioState | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [warning, setWarning] = useState('');
  // every run checks its generation; closing or a newer run makes it stale
  const generation = useRef(0);
  const closed = useRef(false);
  const objectUrls = useRef<string[]>([]);

  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const compiler = await loadTypeScript();
        const scenes = Array.isArray(source.scenes) ? (source.scenes as ProjectScene[]) : [];
        const collected = scenes.map((s) => collectScene(compiler, s));
        if (!live) return;
        setTs(compiler);
        setBundles(collected);
        setMap(initialTranslations(collected));
        setReady(true);
      } catch (e) {
        if (live) setError(message(e));
      }
    })();
    void fennickService.getClonedVoices().then((v) => live && setSaved(savedVoicesOf(v)), () => {});
    return () => {
      live = false;
    };
  }, [source]);

  useEffect(
    () => () => {
      closed.current = true;
      generation.current++;
      for (const u of objectUrls.current) URL.revokeObjectURL(u);
    },
    [],
  );

  const close = useCallback(() => {
    closed.current = true;
    generation.current++;
    onClose();
  }, [onClose]);

  const run = async (work: (stale: () => boolean) => Promise<void>) => {
    const mine = ++generation.current;
    const stale = () => closed.current || generation.current !== mine;
    setBusy(true);
    setError('');
    try {
      await work(stale);
    } catch (e) {
      if (!stale()) setError(message(e));
    } finally {
      if (!closed.current) {
        setBusy(false);
        setStatus('');
      }
    }
  };

  const clearAudio = () => {
    setAudio(null);
    setConfirmed(false);
    setWarning('');
  };

  const chooseLanguage = (code: string) => {
    setLanguage(code);
    setMap(initialTranslations(bundles));
    clearAudio();
    const engine = code !== 'vi' && !hasVoiceTableEntry(code) ? 'gemini' : choice.voiceModel;
    setChoice((c) => ({ ...c, selectedLang: code, voiceModel: engine, selectedVoiceName: defaultVoice(engine, code, saved) }));
  };

  const changeChoice = (patch: Partial<AudioStepValue>) =>
    setChoice((c) => {
      const next = { ...c, ...patch };
      if (patch.voiceModel && patch.voiceModel !== c.voiceModel) next.selectedVoiceName = defaultVoice(patch.voiceModel, language, saved);
      return next;
    });

  const translate = () =>
    run(async (stale) => {
      const reviewed = await translateBundles(cloud, bundles, sourceLanguage, language, setStatus, stale);
      if (!reviewed || stale()) return;
      setMap(reviewed);
      clearAudio();
    });

  const narrations = useMemo(() => bundles.map((b) => map[b.narrationId] ?? ''), [bundles, map]);

  const takeAudio = async (next: NewAudio, stale: () => boolean) => {
    const duration = await readAudioDuration(next.url);
    if (stale()) return;
    const aligned = await alignAudio(cloud, next.url, duration, narrations, language, setStatus);
    if (stale()) return;
    setWarning(aligned.warning ?? '');
    setAudio({
      audio: { ...next, duration },
      segments: aligned.segments,
      alignment: aligned.alignment,
      ends: aligned.alignment.ends.map((e) => e.toFixed(2)),
    });
    setConfirmed(false);
  };

  const generate = () =>
    run(async (stale) => {
      clearAudio();
      const url = await generateNarrationAudio(
        cloud,
        source.project_id,
        narrations,
        language,
        { engine: choice.voiceModel, voice: choice.selectedVoiceName, rate: choice.speakingRate, style: choice.readingStyle },
        setStatus,
      );
      if (stale()) return;
      await takeAudio({ url, duration: 0 }, stale);
    });

  const upload = (file: File, url: string) =>
    run(async (stale) => {
      clearAudio();
      objectUrls.current.push(url);
      const ext = /\.([a-z0-9]+)$/i.exec(file.name)?.[1]?.toLowerCase();
      await takeAudio({ url, duration: 0, extension: ext }, stale);
    });

  const create = () =>
    run(async (stale) => {
      if (!audio || !ts) return;
      const ends = audio.ends.map(Number);
      ends[ends.length - 1] = audio.audio.duration;
      const boundaries = sceneBoundaries(ends, audio.audio.duration);
      if (!confirmed) throw new Error('Hãy nghe và xác nhận điểm chia scene trước.');
      const project = await createLocalizedProject(ts, source, bundles, map, language, audio.audio, boundaries, audio.segments.length ? audio.segments : null, {
        persistMedia: (id, src, name, prefix) => persistMedia(id, src, name, prefix),
        saveProjectLocal,
        deleteProjectDir: (projectId) => invokeNative('delete_project_dir', { projectId }),
        isDesktop: isDesktopApp,
        newId: () => crypto.randomUUID(),
        cancelled: stale,
        status: setStatus,
      }, georgiaMeasure());
      if (stale()) return;
      onCreated(project);
    });

  const canContinue = ready && allTranslated(bundles, map);
  const backLabel = busy ? 'Hủy / Đóng' : step === 2 ? 'Script' : 'Đóng';
  const back = () => (busy || step === 1 ? close() : setStep(1));

  return (
    <Modal isOpen onClose={close} dismissible={!busy} labelledBy="relocalize-title" className="flex max-h-[90vh] w-full max-w-3xl flex-col rounded-2xl border border-white/10 bg-slate-900 p-6 text-white shadow-2xl">
      <h2 id="relocalize-title" className="text-lg font-bold">
        🌐 Change language
      </h2>
      <p className="text-sm text-slate-300">Dịch script, chọn voice và tạo project ngôn ngữ mới. Giữ media và animation.</p>
      <div className="mt-3 flex gap-2 text-sm">
        <span className={step === 1 ? 'font-semibold text-fuchsia-400' : 'text-slate-400'}>1. Ngôn ngữ & Script</span>
        <span className={step === 2 ? 'font-semibold text-fuchsia-400' : 'text-slate-400'}>2. Audio & Tạo project mới</span>
      </div>
      {error && (
        <p role="alert" className="mt-3 rounded-lg bg-red-500/15 px-3 py-2 text-sm text-red-300">
          {error}
        </p>
      )}
      {status && (
        <p role="status" className="mt-3 text-sm text-slate-300">
          {status}
        </p>
      )}
      <div className="mt-4 min-h-0 flex-1 space-y-4 overflow-y-auto pr-1">
        {step === 1 && ready && (
          <>
            <div className="flex flex-wrap items-end gap-3">
              <label className="text-sm">
                <span className="mb-1 block font-semibold">Ngôn ngữ mới</span>
                <select aria-label="Ngôn ngữ mới" value={language} disabled={busy} onChange={(e) => chooseLanguage(e.target.value)} className="rounded-xl border border-white/10 bg-slate-800 px-3 py-2">
                  {CONTENT_LANGUAGES.map((l) => (
                    <option key={l.code} value={l.code}>
                      {l.flag} {l.name}
                    </option>
                  ))}
                </select>
              </label>
              <button type="button" disabled={busy} onClick={() => void translate()} className="rounded-xl bg-fuchsia-600 px-4 py-2 text-sm font-semibold disabled:opacity-50">
                AI dịch · DeepSeek
              </button>
            </div>
            {bundles.map((b) => (
              <fieldset key={b.narrationId} className="rounded-xl border border-white/10 p-3">
                <legend className="px-1 text-sm font-semibold">Scene {String(b.scene.scene_id ?? '')}</legend>
                {b.items.map((item) => (
                  <label key={item.id} className="mt-2 block text-xs">
                    <span className="block text-slate-400">{item.id === b.narrationId ? 'Lời dẫn' : item.text}</span>
                    <textarea
                      aria-label={item.id}
                      rows={item.id === b.narrationId ? 3 : 1}
                      value={map[item.id] ?? ''}
                      disabled={busy}
                      onChange={(e) => {
                        const text = e.target.value;
                        setMap((m) => ({ ...m, [item.id]: text }));
                        clearAudio();
                      }}
                      className="mt-1 w-full rounded-lg border border-white/10 bg-slate-800 px-2 py-1 text-sm"
                    />
                  </label>
                ))}
              </fieldset>
            ))}
          </>
        )}
        {step === 2 && (
          <>
            <AudioStepControls value={choice} onChange={changeChoice} savedVoices={saved} showLanguage={false} disabled={busy} onUpload={(u) => void upload(u.file, u.url)} />
            {choice.audioMode === 'agent' && (
              <button type="button" disabled={busy} onClick={() => void generate()} className="rounded-xl bg-fuchsia-600 px-4 py-2 text-sm font-semibold disabled:opacity-50">
                Tạo audio từ script đã duyệt
              </button>
            )}
            {warning && <p className="rounded-lg bg-amber-500/15 px-3 py-2 text-sm text-amber-200">{warning}</p>}
            {audio && (
              <div className="space-y-2 rounded-xl border border-white/10 p-3 text-sm" data-testid="relocalize-audio">
                <p>
                  Audio mới: {audio.audio.duration.toFixed(2)}s · bản gốc: {sourceDuration(source).toFixed(2)}s
                </p>
                <audio controls src={audio.audio.url} className="w-full" />
                <p data-testid="alignment-confidence">
                  Khớp lời: {Math.round(100 * audio.alignment.confidence)}%{audio.alignment.estimated ? ' · Có mốc ước lượng, cần nghe kiểm tra' : ''}
                </p>
                {bundles.map((b, i) => (
                  <label key={b.narrationId} className="flex items-center gap-2">
                    <span className="w-32">Scene {String(b.scene.scene_id ?? '')}</span>
                    <input
                      aria-label={'Kết thúc scene ' + String(b.scene.scene_id ?? '')}
                      type="number"
                      step="0.01"
                      value={audio.ends[i] ?? ''}
                      disabled={busy || i === bundles.length - 1}
                      onChange={(e) => {
                        const v = e.target.value;
                        setAudio((a) => (a ? { ...a, ends: a.ends.map((x, j) => (j === i ? v : x)) } : a));
                        setConfirmed(false);
                      }}
                      className="w-28 rounded-lg border border-white/10 bg-slate-800 px-2 py-1"
                    />
                    <span>s</span>
                  </label>
                ))}
                <label className="flex items-start gap-2">
                  <input type="checkbox" checked={confirmed} disabled={busy} onChange={(e) => setConfirmed(e.target.checked)} />
                  <span>Tôi đã nghe và kiểm tra lời đọc, bản dịch và điểm chia các scene.</span>
                </label>
              </div>
            )}
          </>
        )}
      </div>
      <div className="mt-4 flex justify-between gap-2">
        <button type="button" onClick={back} className="rounded-xl border border-white/15 px-4 py-2 text-sm">
          {backLabel}
        </button>
        {step === 1 ? (
          <button type="button" disabled={busy || !canContinue} onClick={() => setStep(2)} className="rounded-xl bg-fuchsia-600 px-4 py-2 text-sm font-semibold disabled:opacity-50">
            Tiếp tục · Chọn audio
          </button>
        ) : (
          <button type="button" disabled={busy || !audio || !confirmed} onClick={() => void create()} className="rounded-xl bg-emerald-600 px-4 py-2 text-sm font-semibold disabled:opacity-50">
            {'Tạo project ' + language}
          </button>
        )}
      </div>
    </Modal>
  );
}
