'use client';
// The audio tab: voice-over in one voice or as a two-speaker dialogue, cloned
// voices and background music, over one result player.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { AppShellFrame } from '@/app-frame/AppShellFrame';
import { SignInModal } from '@/account/SignInModal';
import { useTessalyAuth } from '@/account/TessalyAuthProvider';
import { fennickService } from '@/cloud/service';
import { saveMediaFileAs } from '@/desktop/save-media';
import { isDesktopApp } from '@/desktop/shell';
import { useSecondsWhile } from '@/image-tab/shared';
import { audioService } from '@/speech/audio-service';
import { KokoroDownloadModal } from '@/speech/KokoroDownloadModal';
import { KOKORO_MODEL_NOT_DOWNLOADED, checkKokoroStatus, checkVieneuStatus, downloadVieneuModel } from '@/speech/local-tts';
import { MUSIC_MOODS, READING_STYLES, SPEECH_LANGUAGES, VIETNAMESE_SPEECH_VOICES } from '@/speech/lists';
import { AudioLines, Music, Play, Sparkles } from '@/ui/icons';
import { CloneStudio } from './CloneStudio';
import { DialogueScriptEditor } from '@/ai-video/DialogueScriptEditor';
import { SpeakerVoiceDialog, newTurnId } from './DialoguePieces';
import {
  SCRIPT_LIMIT,
  VIETNAMESE_FIRST,
  audioFileName,
  cloneVoiceFor,
  clonedVoicesOf,
  dialogueScript,
  engineDefaultVoice,
  failureText,
  isWavAudio,
  keptVoice,
  pickerVoices,
  scriptSeconds,
  scriptTooLong,
  speakerName,
  type ClonedVoice,
  type DialogueTurn,
  type Engine,
  type Region,
  type Speaker,
} from './rules';

type Json = Record<string, unknown>;

interface AudioResult {
  audio_url: string;
  duration_sec?: number;
  filename?: string;
  [key: string]: unknown;
}

const card = 'rounded-2xl border border-slate-200 bg-white p-4 dark:border-white/10 dark:bg-white/5';
const field =
  'w-full rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm text-slate-900 outline-none focus:border-orange-400 dark:border-white/10 dark:bg-black/30 dark:text-white';
const chip = (on: boolean) =>
  `rounded-lg px-3 py-1.5 text-xs font-semibold transition ${
    on ? 'bg-orange-500 text-white' : 'bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-white/10 dark:text-slate-300 dark:hover:bg-white/15'
  }`;
const primary = 'w-full rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-3 text-sm font-bold text-white disabled:opacity-50';

const REGIONS: readonly [Region, string][] = [
  ['all', 'Tất cả'],
  ['north', 'Miền Bắc'],
  ['central', 'Miền Trung'],
  ['south', 'Miền Nam'],
];

const welcomeSample = (isVietnamese: boolean) =>
  isVietnamese ? 'Xin chào, chào mừng bạn đến với Fennick AI Studio.' : 'Hello, and welcome to Fennick AI Studio.';

const str = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);

/** The first bytes of a local (blob: or data:) audio; null for a remote one. */
async function localHead(url: string): Promise<Uint8Array | null> {
  if (!url.startsWith('blob:') && !url.startsWith('data:')) return null;
  try {
    const blob = await (await fetch(url)).blob();
    return new Uint8Array(await blob.slice(0, 12).arrayBuffer());
  } catch {
    return null;
  }
}

export function AiAudioTab() {
  const { t, isVietnamese } = useLanguage();
  const { user } = useTessalyAuth();
  const desktop = useMemo(() => isDesktopApp(), []);

  const [mode, setMode] = useState<'voice' | 'music'>('voice');
  const [voiceMode, setVoiceMode] = useState<'single' | 'dialogue'>('single');
  const [step, setStep] = useState<1 | 2>(1);
  const [language, setLanguage] = useState(isVietnamese ? 'vi' : 'en-US');
  const [script, setScript] = useState(() => welcomeSample(isVietnamese));
  const [topic, setTopic] = useState('');
  const [assistantOpen, setAssistantOpen] = useState(false);
  const [assistantTopic, setAssistantTopic] = useState('');
  const [assistantBusy, setAssistantBusy] = useState(false);
  const [speakerA, setSpeakerA] = useState<Speaker>(() => ({
    name: isVietnamese ? 'Lan' : 'Emma',
    gender: 'female',
    voice_name: isVietnamese ? VIETNAMESE_SPEECH_VOICES[3]!.code : 'af_bella',
    voice_engine: 'orlune',
    language_code: isVietnamese ? 'vi' : 'en-US',
  }));
  const [speakerB, setSpeakerB] = useState<Speaker>(() => ({
    name: isVietnamese ? 'Minh' : 'James',
    gender: 'male',
    voice_name: isVietnamese ? VIETNAMESE_FIRST : 'am_adam',
    voice_engine: 'orlune',
    language_code: isVietnamese ? 'vi' : 'en-US',
  }));
  const [turns, setTurns] = useState<DialogueTurn[]>(() => [
    { id: newTurnId(), speaker: 'A', text: isVietnamese ? 'Chào bạn, hôm nay bạn thế nào?' : 'Hi there, how are you today?' },
    { id: newTurnId(), speaker: 'B', text: isVietnamese ? 'Mình khỏe, cảm ơn bạn!' : "I'm great, thanks for asking!" },
  ]);
  const [speakerDialog, setSpeakerDialog] = useState<'A' | 'B' | null>(null);
  const [mood, setMood] = useState(MUSIC_MOODS[0]!.id);
  const [musicPrompt, setMusicPrompt] = useState(MUSIC_MOODS[0]!.prompt);
  const [negativePrompt, setNegativePrompt] = useState('');
  const [engine, setEngine] = useState<Engine>('orlune');
  const [execution, setExecution] = useState<'local' | 'cloud'>('local');
  const [region, setRegion] = useState<Region>('all');
  const [voice, setVoice] = useState(VIETNAMESE_FIRST);
  const [readingStyle, setReadingStyle] = useState('tu_nhien');
  const [speed, setSpeed] = useState(1);
  const [cloned, setCloned] = useState<ClonedVoice[]>([]);
  const [kokoroPresent, setKokoroPresent] = useState(false);
  const [vieneuPresent, setVieneuPresent] = useState(false);
  const [vieneuPercent, setVieneuPercent] = useState<number | null>(null);
  const [kokoroModal, setKokoroModal] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);
  const [generating, setGenerating] = useState(false);
  const [result, setResult] = useState<AudioResult | null>(null);
  const seconds = useSecondsWhile(generating);

  const voices = useMemo(() => pickerVoices(engine, language, region), [engine, language, region]);

  // The interface language can settle after the first render (the stored choice is read
  // then): the starting language and welcome sample follow it until the user changes them.
  const untouched = useRef({ language: true, script: true });
  const firstLanguage = useRef(isVietnamese);
  useEffect(() => {
    if (firstLanguage.current === isVietnamese) return;
    firstLanguage.current = isVietnamese;
    if (untouched.current.language) setLanguage(isVietnamese ? 'vi' : 'en-US');
    if (untouched.current.script) setScript(welcomeSample(isVietnamese));
  }, [isVietnamese]);
  const chooseLanguage = (code: string) => {
    untouched.current.language = false;
    setLanguage(code);
  };
  const editScript = (text: string) => {
    untouched.current.script = false;
    setScript(text);
  };

  // the local models' presence, asked once on the desktop
  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    void checkKokoroStatus().then((s) => alive && setKokoroPresent(!!s?.exists));
    void checkVieneuStatus().then((s) => alive && setVieneuPresent(!!s?.exists));
    return () => {
      alive = false;
    };
  }, [desktop]);

  const loadCloned = useCallback(async () => {
    try {
      const list = clonedVoicesOf(await audioService.listClonedVoices());
      setCloned(list);
      return list;
    } catch (e) {
      console.warn('Could not fetch cloned voices:', e);
      return null;
    }
  }, []);
  const uid = user?.uid ?? null;
  useEffect(() => {
    if (uid) void loadCloned();
  }, [uid, loadCloned]);

  // the selection each engine starts with when the language, engine or cloned list changes
  useEffect(() => {
    if (engine === 'orlune') setVoice(engineDefaultVoice('orlune', language));
    else if (engine === 'gemini') setVoice('Kore');
    else setVoice((v) => (cloned.length > 0 && !cloned.some((c) => c.voice_id === v) ? cloned[0]!.voice_id : v));
  }, [language, engine, cloned]);
  // a region that no longer lists the selection replaces it
  useEffect(() => {
    setVoice((v) => keptVoice(v, engine, language, voices));
  }, [region, voices, engine, language]);

  // sample playback through one hidden element
  const sampleAudio = useRef<HTMLAudioElement | null>(null);
  const [playingSample, setPlayingSample] = useState<string | null>(null);
  const playSample = (url: string) => {
    const el = sampleAudio.current;
    if (!el) return;
    if (playingSample === url) {
      el.pause();
      setPlayingSample(null);
      return;
    }
    el.src = url;
    setPlayingSample(url);
    el.play().catch((e) => {
      console.warn('Play sample error:', e);
      setPlayingSample(null);
    });
  };

  const goStep2 = () => {
    if (mode === 'voice' && !script.trim()) {
      window.alert(t('Vui lòng nhập văn bản trước!', 'Please enter script first!'));
      return;
    }
    setStep(2);
  };

  const askAssistant = async () => {
    if (!assistantTopic.trim()) {
      window.alert(t('Vui lòng nhập chủ đề kịch bản!', 'Please enter a script topic!'));
      return;
    }
    setAssistantBusy(true);
    try {
      editScript(await audioService.generateScriptFromPrompt(assistantTopic, language));
      setAssistantOpen(false);
    } catch (e) {
      window.alert(failureText(e, 'Lỗi tạo kịch bản với AI'));
    } finally {
      setAssistantBusy(false);
    }
  };

  const runGenerate = async () => {
    if (!user) {
      setSignInOpen(true);
      return;
    }
    setResult(null);
    setGenerating(true);
    try {
      if (mode === 'voice' && voiceMode === 'dialogue') {
        const text = dialogueScript(turns, speakerA, speakerB, isVietnamese);
        if (text === null) {
          window.alert(t('Vui lòng nhập ít nhất một câu thoại!', 'Please enter at least one dialogue turn!'));
          return;
        }
        const lang = speakerA.language_code || language || (isVietnamese ? 'vi' : 'en-US');
        const answer = (await fennickService.generateDialogueAudio({
          prompt: topic.trim() || 'Hội thoại podcast tự nhiên giữa 2 người bạn',
          speaker_a: speakerA,
          speaker_b: speakerB,
          script: text,
          dialogue_turns: turns,
          language_code: lang,
        })) as Json;
        setResult({
          ...answer,
          audio_url: str(answer.audio_url) ?? '',
          duration_sec: Number(answer.duration_sec) || undefined,
          voice_name: speakerName(speakerA, 'A', isVietnamese) + ' & ' + speakerName(speakerB, 'B', isVietnamese),
          voice_engine: 'orlune',
          language: speakerA.language_code || language || 'vi',
        });
        setStep(2);
      } else if (mode === 'voice') {
        if (!script.trim()) {
          window.alert(t('Vui lòng nhập văn bản cần đọc!', 'Please enter text to speak!'));
          return;
        }
        if (scriptTooLong(script)) {
          window.alert(
            t(
              'Văn bản vượt quá giới hạn 1.500 ký tự (Đơn thoại)! Vui lòng rút ngắn lại.',
              'Text exceeds 1,500 characters limit for single voice! Please shorten it.',
            ),
          );
          return;
        }
        if (engine === 'clone' && cloned.length === 0) {
          window.alert(
            t(
              'Vui lòng ghi âm hoặc tải file lên và nhấn nút "Lưu" để tạo mẫu giọng trước khi đọc văn bản!',
              'Please record or upload audio and click "Save" to create a custom voice sample first!',
            ),
          );
          return;
        }
        const chosen = engine === 'clone' ? cloneVoiceFor(voice, cloned)! : voice;
        const answer = await audioService.generateSpeech({
          text: script,
          voice_name: chosen,
          language_code: language,
          voice_engine: engine,
          custom_voice_id: engine === 'clone' ? chosen : undefined,
          reading_style: readingStyle,
          speaking_rate: speed,
          execution_mode: desktop ? execution : 'cloud',
        });
        setResult({ ...answer });
      } else {
        if (!musicPrompt.trim()) {
          window.alert(t('Vui lòng nhập mô tả phong cách nhạc!', 'Please enter music prompt!'));
          return;
        }
        const answer = await audioService.generateMusic(musicPrompt, negativePrompt || undefined);
        const url = str(answer.audio_url);
        if (!url) throw new Error(str(answer.message) ?? 'Chưa nhận được file âm thanh');
        setResult({ audio_url: url, duration_sec: 30, filename: 'background_music.mp3' });
      }
    } catch (e) {
      console.error('Audio generation error:', e);
      const message = e instanceof Error ? e.message : String(e ?? '');
      if (message.includes(KOKORO_MODEL_NOT_DOWNLOADED)) setKokoroModal(true);
      else window.alert(message || t('Tạo âm thanh thất bại!', 'Failed to generate audio!'));
    } finally {
      setGenerating(false);
    }
  };

  const downloadVieneu = async () => {
    setVieneuPercent(0);
    try {
      const info = await downloadVieneuModel((got, all) => all > 0 && setVieneuPercent(Math.round((got / all) * 100)));
      if (info) setVieneuPresent(true);
    } catch (e) {
      console.error('Download VieNeu error:', e);
    } finally {
      setVieneuPercent(null);
    }
  };

  const chooseEngine = (next: Engine) => {
    setEngine(next);
    if (next === 'orlune') setVoice(engineDefaultVoice('orlune', language));
    if (next === 'clone' && cloned.length > 0) setVoice(cloned[0]!.voice_id);
  };

  const languageEntry = SPEECH_LANGUAGES.find((l) => l.code === language);
  const selectedVoice = voices.find((v) => v.code === voice || v.name === voice) ?? voices[0];
  const count = script.length;

  return (
    <div data-tab-page="audio">
      <AppShellFrame className="min-h-[calc(100vh-4rem)]">
        <div className="mx-auto max-w-4xl space-y-5">
          <div role="tablist" className="flex flex-wrap gap-2">
            {(
              [
                ['voice', t('Lồng Tiếng AI (Voiceover)', 'AI Voiceover'), AudioLines],
                ['music', t('Tạo Nhạc Nền (BGM Generator)', 'BGM Music'), Music],
              ] as const
            ).map(([id, label, Icon]) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={mode === id}
                onClick={() => {
                  setMode(id);
                  setStep(1);
                }}
                className={`inline-flex items-center gap-2 rounded-xl px-4 py-2 text-sm font-bold ${mode === id ? 'bg-white text-slate-900 shadow' : 'bg-white/10 text-white hover:bg-white/20'}`}
              >
                <Icon className="h-4 w-4" />
                {label}
              </button>
            ))}
          </div>
          <div className="flex gap-2">
            <button type="button" aria-pressed={step === 1} className={chip(step === 1)} onClick={() => setStep(1)}>
              {t('Bước 1', 'Step 1')}
            </button>
            <button type="button" aria-pressed={step === 2} className={chip(step === 2)} onClick={goStep2}>
              {t('Bước 2', 'Step 2')}
            </button>
          </div>

          {step === 1 && mode === 'voice' && (
            <section className={card + ' space-y-4'}>
              <div className="flex flex-wrap gap-2">
                <button type="button" aria-pressed={voiceMode === 'single'} className={chip(voiceMode === 'single')} onClick={() => setVoiceMode('single')}>
                  {t('Đơn thoại (1 giọng đọc)', 'Single Voice (1 Speaker)')}
                </button>
                <button type="button" aria-pressed={voiceMode === 'dialogue'} className={chip(voiceMode === 'dialogue')} onClick={() => setVoiceMode('dialogue')}>
                  {t('Hội thoại 2 người (Dialogue)', 'Dual-Voice Dialogue')}
                </button>
              </div>
              {voiceMode === 'single' ? (
                <>
                  <div className="flex flex-wrap gap-2" data-testid="languages">
                    {SPEECH_LANGUAGES.map((l) => (
                      <button key={l.code} type="button" aria-pressed={language === l.code} className={chip(language === l.code)} onClick={() => chooseLanguage(l.code)}>
                        {l.flag} {l.name}
                      </button>
                    ))}
                  </div>
                  <textarea aria-label={t('Kịch bản', 'Script')} rows={6} value={script} onChange={(e) => editScript(e.target.value)} className={field} />
                  <p data-testid="script-counter" className={`text-right text-xs ${count > SCRIPT_LIMIT ? 'text-red-500' : 'text-slate-500'}`}>
                    {count + t(' / 1500 ký tự', ' / 1500 chars') + ' (~' + scriptSeconds(count) + 's)'}
                  </p>
                  <button type="button" onClick={() => setAssistantOpen((o) => !o)} className="inline-flex items-center gap-1 text-xs font-bold text-fuchsia-600">
                    <Sparkles className="h-3.5 w-3.5" />
                    {t('Trợ lý AI viết kịch bản', 'AI Script Assistant')}
                  </button>
                  {assistantOpen && (
                    <div className="flex gap-2">
                      <input aria-label={t('Chủ đề kịch bản', 'Script topic')} className={field} value={assistantTopic} onChange={(e) => setAssistantTopic(e.target.value)} />
                      <button type="button" disabled={assistantBusy} onClick={() => void askAssistant()} className="rounded-xl bg-fuchsia-600 px-4 text-sm font-bold text-white disabled:opacity-50">
                        {t('Viết', 'Write')}
                      </button>
                    </div>
                  )}
                  <button
                    type="button"
                    className={primary}
                    onClick={() => {
                      if (!script.trim()) window.alert(t('Vui lòng nhập văn bản kịch bản!', 'Please enter script!'));
                      else setStep(2);
                    }}
                  >
                    {t('Tiếp Tục Chọn Giọng Đọc (Bước 2)', 'Next: Configure Voice (Step 2)')}
                  </button>
                </>
              ) : (
                <>
                  <input aria-label={t('Chủ đề hội thoại', 'Dialogue topic')} className={field} value={topic} onChange={(e) => setTopic(e.target.value)} placeholder={t('Chủ đề (không bắt buộc)', 'Topic (optional)')} />
                  <DialogueScriptEditor speakerA={speakerA} speakerB={speakerB} turns={turns} onChange={setTurns} onAutoWrite={() => void runGenerate()} busy={generating} />
                  <div className="grid gap-3 sm:grid-cols-2">
                    {(
                      [
                        ['A', speakerA],
                        ['B', speakerB],
                      ] as const
                    ).map(([side, s]) => (
                      <div key={side} className="rounded-xl border border-slate-200 p-3 text-sm dark:border-white/10" data-testid={'speaker-' + side}>
                        <p className="font-bold">{speakerName(s, side, isVietnamese)}</p>
                        <p className="text-xs text-slate-500">
                          {s.voice_name} · {s.gender === 'female' ? t('Giọng Nữ', 'Female') : t('Giọng Nam', 'Male')}
                        </p>
                        <button type="button" onClick={() => setSpeakerDialog(side)} className="mt-2 text-xs font-bold text-orange-500">
                          {t('Đổi Giọng Đọc Nhân Vật ', 'Change Voice ') + side}
                        </button>
                      </div>
                    ))}
                  </div>
                  <button type="button" data-testid="audio-generate" disabled={generating} className={primary} onClick={() => void runGenerate()}>
                    {generating ? t('Đang tạo âm thanh hội thoại AI...', 'Generating dialogue audio...') + ' (' + seconds + 's)' : t('Tạo Âm Thanh Hội Thoại', 'Generate Dialogue Audio')}
                  </button>
                </>
              )}
            </section>
          )}

          {step === 1 && mode === 'music' && (
            <section className={card + ' space-y-4'}>
              <div className="grid gap-2 sm:grid-cols-3">
                {MUSIC_MOODS.map((m) => (
                  <button
                    key={m.id}
                    type="button"
                    aria-pressed={mood === m.id}
                    onClick={() => {
                      setMood(m.id);
                      setMusicPrompt(m.prompt);
                    }}
                    className={`rounded-xl border p-3 text-left text-xs ${mood === m.id ? 'border-orange-400 bg-orange-50 dark:bg-orange-500/10' : 'border-slate-200 dark:border-white/10'}`}
                  >
                    <span className="block text-sm font-bold">{isVietnamese ? m.nameVi : m.nameEn}</span>
                    <span className="text-slate-500">{m.prompt}</span>
                  </button>
                ))}
              </div>
              <label className="block text-xs font-bold text-slate-500">
                {t('Mô tả nhạc nền (Music Prompt)', 'Music Prompt')}
                <textarea rows={3} value={musicPrompt} onChange={(e) => setMusicPrompt(e.target.value)} className={field + ' mt-1'} />
              </label>
              <button type="button" className={primary} onClick={() => setStep(2)}>
                {t('Tiếp Tục Sinh Nhạc (Bước 2)', 'Next: Configure & Render (Step 2)')}
              </button>
            </section>
          )}

          {step === 2 && (
            <section className={card + ' space-y-4'}>
              <button type="button" onClick={() => setStep(1)} className="text-xs font-bold text-orange-500">
                ← {t('Quay lại chỉnh văn bản', 'Back to script')}
              </button>
              <p className="text-xs text-slate-500">
                {languageEntry?.flag} {languageEntry?.name ?? language}
              </p>
              <p data-testid="script-preview" className="line-clamp-3 rounded-xl bg-slate-50 p-3 text-sm dark:bg-black/30">
                {mode === 'voice' ? script : musicPrompt}
              </p>

              {mode === 'voice' ? (
                <>
                  <div className="grid gap-2 sm:grid-cols-3" data-testid="engines">
                    {(
                      [
                        ['orlune', 'Orlune Studio', language === 'vi' ? 'VieNeu 48kHz 3 miền' : 'Kokoro 82M bản xứ'],
                        ['clone', 'Edit AI Voice', cloned.length > 0 ? cloned.length + t(' giọng đã lưu', ' saved voices') : t('Upload & Thu âm giọng', 'Upload & Record Voice')],
                        ['gemini', 'Gemini Audio', 'Google Gemini Expressive'],
                      ] as const
                    ).map(([id, title, note]) => (
                      <button key={id} type="button" aria-pressed={engine === id} onClick={() => chooseEngine(id)} className={`rounded-xl border p-3 text-left ${engine === id ? 'border-orange-400 bg-orange-50 dark:bg-orange-500/10' : 'border-slate-200 dark:border-white/10'}`}>
                        <span className="block text-sm font-bold">{title}</span>
                        <span className="text-xs text-slate-500">{note}</span>
                      </button>
                    ))}
                  </div>

                  {desktop && engine === 'orlune' && (
                    <div data-testid="local-model" className="rounded-xl border border-slate-200 p-3 text-xs dark:border-white/10">
                      {language === 'vi' ? (
                        vieneuPresent ? (
                          <p className="font-semibold text-emerald-600">✓ VieNeu-TTS v3 Turbo 48kHz (Offline)</p>
                        ) : (
                          <div className="flex items-center justify-between gap-2">
                            <span>VieNeu-TTS v3 Turbo 48kHz (Offline)</span>
                            <button type="button" disabled={vieneuPercent !== null} onClick={() => void downloadVieneu()} className="rounded-lg bg-orange-500 px-3 py-1.5 font-bold text-white disabled:opacity-60">
                              {vieneuPercent === null ? 'Tải Model (160MB)' : vieneuPercent > 0 ? vieneuPercent + '%' : 'Đang tải...'}
                            </button>
                          </div>
                        )
                      ) : kokoroPresent ? (
                        <p className="font-semibold text-emerald-600">✓ Kokoro 82M FP16 Studio (Offline)</p>
                      ) : (
                        <div className="flex items-center justify-between gap-2">
                          <span>Kokoro 82M FP16 Studio (Offline)</span>
                          <button type="button" onClick={() => setKokoroModal(true)} className="rounded-lg bg-orange-500 px-3 py-1.5 font-bold text-white">
                            Tải Model (82MB)
                          </button>
                        </div>
                      )}
                    </div>
                  )}
                  {desktop && engine !== 'gemini' && (
                    <div className="flex gap-2">
                      <button type="button" aria-pressed={execution === 'local'} className={chip(execution === 'local')} onClick={() => setExecution('local')}>
                        Local
                      </button>
                      <button type="button" aria-pressed={execution === 'cloud'} className={chip(execution === 'cloud')} onClick={() => setExecution('cloud')}>
                        Cloud
                      </button>
                    </div>
                  )}

                  {engine === 'clone' ? (
                    <CloneStudio
                      cloned={cloned}
                      voice={voice}
                      onSelect={setVoice}
                      onSaved={async (id) => {
                        await loadCloned();
                        if (id) setVoice(id);
                      }}
                      onDeleted={(id) => {
                        setCloned((list) => list.filter((c) => c.voice_id !== id));
                        setVoice((v) => (v === id ? VIETNAMESE_FIRST : v));
                      }}
                      speed={speed}
                      language={language}
                      signedIn={!!user}
                      requireSignIn={() => setSignInOpen(true)}
                      playSample={playSample}
                      playingUrl={playingSample}
                    />
                  ) : (
                    <>
                      {language === 'vi' && engine === 'orlune' && (
                        <div className="flex flex-wrap gap-2">
                          {REGIONS.map(([id, label]) => (
                            <button key={id} type="button" aria-pressed={region === id} className={chip(region === id)} onClick={() => setRegion(id)}>
                              {label}
                            </button>
                          ))}
                        </div>
                      )}
                      <div data-testid="voice-picker">
                        <p className="mb-2 text-xs font-bold text-slate-500">
                          {t('Diễn viên lồng tiếng (Voice Actor)', 'Voice Actor')} · {languageEntry?.name ?? language} {t('(' + voices.length + ' giọng)', '(' + voices.length + ' voices)')}
                        </p>
                        {selectedVoice && (
                          <button type="button" data-testid="voice-card" onClick={() => setPickerOpen((o) => !o)} className="w-full rounded-xl border border-orange-300 p-3 text-left text-sm">
                            {selectedVoice.gender === 'female' ? '♀' : '♂'} <b>{selectedVoice.name}</b>{' '}
                            <span className="text-xs text-slate-500">
                              {selectedVoice.tag} · {selectedVoice.region || languageEntry?.name}
                            </span>
                          </button>
                        )}
                        {pickerOpen && (
                          <ul role="listbox" className="mt-2 max-h-64 space-y-1 overflow-y-auto">
                            {voices.map((v) => (
                              <li key={v.code}>
                                <button
                                  type="button"
                                  role="option"
                                  aria-selected={v.code === selectedVoice?.code}
                                  onClick={() => {
                                    setVoice(v.code);
                                    setPickerOpen(false);
                                  }}
                                  className="w-full rounded-lg px-3 py-2 text-left text-sm hover:bg-slate-100 dark:hover:bg-white/10"
                                >
                                  {v.gender === 'female' ? '♀' : '♂'} {v.name} <span className="text-xs opacity-70">{v.region}</span>
                                </button>
                              </li>
                            ))}
                          </ul>
                        )}
                        <div className="mt-2 flex flex-wrap items-center gap-1 text-xs">
                          <span className="font-bold">⚡ Nhanh:</span>
                          {voices.slice(0, 6).map((v) => (
                            <button key={v.code} type="button" className={chip(v.code === selectedVoice?.code)} onClick={() => setVoice(v.code)}>
                              {(v.gender === 'female' ? '♀ ' : '♂ ') + v.name.split(' ')[0]}
                            </button>
                          ))}
                        </div>
                      </div>
                    </>
                  )}

                  {language === 'vi' && (
                    <div className="flex flex-wrap gap-2">
                      {READING_STYLES.map((s) => (
                        <button key={s.code} type="button" aria-pressed={readingStyle === s.code} className={chip(readingStyle === s.code)} onClick={() => setReadingStyle(s.code)}>
                          {isVietnamese ? s.nameVi : s.nameEn}
                        </button>
                      ))}
                    </div>
                  )}
                  <div className="space-y-2">
                    <input type="range" aria-label={t('Tốc độ', 'Speed')} min={0.5} max={2} step={0.1} value={speed} onChange={(e) => setSpeed(Number(e.target.value))} className="w-full" />
                    <div className="flex gap-2">
                      {(
                        [
                          [0.8, '0.8x'],
                          [1, '1x (Chuẩn)'],
                          [1.25, '1.25x'],
                          [1.5, '1.5x'],
                        ] as const
                      ).map(([v, label]) => (
                        <button key={v} type="button" className={chip(speed === v)} onClick={() => setSpeed(v)}>
                          {label}
                        </button>
                      ))}
                    </div>
                  </div>
                </>
              ) : (
                <label className="block text-xs font-bold text-slate-500">
                  {t('Loại trừ (Negative Prompt)', 'Negative Prompt')}
                  <input value={negativePrompt} onChange={(e) => setNegativePrompt(e.target.value)} className={field + ' mt-1'} />
                </label>
              )}

              <button type="button" data-testid="audio-generate" disabled={generating} className={primary} onClick={() => void runGenerate()}>
                {generating
                  ? (mode === 'voice' && voiceMode === 'dialogue' ? t('Đang tạo âm thanh hội thoại AI...', 'Generating dialogue audio...') : t('Đang tạo âm thanh AI...', 'Generating audio...')) +
                    ' (' +
                    seconds +
                    's)'
                  : t('Tạo Âm Thanh AI', 'Generate Audio')}
              </button>
            </section>
          )}

          {result && <ResultPlayer result={result} />}
        </div>
      </AppShellFrame>

      <audio ref={sampleAudio} className="hidden" onEnded={() => setPlayingSample(null)} />
      <SpeakerVoiceDialog
        side={speakerDialog}
        speaker={speakerDialog === 'A' ? speakerA : speakerDialog === 'B' ? speakerB : null}
        onClose={() => setSpeakerDialog(null)}
        onChange={(side, s) => (side === 'A' ? setSpeakerA(s) : setSpeakerB(s))}
      />
      <KokoroDownloadModal
        isOpen={kokoroModal}
        isVietnamese={isVietnamese}
        onClose={() => setKokoroModal(false)}
        onDownloadComplete={() => {
          setKokoroPresent(true);
          setKokoroModal(false);
          void runGenerate();
        }}
        onUseEdgeTts={() => {
          setKokoroModal(false);
          void runGenerate();
        }}
      />
      <SignInModal isOpen={signInOpen} onClose={() => setSignInOpen(false)} />
    </div>
  );
}

function ResultPlayer({ result }: { result: AudioResult }) {
  const { t } = useLanguage();
  const audio = useRef<HTMLAudioElement | null>(null);
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState(0);
  const [elementDuration, setElementDuration] = useState(0);
  const duration = result.duration_sec && result.duration_sec > 0 ? result.duration_sec : elementDuration;

  const toggle = async () => {
    const el = audio.current;
    if (!el) return;
    if (!el.paused) {
      el.pause();
      return;
    }
    try {
      await el.play();
    } catch (e) {
      console.warn('[AiAudioTab] audio.play() error, reloading audio:', e);
      el.load();
      await el.play().catch(() => {});
    }
  };

  const save = async () => {
    const ms = Date.now();
    const wav = isWavAudio(await localHead(result.audio_url), result.audio_url);
    await saveMediaFileAs(result.audio_url, audioFileName(ms, wav));
  };

  return (
    <section data-testid="audio-result" className="rounded-2xl border border-emerald-400/30 bg-white p-4 dark:bg-white/5">
      <audio
        ref={audio}
        src={result.audio_url}
        preload="metadata"
        data-testid="result-audio"
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => setPlaying(false)}
        onTimeUpdate={(e) => setTime(e.currentTarget.currentTime)}
        onLoadedMetadata={(e) => setElementDuration(Number.isFinite(e.currentTarget.duration) ? e.currentTarget.duration : 0)}
      />
      <h3 className="text-sm font-bold text-emerald-600 dark:text-emerald-400">{t('Âm thanh đã sẵn sàng!', 'Audio ready!')}</h3>
      <p className="text-xs text-slate-500" data-testid="result-duration">
        {duration.toFixed(1)}s · 48kHz
      </p>
      <div className="mt-3 flex items-center gap-3">
        <button type="button" aria-label={playing ? 'Pause' : 'Play'} data-testid="result-toggle" onClick={() => void toggle()} className="rounded-full bg-orange-500 p-3 text-white">
          {playing ? <span className="block h-4 w-4 text-center text-xs leading-4">❚❚</span> : <Play className="h-4 w-4" />}
        </button>
        <span className="text-xs tabular-nums">{time.toFixed(1)}</span>
        <input
          type="range"
          aria-label={t('Vị trí', 'Position')}
          min={0}
          max={duration || 0}
          step={0.05}
          value={Math.min(time, duration || 0)}
          onChange={(e) => {
            const v = Number(e.target.value);
            if (audio.current) audio.current.currentTime = v;
            setTime(v);
          }}
          className="flex-1"
        />
        <span className="text-xs tabular-nums">{duration.toFixed(1)}</span>
      </div>
      <div className="mt-3 flex gap-2">
        <button type="button" onClick={() => void save()} className="rounded-xl bg-orange-500 px-4 py-2 text-sm font-bold text-white">
          {t('Tải Về File MP3', 'Download MP3')}
        </button>
        <button type="button" onClick={() => void save()} className="rounded-xl border border-slate-300 px-4 py-2 text-sm dark:border-white/15">
          {t('Chia Sẻ', 'Share')}
        </button>
      </div>
    </section>
  );
}
