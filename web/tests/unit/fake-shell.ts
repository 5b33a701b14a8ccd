// A stand-in for the desktop shell object: answers from a per-test table and records calls.
import { afterEach } from 'vitest';

export type Answer = ((args: Record<string, unknown>) => unknown) | string | number | boolean | null | object;
export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

export function installFakeShell(table: Record<string, Answer>) {
  const calls: Call[] = [];
  const w = window as unknown as Record<string, unknown>;
  w.__VANTREL_INTERNALS__ = {
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      const a = args ?? {};
      calls.push({ cmd, args: a });
      if (!(cmd in table)) throw 'Command ' + cmd + ' not found';
      const answer = table[cmd];
      return typeof answer === 'function' ? (answer as (x: Record<string, unknown>) => unknown)(a) : answer;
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
