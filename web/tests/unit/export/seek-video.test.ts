// When a sought scene video may be drawn: the end of the last seek, then its new picture.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FRAME_SHOWN_LIMIT_MS, seekVideo } from '@/export/frames';

/** An element's seeking surface, moved by hand as the engine would. */
class Video extends EventTarget {
  seeking = false;
  readyState = 4;
  assigned: number[] = [];
  private time = 0;
  private frameCallbacks: (() => void)[] = [];
  constructor(readonly announces = true) {
    super();
    if (!announces) (this as { requestVideoFrameCallback?: unknown }).requestVideoFrameCallback = undefined;
  }
  get currentTime() {
    return this.time;
  }
  set currentTime(t: number) {
    this.assigned.push(t);
    this.time = t;
    this.seeking = true;
  }
  requestVideoFrameCallback(cb: () => void) {
    this.frameCallbacks.push(cb);
    return this.frameCallbacks.length;
  }
  endSeek() {
    this.seeking = false;
    this.dispatchEvent(new Event('seeked'));
  }
  /** A seeked event of an earlier seek, handed out while a later one runs. */
  staleSeeked() {
    this.dispatchEvent(new Event('seeked'));
  }
  showFrame() {
    const cbs = this.frameCallbacks;
    this.frameCallbacks = [];
    for (const cb of cbs) cb();
  }
}

function watch(p: Promise<boolean>): { done: () => boolean; came: () => boolean | undefined } {
  let settled = false;
  let came: boolean | undefined;
  void p.then((c) => ((settled = true), (came = c)));
  return { done: () => settled, came: () => came };
}

const el = (v: Video) => v as unknown as HTMLVideoElement;

describe('seeking a scene video', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('waits past an earlier seek’s event and for the new picture', async () => {
    const v = new Video();
    const w = watch(seekVideo(el(v), 1.3));
    expect(v.assigned).toEqual([1.3]);
    v.staleSeeked();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.done()).toBe(false);
    v.endSeek();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.done()).toBe(false);
    v.showFrame();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.came()).toBe(true);
  });

  it('does not start again a seek to the asked time that is still running', async () => {
    const v = new Video();
    v.currentTime = 0;
    const w = watch(seekVideo(el(v), 0));
    expect(v.assigned).toEqual([0]);
    v.showFrame();
    v.endSeek();
    await vi.advanceTimersByTimeAsync(0);
    expect(w.done()).toBe(true);
    // there, not seeking, with data: nothing to wait for
    await expect(seekVideo(el(v), 0.01)).resolves.toBe(true);
    expect(v.assigned).toEqual([0]);
  });

  it.each([
    ['an element without frame callbacks', false],
    ['an element whose new picture is never announced', true],
  ])('%s is drawn once its seek ends, after the bound at most once', async (_name, announces) => {
    const v = new Video(announces);
    const first = watch(seekVideo(el(v), 2));
    v.endSeek();
    await vi.advanceTimersByTimeAsync(announces ? FRAME_SHOWN_LIMIT_MS - 1 : 0);
    expect(first.done()).toBe(!announces);
    await vi.advanceTimersByTimeAsync(1);
    expect(first.came()).toBe(true);
    // later seeks of that element do not wait for the announcement again
    const second = watch(seekVideo(el(v), 3));
    v.endSeek();
    await vi.advanceTimersByTimeAsync(0);
    expect(second.done()).toBe(true);
  });

  it('an element whose picture was announced only after the bound waits for it again at its next seek', async () => {
    const v = new Video();
    const first = watch(seekVideo(el(v), 2));
    v.endSeek();
    await vi.advanceTimersByTimeAsync(FRAME_SHOWN_LIMIT_MS);
    expect(first.came()).toBe(true);
    // a busy engine: the picture of the first seek is announced after all
    v.showFrame();
    const second = watch(seekVideo(el(v), 3));
    v.endSeek();
    await vi.advanceTimersByTimeAsync(0);
    expect(second.done()).toBe(false);
    v.showFrame();
    await vi.advanceTimersByTimeAsync(0);
    expect(second.came()).toBe(true);
  });

  it('answers that no picture came for a seek that never ends within its limit', async () => {
    const v = new Video();
    const w = watch(seekVideo(el(v), 4, 3000));
    await vi.advanceTimersByTimeAsync(2999);
    expect(w.done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect([w.done(), w.came()]).toEqual([true, false]);
  });
});
