// A stand-in for the desktop shell object: answers from a per-test table and records calls.
import { afterEach } from 'vitest';
import type { InvokeOptions } from '@/desktop';

export type Answer = ((args: Record<string, unknown>, options?: InvokeOptions) => unknown) | string | number | boolean | null | object;
export interface Call {
  cmd: string;
  args: Record<string, unknown>;
  /** Present when the page passed options (the headers of a raw body). */
  options?: InvokeOptions;
}

export function installFakeShell(table: Record<string, Answer>) {
  const calls: Call[] = [];
  const w = window as unknown as Record<string, unknown>;
  w.__VANTREL_INTERNALS__ = {
    invoke: async (cmd: string, args?: Record<string, unknown>, options?: InvokeOptions) => {
      const a = args ?? {};
      calls.push(options ? { cmd, args: a, options } : { cmd, args: a });
      if (!(cmd in table)) throw 'Command ' + cmd + ' not found';
      const answer = table[cmd];
      return typeof answer === 'function' ? (answer as (x: Record<string, unknown>, o?: InvokeOptions) => unknown)(a, options) : answer;
    },
    listen: async () => () => {},
    convertFileSrc: (p: string) => 'asset://localhost/' + encodeURIComponent(p),
    metadata: { currentWindow: { label: 'main' } },
  };
  return { calls, names: () => calls.map((c) => c.cmd) };
}

export function removeFakeShell() {
  const w = window as unknown as Record<string, unknown>;
  delete w.__VANTREL_INTERNALS__;
  delete w.__VANTREL__;
}

afterEach(removeFakeShell);
