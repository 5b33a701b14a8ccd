// Cleaning recognised segments against the audio itself, and reading SRT
// files into the same segment form. Pure functions, no shell.

export interface WhisperWord {
  word: string;
  start: number;
  end: number;
  score: number;
}

export interface TranscriptSegment {
  id: number;
  start: number;
  end: number;
  text: string;
  words?: WhisperWord[];
}

/** Bracketed and parenthesised non-speech tags and music signs, every occurrence. */
export const NON_SPEECH_TAGS =
  /\[\s*(?:music|applause|laughter|screaming|cheering|noise|musique|bgm|instrumental)\s*\]|\(\s*(?:music|applause|laughter)\s*\)|[♪♫♬]/gi;

export function stripNonSpeechTags(text: string): string {
  return text.replace(NON_SPEECH_TAGS, '');
}

export const round2 = (x: number): number => Math.round(x * 100) / 100;

const WINDOW = 320;
const HOP = 160;

/**
 * Segment bounds moved to where the voice starts and stops: RMS windows of
 * 320 samples every 160, a run of 4 loud windows out of 6, pads of -0.1 s and
 * +0.15 s, and moves of 0.25 s or less left alone.
 */
export function refineSegmentBounds(samples: ArrayLike<number>, rate: number, start: number, end: number): [number, number] {
  const n = samples.length;
  if (n === 0 || end <= start) return [start, end];
  const clamp = (v: number) => Math.min(Math.max(v, 0), n);
  const i = clamp(Math.floor(start * rate));
  const j = clamp(Math.floor(end * rate));
  if (i >= j || j - i < WINDOW) return [start, end];
  const rms: number[] = [];
  for (let p = i; p + WINDOW <= j; p += HOP) {
    let sum = 0;
    for (let k = p; k < p + WINDOW; k++) sum += samples[k]! * samples[k]!;
    rms.push(Math.sqrt(sum / WINDOW));
  }
  if (rms.length === 0) return [start, end];
  const sorted = [...rms].sort((a, b) => a - b);
  const peak = sorted[sorted.length - 1]!;
  if (peak < 0.005) return [start, end];
  const count = rms.length;
  const threshold = Math.max(0.012, 2.5 * sorted[Math.floor(0.15 * count)]!, 0.25 * peak);
  const loud = (k: number) => rms[k]! >= threshold;
  const run = (k: number) => {
    let c = 0;
    for (let m = k; m < k + 6; m++) if (loud(m)) c++;
    return c >= 4;
  };
  let onset = -1;
  let offset = -1;
  if (count >= 6) {
    for (let k = 0; k <= count - 6 && onset < 0; k++) if (run(k)) onset = k;
    for (let k = count - 6; k >= 0 && offset < 0; k--) if (run(k)) offset = k + 5;
  } else {
    for (let k = 0; k < count && onset < 0; k++) if (loud(k)) onset = k;
    for (let k = count - 1; k >= 0 && offset < 0; k--) if (loud(k)) offset = k;
  }
  let newStart = start;
  let newEnd = end;
  if (onset >= 0) {
    const c = Math.max(start, start + (HOP * onset) / rate - 0.1);
    if (c > start + 0.25) newStart = round2(c);
  }
  if (offset >= 0) {
    const c = Math.min(end, start + (HOP * offset + WINDOW) / rate + 0.15);
    if (c < end - 0.25) newEnd = round2(c);
  }
  return [newStart, round2(Math.max(newStart + 0.35, newEnd))];
}

interface RawWord {
  word?: unknown;
  start?: unknown;
  end?: unknown;
  score?: unknown;
}
export interface RawSegment {
  id?: unknown;
  start: number;
  end: number;
  text: string;
  words?: RawWord[] | null;
}

/** The recogniser's segments cleaned once more against the 16 kHz samples. */
export function postProcessSegments(segments: RawSegment[], samples: ArrayLike<number>): TranscriptSegment[] {
  const out: TranscriptSegment[] = [];
  segments.forEach((seg, e) => {
    const text = stripNonSpeechTags(String(seg.text ?? '')).trim();
    if (!text) return; // its id is not reused
    const [a, b] = refineSegmentBounds(samples, 16000, seg.start, seg.end);
    const r = round2(a);
    const s = round2(b);
    const words: WhisperWord[] = [];
    for (const w of seg.words ?? []) {
      const word = stripNonSpeechTags(String(w.word ?? '')).trim();
      if (word) words.push({ ...(w as WhisperWord), word });
    }
    const timed = words.length > 0 && words.some((w) => typeof w.start === 'number' && w.start > 0.05);
    let start = r;
    if (timed && words[0]!.start > 0.2) start = round2(Math.max(0, words[0]!.start - 0.05));
    if (timed) {
      for (const w of words) {
        w.start = round2(w.start);
        w.end = round2(w.end);
      }
    } else if (words.length) {
      const step = Math.max(0.08, (s - start) / words.length);
      words.forEach((w, k) => {
        w.start = round2(start + k * step);
        w.end = round2(start + (k + 1) * step);
      });
    }
    const item: TranscriptSegment = { id: e + 1, start, end: Math.max(start + 0.3, s), text };
    if (words.length) item.words = words;
    out.push(item);
  });
  return out;
}

const SRT_TIME = /(\d{1,2}):(\d{2}):(\d{2})[,.](\d{1,3})\s*-->\s*(\d{1,2}):(\d{2}):(\d{2})[,.](\d{1,3})/;

function srtSeconds(h: string, m: string, s: string, frac: string): number {
  return round2(Number(h) * 3600 + Number(m) * 60 + Number(s) + Number(frac.padEnd(3, '0')) / 1000);
}

/** An SRT file as segments with evenly spread words (score 0.99). */
export function parseSrtToSegments(srt: unknown): TranscriptSegment[] {
  if (typeof srt !== 'string' || !srt) return [];
  const blocks = srt.replace(/\r\n?/g, '\n').split(/\n\s*\n/);
  const out: TranscriptSegment[] = [];
  for (const block of blocks) {
    const lines = block
      .trim()
      .split('\n')
      .map((l) => l.trim())
      .filter((l) => l.length > 0);
    if (lines.length < 2) continue;
    const at = lines.findIndex((l) => SRT_TIME.test(l));
    if (at < 0) continue;
    const m = SRT_TIME.exec(lines[at]!)!;
    const start = srtSeconds(m[1]!, m[2]!, m[3]!, m[4]!);
    const end = srtSeconds(m[5]!, m[6]!, m[7]!, m[8]!);
    const text = stripNonSpeechTags(lines.slice(at + 1).join(' ').replace(/<[^>]*>/g, '')).trim();
    if (!text) continue;
    const pieces = text.split(/\s+/).filter(Boolean);
    const step = Math.max(0.2, end - start) / Math.max(1, pieces.length);
    const words = pieces.map((word, k) => ({
      word,
      start: round2(start + k * step),
      end: round2(start + (k + 1) * step),
      score: 0.99,
    }));
    out.push({ id: out.length + 1, start, end, text, words });
  }
  return out;
}
