// The page's side of an isolated scene frame: creates the sandboxed frame,
// hands it a private channel, sends code and frames, and answers its model
// requests. Nothing the frame sends is trusted beyond its shape.
import { FRAME_INIT, type FrameMessage, type FrameSceneConfig, type HostMessage, type SceneMediaProvider } from './protocol';

/** Where the frame's document is served (next to the page). */
export function sceneFrameUrl(): string {
  return new URL('/scene-frame.html', window.location.href).href;
}

/** Only what a scene needs: scripts, no same-origin rights, no popups, forms or navigation of the page. */
export const SCENE_FRAME_SANDBOX = 'allow-scripts';

const READY_LIMIT_MS = 20_000;
const CAPTURE_LIMIT_MS = 30_000;

/** How long a frame may take to start, to load its code and to draw one capture. */
export interface SceneFrameLimits {
  readyMs?: number;
  captureMs?: number;
}
const MODEL_LIMIT_BYTES = 256 * 1024 * 1024;

/** Loads a model file a scene asks for: GET only, never the page's own command paths. */
export async function fetchSceneModel(url: string): Promise<ArrayBuffer> {
  const u = new URL(url, window.location.href);
  const allowed = ['http:', 'https:', 'data:', 'asset:'].includes(u.protocol);
  if (!allowed || u.pathname.includes('__fennick_ipc__')) throw new Error('model address refused: ' + u.protocol);
  const res = await fetch(u.href, { method: 'GET', credentials: 'omit', redirect: 'follow' });
  if (!res.ok) throw new Error(`model not loaded (HTTP ${res.status})`);
  const bytes = await res.arrayBuffer();
  if (bytes.byteLength > MODEL_LIMIT_BYTES) throw new Error('model too large');
  return bytes;
}

function isFrameMessage(m: unknown): m is FrameMessage {
  return typeof m === 'object' && m !== null && typeof (m as { type?: unknown }).type === 'string';
}

export interface SceneFrameEvents {
  onLoaded?: (ok: boolean) => void;
  onDrawn?: (seq: number) => void;
  /** The frame left its document (a scene navigating its own frame): the connection is closed. */
  onLost?: () => void;
}

/** One connected frame. */
export class SceneFrameConnection {
  readonly iframe: HTMLIFrameElement;
  private port: MessagePort | null = null;
  private ready: Promise<boolean>;
  private queue: HostMessage[] = [];
  private captures = new Map<number, (m: Extract<FrameMessage, { type: 'captured' }>) => void>();
  private loadWaits: Array<(ok: boolean) => void> = [];
  private seq = 0;
  private closed = false;
  events: SceneFrameEvents = {};
  /** Answers the frame's media requests (the export's captures); without it every request is refused. */
  media: SceneMediaProvider | null = null;

  private readonly readyMs: number;
  private readonly captureMs: number;

  constructor(iframe: HTMLIFrameElement, limits: SceneFrameLimits = {}) {
    this.iframe = iframe;
    this.readyMs = limits.readyMs ?? READY_LIMIT_MS;
    this.captureMs = limits.captureMs ?? CAPTURE_LIMIT_MS;
    iframe.setAttribute('sandbox', SCENE_FRAME_SANDBOX);
    iframe.setAttribute('referrerpolicy', 'no-referrer');
    iframe.setAttribute('title', 'scene');
    this.ready = new Promise((resolve) => {
      // a frame document that never answers (missing, blocked) counts as a failed load
      setTimeout(() => resolve(false), this.readyMs);
      iframe.addEventListener(
        'load',
        () => {
          if (this.closed || !iframe.contentWindow) return resolve(false);
          const ch = new MessageChannel();
          this.port = ch.port1;
          ch.port1.onmessage = (e) => this.onMessage(e.data, resolve);
          iframe.contentWindow.postMessage({ type: FRAME_INIT }, '*', [ch.port2]);
        },
        { once: true },
      );
    });
    // a second document in the frame is not ours: drop it (it runs without the frame's policy)
    let loads = 0;
    iframe.addEventListener('load', () => {
      if (++loads < 2 || this.closed) return;
      this.close();
      iframe.removeAttribute('src');
      iframe.srcdoc = '';
      this.events.onLost?.();
    });
    if (!iframe.src) iframe.src = sceneFrameUrl();
  }

  private onMessage(m: unknown, resolveReady: (ok: boolean) => void) {
    if (!isFrameMessage(m) || this.closed) return;
    switch (m.type) {
      case 'ready':
        for (const q of this.queue.splice(0)) this.port?.postMessage(q);
        resolveReady(true);
        return;
      case 'loaded':
        for (const w of this.loadWaits.splice(0)) w(m.ok === true);
        this.events.onLoaded?.(m.ok === true);
        return;
      case 'drawn':
        if (typeof m.seq === 'number') this.events.onDrawn?.(m.seq);
        return;
      case 'captured': {
        const done = typeof m.id === 'number' ? this.captures.get(m.id) : undefined;
        if (done) {
          this.captures.delete(m.id);
          done(m);
        }
        return;
      }
      case 'warn':
        if (typeof m.text === 'string') console.warn(m.text.slice(0, 8000));
        return;
      case 'model':
        if (typeof m.id === 'number' && typeof m.url === 'string') void this.answerModel(m.id, m.url);
        return;
      case 'media':
        if (typeof m.id === 'number' && typeof m.url === 'string' && (m.kind === 'image' || m.kind === 'video')) {
          void this.answerMedia(m.id, { kind: m.kind, url: m.url.slice(0, 16384), sec: typeof m.sec === 'number' ? m.sec : 0 });
        }
        return;
    }
  }

  private async answerModel(id: number, url: string) {
    try {
      const bytes = await fetchSceneModel(url);
      this.port?.postMessage({ type: 'model', id, ok: true, bytes } satisfies HostMessage, [bytes]);
    } catch (e) {
      this.port?.postMessage({ type: 'model', id, ok: false, error: String((e as Error)?.message ?? e) } satisfies HostMessage);
    }
  }

  private async answerMedia(id: number, req: Parameters<SceneMediaProvider>[0]) {
    const bitmap = this.media ? await this.media(req).catch(() => null) : null;
    if (this.closed) return bitmap?.close();
    if (bitmap) this.port?.postMessage({ type: 'media', id, bitmap } satisfies HostMessage, [bitmap]);
    else this.port?.postMessage({ type: 'media', id } satisfies HostMessage);
  }

  private post(m: HostMessage) {
    if (this.closed) return;
    if (this.port && this.queue.length === 0) this.port.postMessage(m);
    else this.queue.push(m);
  }

  /** Sends the code; answers whether it evaluated to a component. */
  async load(code: string, config: FrameSceneConfig): Promise<boolean> {
    return (await this.loadScene(code, config)).ok;
  }

  /** As `load`, also telling whether the frame answered at all (false: it never started or went silent). */
  loadScene(code: string, config: FrameSceneConfig): Promise<{ ok: boolean; answered: boolean }> {
    const answer = new Promise<{ ok: boolean; answered: boolean }>((resolve) => {
      this.loadWaits.push((ok) => resolve({ ok, answered: true }));
      setTimeout(() => resolve({ ok: false, answered: false }), this.readyMs);
    });
    this.post({ type: 'load', code, config });
    return this.ready.then((ok) => (ok ? answer : { ok: false, answered: false }));
  }

  /** Draws a frame; answers its sequence number (echoed by `onDrawn`). */
  show(frame: number, isPlaying: boolean, props?: Record<string, unknown>): number {
    const seq = ++this.seq;
    this.post({ type: 'frame', frame, isPlaying, props, seq });
    return seq;
  }

  capture(frame: number, props: Record<string, unknown> | undefined, width: number, height: number): Promise<ImageBitmap> {
    const id = ++this.seq;
    // a closed frame never answers: fail now instead of after the time limit
    if (this.closed) return Promise.reject(new Error('the scene frame was closed'));
    return new Promise<ImageBitmap>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.captures.delete(id);
        reject(new Error('the scene did not draw in time'));
      }, this.captureMs);
      this.captures.set(id, (m) => {
        clearTimeout(timer);
        const b = m.bitmap;
        if (typeof ImageBitmap !== 'undefined' && b instanceof ImageBitmap && b.width === width && b.height === height) resolve(b);
        else reject(new Error(m.error ? String(m.error) : 'the scene answered no picture'));
      });
      this.post({ type: 'capture', id, frame, props });
    });
  }

  close() {
    this.closed = true;
    this.loadWaits.length = 0;
    for (const [id, done] of [...this.captures]) done({ type: 'captured', id, error: 'the scene frame was closed' });
    this.captures.clear();
    this.port?.close();
    this.port = null;
  }
}

export interface IsolatedSceneOptions {
  width: number;
  height: number;
  fps: number;
  durationInFrames?: number;
  bgColor?: string;
  hookVideoUrl?: string | null;
  sceneId?: string;
  captureRoad?: FrameSceneConfig['captureRoad'];
  /** Hands the frame the pictures and videos it shows but cannot read back. */
  media?: SceneMediaProvider;
  limits?: SceneFrameLimits;
}

export interface IsolatedSceneHandle {
  readonly width: number;
  readonly height: number;
  /** What the scene draws at `props.frame`, width x height. */
  renderFrame(props: { frame: number } & Record<string, unknown>): Promise<ImageBitmap>;
  dispose(): void;
}

/**
 * A scene drawn off-screen in its own isolated frame, for the export. Null when
 * the code does not evaluate (the evaluation warning is logged).
 */
export async function openIsolatedScene(code: string, opts: IsolatedSceneOptions): Promise<IsolatedSceneHandle | null> {
  const { width, height, fps } = opts;
  const iframe = document.createElement('iframe');
  // In the viewport but unseen (browsers pause drawing in frames scrolled away),
  // and clipped to one pixel so the page does not paint the whole frame after every capture.
  const holder = document.createElement('div');
  Object.assign(holder.style, {
    position: 'fixed',
    left: '0px',
    top: '0px',
    width: '1px',
    height: '1px',
    overflow: 'hidden',
    opacity: '0',
    pointerEvents: 'none',
    zIndex: '-1',
  });
  Object.assign(iframe.style, { position: 'absolute', left: '0px', top: '0px', width: `${width}px`, height: `${height}px`, border: '0' });
  holder.setAttribute('aria-hidden', 'true');
  iframe.tabIndex = -1;
  const conn = new SceneFrameConnection(iframe, opts.limits);
  conn.media = opts.media ?? null;
  holder.appendChild(iframe);
  document.body.appendChild(holder);
  const dispose = () => {
    conn.close();
    holder.remove();
  };
  const ok = await conn.load(code, {
    width,
    height,
    fps,
    durationInFrames: opts.durationInFrames ?? 150,
    bgColor: opts.bgColor ?? '#060B18',
    hookVideoUrl: opts.hookVideoUrl ?? null,
    videoUrl: opts.hookVideoUrl ?? null,
    sceneId: opts.sceneId,
    ...(opts.captureRoad ? { captureRoad: opts.captureRoad } : {}),
  });
  if (!ok) {
    dispose();
    return null;
  }
  return {
    width,
    height,
    renderFrame: ({ frame, ...props }) => conn.capture(frame, props, width, height),
    dispose,
  };
}
