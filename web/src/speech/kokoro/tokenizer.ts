// The Kokoro text front end: English text to phonemes (the native espeak
// command, else the built-in fallback) and phonemes to the model's token ids
// with the tokenizer table served with the page.
import { invokeCommand, isDesktopApp } from '@/desktop';
import { fallbackPhonemes } from './fallback';
import { normalizeEnglish } from './normalize';

export interface KokoroTokenizer {
  vocab: Map<string, number>;
  /** Deletes every character it matches (global, Unicode). */
  normalizer: RegExp;
  padId: number;
  unknownId: number;
}

const TOKENIZER_PATHS = ['/models/kokoro/tokenizer.json', './models/kokoro/tokenizer.json'];

let cached: KokoroTokenizer | null = null;

interface TokenizerFile {
  model?: { vocab?: Record<string, number> };
  vocab?: Record<string, number>;
  normalizer?: { pattern?: { Regex?: string } };
  post_processor?: { special_tokens?: { $?: { ids?: number[] } } };
}

function convert(file: TokenizerFile): KokoroTokenizer {
  const table = file.model?.vocab ?? file.vocab;
  if (!table || typeof table !== 'object') throw new Error('Kokoro tokenizer has no vocabulary');
  const vocab = new Map<string, number>();
  for (const [symbol, id] of Object.entries(table)) if (typeof id === 'number') vocab.set(symbol, id);
  const pattern = file.normalizer?.pattern?.Regex;
  const normalizer = typeof pattern === 'string' ? new RegExp(pattern, 'gu') : /[\s\S]/gu;
  const pad = file.post_processor?.special_tokens?.$?.ids?.[0];
  return {
    vocab,
    normalizer,
    padId: typeof pad === 'number' ? pad : 0,
    unknownId: vocab.get('$') ?? 0,
  };
}

/** The tokenizer table, loaded once; a failed load is tried again next time. */
export async function loadKokoroTokenizer(): Promise<KokoroTokenizer> {
  if (cached) return cached;
  let lastError: unknown = null;
  for (const url of TOKENIZER_PATHS) {
    try {
      const res = await fetch(url);
      if (!res.ok) throw new Error('HTTP ' + res.status);
      const table = convert((await res.json()) as TokenizerFile);
      cached = table;
      return table;
    } catch (e) {
      lastError = e;
    }
  }
  throw lastError ?? new Error('Kokoro tokenizer not found at any path');
}

/** Forgets the loaded table (tests). */
export function resetKokoroTokenizer(): void {
  cached = null;
}

/** The espeak language for a voice: British voices en-gb, American en-us. */
export function espeakLanguage(language: string, voice?: string): string {
  const v = voice ?? '';
  if (v.startsWith('bf_') || v.startsWith('bm_')) return 'en-gb';
  if (v.startsWith('af_') || v.startsWith('am_')) return 'en-us';
  if (language.startsWith('en')) return 'en-us';
  return language;
}

// A clause mark that espeak turns into a line break: a run of marks, maybe
// closed by a quote or bracket, with more text after it.
const CLAUSE_MARK = /([,;:.!?…—–]+)["'”’)\]]*(?=\s)/gu;
const LINE_BREAKS = /[ \t]*(?:\r?\n[ \t]*)+/u;

function breakToken(marks: string): string {
  if (marks.startsWith('…') || marks.startsWith('..')) return '…';
  const first = marks[0]!;
  return first === '–' ? '—' : first;
}

/**
 * espeak answers one line per clause and drops the clause's mark; the model
 * pauses only at a mark, and the tokenizer table has no line break. Each break
 * becomes the text's own mark and a blank when espeak broke at every mark of
 * the text and nowhere else, else a comma and a blank.
 */
export function restoreClauseBreaks(phonemes: string, text: string): string {
  const clauses = phonemes.split(LINE_BREAKS);
  if (clauses.length < 2) return phonemes;
  const marks = [...text.trim().matchAll(CLAUSE_MARK)].map((m) => breakToken(m[1]!));
  const aligned = marks.length === clauses.length - 1;
  return clauses.reduce((out, clause, i) => out + (aligned ? marks[i - 1]! : ',') + ' ' + clause);
}

export async function phonemizeEnglish(text: string, language = 'en-us', voice?: string): Promise<string> {
  const normalized = normalizeEnglish(text);
  const lang = espeakLanguage(language, voice);
  if (isDesktopApp()) {
    try {
      const answer = await invokeCommand<string>('kokoro_phonemize', { text: normalized, lang });
      if (typeof answer === 'string') {
        const phonemes = answer.replace(/g/gu, 'ɡ').trim();
        if (phonemes) return restoreClauseBreaks(phonemes, normalized);
      }
    } catch {
      // espeak missing or failing: the built-in fallback below
    }
  }
  return fallbackPhonemes(normalized);
}

function idOf(t: KokoroTokenizer, ch: string, raw: boolean): number | null {
  const id = t.vocab.get(ch);
  if (id !== undefined) return id;
  if (ch === 'g') return t.vocab.get('ɡ') ?? t.unknownId;
  if (ch === 'r') return t.vocab.get('ɹ') ?? t.vocab.get('r') ?? t.unknownId;
  return raw ? null : t.unknownId;
}

/** Token ids for one chunk, framed by the padding id; null when anything fails. */
export async function tokenizeForKokoro(
  text: string,
  phonemeInput = false,
  language = 'en',
  voice?: string,
): Promise<number[] | null> {
  try {
    const t = await loadKokoroTokenizer();
    const raw = phonemeInput && /^(zh|ja|ko)/u.test(language);
    let phonemes = raw ? text : phonemeInput ? text.replace(/g/gu, 'ɡ') : await phonemizeEnglish(text, language, voice);
    if (!raw) phonemes = phonemes.replace(t.normalizer, '');
    const ids: number[] = [];
    for (const ch of phonemes) {
      const id = idOf(t, ch, raw);
      if (id !== null) ids.push(id);
    }
    return [t.padId, ...ids, t.padId];
  } catch (e) {
    console.error('[KokoroTokenizer] Tokenization error:', e);
    return null;
  }
}
