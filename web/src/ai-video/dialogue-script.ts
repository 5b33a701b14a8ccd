// Dialogue turns as one text ("**Name:** line" per turn) and back. The parser
// runs on every keystroke of the full-text field, so it scans each line once:
// no backtracking pattern over the label.
import { randomBase36 } from '@/cloud/random';

export interface DialogueTurn {
  id: string;
  speaker: 'A' | 'B';
  text: string;
}

export interface DialogueSpeakerNames {
  speakerA?: { name?: string } | null;
  speakerB?: { name?: string } | null;
}

export const DIALOGUE_CHAR_LIMIT = 10_000;

export function dialogueFullText(turns: DialogueTurn[], names: DialogueSpeakerNames): string {
  const a = names.speakerA?.name || 'Nhân vật A';
  const b = names.speakerB?.name || 'Nhân vật B';
  return turns.map((t) => '**' + (t.speaker === 'B' ? b : a) + ':** ' + t.text).join('\n\n');
}

const LABEL_CHAR = /[\p{L}\p{N}_ -]/u;
const OPENERS = ['**', '*', '['];
const CLOSERS = ['**', '*', ']'];

/**
 * A labelled line: optional opener, label (shortest), optional closer, a
 * separator (":", ":*", ":**" or "-" with optional blanks) and at least one
 * further character. Answers the label and the rest, or null.
 */
export function matchLabelledLine(line: string): { label: string; rest: string } | null {
  let start = 0;
  for (const o of OPENERS) {
    if (line.startsWith(o)) {
      start = o.length;
      break;
    }
  }
  // The label is the shortest run of label characters followed by what may
  // close it; the first position that works wins, so one left-to-right pass
  // tries each end in order and stops at the first separator. Runs of blanks
  // are skipped through a table so that no end rescans them.
  const skip = blankSkips(line);
  for (let end = start; end <= line.length; end++) {
    if (end > start) {
      const c = line[end - 1]!;
      if (!LABEL_CHAR.test(c)) return null;
    }
    if (end === start) continue;
    const after = separatorAt(line, end, skip);
    if (after !== null && after < line.length) return { label: line.slice(start, end), rest: line.slice(after) };
  }
  return null;
}

/** Where the text starts after an optional closer and a separator at `i`, or null. */
function separatorAt(line: string, i: number, skip: Int32Array): number | null {
  const tries = [i];
  for (const c of CLOSERS) if (line.startsWith(c, i)) tries.push(i + c.length);
  for (const j of tries) {
    let k = skip[j]!;
    if (line[k] === ':') {
      k++;
      if (line.startsWith('**', k)) k += 2;
      else if (line[k] === '*') k++;
      return skip[k]!;
    }
    if (line[k] === '-') return skip[k + 1]!;
  }
  return null;
}

/** For each position, the first position at or after it that is not a blank. */
function blankSkips(line: string): Int32Array {
  const out = new Int32Array(line.length + 2);
  out[line.length + 1] = line.length + 1;
  out[line.length] = line.length;
  for (let i = line.length - 1; i >= 0; i--) out[i] = line[i] === ' ' || line[i] === '\t' ? out[i + 1]! : i;
  return out;
}

const cleanLabel = (label: string) => label.replace(/[*_~`[\]]/g, '').trim().toLowerCase();
const cleanText = (text: string) =>
  text
    .trim()
    .replace(/^[*_~`"'“”‘’\s-]+/u, '')
    .replace(/[*_~`"'“”‘’\s]+$/u, '');

export function speakerOfLabel(label: string, names: DialogueSpeakerNames, last: 'A' | 'B' | null): 'A' | 'B' {
  const b = (names.speakerB?.name || 'Speaker B').toLowerCase();
  const a = (names.speakerA?.name || 'Speaker A').toLowerCase();
  if (label.includes('b') || label.includes(b) || label === '2') return 'B';
  if (label.includes('a') || label.includes(a) || label === '1') return 'A';
  return last === 'A' ? 'B' : 'A';
}

export function parseDialogueScript(text: string, names: DialogueSpeakerNames): DialogueTurn[] {
  if (!text.trim()) return [];
  const turns: DialogueTurn[] = [];
  let pending = '';
  let speaker: 'A' | 'B' = 'A';
  const store = () => {
    if (pending.trim()) turns.push({ id: String(Date.now()) + randomBase36(4), speaker, text: pending.trim() });
    pending = '';
  };
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    const m = matchLabelledLine(line);
    if (m) {
      store();
      speaker = speakerOfLabel(cleanLabel(m.label), names, turns.length ? turns[turns.length - 1]!.speaker : null);
      pending = cleanText(m.rest);
    } else {
      pending = pending ? pending + ' ' + line : line;
    }
  }
  store();
  return turns;
}
