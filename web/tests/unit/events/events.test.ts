// The page's event module: shell listeners cancelled before the shell
// answers, and the consume-once hand-off queue.
import { beforeEach, describe, expect, it } from 'vitest';
import { onPageEvent, postHandOff, subscribeShellEvent, takeHandOff } from '@/events';
import { QuotaStorage } from '../project/fakes';

type G = Record<string, unknown>;
const g = globalThis as unknown as G;

beforeEach(() => {
  const target = new EventTarget();
  g.addEventListener = target.addEventListener.bind(target);
  g.removeEventListener = target.removeEventListener.bind(target);
  g.dispatchEvent = target.dispatchEvent.bind(target);
  g.sessionStorage = new QuotaStorage();
  takeHandOff('export-project');
});

/** A shell whose `listen` answers only when the test says so. */
function slowShell() {
  const handlers = new Set<(e: { event: string; payload: unknown }) => void>();
  const pending: (() => void)[] = [];
  let unlistened = 0;
  g.__VANTREL_INTERNALS__ = {
    invoke: async () => null,
    listen: (_event: string, handler: (e: { event: string; payload: unknown }) => void) =>
      new Promise((resolve) => {
        handlers.add(handler);
        pending.push(() =>
          resolve(() => {
            unlistened++;
            handlers.delete(handler);
          }),
        );
      }),
    convertFileSrc: (p: string) => p,
    metadata: { currentWindow: { label: 'main' } },
  };
  return {
    answer: async () => {
      for (const p of pending.splice(0)) p();
      await new Promise((r) => setTimeout(r, 0));
    },
    emit: (payload: unknown) => handlers.forEach((h) => h({ event: 'whisper-download-progress', payload })),
    get listeners() {
      return handlers.size;
    },
    get unlistened() {
      return unlistened;
    },
  };
}

describe('subscribeShellEvent', () => {
  it('drops the listener once the shell answers when stopped before that, and hears nothing meanwhile', async () => {
    const shell = slowShell();
    const seen: unknown[] = [];
    const stop = subscribeShellEvent('whisper-download-progress', (p) => seen.push(p));
    stop();
    shell.emit({ percent: 1 });
    await shell.answer();
    expect(shell.unlistened).toBe(1);
    expect(shell.listeners).toBe(0);
    expect(seen).toEqual([]);
  });

  it('delivers payloads until stopped, then unlistens once', async () => {
    const shell = slowShell();
    const seen: unknown[] = [];
    const stop = subscribeShellEvent('whisper-download-progress', (p) => seen.push(p));
    await shell.answer();
    shell.emit({ percent: 5 });
    stop();
    stop();
    shell.emit({ percent: 6 });
    expect(seen).toEqual([{ percent: 5 }]);
    expect(shell.unlistened).toBe(1);
  });

  it('does nothing outside the desktop', () => {
    delete g.__VANTREL_INTERNALS__;
    expect(() => subscribeShellEvent('mcp://open-project', () => {})()).not.toThrow();
  });
});

describe('hand-off queue', () => {
  it('keeps a request for a screen that mounts later, and gives it out once', () => {
    postHandOff('open-project', { projectId: 'p1' });
    expect(g.sessionStorage && (g.sessionStorage as Storage).getItem('fennick_open_project_id')).toBe('p1');
    expect(takeHandOff('open-project')).toEqual([{ projectId: 'p1' }]);
    expect(takeHandOff('open-project')).toEqual([]);
  });

  it('a newer open-project or use-audio replaces the older; exports queue up in order', () => {
    postHandOff('use-audio', { audioUrl: 'a.mp3', audioName: 'A' });
    postHandOff('use-audio', { audioUrl: 'b.mp3', audioName: 'B' });
    postHandOff('export-project', { payload: { project_id: 'x' } });
    postHandOff('export-project', { payload: { project_id: 'y' } });
    expect(takeHandOff('use-audio')).toEqual([{ audioUrl: 'b.mp3', audioName: 'B' }]);
    expect(takeHandOff('export-project').map((r) => r.payload)).toEqual([{ project_id: 'x' }, { project_id: 'y' }]);
    expect(takeHandOff('export-project')).toEqual([]);
  });

  it('wakes a mounted screen with the window event; the first taker handles it', () => {
    const handled: string[][] = [];
    const take = () => handled.push(takeHandOff('open-project').map((r) => r.projectId));
    const stopA = onPageEvent('fennick:open-project', take);
    const stopB = onPageEvent('fennick:open-project', take);
    postHandOff('open-project', { projectId: 'p2' });
    stopA();
    stopB();
    expect(handled).toEqual([['p2'], []]);
  });
});
