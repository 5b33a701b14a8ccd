// Native frames travel as the encoder's own BT.709 studio-range 4:2:0 planes:
// 1.5 bytes a pixel instead of RGBA's 4. The web view's cost of handing a body
// to the core grows with its size, and FFmpeg then converts nothing. The
// conversion runs in a worker, so the next frame is drawn meanwhile.

/**
 * RGBA (alpha ignored: export frames are opaque) into Y, then U, then V.
 * Chroma is the 2×2 average. Sides must be even. Self-contained (as is
 * `i420Bytes`): the worker runs its source text.
 */
export function rgbaToI420(rgba: Uint8ClampedArray | Uint8Array, width: number, height: number, out: Uint8Array): void {
  const area = width * height;
  const uAt = area;
  const vAt = area + (area >> 2);
  const half = width >> 1;
  for (let y = 0; y < height; y += 2) {
    const row0 = y * width;
    const row1 = row0 + width;
    const chromaRow = (y >> 1) * half;
    for (let x = 0; x < width; x += 2) {
      const p0 = (row0 + x) << 2;
      const p1 = p0 + 4;
      const p2 = (row1 + x) << 2;
      const p3 = p2 + 4;
      const r0 = rgba[p0]!, g0 = rgba[p0 + 1]!, b0 = rgba[p0 + 2]!;
      const r1 = rgba[p1]!, g1 = rgba[p1 + 1]!, b1 = rgba[p1 + 2]!;
      const r2 = rgba[p2]!, g2 = rgba[p2 + 1]!, b2 = rgba[p2 + 2]!;
      const r3 = rgba[p3]!, g3 = rgba[p3 + 1]!, b3 = rgba[p3 + 2]!;
      out[row0 + x] = (16.5 + 0.182586 * r0 + 0.614231 * g0 + 0.062007 * b0) | 0;
      out[row0 + x + 1] = (16.5 + 0.182586 * r1 + 0.614231 * g1 + 0.062007 * b1) | 0;
      out[row1 + x] = (16.5 + 0.182586 * r2 + 0.614231 * g2 + 0.062007 * b2) | 0;
      out[row1 + x + 1] = (16.5 + 0.182586 * r3 + 0.614231 * g3 + 0.062007 * b3) | 0;
      const r = (r0 + r1 + r2 + r3) * 0.25;
      const g = (g0 + g1 + g2 + g3) * 0.25;
      const b = (b0 + b1 + b2 + b3) * 0.25;
      const c = chromaRow + (x >> 1);
      out[uAt + c] = (128.5 - 0.100644 * r - 0.338572 * g + 0.439216 * b) | 0;
      out[vAt + c] = (128.5 + 0.439216 * r - 0.398942 * g - 0.040274 * b) | 0;
    }
  }
}

export function i420Bytes(width: number, height: number): number {
  return width * height + 2 * ((width * height) >> 2);
}

function workerSource(): string {
  return (
    'var rgbaToI420 = ' +
    rgbaToI420.toString() +
    ';\nvar i420Bytes = ' +
    i420Bytes.toString() +
    ';\n' +
    'self.onmessage = function (e) {\n' +
    '  var m = e.data;\n' +
    '  try {\n' +
    '    var out = new Uint8Array(i420Bytes(m.width, m.height));\n' +
    '    rgbaToI420(new Uint8Array(m.pixels), m.width, m.height, out);\n' +
    '    self.postMessage({ id: m.id, planes: out.buffer }, [out.buffer]);\n' +
    '  } catch (err) {\n' +
    '    self.postMessage({ id: m.id, error: String(err && err.message || err) });\n' +
    '  }\n' +
    '};\n'
  );
}

export interface PlaneConverter {
  /** The frame's planes; `pixels` is handed over (its buffer is moved to the worker). */
  convert(pixels: Uint8ClampedArray<ArrayBuffer>, width: number, height: number): Promise<Uint8Array<ArrayBuffer>>;
  close(): void;
}

function convertHere(pixels: Uint8ClampedArray, width: number, height: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(i420Bytes(width, height));
  rgbaToI420(pixels, width, height, out);
  return out;
}

/**
 * One converter for one export. Its worker must first convert a small frame
 * (within `readyMs`); without one the frames are converted on this thread.
 */
export async function startPlaneConverter(readyMs = 3_000): Promise<PlaneConverter> {
  let worker: Worker | null = null;
  let url: string | null = null;
  let nextId = 1;
  const pending = new Map<number, { resolve(b: Uint8Array<ArrayBuffer>): void; reject(e: Error): void }>();
  const drop = (why: string) => {
    worker?.terminate();
    worker = null;
    if (url) URL.revokeObjectURL(url);
    url = null;
    for (const p of pending.values()) p.reject(new Error(why));
    pending.clear();
  };
  const inWorker = (w: Worker, pixels: Uint8ClampedArray<ArrayBuffer>, width: number, height: number) => {
    const id = nextId++;
    return new Promise<Uint8Array<ArrayBuffer>>((resolve, reject) => {
      pending.set(id, { resolve, reject });
      w.postMessage({ id, pixels: pixels.buffer, width, height }, [pixels.buffer]);
    });
  };
  try {
    if (typeof Worker !== 'undefined' && typeof Blob !== 'undefined') {
      url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
      const w = new Worker(url);
      worker = w;
      w.onmessage = (e: MessageEvent<{ id: number; planes?: ArrayBuffer; error?: string }>) => {
        const task = pending.get(e.data.id);
        if (!task) return;
        pending.delete(e.data.id);
        if (e.data.planes) task.resolve(new Uint8Array(e.data.planes));
        else task.reject(new Error('Không chuyển được khung hình: ' + (e.data.error ?? '')));
      };
      w.onerror = (e) => {
        console.warn('[Export] Frame conversion worker failed:', e.message);
        drop('Không chuyển được khung hình: bộ chuyển đổi đã dừng');
      };
      const probe = new Uint8ClampedArray([255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255]);
      let timer: ReturnType<typeof setTimeout> | undefined;
      const ready = await Promise.race([
        inWorker(w, probe, 2, 2).then((b) => b.length === 6, () => false),
        new Promise<boolean>((r) => (timer = setTimeout(() => r(false), readyMs))),
      ]);
      clearTimeout(timer);
      if (!ready) drop('no worker');
    }
  } catch (e) {
    console.warn('[Export] No frame conversion worker, converting in the page:', e);
    drop('no worker');
  }
  return {
    convert(pixels, width, height) {
      return worker ? inWorker(worker, pixels, width, height) : Promise.resolve(convertHere(pixels, width, height));
    },
    close() {
      drop('Không chuyển được khung hình: bản xuất đã kết thúc');
    },
  };
}
