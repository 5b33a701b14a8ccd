// One background worker parses .cube texts for the whole page. It is made from
// the parser's own source text (a blob URL), so there is no separate file to fetch.
import { parseCubeCore, parseCubeLut, type ParsedLut } from './cube-parser';

/** How long a request waits for the worker before it is parsed here instead. */
export const WORKER_FALLBACK_MS = 400;

interface WorkerAnswer {
  taskId: number;
  size?: number;
  title?: string;
  data?: Float32Array;
  uint8Data?: Uint8Array;
  lut3DData?: Uint8Array;
  stripWidth?: number;
  stripHeight?: number;
  error?: string;
}

interface Pending {
  resolve(lut: ParsedLut): void;
  reject(e: unknown): void;
  timer: ReturnType<typeof setTimeout>;
}

export function workerSource(): string {
  return (
    'var parseCubeCore = ' +
    parseCubeCore.toString() +
    ';\n' +
    'self.onmessage = function (e) {\n' +
    '  var m = e.data || {};\n' +
    '  if (!m.cubeContent) return;\n' +
    '  try {\n' +
    '    var r = parseCubeCore(m.cubeContent, m.title || "");\n' +
    '    self.postMessage({ taskId: m.taskId, size: r.size, title: r.title, data: r.data, uint8Data: r.uint8Data,\n' +
    '      lut3DData: r.lut3DData, stripWidth: r.stripWidth, stripHeight: r.stripHeight },\n' +
    '      [r.data.buffer, r.uint8Data.buffer, r.lut3DData.buffer]);\n' +
    '  } catch (err) {\n' +
    '    self.postMessage({ taskId: m.taskId, error: String(err && err.message || err) });\n' +
    '  }\n' +
    '};\n'
  );
}

let worker: Worker | null = null;
let workerUrl: string | null = null;
let nextTaskId = 1;
const pending = new Map<number, Pending>();

function dropWorker(): void {
  worker?.terminate();
  worker = null;
  if (workerUrl) URL.revokeObjectURL(workerUrl);
  workerUrl = null;
}

function getWorker(): Worker | null {
  if (worker) return worker;
  if (typeof Worker === 'undefined' || typeof Blob === 'undefined' || typeof URL === 'undefined') return null;
  try {
    workerUrl = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
    const w = new Worker(workerUrl);
    w.onmessage = (e: MessageEvent<WorkerAnswer>) => {
      const m = e.data;
      const task = pending.get(m?.taskId);
      if (!task) return; // already answered by the fallback
      pending.delete(m.taskId);
      clearTimeout(task.timer);
      if (m.error !== undefined) {
        task.reject(new Error(m.error));
        return;
      }
      task.resolve({
        size: m.size!,
        title: m.title!,
        data: m.data!,
        uint8Data: m.uint8Data!,
        lut3DData: m.lut3DData!,
        stripWidth: m.stripWidth!,
        stripHeight: m.stripHeight!,
      });
    };
    w.onerror = (e) => {
      console.warn('[cubeWorker] Worker error, fallback to sync parser:', (e as { message?: string })?.message ?? e);
      // Requests still waiting end through their own fallback timers.
      if (worker === w) dropWorker();
    };
    worker = w;
    return w;
  } catch (e) {
    console.warn('[cubeWorker] Worker instantiation fallback to sync parser:', e);
    dropWorker();
    return null;
  }
}

function parseHere(text: string, title: string): Promise<ParsedLut> {
  try {
    return Promise.resolve(parseCubeLut(text, title));
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Parses on the shared worker, or here when no worker can be used or it is late. */
export function parseCubeLutAsync(text: string, title = ''): Promise<ParsedLut> {
  if (typeof text !== 'string' || text.length === 0) return parseHere(text, title);
  const w = getWorker();
  if (!w) return parseHere(text, title);
  const taskId = nextTaskId++;
  return new Promise<ParsedLut>((resolve, reject) => {
    const timer = setTimeout(() => {
      if (!pending.delete(taskId)) return;
      parseHere(text, title).then(resolve, reject);
    }, WORKER_FALLBACK_MS);
    pending.set(taskId, { resolve, reject, timer });
    try {
      w.postMessage({ taskId, cubeContent: text, title });
    } catch {
      pending.delete(taskId);
      clearTimeout(timer);
      parseHere(text, title).then(resolve, reject);
    }
  });
}

/** For tests: forget the worker so that the next request makes a new one. */
export function resetCubeWorkerForTests(): void {
  dropWorker();
  for (const task of pending.values()) clearTimeout(task.timer);
  pending.clear();
}

/** For tests: whether a worker is alive. */
export function hasCubeWorker(): boolean {
  return worker !== null;
}
