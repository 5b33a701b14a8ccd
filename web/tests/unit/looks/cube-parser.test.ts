import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseCubeLut } from '@/looks/cube-parser';
import { parseCubeLutAsync, resetCubeWorkerForTests, WORKER_FALLBACK_MS } from '@/looks/cube-worker';

/** A size-2 table text: entry i is (i/10, i/10 + 0.01, i/10 + 0.02). */
function table2(head = 'LUT_3D_SIZE 2'): string {
  const rows = Array.from({ length: 8 }, (_, i) => `${(i / 10).toFixed(2)} ${(i / 10 + 0.01).toFixed(2)} ${(i / 10 + 0.02).toFixed(2)}`);
  return `${head}\n${rows.join('\n')}\n`;
}

describe('parseCubeLut', () => {
  it.each([
    ['no size line reads as 33', '0 0 0\n', 33, 'given'],
    ['size 0 reads as 33', 'LUT_3D_SIZE 0\n0 0 0\n', 33, 'given'],
    ['size is case-insensitive', 'lut_3d_size 17\n', 17, 'given'],
    ['quoted title', 'TITLE "Warm Look"\nLUT_3D_SIZE 2\n', 2, 'Warm Look'],
    ['unquoted title to the line end', 'TITLE plain name\r\nLUT_3D_SIZE 2\n', 2, 'plain name'],
  ])('%s', (_name, text, size, title) => {
    const lut = parseCubeLut(text, 'given');
    expect(lut.size).toBe(size);
    expect(lut.title).toBe(title);
    expect(lut.data.length).toBe(size ** 3 * 4);
    expect(lut.lut3DData.length).toBe(size ** 3 * 4);
    expect([lut.stripWidth, lut.stripHeight]).toEqual([size * size, size]);
    expect(lut.uint8Data.length).toBe(size ** 3 * 4);
  });

  it('gives a 17-point header a 289 x 17 strip', () => {
    const lut = parseCubeLut('LUT_3D_SIZE 17\n', '');
    expect([lut.stripWidth, lut.stripHeight]).toEqual([289, 17]);
  });

  it.each([
    ['empty', ''],
    ['not text', 42 as unknown as string],
  ])('refuses %s content', (_n, text) => {
    expect(() => parseCubeLut(text, '')).toThrow('Invalid or empty LUT content');
  });

  it.each([1, 257, 100000])('refuses LUT_3D_SIZE %i instead of allocating it', (n) => {
    expect(() => parseCubeLut(`LUT_3D_SIZE ${n}\n0 0 0\n`, '')).toThrow(`LUT_3D_SIZE ${n} is outside 2..256`);
  });

  it('puts every entry in file order into all three arrays (red fastest)', () => {
    const lut = parseCubeLut(table2(), '');
    for (let i = 0; i < 8; i++) {
      const v = i / 10;
      expect(lut.data[i * 4]).toBeCloseTo(v, 6);
      expect(lut.data[i * 4 + 1]).toBeCloseTo(v + 0.01, 6);
      expect(lut.data[i * 4 + 3]).toBe(1);
      expect(lut.lut3DData[i * 4]).toBe(Math.round(v * 255));
      expect(lut.lut3DData[i * 4 + 3]).toBe(255);
      const r = i % 2;
      const g = Math.floor(i / 2) % 2;
      const b = Math.floor(i / 4);
      const s = (g * 4 + b * 2 + r) * 4; // row = green, column = blue x N + red
      expect(lut.uint8Data[s + 2]).toBe(Math.round((v + 0.02) * 255));
    }
  });

  it('skips comments and keywords inside the data, and never applies their values', () => {
    const rows = table2().split('\n');
    rows.splice(3, 0, '# a comment', 'DOMAIN_MIN 0.5 0.5 0.5', '  TITLE "late"', 'LUT_1D_SIZE 4');
    const lut = parseCubeLut(rows.join('\n'), '');
    expect(lut.title).toBe('late'); // the first TITLE match, wherever it is
    expect(lut.data[2 * 4]).toBeCloseTo(0.2, 6);
    expect(lut.data[7 * 4]).toBeCloseTo(0.7, 6);
  });

  it('reads exponents, signs and stray characters; skips short or non-number lines', () => {
    const text = ['LUT_3D_SIZE 2', '1e-1 +0.5 -0.25', '0.3 0.3', 'x y z', '- . .', '\t0.4x\t0.5  0.6  extra', '2.5E-1 1 1'].join('\n');
    const lut = parseCubeLut(text, '');
    expect(Array.from(lut.data.slice(0, 3))).toEqual([0.1, 0.5, -0.25].map(Math.fround));
    expect(lut.lut3DData[2]).toBe(0); // negative clamps to 0
    expect(Array.from(lut.data.slice(4, 7))).toEqual([0.4, 0.5, 0.6].map(Math.fround));
    expect(lut.data[8]).toBeCloseTo(0.25, 6);
    expect(lut.data[12 + 3]).toBe(0); // not filled: left black
  });

  it('stops after N³ entries and leaves missing ones black', () => {
    const extra = table2() + '0.9 0.9 0.9\n';
    expect(parseCubeLut(extra, '').data[7 * 4]).toBeCloseTo(0.7, 6);
    const short = parseCubeLut('LUT_3D_SIZE 2\n1 1 1\n', '');
    expect(Array.from(short.lut3DData.slice(4, 8))).toEqual([0, 0, 0, 0]);
  });
});

describe('parseCubeLutAsync without a usable worker', () => {
  const g = globalThis as unknown as { Worker?: unknown };
  afterEach(() => {
    resetCubeWorkerForTests();
    delete g.Worker;
    vi.useRealTimers();
  });

  it('parses here when there is no Worker', async () => {
    const lut = await parseCubeLutAsync(table2(), 't');
    expect(lut.size).toBe(2);
  });

  it('falls back to the sync parser 400 ms after posting when the worker stays silent', async () => {
    vi.useFakeTimers();
    const posted: unknown[] = [];
    g.Worker = class {
      onmessage: unknown = null;
      onerror: unknown = null;
      postMessage(m: unknown) {
        posted.push(m);
      }
      terminate() {}
    };
    let result: unknown = null;
    const p = parseCubeLutAsync(table2(), 'late').then((r) => (result = r));
    expect(posted).toEqual([{ taskId: expect.any(Number), cubeContent: table2(), title: 'late' }]);
    await vi.advanceTimersByTimeAsync(WORKER_FALLBACK_MS - 1);
    expect(result).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await p;
    expect((result as { title: string }).title).toBe('late');
  });

  it('parses at once when posting throws, and after a worker error makes a new worker', async () => {
    let made = 0;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    g.Worker = class {
      onmessage: ((e: unknown) => void) | null = null;
      onerror: ((e: unknown) => void) | null = null;
      constructor() {
        made++;
      }
      postMessage() {
        this.onerror?.({ message: 'boom' });
        throw new Error('cannot post');
      }
      terminate() {}
    };
    expect((await parseCubeLutAsync(table2(), 'a')).size).toBe(2);
    expect(warn.mock.calls.some((c) => c[0] === '[cubeWorker] Worker error, fallback to sync parser:')).toBe(true);
    await parseCubeLutAsync(table2(), 'b');
    expect(made).toBe(2);
  });

  it('falls back to sync when creating the worker throws', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    g.Worker = class {
      constructor() {
        throw new Error('no workers here');
      }
    };
    expect((await parseCubeLutAsync(table2(), 'a')).size).toBe(2);
    expect(warn.mock.calls[0]?.[0]).toBe('[cubeWorker] Worker instantiation fallback to sync parser:');
  });

  it('rejects empty content like the sync parser', async () => {
    await expect(parseCubeLutAsync('', 'a')).rejects.toThrow('Invalid or empty LUT content');
  });
});
