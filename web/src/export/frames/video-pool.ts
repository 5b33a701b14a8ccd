// Hidden video elements for the video clips of a track timeline, one per media URL.

export const SEEK_THRESHOLD_SEC = 0.04;

interface PoolEntry {
  el: HTMLVideoElement;
  hasData: boolean;
  seeking: boolean;
}

/** Whether a clip video must be sought: more than the threshold away and not already seeking. */
export function needsSeek(current: number, target: number, seeking: boolean): boolean {
  return !seeking && Math.abs(current - target) > SEEK_THRESHOLD_SEC;
}

/**
 * How long a sought element may take to show its new picture once the seek has
 * ended. WebKitGTK never announces a paused element's picture, so each element
 * pays this once; a busy Chromium announces it, late.
 */
export const FRAME_SHOWN_LIMIT_MS = 2_000;

// elements whose new picture never got announced: later seeks do not wait for it,
// until an announcement comes after all (the engine was only slow)
const unannounced = new WeakSet<HTMLVideoElement>();

/**
 * How long an export waits for a sought video's picture. A busy machine can
 * take seconds for one seek; a picture that never comes fails the export
 * rather than writing a stale or empty frame.
 */
export const SEEK_LIMIT_MS = 60_000;

export const VIDEO_FRAME_FAILED = (sec: number, sceneLabel?: string) =>
  'Video' + (sceneLabel ? ' của phân cảnh ' + sceneLabel : '') + ' không hiện được khung hình tại giây ' + sec.toFixed(2) +
  '; đã dừng xuất để tránh tạo khung hình sai.';

/**
 * Seeks `v` to `target` s and waits until its picture is there (at most
 * `limitMs`): the end of the last seek, then the new frame shown, since a busy
 * engine can end the seek before the element paints its new picture. Answers
 * whether the picture came.
 */
export function seekVideo(v: HTMLVideoElement, target: number, limitMs = SEEK_LIMIT_MS): Promise<boolean> {
  const there = Math.abs(v.currentTime - target) <= 0.02;
  if (there && !v.seeking && v.readyState >= 2) return Promise.resolve(true);
  return new Promise((resolve) => {
    let ended = false;
    let shown = unannounced.has(v) || typeof v.requestVideoFrameCallback !== 'function';
    let shownTimer: ReturnType<typeof setTimeout> | undefined;
    const finish = (came: boolean) => {
      clearTimeout(timer);
      clearTimeout(shownTimer);
      v.removeEventListener('seeked', seeked);
      resolve(came);
    };
    const check = () => {
      if (ended && shown) finish(true);
    };
    let gaveUp = false;
    if (!shown)
      v.requestVideoFrameCallback(() => {
        if (gaveUp) unannounced.delete(v);
        shown = true;
        check();
      });
    // An earlier seek's event (the preload's rewind) can come while this one
    // runs: only the end of the last seek counts.
    const seeked = () => {
      if (v.seeking || ended) return;
      ended = true;
      if (!shown) {
        shownTimer = setTimeout(() => {
          gaveUp = true;
          unannounced.add(v);
          shown = true;
          check();
        }, FRAME_SHOWN_LIMIT_MS);
      }
      check();
    };
    const timer = setTimeout(() => finish(false), limitMs);
    v.addEventListener('seeked', seeked);
    if (there && v.seeking) return;
    try {
      v.currentTime = target;
    } catch {
      finish(false);
    }
  });
}

export class ExportVideoPool {
  private entries = new Map<string, PoolEntry>();

  getVideo(url: string): HTMLVideoElement {
    const known = this.entries.get(url);
    if (known) return known.el;
    const el = document.createElement('video');
    el.crossOrigin = 'anonymous';
    el.muted = true;
    el.playsInline = true;
    el.preload = 'auto';
    Object.assign(el.style, { display: 'none', position: 'absolute', pointerEvents: 'none', opacity: '0' });
    const entry: PoolEntry = { el, hasData: false, seeking: false };
    el.addEventListener('loadeddata', () => (entry.hasData = true));
    el.addEventListener('seeking', () => (entry.seeking = true));
    el.addEventListener('seeked', () => (entry.seeking = false));
    document.body.appendChild(el);
    el.src = url;
    this.entries.set(url, entry);
    return el;
  }

  hasData(url: string): boolean {
    return this.entries.get(url)?.hasData ?? false;
  }

  syncTime(url: string, t: number, rate = 1): HTMLVideoElement {
    const el = this.getVideo(url);
    const entry = this.entries.get(url)!;
    if (rate > 0 && el.playbackRate !== rate) el.playbackRate = rate;
    const d = el.duration;
    if (Number.isFinite(d) && d > 0) {
      const target = Math.min(d, Math.max(0, t));
      if (needsSeek(el.currentTime, target, entry.seeking)) {
        el.pause();
        entry.seeking = true;
        el.currentTime = target;
      }
    }
    return el;
  }

  pauseAll(): void {
    for (const { el } of this.entries.values()) el.pause();
  }

  dispose(): void {
    for (const { el } of this.entries.values()) {
      el.pause();
      el.removeAttribute('src');
      el.load();
      el.remove();
    }
    this.entries.clear();
  }
}

/** The export's one pool. */
export const exportVideoPool = new ExportVideoPool();
