'use client';
// Two speakers' turns, line by line or as one pasted text. The pasted text is
// kept as typed; it is rebuilt from the turns when they change elsewhere or a
// speaker is renamed.
import { useEffect, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { randomBase36 } from '@/cloud/random';
import { DIALOGUE_CHAR_LIMIT, dialogueFullText, parseDialogueScript, type DialogueTurn } from './dialogue-script';
import type { Speaker } from './wizard-rules';

export interface DialogueScriptEditorProps {
  speakerA: Speaker;
  speakerB: Speaker;
  turns: DialogueTurn[];
  onChange: (turns: DialogueTurn[]) => void;
  onAutoWrite: () => void;
  busy?: boolean;
}

/** A speaker's reference photo, else 👩 for A and 👨 for B. */
export function SpeakerFace({ side, speaker, name, size = 'h-7 w-7' }: { side: 'A' | 'B'; speaker: Speaker; name: string; size?: string }) {
  if (speaker.image_url) return <img src={speaker.image_url} alt={name} data-testid="speaker-photo" data-side={side} className={`${size} shrink-0 rounded-full object-cover`} />;
  return <span aria-hidden="true">{side === 'A' ? '👩' : '👨'}</span>;
}

export function DialogueScriptEditor({ speakerA, speakerB, turns, onChange, onAutoWrite, busy }: DialogueScriptEditorProps) {
  const { t } = useLanguage();
  const [mode, setMode] = useState<'line_by_line' | 'full_text'>('line_by_line');
  const names = { speakerA, speakerB };
  const [text, setText] = useState(() => dialogueFullText(turns, names));
  const own = useRef<DialogueTurn[] | null>(null);
  const rebuilt = dialogueFullText(turns, names);
  const nameKey = JSON.stringify([speakerA.name ?? '', speakerB.name ?? '']);
  const shownNames = useRef(nameKey);
  useEffect(() => {
    const renamed = shownNames.current !== nameKey;
    shownNames.current = nameKey;
    // turns that came from this field keep the text as typed, until a name changes
    if (own.current === turns && !renamed) return;
    setText(rebuilt);
  }, [turns, rebuilt, nameKey]);

  const parseInto = (value: string) => {
    const parsed = parseDialogueScript(value, names);
    if (parsed.length) {
      own.current = parsed;
      onChange(parsed);
    }
  };
  const count = mode === 'full_text' ? text.length : turns.reduce((n, x) => n + x.text.length, 0);
  const nameOf = (sp: 'A' | 'B') => (sp === 'A' ? speakerA.name || t('Nhân vật A', 'Character A') : speakerB.name || t('Nhân vật B', 'Character B'));
  const add = (speaker: 'A' | 'B') => onChange([...turns, { id: String(Date.now()) + randomBase36(3), speaker, text: '' }]);

  return (
    <div data-testid="dialogue-editor" className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        {(['line_by_line', 'full_text'] as const).map((m) => (
          <button
            key={m}
            type="button"
            aria-pressed={mode === m}
            onClick={() => {
              if (m === 'line_by_line' && mode === 'full_text') parseInto(text);
              setMode(m);
            }}
            className={`rounded-lg px-3 py-1.5 text-sm ${mode === m ? 'bg-violet-600 text-white' : 'bg-slate-100 dark:bg-white/10'}`}
          >
            {m === 'line_by_line' ? t('Chỉnh Từng Câu', 'Line by Line') : t('Dán / Nhập Cả Đoạn', 'Full Script / Paste')}
          </button>
        ))}
        <button type="button" disabled={busy} onClick={onAutoWrite} className="ml-auto rounded-lg bg-fuchsia-600 px-3 py-1.5 text-sm text-white disabled:opacity-50">
          {t('AI Tự Soạn Lại', 'AI Auto-Write')}
        </button>
        <span data-testid="dialogue-count" className={`text-xs ${count > DIALOGUE_CHAR_LIMIT ? 'text-red-500' : 'text-slate-500'}`}>
          {count.toLocaleString('en-US')} / 10,000 ký tự
        </span>
      </div>
      {mode === 'full_text' ? (
        <div>
          <p className="text-xs text-slate-500">{t('Mỗi lượt thoại: **Tên:** Lời thoại', 'Each turn: **Name:** text')}</p>
          <textarea
            aria-label={t('Dán / Nhập Cả Đoạn', 'Full Script / Paste')}
            rows={10}
            value={text}
            placeholder={'**' + (speakerA.name || 'Emma') + ':** ...\n**' + (speakerB.name || 'Michael') + ':** ...'}
            onChange={(e) => {
              setText(e.target.value);
              parseInto(e.target.value);
            }}
            className="w-full rounded-lg border border-slate-300 p-3 font-mono text-sm dark:border-white/15 dark:bg-black/20"
          />
          <div className="mt-1 flex items-center justify-between text-xs">
            <span>💡 {t('Đã tự động chia thành ' + turns.length + ' lượt thoại', 'Auto-split into ' + turns.length + ' turns')}</span>
            <button
              type="button"
              onClick={() => {
                parseInto(text);
                setMode('line_by_line');
              }}
              className="font-semibold text-violet-600"
            >
              {t('Xem Dạng Từng Câu', 'View Line by Line')}
            </button>
          </div>
        </div>
      ) : (
        <div className="space-y-2">
          {turns.map((turn, i) => (
            <div key={turn.id} data-speaker={turn.speaker} className={`rounded-xl border p-3 dark:border-white/10 ${turn.speaker === 'A' ? 'mr-8' : 'ml-8'}`}>
              <div className="mb-1 flex items-center gap-2 text-sm">
                <SpeakerFace side={turn.speaker} speaker={turn.speaker === 'A' ? speakerA : speakerB} name={nameOf(turn.speaker)} />
                <span className="font-semibold">{nameOf(turn.speaker)}</span>
                <button type="button" className="ml-auto text-xs text-violet-600" onClick={() => onChange(turns.map((x, j) => (j === i ? { ...x, speaker: x.speaker === 'A' ? 'B' : 'A' } : x)))}>
                  {t('Đổi người nói', 'Switch')}
                </button>
                {turns.length > 1 && (
                  <button type="button" aria-label="✕" className="text-xs text-red-500" onClick={() => onChange(turns.filter((_, j) => j !== i))}>
                    ✕
                  </button>
                )}
              </div>
              <textarea
                aria-label={t('Câu thoại ' + (i + 1), 'Turn ' + (i + 1))}
                rows={2}
                value={turn.text}
                placeholder={t('Nhập lời thoại của ' + nameOf(turn.speaker) + '...', 'Enter line for ' + nameOf(turn.speaker) + '...')}
                onChange={(e) => onChange(turns.map((x, j) => (j === i ? { ...x, text: e.target.value } : x)))}
                className="w-full rounded-lg border border-slate-300 p-2 text-sm dark:border-white/15 dark:bg-black/20"
              />
            </div>
          ))}
          <div className="flex gap-2">
            <button type="button" onClick={() => add('A')} className="rounded-lg bg-slate-100 px-3 py-1.5 text-sm dark:bg-white/10">
              + {t('Lời thoại ' + (speakerA.name || 'A'), 'Line for ' + (speakerA.name || 'A'))}
            </button>
            <button type="button" onClick={() => add('B')} className="rounded-lg bg-slate-100 px-3 py-1.5 text-sm dark:bg-white/10">
              + {t('Lời thoại ' + (speakerB.name || 'B'), 'Line for ' + (speakerB.name || 'B'))}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
