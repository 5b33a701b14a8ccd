'use client';
// The cloned-voice studio: record or upload a sample, save it as a voice,
// choose, hear or delete the saved voices.
import { useCallback, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { audioService } from '@/speech/audio-service';
import { Modal } from '@/ui/Modal';
import { Mic, Play, Trash2, X } from '@/ui/icons';
import { failureText, type ClonedVoice } from './rules';
import { useVoiceRecorder } from './useVoiceRecorder';

export interface CloneStudioProps {
  cloned: ClonedVoice[];
  voice: string;
  onSelect: (voiceId: string) => void;
  /** After a save: reload the list and select this voice. */
  onSaved: (voiceId: string) => Promise<void>;
  onDeleted: (voiceId: string) => void;
  speed: number;
  language: string;
  signedIn: boolean;
  requireSignIn: () => void;
  playSample: (url: string) => void;
  playingUrl: string | null;
}

const field =
  'w-full rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm text-slate-900 outline-none focus:border-orange-400 dark:border-white/10 dark:bg-black/30 dark:text-white';

export function CloneStudio(props: CloneStudioProps) {
  const { t } = useLanguage();
  const [name, setName] = useState('');
  const [upload, setUpload] = useState<File | null>(null);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [popup, setPopup] = useState(false);
  const micError = useCallback((m: string) => setMessage(t('Không thể truy cập Microphone: ', 'Cannot access Microphone: ') + m), [t]);
  const rec = useVoiceRecorder(micError);

  const record = () => {
    setUpload(null);
    setMessage(null);
    void rec.start();
  };
  const chooseUpload = (file: File | null) => {
    rec.stop();
    rec.drop();
    setUpload(file);
  };
  const sample: Blob | null = upload ?? rec.sample?.blob ?? null;

  const save = async () => {
    if (!props.signedIn) {
      props.requireSignIn();
      return;
    }
    if (!name.trim()) {
      setMessage(t('Vui lòng nhập tên cho giọng đọc', 'Please enter a voice name'));
      return;
    }
    if (!sample) {
      setMessage(t('Vui lòng ghi âm hoặc tải lên file âm thanh mẫu (3s-30s)', 'Please record or upload a voice sample (3s-30s)'));
      return;
    }
    setSaving(true);
    setMessage(null);
    try {
      const answer = await audioService.enrollClonedVoice(name.trim(), sample, undefined, props.language);
      const id = typeof answer.voice_id === 'string' && answer.voice_id ? answer.voice_id : String(answer.voice_name ?? '');
      await props.onSaved(id);
      setPopup(false);
      setName('');
      setUpload(null);
      rec.drop();
    } catch (e) {
      setMessage(failureText(e, 'Lỗi tạo mẫu giọng đọc'));
    } finally {
      setSaving(false);
    }
  };

  const remove = async (id: string) => {
    if (!window.confirm(t('Bạn có chắc muốn xóa mẫu giọng này?', 'Are you sure you want to delete this cloned voice?'))) return;
    try {
      const ok = await audioService.deleteClonedVoice(id);
      if (!ok) throw new Error('Lỗi khi xóa mẫu giọng');
      props.onDeleted(id);
    } catch (e) {
      window.alert(failureText(e, 'Lỗi khi xóa mẫu giọng'));
    }
  };

  const creator = (inPopup: boolean) => (
    <div className="space-y-3" data-testid={inPopup ? 'clone-creator-popup' : 'clone-creator'}>
      <input
        aria-label={t('Tên giọng đọc', 'Voice name')}
        className={field}
        value={name}
        onChange={(e) => setName(e.target.value)}
        placeholder={t('Tên giọng đọc', 'Voice name')}
      />
      <div className="flex flex-wrap items-center gap-2">
        {rec.recording ? (
          <button type="button" data-testid="record-stop" onClick={rec.stop} className="inline-flex items-center gap-2 rounded-xl bg-red-500 px-3 py-2 text-sm font-bold text-white">
            <Mic className="h-4 w-4" />
            {t('Đang ghi âm... ', 'Recording... ') + rec.seconds + 's / 30s'}
          </button>
        ) : (
          <button type="button" data-testid="record-start" onClick={record} className="inline-flex items-center gap-2 rounded-xl bg-slate-800 px-3 py-2 text-sm font-bold text-white">
            <Mic className="h-4 w-4" />
            {rec.sample ? t('Ghi âm lại', 'Re-record') : t('Ghi âm', 'Record')}
          </button>
        )}
        <input type="file" accept="audio/*" data-testid="clone-upload" aria-label={t('Tải lên file âm thanh', 'Upload audio file')} onChange={(e) => chooseUpload(e.target.files?.[0] ?? null)} className="text-xs" />
      </div>
      {rec.sample && !upload && (
        <p className="text-xs text-emerald-600 dark:text-emerald-400" data-testid="recorded-sample">
          {rec.seconds}s WAV sample
        </p>
      )}
      {message && (
        <p role="alert" className="text-xs text-red-500">
          {message}
        </p>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          data-testid={inPopup ? 'clone-save-popup' : 'clone-save'}
          disabled={saving || !sample || !name.trim()}
          onClick={() => void save()}
          className="rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-2 text-sm font-bold text-white disabled:opacity-50"
        >
          {inPopup ? (saving ? t('Đang phân tích & Lưu mẫu...', 'Analyzing & Saving...') : t('Lưu Mẫu Giọng Ngay', 'Save Edit AI Voice')) : t('Lưu', 'Save')}
        </button>
        {inPopup && (
          <button type="button" onClick={rec.stop} className="rounded-xl border border-slate-300 px-4 py-2 text-sm dark:border-white/15">
            {t('Hủy', 'Cancel')}
          </button>
        )}
      </div>
    </div>
  );

  const closePopup = () => {
    rec.stop();
    setMessage(null);
    setPopup(false);
  };

  return (
    <section data-testid="clone-studio" className="space-y-4 rounded-2xl border border-slate-200 bg-white p-4 dark:border-white/10 dark:bg-white/5">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h3 className="text-sm font-bold">{t('Studio Edit AI Voice & Thư Viện Mẫu Của Bạn', 'Edit AI Voice Studio & Templates')}</h3>
          <p className="text-xs text-slate-500">{props.cloned.length + t(' mẫu giọng đã lưu', ' saved voice profiles')}</p>
        </div>
        <button type="button" onClick={() => setPopup(true)} className="rounded-lg bg-slate-100 px-3 py-1.5 text-xs font-semibold dark:bg-white/10">
          {t('Mở Popup Thu Âm', 'Open Full Popup')}
        </button>
      </div>
      {!popup && creator(false)}

      <div>
        <div className="mb-2 flex justify-between text-xs font-bold text-slate-500">
          <span>{t('Thư viện giọng của bạn (Chọn để đọc text)', 'Your Saved Voices (Click to use)')}</span>
          <span>
            {t('Tốc độ:', 'Speed:')} {props.speed}x
          </span>
        </div>
        {props.cloned.length === 0 ? (
          <p className="text-xs text-slate-500">{t('Chưa có mẫu giọng nào', 'No custom voices saved yet')}</p>
        ) : (
          <ul className="space-y-2" data-testid="cloned-voices">
            {props.cloned.map((v) => {
              const selected = v.voice_id === props.voice;
              return (
                <li key={v.voice_id} data-voice-id={v.voice_id} aria-selected={selected} className={`flex items-center gap-2 rounded-xl border p-2 ${selected ? 'border-orange-400 bg-orange-50 dark:bg-orange-500/10' : 'border-slate-200 dark:border-white/10'}`}>
                  <button type="button" className="flex-1 text-left text-sm" onClick={() => props.onSelect(v.voice_id)}>
                    <span className="font-semibold">{v.voice_name}</span>
                    <span className="ml-2 text-xs text-slate-500">
                      {v.gender === 'male' ? t('Nam', 'Male') : t('Nữ', 'Female')} · {v.duration_sec ? v.duration_sec + 's sample' : 'Edit AI Voice'}
                    </span>
                    {selected && <span className="ml-2 text-xs font-bold text-orange-500">✓</span>}
                  </button>
                  {v.sample_url && (
                    <button type="button" aria-label={'Nghe ' + v.voice_name} onClick={() => props.playSample(v.sample_url!)} className="rounded-lg p-1.5 hover:bg-slate-100 dark:hover:bg-white/10">
                      {props.playingUrl === v.sample_url ? '❚❚' : <Play className="h-4 w-4" />}
                    </button>
                  )}
                  <button type="button" aria-label={t('Xóa ', 'Delete ') + v.voice_name} onClick={() => void remove(v.voice_id)} className="rounded-lg p-1.5 text-red-500 hover:bg-red-50 dark:hover:bg-red-500/10">
                    <Trash2 className="h-4 w-4" />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>

      <Modal isOpen={popup} onClose={closePopup} labelledBy="clone-popup-title" className="w-full max-w-md rounded-2xl bg-white p-6 text-slate-900 shadow-2xl dark:bg-slate-900 dark:text-white">
        <div className="mb-4 flex items-center justify-between">
          <h2 id="clone-popup-title" className="text-base font-bold">
            {t('Tạo & Lưu Mẫu Giọng (Edit AI Voice)', 'Create & Save Edit AI Voice')}
          </h2>
          <button type="button" aria-label="×" onClick={closePopup}>
            <X className="h-5 w-5" />
          </button>
        </div>
        {creator(true)}
      </Modal>
    </section>
  );
}
