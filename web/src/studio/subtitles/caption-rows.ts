// Edit rows of the subtitles panel and applying them back to a track.
import type { CaptionSegment } from '@/project/types';
import { round2 } from '@/transcription/segments';
import { pairTranslation, spreadWords } from './srt';

export interface EditRow {
  id: string;
  segmentId: string;
  speaker: string;
  text: string;
  start: number | null;
  end: number | null;
  originalText: string;
}

const SPEAKER = /^\s*\[([^\]]+)\]\s*:\s*/;
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function rowsFrom(segments: CaptionSegment[], original?: CaptionSegment[]): EditRow[] {
  return segments.map((s, i) => {
    const text = String(s.text ?? '');
    const m = SPEAKER.exec(text);
    const id = s.id !== undefined && s.id !== '' ? String(s.id) : `seg_${i}_${num(s.start) ?? 0}`;
    return {
      id: `row_${i}_${id}`,
      segmentId: id,
      speaker: m ? m[1]! : '',
      text: m ? text.slice(m[0].length) : text,
      start: num(s.start),
      end: num(s.end),
      originalText: original ? String(pairTranslation(s, i, original)?.text ?? '') : '',
    };
  });
}

/**
 * Rows back to segments: sorted, rows without times sharing the span
 * equally, each with evenly spread words.
 */
export function rowsToSegments(rows: EditRow[], span: { start: number; end: number }): CaptionSegment[] {
  const timed = rows.filter((r) => r.start !== null).sort((a, b) => a.start! - b.start!);
  const untimed = rows.filter((r) => r.start === null);
  const share = untimed.length ? (span.end - span.start) / untimed.length : 0;
  const all = [
    ...timed.map((r) => ({ r, start: r.start!, end: r.end !== null && r.end > r.start! ? r.end : r.start! + 0.5 })),
    ...untimed.map((r, k) => ({ r, start: span.start + k * share, end: span.start + (k + 1) * share })),
  ].sort((a, b) => a.start - b.start);
  return all.map(({ r, start, end }) =>
    spreadWords({ id: r.segmentId, start: round2(start), end: round2(Math.max(end, start + 0.2)), text: (r.speaker ? `[${r.speaker}]: ` : '') + r.text.trim() }),
  );
}

/** A caption added at the playhead: 2.5 s of "Văn bản mới", three words of 0.8 s. */
export function captionAtPlayhead(t: number, id: string): CaptionSegment {
  const at = round2(Math.max(0, t));
  return {
    id,
    start: at,
    end: round2(at + 2.5),
    text: 'Văn bản mới',
    words: ['Văn', 'bản', 'mới'].map((word, i) => ({ word, start: round2(at + 0.8 * i), end: round2(at + 0.8 * (i + 1)), probability: 0.99 })),
  };
}

/** Inserts a segment in start order. */
export function insertByStart(list: CaptionSegment[], seg: CaptionSegment): CaptionSegment[] {
  return [...list, seg].sort((a, b) => (typeof a.start === 'number' ? a.start : 0) - (typeof b.start === 'number' ? b.start : 0));
}
