// The two-speaker dialogue's turns, bubble chunks, speaker runs and camera,
// all pure functions of the scene and the time.
import { clamp01, firstStr, layoutClass, num, rec, str, type LayoutClass, type StyleScene } from './common';

export type Speaker = 'A' | 'B';

export interface DialogueTurn {
  speaker: Speaker;
  name: string;
  text: string;
  start: number;
  end: number;
}

export interface BubbleChunk {
  id: string;
  turn: number;
  speaker: Speaker;
  text: string;
  start: number;
  end: number;
}

export interface SpeakerRun {
  speaker: Speaker;
  start: number;
  end: number;
}

const DEFAULT_NAMES: Record<Speaker, string> = { A: 'Nhân vật A', B: 'Nhân vật B' };

export function dialogueLength(scene: StyleScene, fps: number): number {
  const sec = num(scene.duration_sec);
  if (sec !== undefined && sec > 0) return sec;
  const frames = num(scene.duration_frames);
  if (frames !== undefined && frames > 0 && fps > 0) return frames / fps;
  return 30;
}

function givenSpeaker(v: unknown): Speaker | undefined {
  const s = str(v)?.trim().toLowerCase();
  if (s === 'a' || s === 'speaker_a') return 'A';
  // a turn marked for the other speaker stays with it, whatever its position
  if (s === 'b' || s === 'speaker_b') return 'B';
  return undefined;
}

/** The scene's turns: its own list, else runs of "[Name]: text", else alternating sentences. */
export function dialogueTurns(scene: StyleScene, fps: number): DialogueTurn[] {
  const x = dialogueLength(scene, fps);
  const listed = Array.isArray(scene.dialogue_turns) ? scene.dialogue_turns.map(rec) : [];
  if (listed.length > 0) {
    const share = x / listed.length;
    return listed.map((t, i) => {
      const speaker = givenSpeaker(t.speaker) ?? (i % 2 === 0 ? 'A' : 'B');
      return {
        speaker,
        name: str(t.name) ?? DEFAULT_NAMES[speaker],
        text: String(t.text ?? t.content ?? ''),
        start: num(t.start_sec) ?? i * share,
        end: num(t.end_sec) ?? (i + 1) * share,
      };
    });
  }
  const text = firstStr(scene.voice_transcript, scene.summary_text, scene.title) ?? '';
  const made: { speaker: Speaker; name: string; text: string }[] = [];
  for (const m of text.matchAll(/\[([^\]]+)\]\s*:\s*([^[]*)/g)) {
    const name = m[1]!.trim();
    const speaker: Speaker = name.toLowerCase().includes('a') || made.length % 2 === 0 ? 'A' : 'B';
    made.push({ speaker, name, text: m[2]!.trim() });
  }
  if (made.length === 0) {
    const sentences = text.split(/(?<=[.?!])\s+|\n+/).map((s) => s.trim()).filter(Boolean);
    sentences.forEach((s, i) => {
      const speaker: Speaker = i % 2 === 0 ? 'A' : 'B';
      made.push({ speaker, name: DEFAULT_NAMES[speaker], text: s });
    });
  }
  if (made.length === 0) made.push({ speaker: 'A', name: DEFAULT_NAMES.A, text });
  const share = x / made.length;
  return made.map((t, i) => ({ ...t, start: i * share, end: (i + 1) * share }));
}

const CONNECTORS = [
  'and', 'or', 'but', 'so', 'because', 'although', 'while', 'where', 'which', 'that', 'rather than', 'instead of', 'to', 'with', 'by',
  'và', 'nhưng', 'mà', 'nên', 'vì', 'để', 'khi', 'nếu', 'hoặc', 'thay vì', 'cho', 'với',
];
const CONNECTOR_BEFORE = new RegExp(`\\s(?=(?:${CONNECTORS.map((w) => w.replace(' ', '\\s')).join('|')})\\s)`, 'giu');
const DEFAULT_CHARS = 80;

/** Where to cut a text longer than n, by the first rule that finds a place. */
function cutPoint(rest: string, n: number): number {
  const lo = 0.35 * n;
  let cut = -1;
  for (const m of rest.matchAll(/[,;:—–]\s+/g)) {
    const end = m.index! + m[0].length;
    if (end >= lo && end <= n) cut = end;
  }
  if (cut > 0) return cut;
  for (const m of rest.matchAll(CONNECTOR_BEFORE)) {
    if (m.index! >= lo && m.index! <= n) cut = m.index! + 1;
  }
  if (cut > 0) return cut;
  const before = rest.lastIndexOf(' ', n);
  if (before > 0.3 * n) return before;
  const after = rest.indexOf(' ', n + 1);
  if (after > n && after <= 1.3 * n) return after;
  return n;
}

/** Cuts a text into bubble chunks of at most n characters (n below 1 or not finite: the default). */
export function splitBubbleText(text: string, n: number): string[] {
  const max = Number.isFinite(n) && n >= 1 ? n : DEFAULT_CHARS;
  const whole = text.trim();
  if (!whole) return [];
  if (whole.length <= max) return [whole];
  const chunks: string[] = [];
  for (const sentence of whole.split(/(?<=[.?!;:])\s+|\n\s*/)) {
    let rest = sentence.trim();
    if (!rest) continue;
    if (rest.length <= max) {
      chunks.push(rest);
      continue;
    }
    while (rest.length > max) {
      const cut = cutPoint(rest, max);
      chunks.push(rest.slice(0, cut).trim());
      rest = rest.slice(cut).trim();
    }
    if (!rest) continue;
    const last = chunks[chunks.length - 1];
    if (rest.length < 20 && last !== undefined && last.length + 1 + rest.length <= 1.3 * max) chunks[chunks.length - 1] = last + ' ' + rest;
    else chunks.push(rest);
  }
  return chunks;
}

export function defaultBubbleChars(layout: LayoutClass): number {
  return layout === 'portrait' ? 65 : layout === 'square' ? 70 : 80;
}

/** The bubble chunks of every turn, timed by their share of the turn's characters. */
export function bubbleChunks(turns: DialogueTurn[], maxChars: number): BubbleChunk[] {
  const out: BubbleChunk[] = [];
  turns.forEach((turn, ti) => {
    const parts = splitBubbleText(turn.text, maxChars);
    if (parts.length === 0) return;
    const c = Math.max(0.5, turn.end - turn.start);
    const total = parts.reduce((sum, p) => sum + Math.max(1, p.length), 0);
    let start = turn.start;
    parts.forEach((text, ci) => {
      const nominalEnd = ci === parts.length - 1 ? turn.end : start + (c * Math.max(1, text.length)) / total;
      out.push({ id: `t${ti}-c${ci}`, turn: ti, speaker: turn.speaker, text, start, end: Math.max(start + 0.3, nominalEnd) });
      start = nominalEnd;
    });
  });
  return out;
}

/** The chunk shown at t: the newest one holding t, after the end the last, before the first none, in a gap the last started. */
export function activeChunk<T extends { start: number; end: number }>(items: T[], t: number): T | undefined {
  if (items.length === 0 || t < items[0]!.start) return undefined;
  let started: T | undefined;
  let holding: T | undefined;
  for (const it of items) {
    if (it.start <= t) started = it;
    if (it.start <= t && t < it.end) holding = it;
  }
  return holding ?? started;
}

export function speakerRuns(chunks: BubbleChunk[]): SpeakerRun[] {
  const runs: SpeakerRun[] = [];
  for (const c of chunks) {
    const last = runs[runs.length - 1];
    if (last && last.speaker === c.speaker) last.end = Math.max(last.end, c.end);
    else runs.push({ speaker: c.speaker, start: c.start, end: c.end });
  }
  return runs;
}

export interface Camera {
  z: number;
  px: number;
  py: number;
}

const cubicInOut = (x: number) => (x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2);
const quadInOut = (x: number) => (x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2);
const clamp = (v: number) => clamp01(v);

/** The camera on the scene picture at t (z zoom, px and py percent shifts). */
export function dialogueCamera(runs: SpeakerRun[], t: number, x: number, swapped: boolean, podcast: boolean): Camera {
  if (runs.length === 0) return { z: 1.05 + 0.08 * clamp(t / x), px: 0, py: -clamp(t / x) };
  const sideOf = (s: Speaker) => ((s === 'A') !== swapped ? 3.8 : -3.8);
  let idx = runs.findIndex((r) => r.start <= t && t < r.end);
  if (idx < 0) {
    if (t >= runs[runs.length - 1]!.end) idx = runs.length - 1;
    else idx = 0;
  }
  const run = runs[idx]!;
  const prev = idx > 0 ? runs[idx - 1] : undefined;
  const h = Math.max(0, t - run.start);
  const L = Math.max(0.5, run.end - run.start);
  const side = sideOf(run.speaker);
  const changed = prev !== undefined && prev.speaker !== run.speaker;
  const prevSide = prev ? sideOf(prev.speaker) : side;
  if (podcast) {
    const e = changed && h < 0.3 ? quadInOut(h / 0.3) : 1;
    return { z: 1.08, px: prevSide + (side - prevSide) * e, py: -1 };
  }
  const b = changed ? Math.min(0.55, 0.45 * L) : 0;
  if (changed && h < b) {
    const q = clamp((Math.max(0.5, prev!.end - prev!.start) - 0.55) / 3);
    const m = 1.06 + 0.09 * (1 - (1 - q) ** 2);
    const e = cubicInOut(h / b);
    return { z: m + (1.06 - m) * e, px: prevSide + (side - prevSide) * e, py: -1 };
  }
  const n = h - b;
  const drift = Math.min(1, n / 5);
  return {
    z: 1.06 + 0.09 * (1 - (1 - clamp(n / 3)) ** 2) + 0.02 * clamp((n - 3) / 8),
    px: side + Math.sign(side) * 0.3 * drift,
    py: -1 - 0.4 * drift,
  };
}

export function isPodcast(scene: StyleScene): boolean {
  const style = String(scene.visual_style ?? '').toLowerCase().trim();
  const sub = String(scene.character_subtype ?? '').toLowerCase().trim();
  return (
    ['podcast_dual', 'podcast_studio'].includes(style) ||
    ['podcast_dual', 'podcast_studio'].includes(sub) ||
    scene.podcast_mode === true ||
    !!str(scene.podcast_image_url)
  );
}

export interface DialogueLayout {
  maxChars: number;
  layout: LayoutClass;
}

export function dialogueLayout(scene: StyleScene, width: number, height: number): DialogueLayout {
  const layout = layoutClass(width, height);
  const given = num(rec(scene.bubble_custom_layout).maxCharsPerBubble);
  return { layout, maxChars: given !== undefined && given >= 1 ? given : defaultBubbleChars(layout) };
}

/** The bubble font size in container-width units (cqw). */
export function bubbleFontCqw(custom: StyleScene, layout: LayoutClass): number {
  const pct = num(custom.fontSizePct);
  if (pct !== undefined && pct > 0) return pct;
  const px = num(custom.fontSize);
  if (px !== undefined && px > 0) {
    if (px > 26) return (px / (layout === 'landscape' ? 1920 : 1080)) * 100;
    return (px / (layout === 'portrait' ? 420 : layout === 'square' ? 580 : 880)) * 100;
  }
  return layout === 'landscape' ? 2 : 3.33;
}
