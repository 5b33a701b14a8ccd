'use client';
// Makes a voice-over of the project in another language: step 1 picks the
// language and the script, step 2 the engine and the voice.
import { useEffect, useMemo, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { CLONED_VOICES_KEY, fennickService } from '@/cloud/service';
import { LanguageVoiceTables, type VoiceOption } from '@/i18n/language-voice-tables';
import type { LanguageAudioEntry } from './rules';

export interface MultilingualVoiceoverModalProps {
  isOpen: boolean;
  onClose: () => void;
  baseScript?: string;
  basePrompt?: string;
  visualStyle?: string;
  currentLangCode?: string;
  onSuccess: (entry: LanguageAudioEntry) => void;
}

export type VoiceEngine = 'orlune' | 'clone' | 'gemini';
export type Region = 'all' | 'north' | 'central' | 'south';
interface SavedVoice {
  voice_id: string;
  voice_name?: string;
  description?: string;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

function readSavedVoices(): SavedVoice[] {
  try {
    const v = JSON.parse(localStorage.getItem(CLONED_VOICES_KEY) ?? '[]') as unknown;
    return Array.isArray(v) ? (v as SavedVoice[]) : [];
  } catch {
    return [];
  }
}

/** The voice an engine starts on for a language. */
export function defaultVoiceFor(engine: VoiceEngine, lang: string, saved: readonly SavedVoice[]): string | undefined {
  if (engine === 'clone') return saved[0]?.voice_id;
  if (engine === 'gemini') return 'Puck';
  const d = LanguageVoiceTables.defaultVoices;
  return (lang === 'vi' ? d.vi?.male : d[lang]?.female) || 'af_bella';
}

export interface VoiceoverChoice {
  basePrompt: string;
  baseScript: string;
  target: string;
  engine: VoiceEngine;
  voice: string;
  saved: readonly SavedVoice[];
  readingStyle: string;
  scriptMode: 'auto_translate' | 'custom';
  customScript: string;
  visualStyle: string;
}

/** The synthesis request of a choice. */
export function voiceoverRequest(c: VoiceoverChoice): Record<string, unknown> {
  const custom = c.scriptMode === 'custom' && c.customScript.trim() ? c.customScript.trim() : undefined;
  const name = c.engine === 'clone' ? c.saved.find((v) => v.voice_id === c.voice)?.voice_name || c.voice : c.voice;
  return {
    prompt: c.basePrompt || c.baseScript || 'Voiceover narration',
    script: custom,
    language_code: c.target,
    voice_engine: c.engine === 'clone' ? 'custom_clone' : c.engine,
    voice_name: name,
    custom_voice_id: c.engine === 'clone' ? c.voice : undefined,
    reading_style: c.readingStyle,
    script_style: c.visualStyle === 'product_ads_motion' ? 'commercial_ads' : 'explainer',
    max_chars: 600,
  };
}

export function MultilingualVoiceoverModal({ isOpen, onClose, baseScript = '', basePrompt = '', visualStyle = 'whiteboard_stream_hand', currentLangCode = 'vi', onSuccess }: MultilingualVoiceoverModalProps) {
  const { t } = useApp();
  const [step, setStep] = useState<1 | 2>(1);
  const [target, setTarget] = useState(currentLangCode === 'vi' ? 'en-US' : 'vi');
  const [engine, setEngine] = useState<VoiceEngine>('orlune');
  const [voice, setVoice] = useState('af_bella');
  const [readingStyle, setReadingStyle] = useState('tu_nhien');
  const [region, setRegion] = useState<Region>('all');
  const [scriptMode, setScriptMode] = useState<'auto_translate' | 'custom'>('auto_translate');
  const [customScript, setCustomScript] = useState('');
  const [saved, setSaved] = useState<SavedVoice[]>(readSavedVoices);
  const [loadingVoices, setLoadingVoices] = useState(false);
  const [working, setWorking] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    setStep(1);
    let live = true;
    setLoadingVoices(true);
    fennickService
      .getClonedVoices()
      .then((list) => live && list.length > 0 && setSaved(list as SavedVoice[]))
      .catch((e) => console.warn('Failed to fetch cloned voices:', e))
      .finally(() => live && setLoadingVoices(false));
    return () => {
      live = false;
    };
  }, [isOpen]);

  useEffect(() => {
    const v = defaultVoiceFor(engine, target, saved);
    if (v) setVoice(v);
  }, [engine, target, saved]);

  const languages = LanguageVoiceTables.contentLanguages;
  const language = languages.find((l) => l.code === target) ?? { code: target, name: target.toUpperCase(), flag: '🌐' };
  const voices: { id: string; name: string; note: string }[] = useMemo(() => {
    const rows = (list: readonly VoiceOption[]) => list.map((v) => ({ id: v.code, name: v.name, note: v.desc || v.tag }));
    if (engine === 'clone') return saved.map((v) => ({ id: v.voice_id, name: v.voice_name || v.voice_id, note: v.description || '' }));
    if (engine === 'gemini') return rows([...LanguageVoiceTables.cloudVoices.male, ...LanguageVoiceTables.cloudVoices.female]);
    if (target === 'vi') {
      const vn = LanguageVoiceTables.vietnameseVoices;
      return rows(region === 'all' ? [...vn.north, ...vn.central, ...vn.south] : vn[region]);
    }
    return rows([...LanguageVoiceTables.kokoroVoices.female, ...LanguageVoiceTables.kokoroVoices.male]);
  }, [engine, saved, target, region]);

  if (!isOpen) return null;

  const synthesize = async () => {
    if (working) return;
    setWorking(true);
    try {
      const req = voiceoverRequest({ basePrompt, baseScript, target, engine, voice, saved, readingStyle, scriptMode, customScript, visualStyle });
      const answer = (await fennickService.generateScriptAndAudio(req)) as Record<string, unknown>;
      const audio = str(answer?.audio_url) || str(answer?.file_url);
      if (!audio) throw new Error('Không nhận được đường dẫn audio');
      onSuccess({
        audio_url: audio,
        language_code: target,
        voice_name: str(req.voice_name),
        duration_sec: typeof answer.duration_sec === 'number' ? answer.duration_sec : 30,
        script: str(answer.script) || str(req.script) || baseScript,
        language_name: language.name,
        flag: language.flag,
      });
      onClose();
    } catch (e) {
      console.error('Failed to generate multilingual audio:', e);
      window.alert((e instanceof Error && e.message) || t('Lỗi tạo giọng đọc đa ngôn ngữ', 'Failed to generate voice'));
    } finally {
      setWorking(false);
    }
  };

  const chip = (on: boolean) => 'rounded-full px-3 py-1 text-xs ' + (on ? 'bg-violet-600 text-white' : 'bg-slate-800 text-slate-300');
  return (
    <div className="fixed inset-0 z-[70] flex items-end justify-center bg-black/70 sm:items-center" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div role="dialog" aria-label={t('🎙️ Tạo Giọng Đọc Đa Ngôn Ngữ', '🎙️ Create New Language Voiceover')} className="max-h-[90vh] w-full overflow-y-auto rounded-t-2xl bg-slate-900 p-4 text-white sm:max-w-lg sm:rounded-2xl">
        <div className="mb-3 flex items-start justify-between">
          <div>
            <h2 className="font-bold">{t('🎙️ Tạo Giọng Đọc Đa Ngôn Ngữ', '🎙️ Create New Language Voiceover')}</h2>
            <p className="text-xs text-slate-400">{step === 1 ? t('Bước 1: Chọn ngôn ngữ đích & kịch bản', 'Step 1: Select language & narration script') : t('Bước 2: Chọn giọng đọc AI & Engine', 'Step 2: Select AI voice & engine')}</p>
          </div>
          <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose} className="px-2">
            ✕
          </button>
        </div>
        <div className="mb-4 grid grid-cols-2 gap-2 text-xs">
          <button type="button" onClick={() => setStep(1)} className={chip(step === 1)}>
            1 {t('Ngôn Ngữ & Kịch Bản', 'Language & Script')}
          </button>
          <button type="button" onClick={() => setStep(2)} className={chip(step === 2)}>
            2 {t('Giọng Đọc & Engine', 'Voice & Engine')}
          </button>
        </div>

        {step === 1 ? (
          <div className="space-y-4 text-sm">
            <section>
              <h3 className="mb-1 font-semibold">
                {t('1. Chọn Ngôn Ngữ Đích', '1. Target Language')} <span data-testid="target-language">{language.flag} {language.name}</span>
              </h3>
              <select aria-label={t('1. Chọn Ngôn Ngữ Đích', '1. Target Language')} value={target} onChange={(e) => setTarget(e.target.value)} className="w-full rounded bg-slate-800 px-2 py-1">
                {languages.map((l) => (
                  <option key={l.code} value={l.code}>
                    {l.flag} {l.name} ({l.code.toUpperCase()})
                  </option>
                ))}
              </select>
              <div className="mt-2 flex flex-wrap gap-1">
                {languages.map((l) => (
                  <button key={l.code} type="button" onClick={() => setTarget(l.code)} className={chip(l.code === target)}>
                    {l.flag} {l.name}
                  </button>
                ))}
              </div>
            </section>
            <section>
              <h3 className="mb-1 font-semibold">{t('2. Kịch Bản Lồng Tiếng', '2. Narration Script')}</h3>
              <div className="mb-2 flex gap-2">
                <button type="button" onClick={() => setScriptMode('auto_translate')} className={chip(scriptMode === 'auto_translate')}>
                  {t('⚡ AI Tự Dịch', '⚡ AI Translate')}
                </button>
                <button
                  type="button"
                  onClick={() => {
                    setScriptMode('custom');
                    if (!customScript) setCustomScript(baseScript);
                  }}
                  className={chip(scriptMode === 'custom')}
                >
                  {t('✏️ Tùy Biến', '✏️ Custom')}
                </button>
              </div>
              {scriptMode === 'auto_translate' ? (
                <p className="text-xs text-slate-300">
                  {t('AI sẽ tự động dịch kịch bản gốc sang', 'AI will automatically translate script into')} {language.name} {language.flag}
                  <q className="mt-1 block italic text-slate-400">{baseScript || basePrompt || t('Nội dung phân cảnh video...', 'Video scene contents...')}</q>
                </p>
              ) : (
                <>
                  <textarea rows={4} value={customScript} onChange={(e) => setCustomScript(e.target.value)} placeholder={t('Nhập nội dung kịch bản bằng ngôn ngữ đích...', 'Enter narration script in target language...')} className="w-full rounded bg-slate-800 p-2 text-sm" />
                  <p className="text-right text-xs text-slate-400">
                    {customScript.length}
                    {t(' ký tự', ' characters')}
                  </p>
                </>
              )}
            </section>
            <button type="button" onClick={() => setStep(2)} className="w-full rounded-lg bg-violet-600 py-2 font-bold">
              {t('Tiếp Tục (Chọn Giọng Đọc)', 'Continue (Select Voice)')}
            </button>
          </div>
        ) : (
          <div className="space-y-4 text-sm">
            <div className="flex items-center justify-between rounded-lg bg-slate-800 p-2 text-xs">
              <span>
                {language.flag} {language.name} • {scriptMode === 'custom' ? t('✏️ Kịch bản tùy biến', '✏️ Custom Script') : t('⚡ AI Tự động dịch', '⚡ Auto Translation')}
              </span>
              <button type="button" onClick={() => setStep(1)} className="underline">
                {t('Đổi Ngôn Ngữ', 'Change')}
              </button>
            </div>
            <section>
              <h3 className="mb-1 font-semibold">1. Voice Engine</h3>
              <div className="flex flex-wrap gap-2">
                <button type="button" onClick={() => setEngine('orlune')} className={chip(engine === 'orlune')}>
                  Orlune Ultra-HD
                </button>
                <button type="button" onClick={() => setEngine('clone')} className={chip(engine === 'clone')}>
                  🎭 Edit AI Voice{saved.length ? ' (' + saved.length + ')' : ''}
                </button>
                <button type="button" onClick={() => setEngine('gemini')} className={chip(engine === 'gemini')}>
                  Gemini HD
                </button>
              </div>
              {target === 'vi' && engine === 'orlune' && (
                <div className="mt-2 flex flex-wrap gap-1">
                  {(
                    [
                      ['all', 'Tất cả miền'],
                      ['north', 'Miền Bắc'],
                      ['central', 'Miền Trung'],
                      ['south', 'Miền Nam'],
                    ] as const
                  ).map(([id, label]) => (
                    <button key={id} type="button" onClick={() => setRegion(id)} className={chip(region === id)}>
                      {label}
                    </button>
                  ))}
                </div>
              )}
            </section>
            <section className="max-h-56 space-y-1 overflow-y-auto" aria-label="voices">
              {engine === 'clone' && loadingVoices ? (
                <p className="text-xs text-slate-400">{t('Đang tải danh sách giọng...', 'Loading saved voices...')}</p>
              ) : engine === 'clone' && !saved.length ? (
                <div className="text-xs text-slate-400">
                  <p className="font-semibold">{t('Chưa có mẫu giọng đã lưu', 'No saved voice profiles')}</p>
                  <p>{t('Hãy vào AI Audio để thu âm/tải lên mẫu giọng cá nhân trước.', 'Go to AI Audio to record/upload a custom sample first.')}</p>
                </div>
              ) : (
                voices.map((v) => (
                  <button key={v.id} type="button" aria-pressed={v.id === voice} onClick={() => setVoice(v.id)} className={'flex w-full items-center justify-between rounded-lg px-2 py-1 text-left ' + (v.id === voice ? 'bg-violet-600/30 ring-1 ring-violet-400' : 'bg-slate-800')}>
                    <span>
                      <span className="font-semibold">{v.name}</span> <span className="text-xs text-slate-400">{v.note}</span>
                    </span>
                    {v.id === voice && <span>✓</span>}
                  </button>
                ))
              )}
            </section>
            <section>
              <h3 className="mb-1 font-semibold">{t('Phong Cách Đọc:', 'Reading Style:')}</h3>
              <div className="flex flex-wrap gap-1">
                {LanguageVoiceTables.speakingStyles.map((s) => (
                  <button key={s.code} type="button" onClick={() => setReadingStyle(s.code)} className={chip(readingStyle === s.code)}>
                    {t(s.nameVi, s.nameEn)}
                  </button>
                ))}
              </div>
            </section>
            <div className="flex gap-2">
              <button type="button" onClick={() => setStep(1)} className="flex-1 rounded-lg bg-slate-700 py-2">
                {t('Quay Lại', 'Back')}
              </button>
              <button type="button" onClick={() => void synthesize()} disabled={working} className="flex-1 rounded-lg bg-violet-600 py-2 font-bold disabled:opacity-60">
                {working ? t('Đang tổng hợp...', 'Synthesizing...') : t('Tổng Hợp Giọng Đọc ✨', 'Synthesize Voice ✨')}
              </button>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
