'use client';
// The speaker voice dialog and the ids of the tab's own dialogue turns.
import { useEffect, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { SPEECH_LANGUAGES } from '@/speech/lists';
import { Modal } from '@/ui/Modal';
import { X } from '@/ui/icons';
import { pickerVoices, type Speaker } from './rules';

const field =
  'w-full rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm text-slate-900 outline-none focus:border-orange-400 dark:border-white/10 dark:bg-black/30 dark:text-white';

let nextTurn = 0;
export const newTurnId = () => 'turn-' + Date.now() + '-' + nextTurn++;

export interface SpeakerVoiceDialogProps {
  side: 'A' | 'B' | null;
  speaker: Speaker | null;
  onClose: () => void;
  onChange: (side: 'A' | 'B', speaker: Speaker) => void;
}

/** A speaker's name, gender, language and voice (from that language's list). */
export function SpeakerVoiceDialog({ side, speaker, onClose, onChange }: SpeakerVoiceDialogProps) {
  const { t } = useLanguage();
  const [draft, setDraft] = useState<Speaker | null>(speaker);
  useEffect(() => setDraft(speaker), [speaker]);
  const open = !!side && !!draft;
  const voices = draft ? pickerVoices('orlune', draft.language_code, 'all') : [];
  const setLanguage = (code: string) => {
    if (!draft) return;
    const list = pickerVoices('orlune', code, 'all');
    const keep = list.find((v) => v.code === draft.voice_name) ?? list.find((v) => v.gender === draft.gender) ?? list[0];
    setDraft({ ...draft, language_code: code, voice_name: keep?.code ?? draft.voice_name });
  };
  const pick = (code: string) => {
    if (!draft) return;
    const v = voices.find((x) => x.code === code);
    setDraft({ ...draft, voice_name: code, gender: v?.gender ?? draft.gender, voice_engine: 'orlune' });
  };
  return (
    <Modal isOpen={open} onClose={onClose} labelledBy="speaker-voice-title" className="w-full max-w-md rounded-2xl bg-white p-6 text-slate-900 shadow-2xl dark:bg-slate-900 dark:text-white">
      {draft && side && (
        <div className="space-y-3">
          <div className="flex items-center justify-between">
            <h2 id="speaker-voice-title" className="text-base font-bold">
              {t('Giọng đọc nhân vật ', 'Voice of speaker ') + side}
            </h2>
            <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose}>
              <X className="h-5 w-5" />
            </button>
          </div>
          <input aria-label={t('Tên nhân vật', 'Speaker name')} className={field} value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
          <select aria-label={t('Ngôn ngữ', 'Language')} className={field} value={draft.language_code} onChange={(e) => setLanguage(e.target.value)}>
            {SPEECH_LANGUAGES.map((l) => (
              <option key={l.code} value={l.code}>
                {l.flag} {l.name}
              </option>
            ))}
          </select>
          <ul className="max-h-64 space-y-1 overflow-y-auto" role="listbox" aria-label={t('Giọng đọc', 'Voices')}>
            {voices.map((v) => (
              <li key={v.code}>
                <button
                  type="button"
                  role="option"
                  aria-selected={v.code === draft.voice_name}
                  onClick={() => pick(v.code)}
                  className={`w-full rounded-lg px-3 py-2 text-left text-sm ${v.code === draft.voice_name ? 'bg-orange-500 text-white' : 'hover:bg-slate-100 dark:hover:bg-white/10'}`}
                >
                  {v.gender === 'female' ? '♀' : '♂'} {v.name} <span className="text-xs opacity-70">{v.region}</span>
                </button>
              </li>
            ))}
          </ul>
          <button
            type="button"
            onClick={() => {
              onChange(side, draft);
              onClose();
            }}
            className="w-full rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-2 text-sm font-bold text-white"
          >
            {t('Xác nhận', 'Confirm')}
          </button>
        </div>
      )}
    </Modal>
  );
}
