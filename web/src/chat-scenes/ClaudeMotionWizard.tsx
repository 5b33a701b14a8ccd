'use client';
// "Universal Claude Motion": a whole motion project from one idea with the user's own key.
import { useEffect, useRef, useState } from 'react';
import { Modal } from '@/ui/Modal';
import { defaultSpeechVoice } from '@/speech/lists';
import { generateClaudeMotionProject, testChatModelKey, type AspectRatio, type AudioMode, type MotionProjectResult } from './generator';
import { defaultChatModelSettings, loadChatModelSettings, saveChatModelSettings, type ChatModelSettings } from './settings';

export interface ClaudeMotionWizardProps {
  isOpen: boolean;
  onClose: () => void;
  onProjectCreated: (project: MotionProjectResult) => void;
  isVietnamese?: boolean;
}

const MODELS = [
  { value: 'claude-sonnet-5.5', label: 'Claude Sonnet 5.5' },
  { value: 'claude-opus-5.5', label: 'Claude Opus 5.5' },
];

const IDEAS: { label: string; idea: string }[] = [
  { label: '📊 SaaS & Tech Metric Dashboard', idea: 'Dashboard SaaS hiện đại: doanh thu định kỳ tăng trưởng, người dùng hoạt động và tỷ lệ giữ chân khách hàng' },
  { label: '⚡ Fintech & Crypto Protocol', idea: 'Giao thức thanh toán Fintech & Crypto: ví số, giao dịch tức thì và bảo mật nhiều lớp' },
  { label: '🔬 Công nghệ Tương Lai (Cyberpunk)', idea: 'Thành phố tương lai phong cách Cyberpunk: AI, robot và năng lượng sạch' },
  { label: '✨ Nghệ Thuật Chữ (Kinetic Typography)', idea: 'Kinetic Typography: những câu nói truyền cảm hứng chuyển động theo nhịp' },
];

const VOICES = [
  { code: defaultSpeechVoice('vi')!, label: `${defaultSpeechVoice('vi')} (VieNeu · Nam)` },
  { code: 'vi-VN-NamMinhNeural', label: 'Nam Minh (Neural · Nam)' },
  { code: 'vi-VN-HoaiMyNeural', label: 'Hoài My (Neural · Nữ)' },
  { code: 'af_bella', label: 'Bella (US Female 🇺🇸)' },
  { code: 'am_adam', label: 'Adam (US Male 🇺🇸)' },
];

const DURATIONS = [15, 30, 45, 60];

export function ClaudeMotionWizard({ isOpen, onClose, onProjectCreated, isVietnamese = true }: ClaudeMotionWizardProps) {
  const t = (vi: string, en: string) => (isVietnamese ? vi : en);
  const [settings, setSettings] = useState<ChatModelSettings>(defaultChatModelSettings);
  const [showKey, setShowKey] = useState(false);
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<{ success: boolean; message: string } | null>(null);
  const [keyNote, setKeyNote] = useState('');
  const [idea, setIdea] = useState('');
  const [audioMode, setAudioMode] = useState<AudioMode>('with_narration');
  const [voice, setVoice] = useState(VOICES[0]!.code);
  const [aspect, setAspect] = useState<AspectRatio>('9:16');
  const [duration, setDuration] = useState(30);
  const [generating, setGenerating] = useState(false);
  const [progress, setProgress] = useState(0);
  const [progressText, setProgressText] = useState('');
  const [error, setError] = useState('');
  // the stored settings can arrive after the user has already typed or picked
  const edited = useRef(false);
  const edit = (s: ChatModelSettings) => {
    edited.current = true;
    setSettings(s);
  };

  useEffect(() => {
    if (!isOpen) return;
    edited.current = false;
    setError('');
    setProgress(0);
    setProgressText('');
    setTestResult(null);
    setKeyNote('');
    let live = true;
    void loadChatModelSettings().then((s) => {
      if (live && !edited.current) setSettings(s);
    });
    return () => {
      live = false;
    };
  }, [isOpen]);

  const memoryNote = t(
    'Không lưu được Key vào kho khóa của hệ thống: Key chỉ được giữ đến khi đóng ứng dụng.',
    'The system keychain refused the key: it is kept only until the app closes.',
  );

  const store = async (s: ChatModelSettings) => {
    const outcome = await saveChatModelSettings(s);
    setKeyNote(outcome.keptIn === 'memory' ? memoryNote : '');
  };

  const runTest = async () => {
    setTesting(true);
    setTestResult(null);
    try {
      const r = await testChatModelKey(settings);
      setTestResult(r);
      if (r.success) await store(settings);
    } finally {
      setTesting(false);
    }
  };

  const generate = async () => {
    if (!idea.trim()) return setError(t('Vui lòng nhập ý tưởng kịch bản video.', 'Please enter your video idea prompt.'));
    if (!settings.apiKey.trim()) return setError(t('Vui lòng nhập Claude API Key của bạn (BYOK).', 'Please enter your Claude API Key.'));
    setError('');
    setGenerating(true);
    setProgress(0);
    setProgressText('');
    try {
      await store(settings);
      const project = await generateClaudeMotionProject({
        idea,
        settings,
        aspectRatio: aspect,
        targetDurationSec: duration,
        audioMode,
        voice,
        languageCode: isVietnamese ? 'vi' : 'en',
        onProgress: (p, text) => {
          setProgress(p);
          setProgressText(text);
        },
      });
      onProjectCreated(project);
      onClose();
    } catch (e) {
      console.error('[ClaudeMotionWizard] Generation error:', e instanceof Error ? e.message : e);
      setError(e instanceof Error && e.message ? e.message : 'Lỗi tạo video từ Claude. Vui lòng kiểm tra lại Key hoặc Prompt.');
    } finally {
      setGenerating(false);
    }
  };

  const close = () => {
    if (!generating) onClose();
  };
  const chip = (active: boolean) =>
    `rounded-xl border px-3 py-2 text-sm font-semibold ${active ? 'border-cyan-400 bg-cyan-400/15 text-cyan-200' : 'border-white/10 bg-white/5 text-slate-300 hover:bg-white/10'}`;

  return (
    <Modal isOpen={isOpen} onClose={close} dismissible={!generating} labelledBy="claude-motion-title" className="max-h-[92vh] w-full max-w-2xl overflow-y-auto rounded-2xl border border-white/10 bg-slate-950 p-6 text-white shadow-2xl">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 id="claude-motion-title" className="text-xl font-black">
            Universal Claude Motion
          </h2>
          <p className="text-xs font-semibold tracking-wide text-cyan-300">BYOK • 60FPS</p>
        </div>
        <button type="button" aria-label={t('Đóng', 'Close')} disabled={generating} onClick={close} className="rounded-lg px-2 text-2xl leading-none text-slate-400 hover:text-white disabled:opacity-30">
          ×
        </button>
      </div>

      <section className="mt-5 rounded-2xl border border-white/10 bg-white/5 p-4">
        <h3 className="text-sm font-bold">{t('Cấu Hình Model & API Key (BYOK)', 'Claude Model & API Key')}</h3>
        <p className="text-xs text-slate-400">{t('Key được bảo mật lưu tại máy của bạn', 'Key stored safely on local disk')}</p>
        <div className="mt-3 flex gap-2">
          {MODELS.map((m) => (
            <button key={m.value} type="button" aria-pressed={settings.model === m.value} className={chip(settings.model === m.value)} onClick={() => edit({ ...settings, model: m.value })}>
              {m.label}
            </button>
          ))}
        </div>
        <div className="mt-3 flex items-center gap-2">
          <input
            aria-label="API Key"
            type={showKey ? 'text' : 'password'}
            autoComplete="off"
            spellCheck={false}
            placeholder="sk-ant-api03-..."
            value={settings.apiKey}
            onChange={(e) => {
              edit({ ...settings, apiKey: e.target.value });
              setTestResult(null);
            }}
            className="min-w-0 flex-1 rounded-xl border border-white/10 bg-black/40 px-3 py-2 font-mono text-sm outline-none focus:border-cyan-400"
          />
          <button type="button" onClick={() => setShowKey(!showKey)} className="rounded-xl border border-white/10 px-3 py-2 text-xs text-slate-300">
            {showKey ? t('Ẩn', 'Hide') : t('Hiện', 'Show')}
          </button>
          <button type="button" disabled={testing || !settings.apiKey.trim()} onClick={runTest} className="rounded-xl bg-cyan-500 px-3 py-2 text-sm font-bold text-slate-950 disabled:opacity-40">
            Test
          </button>
        </div>
        {testResult && (
          <p data-testid="key-test-result" className={`mt-2 text-xs ${testResult.success ? 'text-emerald-400' : 'text-red-400'}`}>
            {testResult.message}
          </p>
        )}
        {keyNote && <p className="mt-2 text-xs text-amber-300">{keyNote}</p>}
      </section>

      <section className="mt-4">
        <label htmlFor="claude-motion-idea" className="text-sm font-bold">
          {t('Ý tưởng video', 'Video idea')}
        </label>
        <textarea id="claude-motion-idea" rows={3} value={idea} onChange={(e) => setIdea(e.target.value)} className="mt-2 w-full rounded-xl border border-white/10 bg-black/40 p-3 text-sm outline-none focus:border-cyan-400" />
        <div className="mt-2 flex flex-wrap gap-2">
          {IDEAS.map((i) => (
            <button key={i.label} type="button" onClick={() => setIdea(i.idea)} className="rounded-full border border-white/10 bg-white/5 px-3 py-1 text-xs text-slate-300 hover:bg-white/10">
              {i.label}
            </button>
          ))}
        </div>
      </section>

      <section className="mt-4 grid gap-3 sm:grid-cols-2">
        <div className="flex flex-col gap-2">
          <button type="button" aria-pressed={audioMode === 'with_narration'} className={chip(audioMode === 'with_narration')} onClick={() => setAudioMode('with_narration')}>
            {t('Kèm Thuyết Minh AI & BGM', 'With AI Narration & BGM')}
          </button>
          <button type="button" aria-pressed={audioMode === 'none'} className={chip(audioMode === 'none')} onClick={() => setAudioMode('none')}>
            {t('Chỉ Chuyển Động (Mute)', 'Pure Motion (Mute)')}
          </button>
          {audioMode === 'with_narration' && (
            <select aria-label={t('Giọng đọc', 'Voice')} value={voice} onChange={(e) => setVoice(e.target.value)} className="rounded-xl border border-white/10 bg-black/40 px-3 py-2 text-sm">
              {VOICES.map((v) => (
                <option key={v.code} value={v.code}>
                  {v.label}
                </option>
              ))}
            </select>
          )}
        </div>
        <div className="flex flex-col gap-2">
          <div className="flex gap-2">
            <button type="button" aria-pressed={aspect === '9:16'} className={chip(aspect === '9:16')} onClick={() => setAspect('9:16')}>
              9:16 (Dọc TikTok/Shorts)
            </button>
            <button type="button" aria-pressed={aspect === '16:9'} className={chip(aspect === '16:9')} onClick={() => setAspect('16:9')}>
              16:9 (Ngang YouTube)
            </button>
          </div>
          <div className="flex gap-2">
            {DURATIONS.map((d) => (
              <button key={d} type="button" aria-pressed={duration === d} className={chip(duration === d)} onClick={() => setDuration(d)}>
                {d}s
              </button>
            ))}
          </div>
        </div>
      </section>

      {generating && (
        <div className="mt-4">
          <div className="h-2 overflow-hidden rounded-full bg-white/10" role="progressbar" aria-valuenow={progress} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full bg-gradient-to-r from-cyan-400 to-fuchsia-500" style={{ width: progress + '%' }} />
          </div>
          <p className="mt-1 text-xs text-slate-300" aria-live="polite" data-testid="claude-motion-progress">
            {progressText || 'Đang tạo video...'}
          </p>
        </div>
      )}
      {error && (
        <p role="alert" className="mt-4 rounded-xl border border-red-500/40 bg-red-500/10 p-3 text-sm text-red-300">
          {error}
        </p>
      )}
      <button
        type="button"
        disabled={generating || !idea.trim() || !settings.apiKey.trim()}
        onClick={generate}
        className="mt-5 w-full rounded-2xl bg-gradient-to-r from-cyan-400 to-fuchsia-500 px-4 py-3 font-black text-slate-950 disabled:opacity-40"
      >
        {t('Tạo Video Motion 60FPS', 'Generate 60FPS Motion')}
      </button>
    </Modal>
  );
}
