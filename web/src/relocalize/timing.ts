// The timing math of a language version: languages sent out, the audio
// request's idempotency key, narration-to-audio alignment, scene boundaries,
// the `sec` time warp of config scenes, motion-system rescaling and the
// title-box text refit.

/** The default target: Vietnamese for an English source, else US English. */
export function defaultTargetLanguage(source: string): string {
  return source.startsWith('en') ? 'vi' : 'en-US';
}

/** Language codes as sent out ("kr" is "ko" outside). */
export function outgoingLanguage(code: string): string {
  return code === 'kr' ? 'ko' : code;
}

export interface AudioRequestIdentity {
  script: string;
  lang: string;
  engine: string;
  voice: string;
  rate: number;
  style: string;
}

export async function audioIdempotencyKey(projectId: string, id: AudioRequestIdentity): Promise<string> {
  const text = String(projectId) + ':' + JSON.stringify({ script: id.script, lang: id.lang, engine: id.engine, voice: id.voice, rate: id.rate, style: id.style });
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return 'vl_' + Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Words of a text: NFKC, lower case, runs of letters and digits; Han and kana one character each. */
export function alignmentTokens(text: string): string[] {
  const out: string[] = [];
  for (const run of text.normalize('NFKC').toLocaleLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []) {
    if (/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u.test(run)) {
      let rest = '';
      for (const ch of run) {
        if (/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u.test(ch)) {
          if (rest) out.push(rest);
          rest = '';
          out.push(ch);
        } else rest += ch;
      }
      if (rest) out.push(rest);
    } else out.push(run);
  }
  return out;
}

export interface TimedSegment {
  start: number;
  end: number;
  text: string;
  words?: { start: number; end: number; word: string }[];
}

export interface Alignment {
  ends: number[];
  confidence: number;
  estimated: boolean;
}

interface AudioToken {
  token: string;
  start: number;
  end: number;
}

function audioTokens(segments: TimedSegment[]): { tokens: AudioToken[]; estimated: boolean } {
  const tokens: AudioToken[] = [];
  let estimated = false;
  const spread = (text: string, start: number, end: number) => {
    const ts = alignmentTokens(text);
    const step = ts.length ? (end - start) / ts.length : 0;
    ts.forEach((token, i) => tokens.push({ token, start: start + i * step, end: start + (i + 1) * step }));
  };
  for (const seg of segments) {
    if (seg.words && seg.words.length) for (const w of seg.words) spread(w.word, w.start, w.end);
    else {
      estimated = true;
      spread(seg.text, seg.start, seg.end);
    }
  }
  return { tokens, estimated };
}

export const ALIGNMENT_TOO_LONG = 'Script/audio quá dài để căn lời trong một lượt.';

/** Scene ends from where each scene's narration was heard in the audio. */
export function alignNarrations(narrations: string[], segments: TimedSegment[], duration: number): Alignment {
  const perScene = narrations.map(alignmentTokens);
  const script = perScene.flat();
  const { tokens: audio, estimated } = audioTokens(segments);
  const n = script.length;
  const m = audio.length;
  if (n > 10000 || m > 10000 || n * m > 4000000) throw new Error(ALIGNMENT_TOO_LONG);
  // edit distance, one 16-bit row per narration token
  const rows: Uint16Array[] = [];
  for (let i = 0; i <= n; i++) {
    const row = new Uint16Array(m + 1);
    for (let j = 0; j <= m; j++) {
      if (i === 0) row[j] = j;
      else if (j === 0) row[j] = i;
      else {
        const prev = rows[i - 1]!;
        const sub = prev[j - 1]! + (script[i - 1] === audio[j - 1]!.token ? 0 : 1);
        row[j] = Math.min(sub, prev[j]! + 1, row[j - 1]! + 1);
      }
    }
    rows.push(row);
  }
  // matched audio token per narration token (-1: none)
  const match = new Int32Array(n).fill(-1);
  let matches = 0;
  for (let i = n, j = m; i > 0 || j > 0; ) {
    const cell = rows[i]![j]!;
    if (i > 0 && j > 0) {
      const same = script[i - 1] === audio[j - 1]!.token;
      if (rows[i - 1]![j - 1]! + (same ? 0 : 1) === cell) {
        if (same) {
          match[i - 1] = j - 1;
          matches++;
        }
        i--;
        j--;
        continue;
      }
    }
    if (i > 0 && rows[i - 1]![j]! + 1 === cell) i--;
    else j--;
  }
  const ends: number[] = [];
  let upTo = 0;
  for (let s = 0; s < perScene.length - 1; s++) {
    upTo += perScene[s]!.length;
    let last = -1;
    for (let i = upTo - 1; i >= upTo - perScene[s]!.length && last < 0; i--) last = match[i]!;
    let next = -1;
    for (let i = upTo; i < n && next < 0; i++) next = match[i]!;
    ends.push(last >= 0 && next >= 0 ? (audio[last]!.end + audio[next]!.start) / 2 : n ? duration * (upTo / n) : duration * ((s + 1) / perScene.length));
  }
  ends.push(duration);
  return { ends, confidence: n ? matches / n : 0, estimated };
}

/** Ends proportional to the narrations' lengths (the fallback when alignment fails). */
export function proportionalEnds(narrations: string[], duration: number): Alignment {
  const total = narrations.reduce((s, t) => s + t.length, 0);
  let acc = 0;
  const ends = narrations.map((t, i) => {
    acc += t.length;
    return i === narrations.length - 1 ? duration : total ? duration * (acc / total) : duration * ((i + 1) / narrations.length);
  });
  return { ends, confidence: 0, estimated: true };
}

export const BOUNDARY_MESSAGE = 'Mỗi scene cần ít nhất 3 giây và các điểm chia phải tăng dần trong audio.';

/** Scene boundaries in frames at 30 fps; throws when a scene is under 3 s. */
export function sceneBoundaries(ends: number[], duration: number): number[] {
  const frames = [0, ...ends.slice(0, -1).map((e) => Math.round(30 * e)), Math.ceil(30 * duration)];
  for (let i = 1; i < frames.length; i++)
    if (!Number.isFinite(frames[i]!) || frames[i]! - frames[i - 1]! < 90) throw new Error(BOUNDARY_MESSAGE);
  return frames;
}

/**
 * The localised `sec` of a config scene at time t: the main part compressed
 * into the new length, a hold, then the source's last 1.65 s at normal speed.
 * `sourceSec` is CONFIG.frames / 30, `u` the new length in seconds.
 */
export function warpedSec(t: number, sourceSec: number, u: number): number {
  const s = Math.max(0.5, sourceSec - 2.45);
  const o = Math.min(s, u - 2.45);
  if (t < o) return t * (s / o);
  if (t < u - 1.65) return s;
  return sourceSec - 1.65 + (t - (u - 1.65));
}

/** The `sec` initialiser text of that warp. */
export function warpedSecSource(sourceSec: number, u: number): string {
  const s = Math.max(0.5, sourceSec - 2.45);
  const o = Math.min(s, u - 2.45);
  return `(frame / fps) < ${o} ? (frame / fps) * (${s} / ${o}) : (frame / fps) < ${u - 1.65} ? ${s} : ${sourceSec - 1.65} + ((frame / fps) - ${u - 1.65})`;
}

export interface MotionSystem {
  start_frame: number;
  end_frame: number;
  exit_frame?: number;
  [key: string]: unknown;
}

/** Motion systems of a T-frame source at F fps moved into n frames at 30 fps: compressed, never stretched. */
export function rescaleSystems<S extends MotionSystem>(systems: S[], n: number, sourceFrames: number, sourceFps = 30): S[] {
  const F = sourceFps || 30;
  const u = n / 30;
  const A = Math.max(1, n - Math.round((Math.min(1.65, 0.27 * u) + 0.8) * 30));
  const B = Math.max(1, sourceFrames - Math.round((Math.min(1.65, (0.27 * sourceFrames) / F) + 0.8) * F));
  const r = (30 / F) * Math.min(1, A / 30 / (B / F));
  return systems.map((s) => {
    const start = Math.min(A - 1, Math.round(s.start_frame * r));
    const out: S = { ...s, start_frame: start, end_frame: Math.max(start + 1, Math.min(A, Math.round(s.end_frame * r))) };
    if (s.exit_frame !== undefined) out.exit_frame = n;
    return out;
  });
}

export const REFIT_MESSAGE = 'Chữ dịch quá dài cho bố cục scene. Hãy rút gọn chữ hiển thị (không cần rút ngắn lời dẫn).';

/** Width of a text in bold 700 Georgia at a size; without a canvas 0.6 × size per character. */
export type Measure = (text: string, size: number) => number;
export const charWidthMeasure: Measure = (text, size) => 0.6 * size * [...text].length;

/** Bold Georgia widths from a canvas when the font is installed, else the character rule. */
export function georgiaMeasure(): Measure {
  if (typeof document === 'undefined') return charWidthMeasure;
  const ctx = document.createElement('canvas').getContext('2d');
  if (!ctx) return charWidthMeasure;
  const probe = 'mmmmmmmmmmlli';
  ctx.font = '700 40px monospace';
  const fallback = ctx.measureText(probe).width;
  ctx.font = '700 40px Georgia, monospace';
  if (ctx.measureText(probe).width === fallback) return charWidthMeasure;
  return (text, size) => {
    ctx.font = `700 ${size}px Georgia`;
    return ctx.measureText(text).width;
  };
}

/** Lines of greedy word wrapping at `width`; a word wider than the box breaks between characters. */
export function wrappedLines(text: string, size: number, width: number, measure: Measure = charWidthMeasure): number {
  const words = text.split(/\s+/u).filter(Boolean);
  if (!words.length) return 0;
  let lines = 1;
  let line = '';
  for (const word of words) {
    const candidate = line ? line + ' ' + word : word;
    if (measure(candidate, size) <= width) {
      line = candidate;
      continue;
    }
    if (line) lines++;
    line = '';
    for (const ch of word) {
      if (line && measure(line + ch, size) > width) {
        lines++;
        line = ch;
      } else line += ch;
    }
  }
  return lines;
}

export interface TitleTexts {
  kicker: string;
  headline: string;
  support: string;
}

/** Font sizes that fit the title box {width, height}; throws the refit message when none do. */
export function refitTitle(
  box: { width: number; height: number },
  texts: TitleTexts,
  sizes: { headline?: number; support?: number },
  measure: Measure = charWidthMeasure,
): { headline: number; support: number } {
  let headline = sizes.headline || 64;
  let support = sizes.support || 31;
  const height = () =>
    35 * wrappedLines(texts.kicker, 25, box.width, measure) +
    70 +
    wrappedLines(texts.headline, headline, box.width, measure) * headline * 1.1 +
    wrappedLines(texts.support, support, box.width, measure) * support * 1.45;
  for (let step = 0; step < 60 && height() > box.height; step++) {
    if (headline > 30) headline = Math.max(30, headline - 2);
    else if (support > 22) support -= 1;
    else throw new Error(REFIT_MESSAGE);
  }
  if (height() > box.height) throw new Error(REFIT_MESSAGE);
  return { headline, support };
}
