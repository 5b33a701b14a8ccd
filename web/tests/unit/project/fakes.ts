// Stand-ins for the project storage's surroundings in Node: a fresh fake
// IndexedDB, a localStorage with a size quota, and a desktop shell whose
// commands answer from a per-test table (raw bodies and headers recorded).
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach } from 'vitest';
import { resetProjectDbForTests } from '@/project/db';
import { resetPersistedMediaForTests } from '@/project/media';
import { resetLocalOnlyForTests } from '@/project/localOnly';

type G = Record<string, unknown>;
const g = globalThis as unknown as G;

export class QuotaStorage implements Storage {
  private items = new Map<string, string>();
  constructor(public quota = Infinity) {}
  get length() {
    return this.items.size;
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    const used = [...this.items].reduce((n, [key, val]) => (key === k ? n : n + key.length + val.length), 0);
    if (used + k.length + String(v).length > this.quota) {
      throw Object.assign(new Error('The quota has been exceeded.'), { name: 'QuotaExceededError' });
    }
    this.items.set(k, String(v));
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
  clear() {
    this.items.clear();
  }
  keys() {
    return [...this.items.keys()];
  }
}

export interface ShellCall {
  cmd: string;
  args: unknown;
  headers?: Record<string, string>;
}

export type Handler = (args: Record<string, unknown>, headers?: Record<string, string>) => unknown;

export function installShell(table: Record<string, Handler | unknown>) {
  const calls: ShellCall[] = [];
  g.__VANTREL_INTERNALS__ = {
    invoke: async (cmd: string, args?: unknown, options?: { headers?: Record<string, string> }) => {
      calls.push({ cmd, args, headers: options?.headers });
      if (!(cmd in table)) throw `Command ${cmd} not found`;
      const a = table[cmd];
      return typeof a === 'function' ? (a as Handler)(args as Record<string, unknown>, options?.headers) : a;
    },
    listen: async () => () => {},
    convertFileSrc: (p: string) => 'asset://localhost/' + encodeURIComponent(p),
    metadata: { currentWindow: { label: 'main' } },
  };
  return { calls, names: () => calls.map((c) => c.cmd), of: (cmd: string) => calls.filter((c) => c.cmd === cmd) };
}

export let storage: QuotaStorage;
export const events: CustomEvent[] = [];

beforeEach(() => {
  g.indexedDB = new IDBFactory();
  g.IDBKeyRange = IDBKeyRange;
  storage = new QuotaStorage();
  g.localStorage = storage;
  resetProjectDbForTests();
  resetPersistedMediaForTests();
  resetLocalOnlyForTests();
  events.length = 0;
  g.addEventListener ??= () => {};
  g.dispatchEvent = (e: Event) => {
    events.push(e as CustomEvent);
    return true;
  };
});

afterEach(() => {
  delete g.__VANTREL_INTERNALS__;
  delete g.__VANTREL__;
});

export const asset = (p: string) => 'asset://localhost/' + encodeURIComponent(p);
