// Walk-and-talk lyric chunks: the words taken four, three or fewer at a time,
// each chunk set in one of four layouts around a key word.
import type { TimedWord } from './segments';

export interface WalkTalkChunk {
  words: TimedWord[];
  layout: 1 | 2 | 3 | 4;
  index: number;
  start: number;
  end: number;
}

export const WALK_TALK_GRADIENTS = [
  'linear-gradient(135deg, #FFFFFF 0%, #94A3B8 100%)',
  'linear-gradient(135deg, #00F2FE 0%, #0072FF 100%)',
  'linear-gradient(135deg, #FF512F 0%, #F09819 100%)',
  'linear-gradient(135deg, #FFD700 0%, #FF8C00 100%)',
  'linear-gradient(135deg, #D946EF 0%, #8B5CF6 100%)',
  'linear-gradient(135deg, #FF3D00 0%, #FF9100 100%)',
  'linear-gradient(135deg, #10B981 0%, #047857 100%)',
  'linear-gradient(135deg, #F8FAFC 0%, #64748B 100%)',
];

export function walkTalkChunks(words: TimedWord[]): WalkTalkChunk[] {
  const chunks: WalkTalkChunk[] = [];
  let i = 0;
  while (i < words.length) {
    const n = words.length - i;
    const index = chunks.length;
    let take: number;
    let layout: WalkTalkChunk['layout'];
    if (n >= 4) {
      const turn = index % 3;
      take = turn === 0 ? 4 : 3;
      layout = turn === 0 ? 1 : turn === 1 ? 4 : 2;
    } else if (n === 3) {
      take = 3;
      layout = index % 2 === 0 ? 2 : 4;
    } else {
      take = n;
      layout = 3;
    }
    const part = words.slice(i, i + take);
    chunks.push({ words: part, layout, index, start: part[0]!.start, end: part[part.length - 1]!.end });
    i += take;
  }
  return chunks;
}

/** The preview's chunk: the one whose widened span holds t, else the next to come, else the last. */
export function previewChunk(chunks: WalkTalkChunk[], t: number): WalkTalkChunk | undefined {
  return (
    chunks.find((c) => c.start - 0.05 <= t && t <= c.end + 0.15) ?? chunks.find((c) => c.start > t) ?? chunks[chunks.length - 1]
  );
}

/** The export's chunk: started, and its successor not yet. */
export function exportChunk(chunks: WalkTalkChunk[], t: number): WalkTalkChunk | undefined {
  let found: WalkTalkChunk | undefined;
  for (const c of chunks) if (c.start <= t) found = c;
  return found ?? chunks[0];
}

/** Index of the key word inside a chunk of the given layout. */
export function keyWordIndex(chunk: WalkTalkChunk): number {
  if (chunk.layout === 4) return Math.min(2, chunk.words.length - 1);
  if (chunk.layout === 3) return chunk.words.length - 1;
  return Math.min(1, chunk.words.length - 1);
}

const NOT_A_COLOUR = new Set(['auto', 'dynamic', 'multi']);

/** The key word's paint: its own colour, else the highlight, else the chunk's gradient. */
export function keyWordPaint(word: { color?: unknown } | undefined, highlight: string | undefined, chunkIndex: number): string {
  const own = typeof word?.color === 'string' ? word.color : '';
  if (own && !NOT_A_COLOUR.has(own.toLowerCase())) return own;
  if (highlight && !NOT_A_COLOUR.has(highlight.toLowerCase())) return highlight;
  return WALK_TALK_GRADIENTS[chunkIndex % WALK_TALK_GRADIENTS.length]!;
}

/** The two colours of one of our gradient texts. */
export function gradientStops(paint: string): [string, string] | null {
  const m = paint.match(/#[0-9a-f]{3,8}/gi);
  return paint.includes('gradient') && m && m.length >= 2 ? [m[0]!, m[m.length - 1]!] : null;
}

/** Rows of the scattered lyric layout: fixed splits up to 8 words, else 15 %, 30 %, 25 % and the rest. */
export function scatterRows<T>(words: T[]): T[][] {
  const fixed: Record<number, number[]> = {
    1: [1],
    2: [1, 1],
    3: [1, 2],
    4: [2, 2],
    5: [2, 1, 2],
    6: [2, 2, 2],
    7: [2, 2, 2, 1],
    8: [2, 2, 2, 2],
  };
  const n = words.length;
  let sizes = fixed[n];
  if (!sizes) {
    const a = Math.max(1, Math.round(n * 0.15));
    const b = Math.max(1, Math.round(n * 0.3));
    const c = Math.max(1, Math.round(n * 0.25));
    sizes = [a, b, c, Math.max(0, n - a - b - c)];
  }
  const rows: T[][] = [];
  let i = 0;
  for (const s of sizes) {
    if (s > 0) rows.push(words.slice(i, i + s));
    i += s;
  }
  return rows;
}

export const SCATTER_SCALES = [1.45, 0.92, 1.38, 1.05];
export const SCATTER_ALIGN: ('left' | 'center' | 'right')[] = ['left', 'center', 'right', 'center'];
