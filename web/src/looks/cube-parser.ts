// The .cube reader. `parseCubeCore` is self-contained (no imports, no outside
// names) because the background worker runs its source text as it stands.

/** One parsed look-up table; every array is owned by the record. */
export interface ParsedLut {
  size: number;
  title: string;
  /** N³ × (r, g, b, 1) floats in file order. */
  data: Float32Array;
  /** N³ × (r, g, b, 255) bytes in file order. */
  lut3DData: Uint8Array;
  /** The 2D strip (N tiles of N × N side by side, one per blue level). */
  uint8Data: Uint8Array;
  stripWidth: number;
  stripHeight: number;
}

export const EMPTY_LUT_TEXT = 'Invalid or empty LUT content';

/** The largest edge accepted: 256³ entries already take 1 GiB of floats. */
export const MAX_LUT_SIZE = 256;

export function lutSizeError(size: number): string {
  return `LUT_3D_SIZE ${size} is outside 2..${MAX_LUT_SIZE}`;
}

export function parseCubeCore(text: string, fallbackTitle: string): ParsedLut {
  if (typeof text !== 'string' || text.length === 0) throw new Error('Invalid or empty LUT content');
  const sizeMatch = /LUT_3D_SIZE[ \t]+(\d+)/i.exec(text);
  let size = sizeMatch ? parseInt(sizeMatch[1] as string, 10) : 33;
  if (size === 0) size = 33;
  // A bad size would allocate gigabytes or address nothing: refuse it.
  if (!(size >= 2 && size <= 256)) throw new Error('LUT_3D_SIZE ' + size + ' is outside 2..256');
  const titleMatch = /TITLE[ \t]+"?([^"\r\n]*)/i.exec(text);
  const title = titleMatch ? (titleMatch[1] as string) : fallbackTitle;

  const total = size * size * size;
  const data = new Float32Array(total * 4);
  const lut3DData = new Uint8Array(total * 4);
  const stripWidth = size * size;
  const stripHeight = size;
  const uint8Data = new Uint8Array(stripWidth * stripHeight * 4);
  const values = [0, 0, 0];

  // Plain decimals without the general conversion; an exponent hands the whole token to Number().
  function readNumber(start: number, end: number): number {
    let i = start;
    let sign = 1;
    const first = text.charCodeAt(i);
    if (first === 45) {
      sign = -1;
      i++;
    } else if (first === 43) {
      i++;
    }
    let whole = 0;
    let frac = 0;
    let scale = 1;
    let seenDot = false;
    let digits = 0;
    for (; i < end; i++) {
      const c = text.charCodeAt(i);
      if (c >= 48 && c <= 57) {
        digits++;
        if (seenDot) {
          frac = frac * 10 + (c - 48);
          scale *= 10;
        } else {
          whole = whole * 10 + (c - 48);
        }
      } else if (c === 46 && !seenDot) {
        seenDot = true;
      } else if (c === 101 || c === 69) {
        return Number(text.slice(start, end));
      }
    }
    if (digits === 0) return NaN;
    return sign * (whole + frac / scale);
  }

  let entry = 0;
  let pos = 0;
  const len = text.length;
  while (pos < len && entry < total) {
    let lineEnd = text.indexOf('\n', pos);
    if (lineEnd < 0) lineEnd = len;
    let a = pos;
    let b = lineEnd;
    pos = lineEnd + 1;
    while (a < b && text.charCodeAt(a) <= 32) a++;
    while (b > a && text.charCodeAt(b - 1) <= 32) b--;
    if (a >= b) continue;
    const head = text.charCodeAt(a);
    if (head === 35 || (head >= 65 && head <= 90) || (head >= 97 && head <= 122)) continue;
    let count = 0;
    let i = a;
    while (i < b && count < 3) {
      while (i < b && text.charCodeAt(i) <= 32) i++;
      const tokenStart = i;
      while (i < b && text.charCodeAt(i) > 32) i++;
      if (i > tokenStart) values[count++] = readNumber(tokenStart, i);
    }
    if (count < 3) continue;
    const r = values[0] as number;
    const g = values[1] as number;
    const bl = values[2] as number;
    if (r !== r || g !== g || bl !== bl) continue;
    const o = entry * 4;
    data[o] = r;
    data[o + 1] = g;
    data[o + 2] = bl;
    data[o + 3] = 1;
    const rb = Math.min(255, Math.max(0, Math.round(r * 255)));
    const gb = Math.min(255, Math.max(0, Math.round(g * 255)));
    const bb = Math.min(255, Math.max(0, Math.round(bl * 255)));
    lut3DData[o] = rb;
    lut3DData[o + 1] = gb;
    lut3DData[o + 2] = bb;
    lut3DData[o + 3] = 255;
    const ri = entry % size;
    const gi = Math.floor(entry / size) % size;
    const bi = Math.floor(entry / (size * size));
    const s = (gi * stripWidth + bi * size + ri) * 4;
    uint8Data[s] = rb;
    uint8Data[s + 1] = gb;
    uint8Data[s + 2] = bb;
    uint8Data[s + 3] = 255;
    entry++;
  }
  return { size, title, data, lut3DData, uint8Data, stripWidth, stripHeight };
}

/** Parses a .cube text on the calling thread. */
export function parseCubeLut(text: string, title = ''): ParsedLut {
  return parseCubeCore(text, title);
}
