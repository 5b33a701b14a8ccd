// Page-side helpers of the speech tests (Chromium and the real window): tone
// WAVs as object URLs and a reader of the stitched WAV's samples.
import { encodeWavBytes } from '@/export/wav';

/** A constant-valued mono WAV of `n` samples at `rate`, as an object URL. */
export function toneUrl(rate: number, n: number, value: number): string {
  const data = new Float32Array(n).fill(value);
  const wav = encodeWavBytes({ numberOfChannels: 1, sampleRate: rate, length: n, getChannelData: () => data });
  return URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
}

export interface WavInfo {
  riff: string;
  rate: number;
  channels: number;
  bits: number;
  /** Samples of the first channel, as 16-bit integers. */
  samples: number[];
}

export async function readWav(url: string): Promise<WavInfo> {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const v = new DataView(bytes.buffer);
  const channels = v.getUint16(22, true);
  const dataLength = v.getUint32(40, true);
  const samples: number[] = [];
  for (let at = 44; at + 1 < 44 + dataLength; at += 2 * channels) samples.push(v.getInt16(at, true));
  return {
    riff: String.fromCharCode(...bytes.subarray(0, 4)) + String.fromCharCode(...bytes.subarray(8, 12)),
    rate: v.getUint32(24, true),
    channels,
    bits: v.getUint16(34, true),
    samples,
  };
}

/** The runs of samples: [value, count] pairs, for compact comparisons. */
export function runs(samples: number[]): [number, number][] {
  const out: [number, number][] = [];
  for (const s of samples) {
    const last = out[out.length - 1];
    if (last && last[0] === s) last[1]++;
    else out.push([s, 1]);
  }
  return out;
}

/** The default rate of an AudioContext here (what stitching decodes to). */
export async function contextRate(): Promise<number> {
  const ctx = new AudioContext();
  const rate = ctx.sampleRate;
  await ctx.close().catch(() => {});
  return rate;
}

/** Resolves when `test` holds, checked on every animation frame; false after `ms`. */
export async function until(test: () => boolean, ms: number): Promise<boolean> {
  const end = performance.now() + ms;
  while (!test()) {
    if (performance.now() > end) return false;
    await new Promise((r) => setTimeout(r, 50));
  }
  return true;
}

/** The button whose text is `label`, clicked; one under an inert layer (another dialog on top) is not. */
export function clickButton(label: string): boolean {
  const b = Array.from(document.querySelectorAll('button')).find((x) => x.textContent?.trim() === label);
  if (!b || b.disabled || b.closest('[inert]')) return false;
  b.click();
  return true;
}

/** Records the names of the commands the page calls from now on. */
export function recordCommands(): string[] {
  const names: string[] = [];
  const w = window as unknown as { __VANTREL_INTERNALS__: { invoke: (cmd: string, ...rest: unknown[]) => Promise<unknown> } };
  const inner = w.__VANTREL_INTERNALS__.invoke.bind(w.__VANTREL_INTERNALS__);
  w.__VANTREL_INTERNALS__.invoke = (cmd: string, ...rest: unknown[]) => {
    names.push(cmd);
    return inner(cmd, ...rest);
  };
  return names;
}

/** Sets a React-controlled input's value as typing would. */
export function typeInto(el: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

/** What a wait that ran out saw: the buttons on the page and whether the mounted screen is still there. */
export function describeButtons(): string {
  const buttons = Array.from(document.querySelectorAll('button')).map(
    (b) => `${JSON.stringify(b.textContent?.trim() ?? '')}${b.disabled ? ' (disabled)' : ''}${b.closest('[inert]') ? ' (inert)' : ''}`,
  );
  const mount = document.getElementById('fennick-mount');
  return `mount ${mount ? (mount.isConnected ? 'attached' : 'detached') : 'absent'}, ${document.querySelectorAll('[data-modal-layer]').length} dialog layers, buttons: ${buttons.join(', ')}`;
}
