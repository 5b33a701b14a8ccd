'use client';
// Original and translated lines side by side, translated by the cloud.
import { useState } from 'react';
import { fennickService } from '@/cloud';
import { Modal } from '@/ui/Modal';
import type { CaptionSegment } from '@/project/types';
import { round2 } from '@/transcription/segments';
import { languageFlag } from '@/studio/timeline/languageFlag';
import { matchAnswer, pairTranslation, spreadWords, type SubtitleTrackMode } from './srt';

const TARGETS: [string, string][] = [
  ['en', 'English (US/UK)'],
  ['vi', 'Tiếng Việt'],
  ['ja', '日本語'],
  ['ko', '한국어'],
  ['zh', '中文'],
  ['fr', 'Français'],
  ['de', 'Deutsch'],
  ['es', 'Español'],
];

export interface SubtitleTranslationModalProps {
  originalSegments: CaptionSegment[];
  translatedSegments?: CaptionSegment[];
  originalLanguage?: string;
  targetLanguage?: string;
  activeMode?: SubtitleTrackMode;
  onClose: () => void;
  onSaveOriginal: (original: CaptionSegment[]) => void;
  onSaveBilingual: (original: CaptionSegment[], translated: CaptionSegment[], mode: SubtitleTrackMode, languages: { original: string; target: string }) => void;
}

interface Row {
  orig: CaptionSegment;
  trans: string;
}

const num = (v: unknown, d = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

function initialRows(original: CaptionSegment[], translated: CaptionSegment[]): Row[] {
  const sorted = [...original].sort((a, b) => num(a.start) - num(b.start));
  return sorted.map((s, i) => {
    const id = s.id !== undefined && s.id !== '' ? s.id : `seg_${i}_${num(s.start)}`;
    const seg = s.words?.length ? { ...s, id } : spreadWords({ ...s, id });
    return { orig: seg, trans: String(pairTranslation(seg, i, translated)?.text ?? '') };
  });
}

export function SubtitleTranslationModal(p: SubtitleTranslationModalProps) {
  const [rows, setRows] = useState<Row[]>(() => initialRows(p.originalSegments, p.translatedSegments ?? []));
  const [target, setTarget] = useState(p.targetLanguage || 'en');
  const [view, setView] = useState<SubtitleTrackMode>(p.activeMode || 'bilingual');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const source = p.originalLanguage || 'vi';

  const edit = (i: number, patch: Partial<CaptionSegment>, trans?: string) =>
    setRows(rows.map((r, k) => {
      if (k !== i) return r;
      const next = { ...r.orig, ...patch };
      if (num(next.end) <= num(next.start)) next.end = round2(num(next.start) + 0.5);
      return { orig: spreadWords(next), trans: trans ?? r.trans };
    }));

  const translate = async () => {
    setBusy(true);
    setError(null);
    try {
      const sent = rows.map((r) => r.orig);
      const answer = (await fennickService.translateCaptions(sent, target, source)) as { segments?: CaptionSegment[] };
      const segs = Array.isArray(answer?.segments) ? answer.segments : [];
      if (!segs.length) throw new Error('Không nhận được dữ liệu dịch từ AI. / Failed to receive translated data from AI.');
      const matched = matchAnswer(sent, segs);
      setRows(rows.map((r, i) => ({ ...r, trans: String(matched[i]?.text ?? r.trans) })));
      setView('bilingual');
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    const original = rows.map((r) => r.orig);
    const hasTrans = rows.some((r) => r.trans.trim());
    if (view === 'original' && !hasTrans) return p.onSaveOriginal(original);
    const translated = rows.map((r) => spreadWords({ id: r.orig.id, start: r.orig.start, end: r.orig.end, text: r.trans }));
    p.onSaveBilingual(original, translated, view, { original: source, target });
  };

  const last = rows[rows.length - 1];
  return (
    <Modal isOpen onClose={p.onClose} labelledBy="subtitle-translation-title" className="w-[760px] max-w-full">
      <div className="space-y-3 p-4 text-sm text-white">
        <h2 id="subtitle-translation-title" className="font-bold">
          {languageFlag(source)} → {languageFlag(target)}
        </h2>
        <div className="flex flex-wrap items-center gap-2">
          <select aria-label="Target language" value={target} onChange={(e) => setTarget(e.target.value)} className="rounded bg-black/40 px-2 py-1">
            {TARGETS.map(([c, label]) => (
              <option key={c} value={c}>{languageFlag(c)} {label}</option>
            ))}
          </select>
          {(['bilingual', 'original', 'translated'] as const).map((m) => (
            <button key={m} type="button" aria-pressed={view === m} className="rounded bg-white/10 px-2 py-1 aria-pressed:bg-violet-600" onClick={() => setView(m)}>{m}</button>
          ))}
          <button type="button" disabled={busy || !rows.length} className="rounded bg-violet-600 px-3 py-1 disabled:opacity-50" onClick={() => void translate()}>
            {rows.some((r) => r.trans) ? 'Re-translate AI' : 'AI Translate'}
          </button>
          <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={() => setRows(rows.map((r) => ({ ...r, trans: '' })))}>📋 Manual Slots</button>
        </div>
        {error && <p role="alert" className="text-red-300">{error}</p>}
        <ul className="max-h-[50vh] space-y-1 overflow-y-auto" data-testid="translation-rows">
          {rows.map((r, i) => (
            <li key={String(r.orig.id)} className="grid grid-cols-[4rem_4rem_1fr_1fr_auto] gap-1">
              <input aria-label="Start" type="number" step={0.1} value={num(r.orig.start)} onChange={(e) => Number.isFinite(Number(e.target.value)) && edit(i, { start: Number(e.target.value) })} className="rounded bg-black/40 px-1" />
              <input aria-label="End" type="number" step={0.1} value={num(r.orig.end)} onChange={(e) => Number.isFinite(Number(e.target.value)) && edit(i, { end: Number(e.target.value) })} className="rounded bg-black/40 px-1" />
              {view !== 'translated' ? <input aria-label="Original" value={String(r.orig.text ?? '')} onChange={(e) => edit(i, { text: e.target.value })} className="rounded bg-black/40 px-1" /> : <span />}
              {view !== 'original' ? <input aria-label="Translation" value={r.trans} onChange={(e) => setRows(rows.map((x, k) => (k === i ? { ...x, trans: e.target.value } : x)))} className="rounded bg-black/40 px-1" /> : <span />}
              <button type="button" aria-label="Delete row" onClick={() => setRows(rows.filter((_, k) => k !== i))}>✕</button>
            </li>
          ))}
        </ul>
        <div className="flex flex-wrap gap-2">
          <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={() => { const s = num(last?.orig.end); setRows([...rows, { orig: spreadWords({ id: `seg_${rows.length}_${s}`, start: s, end: round2(s + 2.5), text: '' }), trans: '' }]); }}>+</button>
          <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={() => setRows([...rows].sort((a, b) => num(a.orig.start) - num(b.orig.start)))}>Sort</button>
          <button type="button" className="rounded bg-white/10 px-2 py-1" onClick={() => setRows([])}>Clear</button>
          <button type="button" className="ml-auto rounded bg-white/10 px-3 py-1" onClick={p.onClose}>Đóng</button>
          <button type="button" className="rounded bg-emerald-600 px-3 py-1 font-semibold" onClick={save}>
            {view === 'original' ? '💾 Save Original' : view === 'translated' ? '💾 Save & Apply Translation' : '💾 Save & Apply Bilingual'}
          </button>
        </div>
      </div>
    </Modal>
  );
}
