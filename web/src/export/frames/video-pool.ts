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
