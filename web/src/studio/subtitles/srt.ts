// SubRip text, transcripts and pairing of translations with original lines.
import type { CaptionSegment } from '@/project/types';

export type SubtitleTrackMode = 'original' | 'translated' | 'bilingual';

const pad = (n: number, w = 2) => String(n).padStart(w, '0');

/** "hh:mm:ss,mmm", rounded to the millisecond with the carry (59.9996 → 00:01:00,000). */
export function formatSrtTime(seconds: number): string {
  const ms = Math.max(0, Math.round((Number.isFinite(seconds) ? seconds : 0) * 1000));
  const h = Math.floor(ms / 3_600_000);
  const m = Math.floor((ms % 3_600_000) / 60_000);
  const s = Math.floor((ms % 60_000) / 1000);
  return `${pad(h)}:${pad(m)}:${pad(s)},${pad(ms % 1000, 3)}`;
}

/** "m:ss.t" for the copied transcript, with the tenths carried like the SRT times. */
export function formatTranscriptTime(seconds: number): string {
  const tenths = Math.max(0, Math.round((Number.isFinite(seconds) ? seconds : 0) * 10));
  return `${Math.floor(tenths / 600)}:${pad(Math.floor((tenths % 600) / 10))}.${tenths % 10}`;
}

const idOf = (s: CaptionSegment | undefined) => (s?.id === undefined || s.id === null || s.id === '' ? undefined : String(s.id));

/** The translation of `original[index]`: the one with its id, else the one at its position. */
export function pairTranslation(original: CaptionSegment, index: number, translated: CaptionSegment[]): CaptionSegment | undefined {
  const id = idOf(original);
  if (id !== undefined) {
    const byId = translated.find((t) => idOf(t) === id);
    if (byId) return byId;
  }
  return translated[index];
}

/**
 * A translation service's answer matched to the lines sent: by the ids sent
 * when the answer carries them, by position only when it carries none.
 */
export function matchAnswer(sent: CaptionSegment[], answer: CaptionSegment[]): (CaptionSegment | undefined)[] {
  const answerHasIds = answer.some((a) => idOf(a) !== undefined);
  if (!answerHasIds) return sent.map((_, i) => answer[i]);
  const byId = new Map(answer.filter((a) => idOf(a) !== undefined).map((a) => [idOf(a)!, a]));
  return sent.map((s) => {
    const id = idOf(s);
    return id !== undefined ? byId.get(id) : undefined;
  });
}

const textOf = (s: CaptionSegment | undefined) => String(s?.text ?? '').trim();
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function buildSrt(original: CaptionSegment[], translated?: CaptionSegment[]): string {
  return original
    .map((seg, i) => {
      const lines = [String(i + 1), `${formatSrtTime(num(seg.start))} --> ${formatSrtTime(num(seg.end))}`, textOf(seg)];
      if (translated) {
        const tr = textOf(pairTranslation(seg, i, translated));
        if (tr) lines.push(tr);
      }
      return lines.join('\n');
    })
    .join('\n\n')
    .concat('\n');
}

export function buildTranscript(original: CaptionSegment[], translated?: CaptionSegment[]): string {
  return original
    .map((seg, i) => {
      const head = `${i + 1}. [${formatTranscriptTime(num(seg.start))} - ${formatTranscriptTime(num(seg.end))}] ${textOf(seg)}`;
      const tr = translated ? textOf(pairTranslation(seg, i, translated)) : '';
      return tr ? `${head}\n   ↳ ${tr}` : head;
    })
    .join('\n\n');
}

/** Words spread evenly over a line's time, at least 0.2 s for the line. */
export function spreadWords(seg: CaptionSegment): CaptionSegment {
  const start = num(seg.start);
  const end = Math.max(start + 0.2, num(seg.end));
  const pieces = textOf(seg).split(/\s+/).filter(Boolean);
  const step = (end - start) / Math.max(1, pieces.length);
  const r = (x: number) => Math.round(x * 1000) / 1000;
  return { ...seg, words: pieces.map((word, k) => ({ word, start: r(start + k * step), end: r(start + (k + 1) * step), probability: 0.99 })) };
}

/** Segments shown in "By Scene" scope: inside the scene's span, 0.15 s tolerance. */
export function segmentsInSpan(segments: CaptionSegment[], span: { start: number; end: number }): CaptionSegment[] {
  return segments.filter((s) => num(s.start) >= span.start - 0.15 && num(s.end) <= span.end + 0.15);
}

/** Applying a scene's rows: only the segments whose middle lies in the span (±0.1 s) are replaced. */
export function replaceInSpan(segments: CaptionSegment[], rows: CaptionSegment[], span: { start: number; end: number }): CaptionSegment[] {
  const outside = segments.filter((s) => {
    const mid = (num(s.start) + num(s.end)) / 2;
    return mid < span.start - 0.1 || mid > span.end + 0.1;
  });
  return [...outside, ...rows].sort((a, b) => num(a.start) - num(b.start));
}
