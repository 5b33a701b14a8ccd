'use client';
// The narration audio controls of the AI video wizard (source, language,
// engine, voice, reading style, rate, upload), over the caller's state. Also
// the audio step of a language version.
import { useRef } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import {
  CLOUD_FEMALE_VOICES,
  CLOUD_MALE_VOICES,
  CONTENT_LANGUAGES,
  DEFAULT_VOICES,
  KOKORO_FEMALE_VOICES,
  KOKORO_MALE_VOICES,
  SPEAKING_STYLES,
  VIETNAMESE_VOICES_CENTRAL,
  VIETNAMESE_VOICES_NORTH,
  VIETNAMESE_VOICES_SOUTH,
  type VoiceOption,
} from '@/i18n/language-voice-tables';

export type AudioSource = 'agent' | 'upload';
export type VoiceEngineChoice = 'orlune' | 'clone' | 'gemini';

export interface SavedVoice {
  voice_id: string;
  voice_name?: string;
  duration_sec?: number;
  sample_url?: string;
}

export interface AudioStepValue {
  audioMode: AudioSource;
  selectedLang: string;
  voiceModel: VoiceEngineChoice;
  selectedVoiceName: string;
  readingStyle: string;
  speakingRate: number;
  uploadedFileName?: string;
}

export interface AudioUpload {
  file: File;
  url: string;
  durationSec: number;
}

export interface AudioStepControlsProps {
  value: AudioStepValue;
  onChange: (patch: Partial<AudioStepValue>) => void;
  savedVoices?: SavedVoice[];
  /** A picked file within the size limit, as an object address with its rounded length (else 30 s). */
  onUpload?: (upload: AudioUpload) => void;
  /** Without it the spoken language is fixed by the caller. */
  showLanguage?: boolean;
  disabled?: boolean;
}

export const MAX_UPLOAD_BYTES = 20_971_520;
const RATE_PRESETS = [0.8, 1, 1.25, 1.5];

/** The voice a language starts with on the Orlune engine. */
export function orluneVoice(language: string): string {
  if (language === 'vi') return DEFAULT_VOICES.vi!.male;
  return (DEFAULT_VOICES[language] ?? { female: 'af_bella' }).female;
}

/** The changes choosing an engine makes. */
export function engineChange(engine: VoiceEngineChoice, language: string, saved: SavedVoice[]): Partial<AudioStepValue> {
  if (engine === 'clone') return saved[0] ? { voiceModel: engine, selectedVoiceName: saved[0].voice_id } : { voiceModel: engine };
  if (engine === 'gemini') return { voiceModel: engine, selectedVoiceName: 'Puck' };
  return { voiceModel: engine, selectedVoiceName: orluneVoice(language) };
}

/** The changes choosing a spoken language makes. */
export function languageChange(language: string, engine: VoiceEngineChoice): Partial<AudioStepValue> {
  return engine === 'orlune' ? { selectedLang: language, selectedVoiceName: orluneVoice(language) } : { selectedLang: language };
}

function voicesFor(engine: VoiceEngineChoice, language: string): readonly VoiceOption[] {
  if (engine === 'gemini') return [...CLOUD_MALE_VOICES, ...CLOUD_FEMALE_VOICES];
  if (language === 'vi') return [...VIETNAMESE_VOICES_NORTH, ...VIETNAMESE_VOICES_CENTRAL, ...VIETNAMESE_VOICES_SOUTH];
  return [...KOKORO_FEMALE_VOICES, ...KOKORO_MALE_VOICES];
}

function audioLength(url: string): Promise<number> {
  return new Promise((resolve) => {
    const el = document.createElement('audio');
    const timer = setTimeout(() => resolve(30), 20000);
    const end = (d: number) => {
      clearTimeout(timer);
      resolve(Number.isFinite(d) && d > 0 ? Math.round(d) : 30);
    };
    el.preload = 'metadata';
    el.onloadedmetadata = () => end(el.duration);
    el.onerror = () => end(NaN);
    el.src = url;
  });
}

const chip = (on: boolean) =>
  `rounded-xl border px-3 py-2 text-left text-sm transition ${on ? 'border-fuchsia-500 bg-fuchsia-500/15' : 'border-white/10 hover:border-white/30'} disabled:opacity-50`;

export function AudioStepControls({ value, onChange, savedVoices = [], onUpload, showLanguage = true, disabled = false }: AudioStepControlsProps) {
  const { t } = useLanguage();
  const fileInput = useRef<HTMLInputElement>(null);
  const engines: { code: VoiceEngineChoice; title: string; note: string }[] = [
    { code: 'orlune', title: 'Orlune Ultra-HD', note: 'VieNeu & Kokoro 48kHz' },
    {
      code: 'clone',
      title: '🎭 Edit AI Voice',
      note: savedVoices.length ? t(`${savedVoices.length} mẫu giọng đã lưu`, `${savedVoices.length} saved voices`) : t('Thư viện giọng đã lưu', 'Your saved profiles'),
    },
    { code: 'gemini', title: 'Gemini Audio', note: 'Natural Multi-dialect' },
  ];

  const pick = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_UPLOAD_BYTES) {
      alert(t('File quá lớn (tối đa 20MB)', 'File too large (max 20MB)'));
      return;
    }
    const url = URL.createObjectURL(file);
    const durationSec = await audioLength(url);
    onChange({ uploadedFileName: file.name });
    onUpload?.({ file, url, durationSec });
  };

  return (
    <div className="space-y-4" data-testid="audio-step-controls">
      <div className="grid grid-cols-2 gap-2" role="radiogroup" aria-label={t('Nguồn âm thanh', 'Audio source')}>
        {(
          [
            ['agent', t('AI Lồng Tiếng Chuyên Nghiệp', 'AI Voice Studio')],
            ['upload', t('Tải Tệp Audio Của Bạn', 'Upload Audio')],
          ] as const
        ).map(([code, label]) => (
          <button key={code} type="button" role="radio" aria-checked={value.audioMode === code} disabled={disabled} className={chip(value.audioMode === code)} onClick={() => onChange({ audioMode: code })}>
            {label}
          </button>
        ))}
      </div>

      {value.audioMode === 'upload' ? (
        <div>
          <button type="button" disabled={disabled} onClick={() => fileInput.current?.click()} className="w-full rounded-2xl border border-dashed border-white/20 px-4 py-6 text-center text-sm hover:border-white/40 disabled:opacity-50">
            <span className="block font-semibold">{value.uploadedFileName || t('Bấm để tải tệp audio lên (.mp3, .wav)', 'Click to upload audio file')}</span>
            <span className="mt-1 block text-xs opacity-70">{t('Hỗ trợ tối đa 20MB', 'Max size 20MB')}</span>
          </button>
          <input ref={fileInput} type="file" accept="audio/*" className="hidden" aria-label={t('Tệp audio', 'Audio file')} onChange={(e) => void pick(e.target.files?.[0])} />
        </div>
      ) : (
        <>
          {showLanguage && (
            <label className="block text-sm">
              <span className="mb-1 block font-semibold">{t('1. Chọn Ngôn Ngữ Phát Âm', '1. Spoken Language')}</span>
              <select
                className="w-full rounded-xl border border-white/10 bg-transparent px-3 py-2"
                value={value.selectedLang}
                disabled={disabled}
                onChange={(e) => onChange(languageChange(e.target.value, value.voiceModel))}
              >
                {CONTENT_LANGUAGES.map((l) => (
                  <option key={l.code} value={l.code}>
                    {l.flag} {l.name}
                  </option>
                ))}
              </select>
            </label>
          )}
          <div>
            <p className="mb-1 text-sm font-semibold">{t('2. Bộ Công Nghệ AI Giọng Đọc', '2. AI Voice Engine')}</p>
            <div className="grid grid-cols-3 gap-2">
              {engines.map((e) => (
                <button key={e.code} type="button" aria-pressed={value.voiceModel === e.code} disabled={disabled} className={chip(value.voiceModel === e.code)} onClick={() => onChange(engineChange(e.code, value.selectedLang, savedVoices))}>
                  <span className="block font-semibold">{e.title}</span>
                  <span className="block text-xs opacity-70">{e.note}</span>
                </button>
              ))}
            </div>
          </div>
          <div>
            {value.voiceModel === 'clone' ? (
              <>
                <p className="mb-1 text-sm font-semibold">
                  {t('3. Thư Viện Giọng Cá Nhân Đã Lưu (Click để chọn)', '3. Your Saved AI Voices (Click to use)')}{' '}
                  <span className="opacity-70">{t(`${savedVoices.length} mẫu`, `${savedVoices.length} profiles`)}</span>
                </p>
                {savedVoices.length === 0 && <p className="text-sm opacity-70">{t('Bạn chưa lưu mẫu giọng cá nhân nào', 'No saved voice profiles found')}</p>}
                <div className="grid max-h-48 grid-cols-2 gap-2 overflow-y-auto">
                  {savedVoices.map((v) => (
                    <button key={v.voice_id} type="button" aria-pressed={value.selectedVoiceName === v.voice_id} disabled={disabled} className={chip(value.selectedVoiceName === v.voice_id)} onClick={() => onChange({ selectedVoiceName: v.voice_id })}>
                      <span className="block font-semibold">{v.voice_name || v.voice_id}</span>
                      <span className="block text-xs opacity-70">
                        {v.duration_sec ? `${v.duration_sec}s · ` : ''}
                        {t('Mẫu cá nhân', 'Custom profile')}
                      </span>
                    </button>
                  ))}
                </div>
              </>
            ) : (
              <>
                <p className="mb-1 text-sm font-semibold">{t('3. Danh Sách Giọng Đọc AI', '3. Voice Personas')}</p>
                <div className="grid max-h-48 grid-cols-2 gap-2 overflow-y-auto">
                  {voicesFor(value.voiceModel, value.selectedLang).map((v) => (
                    <button key={v.code} type="button" aria-pressed={value.selectedVoiceName === v.code} disabled={disabled} className={chip(value.selectedVoiceName === v.code)} onClick={() => onChange({ selectedVoiceName: v.code })}>
                      <span className="block font-semibold">
                        {v.name} <span className="text-xs opacity-70">{v.tag}</span>
                      </span>
                      <span className="block text-xs opacity-70">{v.desc}</span>
                    </button>
                  ))}
                </div>
              </>
            )}
          </div>
          {value.selectedLang === 'vi' && (
            <div>
              <p className="mb-1 text-sm font-semibold">{t('Phong cách đọc (Orlune)', 'Reading Style')}</p>
              <div className="grid grid-cols-3 gap-2">
                {SPEAKING_STYLES.map((s) => (
                  <button key={s.code} type="button" aria-pressed={value.readingStyle === s.code} disabled={disabled} className={chip(value.readingStyle === s.code)} onClick={() => onChange({ readingStyle: s.code })}>
                    {t(s.nameVi, s.nameEn)}
                  </button>
                ))}
              </div>
            </div>
          )}
          <div>
            <p className="mb-1 flex justify-between text-sm font-semibold">
              <span>{t('Tốc độ đọc AI', 'Speaking Rate')}</span>
              <span data-testid="speaking-rate">{value.speakingRate}x</span>
            </p>
            <input
              type="range"
              min={0.5}
              max={2}
              step={0.05}
              value={value.speakingRate}
              disabled={disabled}
              aria-label={t('Tốc độ đọc AI', 'Speaking Rate')}
              className="w-full"
              onChange={(e) => onChange({ speakingRate: Number(e.target.value) })}
            />
            <div className="mt-1 flex gap-2">
              {RATE_PRESETS.map((r) => (
                <button key={r} type="button" disabled={disabled} className={chip(value.speakingRate === r)} onClick={() => onChange({ speakingRate: r })}>
                  {r === 1 ? t('1x (Chuẩn)', '1x (Standard)') : `${r}x`}
                </button>
              ))}
            </div>
          </div>
        </>
      )}
    </div>
  );
}
