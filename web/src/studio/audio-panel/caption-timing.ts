// Caption timing: a script or long recognised segments turned into short
// caption segments with word times.

export interface TimedCaptionWord {
  word: string;
  start: number;
  end: number;
  probability: number;
}

export interface TimedCaptionSegment {
  id: string;
  start: number;
  end: number;
  text: string;
  speaker?: string;
  words: TimedCaptionWord[];
  [key: string]: unknown;
}

const r2 = (v: number) => Math.round(v * 100) / 100;
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const wordsOf = (text: string) => text.split(/\s+/).filter(Boolean);

export function parseSpeakerLine(text: string | null | undefined): { speaker?: string; text: string } {
  const line = (text ?? '').trim();
  if (!line) return { text: '' };
  const bracket = /^\[([^\]]*)\]\s*:\s*([\s\S]*)$/.exec(line);
  if (bracket) return { speaker: bracket[1]!.trim(), text: bracket[2]!.trim() };
  const plain = /^([\p{L}\p{N} ]{1,15}):\s+([\s\S]*)$/u.exec(line);
  if (plain && !plain[1]!.toLowerCase().includes('http')) return { speaker: plain[1]!.trim(), text: plain[2]!.trim() };
  return { text: line };
}

export function splitIntoPhrases(text: string, maxWords = 10): string[] {
  const m = Math.max(1, maxWords);
  const sentences = text.trim().split(/(?<=[.?!;])\s+|\s*\n\s*/).map((s) => s.trim()).filter(Boolean);
  const out: string[] = [];
  for (const sentence of sentences) {
    const words = wordsOf(sentence);
    if (words.length <= m + 2) {
      out.push(sentence);
      continue;
    }
    const parts = sentence.split(/(?<=[,:—–])\s+/).filter(Boolean);
    if (parts.length > 1) {
      let cur = '';
      for (const part of parts) {
        const joined = cur ? cur + ' ' + part : part;
        if (cur && wordsOf(joined).length > m + 1) {
          out.push(cur);
          cur = part;
        } else cur = joined;
      }
      if (cur) out.push(cur);
      continue;
    }
    const runs: string[][] = [];
    for (let i = 0; i < words.length; i += m) runs.push(words.slice(i, i + m));
    const tail = runs[runs.length - 1]!;
    if (runs.length > 1 && tail.length <= 3) {
      runs.pop();
      runs[runs.length - 1]!.push(...tail);
    }
    for (const run of runs) out.push(run.join(' '));
  }
  return out;
}

function spreadWords(text: string, start: number, end: number, minSpan = 0.2): TimedCaptionWord[] {
  const words = wordsOf(text);
  const span = Math.max(minSpan, end - start);
  const step = words.length ? span / words.length : 0;
  return words.map((word, i) => ({ word, start: start + i * step, end: start + (i + 1) * step, probability: 0.99 }));
}

const PHRASE_MIN_SEC = 0.4;
const SPAN_MIN_SEC = 0.5;
const TURN_MIN_SEC = 0.8;

/**
 * Phrases sharing a span by characters, each at least 0.4 s, the last ending
 * at the span's end. Each phrase leaves room for the minimums of those after
 * it; a span too short for them all shares itself evenly instead.
 */
function phraseTimes(phrases: string[], start: number, end: number): [number, number][] {
  const n = phrases.length;
  const total = phrases.reduce((c, p) => c + p.length, 0) || 1;
  const span = Math.max(0, end - start);
  const floor = Math.min(PHRASE_MIN_SEC, span / Math.max(1, n));
  let at = start;
  return phrases.map((p, i) => {
    const wanted = at + Math.max(floor, (span * p.length) / total);
    const e = i === n - 1 ? end : Math.min(wanted, end - floor * (n - 1 - i));
    const out: [number, number] = [at, e];
    at = e;
    return out;
  });
}

interface Turn {
  text: string;
  speaker?: string;
  start_sec?: number;
  end_sec?: number;
}

export interface ScriptTurn {
  text?: string;
  content?: string;
  speaker?: string;
  start_sec?: number;
  end_sec?: number;
}

function turnsOf(script: string | ScriptTurn[]): Turn[] {
  if (Array.isArray(script)) {
    return script
      .map((t) => ({ text: String(t.text ?? t.content ?? '').trim(), speaker: t.speaker, start_sec: num(t.start_sec), end_sec: num(t.end_sec) }))
      .filter((t) => t.text);
  }
  const pairs = [...script.matchAll(/\[([^\]]+)\]\s*:\s*([^[]*)/g)].map((m) => ({ speaker: m[1]!.trim(), text: m[2]!.trim() })).filter((t) => t.text);
  if (pairs.length) return pairs;
  return script
    .split('\n')
    .map((l) => parseSpeakerLine(l))
    .filter((t) => t.text);
}

export function buildTimedSegmentsFromScript(
  script: string | ScriptTurn[],
  totalSec: number,
  third?: string | number,
  fourth?: number,
  fifth = 9,
): TimedCaptionSegment[] {
  let prefix = 'dt';
  let offset = 0;
  let maxWords = fifth;
  if (typeof third === 'number') {
    offset = third;
    maxWords = typeof fourth === 'number' && fourth > 0 ? fourth : 9;
  } else {
    if (third) prefix = third;
    offset = num(fourth) ?? 0;
  }
  const T = Math.max(0, num(totalSec) ?? 0);
  const turns = turnsOf(script);
  const timed = turns.some((t) => t.end_sec !== undefined && t.end_sec > (T <= 10 ? 2 : 10));
  const chars = turns.reduce((n, t) => n + t.text.length, 0) || 1;
  const phrasesOf = turns.map((t) => splitIntoPhrases(t.text, maxWords));
  // Untimed turns lie within [0, T]: each keeps room for the minimums of the
  // turns after it (0.5 s a turn, 0.4 s a phrase). A T too short for them
  // drops the turn's 0.5 s first, then shrinks the phrases' 0.4 s evenly. A
  // total that is not positive bounds nothing: turns follow each other.
  const bounded = T > 0;
  const sum = (xs: number[]) => xs.reduce((a, b) => a + b, 0);
  let floors = phrasesOf.map((p) => Math.max(SPAN_MIN_SEC, PHRASE_MIN_SEC * p.length));
  if (bounded && sum(floors) > T) floors = phrasesOf.map((p) => PHRASE_MIN_SEC * p.length);
  const floorSum = sum(floors);
  const scale = bounded && floorSum > T ? T / floorSum : 1;
  let reserve = floorSum * scale;
  const out: TimedCaptionSegment[] = [];
  let cursor = 0;
  turns.forEach((turn, ti) => {
    let start: number;
    let end: number;
    if (timed) {
      start = Math.max(0, turn.start_sec ?? cursor);
      end = Math.max(start + SPAN_MIN_SEC, turn.end_sec ?? start + SPAN_MIN_SEC);
    } else {
      const floor = floors[ti]! * scale;
      reserve -= floor;
      start = cursor;
      const len = Math.max(TURN_MIN_SEC, (T * turn.text.length) / chars, floor);
      if (!bounded) end = start + len;
      else end = ti === turns.length - 1 ? T : Math.max(start + floor, Math.min(start + len, T - reserve));
    }
    cursor = end;
    const phrases = phrasesOf[ti]!;
    phraseTimes(phrases, start, end).forEach(([s, e], pi) => {
      // the words fill their phrase and never reach into the next one
      const words = spreadWords(phrases[pi]!, s, e, 0).map((w) => ({ ...w, start: r2(w.start + offset), end: r2(w.end + offset) }));
      out.push({ id: `${prefix}_${ti}_${pi}`, start: r2(s + offset), end: r2(e + offset), text: phrases[pi]!, speaker: turn.speaker, words });
    });
  });
  return out;
}

interface SegmentIn {
  id?: unknown;
  start?: unknown;
  end?: unknown;
  text?: unknown;
  words?: unknown;
  [key: string]: unknown;
}

export function splitLongSegments(segments: SegmentIn[], maxWords = 9): TimedCaptionSegment[] {
  const out: TimedCaptionSegment[] = [];
  segments.forEach((seg, si) => {
    const { speaker, text } = parseSpeakerLine(String(seg.text ?? ''));
    const words = Array.isArray(seg.words) ? (seg.words as Record<string, unknown>[]) : [];
    let start = num(seg.start);
    const firstWord = num(words[0]?.start);
    if (firstWord !== undefined && firstWord > 0.2 && (start === undefined || start === 0 || start < 0.1)) start = Math.max(0, r2(firstWord - 0.05));
    const s0 = start ?? 0;
    const marks = (text.match(/[.?!;]/g) ?? []).length;
    if (wordsOf(text).length <= maxWords + 1 && marks < 2) {
      out.push({ ...(seg as TimedCaptionSegment), text, start: s0, speaker: speaker ?? (seg.speaker as string | undefined) });
      return;
    }
    const segEnd = num(seg.end) ?? s0 + 2;
    const phrases = splitIntoPhrases(text, maxWords);
    const total = phrases.reduce((n, p) => n + p.length, 0) || 1;
    const id = seg.id !== undefined && seg.id !== null && seg.id !== '' ? String(seg.id) : 'seg_' + si;
    let used = 0;
    let at = s0;
    phrases.forEach((phrase, pi) => {
      const n = wordsOf(phrase).length;
      let ps: number;
      let pe: number;
      let pw: TimedCaptionWord[];
      if (words.length && used + n <= words.length) {
        const mine = words.slice(used, used + n);
        used += n;
        ps = num(mine[0]!.start) ?? at;
        pe = num(mine[n - 1]!.end) ?? ps;
        pw = mine.map((w) => ({ word: String(w.word ?? '').trim(), start: num(w.start) ?? ps, end: num(w.end) ?? pe, probability: num(w.probability) ?? 0.99 }));
      } else {
        ps = at;
        pe = pi === phrases.length - 1 ? segEnd : at + Math.max(0.4, ((segEnd - s0) * phrase.length) / total);
        pw = spreadWords(phrase, ps, Math.max(pe, ps + 0.4));
      }
      pe = Math.max(pe, ps + 0.4);
      at = pe;
      out.push({ id: `${id}_s${pi}`, start: r2(ps), end: r2(pe), text: phrase, speaker, words: pw.map((w) => ({ ...w, start: r2(w.start), end: r2(w.end) })) });
    });
  });
  return out;
}
