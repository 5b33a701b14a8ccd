// Shell stand-ins for page tests. The page sees the same `__VANTREL_INTERNALS__`
// shape as in the desktop; its `invoke` goes to a backend in the test process:
// `FakeShell` answers from a per-test table, `RealCoreShell` forwards to the
// real dispatcher (build/fennick-invoke).
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import type { Page } from 'playwright-core';
import { BUILD_DIR } from './paths';

export type InvokeReply = { ok: true; value: unknown } | { ok: false; error: string };

export interface RawArgs {
  raw: Buffer;
  headers: Record<string, string>;
}

export interface Call {
  cmd: string;
  args: Record<string, unknown> | RawArgs;
  reply?: InvokeReply;
}

export interface ShellBackend {
  invoke(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply>;
}

// Page side, as plain script text (not a serialised test function, so no
// compiler helper can leak into it).
const PAGE_SHELL_SCRIPT = String.raw`(() => {
  const listeners = new Map();
  const toBase64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const invoke = (cmd, args, options) => {
    let body = args === undefined || args === null ? {} : args;
    if (body instanceof ArrayBuffer) body = new Uint8Array(body);
    if (ArrayBuffer.isView(body)) {
      body = { __raw: toBase64(new Uint8Array(body.buffer, body.byteOffset, body.byteLength)), __headers: (options && options.headers) || {} };
    }
    return window.__fennickShellInvoke(cmd, body).then((r) => (r.ok ? r.value : Promise.reject(r.error)));
  };
  const listen = async (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => listeners.get(event).delete(handler);
  };
  window.__fennickShellEmit = (event, payload) => {
    for (const h of listeners.get(event) || []) h({ event, payload });
  };
  const convertFileSrc = (p, protocol) => (protocol || 'asset') + '://localhost/' + encodeURIComponent(p);
  window.__VANTREL_INTERNALS__ = { invoke, listen, convertFileSrc, metadata: { currentWindow: { label: 'main' } } };
  window.__VANTREL__ = { core: { invoke, convertFileSrc }, event: { listen } };
})();`;

/** Base class: records calls, stands the shell object in the page, emits events. */
export abstract class TestShell implements ShellBackend {
  readonly calls: Call[] = [];
  private readonly pages = new Set<Page>();

  protected abstract answer(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply>;

  async invoke(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply> {
    const call: Call = { cmd, args };
    this.calls.push(call);
    call.reply = await this.answer(cmd, args);
    return call.reply;
  }

  names(): string[] {
    return this.calls.map((c) => c.cmd);
  }

  /** Makes every page of the context see this shell from document start. */
  async attach(page: Page): Promise<void> {
    this.pages.add(page);
    page.on('close', () => this.pages.delete(page));
    await page.exposeBinding('__fennickShellInvoke', (source, cmd: string, body: Record<string, unknown>) => {
      // as the real shell: the page itself only, never a frame inside it
      if (source.frame !== page.mainFrame()) throw new Error(`Command ${cmd} refused: the call did not come from the studio page`);
      const args: Record<string, unknown> | RawArgs =
        body && typeof body.__raw === 'string'
          ? { raw: Buffer.from(body.__raw, 'base64'), headers: (body.__headers as Record<string, string>) ?? {} }
          : body;
      return this.invoke(cmd, args);
    });
    await page.addInitScript({ content: `if (window === window.top) {\n${PAGE_SHELL_SCRIPT}\n}` });
  }

  /** Sends a native event to every attached page. */
  async emit(event: string, payload: unknown): Promise<void> {
    for (const page of this.pages)
      await page.evaluate(([e, p]) => (window as unknown as { __fennickShellEmit(e: unknown, p: unknown): void }).__fennickShellEmit(e, p), [event, payload] as const);
  }
}

export type Handler =
  | ((args: Record<string, unknown>, raw?: RawArgs) => unknown)
  | string
  | number
  | boolean
  | null
  | object;

/** Rejects an invoke with this failure text. */
export class Failure {
  constructor(readonly text: string) {}
}

/**
 * Answers from a table: a value, or a function of the arguments (its throw or a
 * `Failure` rejects the call with the text). Unknown commands reject like the
 * shell does.
 */
export class FakeShell extends TestShell {
  constructor(readonly table: Record<string, Handler> = {}) {
    super();
  }

  protected async answer(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply> {
    if (!(cmd in this.table)) return { ok: false, error: `Command ${cmd} not found` };
    const h = this.table[cmd];
    try {
      const isRaw = args && Buffer.isBuffer((args as RawArgs).raw);
      const value =
        typeof h === 'function'
          ? await (h as (a: Record<string, unknown>, r?: RawArgs) => unknown)(isRaw ? {} : (args as Record<string, unknown>), isRaw ? (args as RawArgs) : undefined)
          : h;
      if (value instanceof Failure) return { ok: false, error: value.text };
      return { ok: true, value: value === undefined ? null : value };
    } catch (e) {
      return { ok: false, error: e instanceof Error ? e.message : String(e) };
    }
  }
}

export const NOT_IN_THIS_BUILD = 'is not available in this build yet';

/**
 * Forwards every invoke to one real dispatcher process, with HOME set to a
 * fresh folder (its Movies folder made, as on a Mac); `cwd` is the driver's
 * working folder (the test's own by default).
 */
export class RealCoreShell extends TestShell {
  readonly home: string;
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, (r: InvokeReply) => void>();
  private nextId = 1;
  private stderr = '';
  readonly events: { event: string; payload: unknown }[] = [];

  static driverPath(): string {
    return path.join(BUILD_DIR, 'fennick-invoke');
  }

  constructor(options: { cwd?: string } = {}) {
    super();
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-page-home-'));
    fs.mkdirSync(path.join(this.home, 'Movies'));
    this.child = spawn(RealCoreShell.driverPath(), [], {
      cwd: options.cwd,
      env: { ...process.env, HOME: this.home, XDG_DATA_HOME: path.join(this.home, '.local/share') },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.child.stderr.on('data', (d: Buffer) => {
      this.stderr = (this.stderr + d.toString()).slice(-20000);
    });
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => this.onLine(line));
    this.child.on('exit', () => {
      for (const resolve of this.pending.values()) resolve({ ok: false, error: 'fennick-invoke exited\n' + this.stderr });
      this.pending.clear();
    });
  }

  private onLine(line: string) {
    if (!line.trim()) return;
    const obj = JSON.parse(line);
    if ('event' in obj) {
      this.events.push({ event: obj.event, payload: obj.payload });
      void this.emit(obj.event, obj.payload);
      return;
    }
    if ('eval' in obj) return;
    const resolve = this.pending.get(obj.id);
    if (!resolve) return;
    this.pending.delete(obj.id);
    resolve(obj.ok ? { ok: true, value: obj.value } : { ok: false, error: obj.error });
  }

  protected answer(cmd: string, args: Record<string, unknown> | RawArgs): Promise<InvokeReply> {
    const id = this.nextId++;
    const isRaw = args && Buffer.isBuffer((args as RawArgs).raw);
    const line = isRaw
      ? { id, cmd, raw: (args as RawArgs).raw.toString('base64'), headers: (args as RawArgs).headers }
      : { id, cmd, args };
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.child.stdin.write(JSON.stringify(line) + '\n');
    });
  }

  /** The commands of `names` this build does not offer yet (probed with empty arguments). */
  async missing(names: string[]): Promise<string[]> {
    const out: string[] = [];
    for (const name of names) {
      const r = await this.answer(name, {});
      if (!r.ok && (r.error.includes(NOT_IN_THIS_BUILD) || r.error === `Command ${name} not found`)) out.push(name);
    }
    return out;
  }

  async close(): Promise<void> {
    if (this.child.exitCode === null) {
      const exited = new Promise((r) => this.child.once('exit', r));
      this.child.stdin.end();
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 10_000);
      await exited;
      clearTimeout(timer);
    }
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}
