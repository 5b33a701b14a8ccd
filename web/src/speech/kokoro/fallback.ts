// Phonemes without espeak: a built-in lexicon of common words with simple
// inflections, and spelling rules for every other word.
import lexiconData from './lexicon.json';

const LEXICON: Readonly<Record<string, string>> = lexiconData;

/** Pieces kept as they are: white space and the punctuation the model reads. */
const KEPT = /^[\s;:,.!?—…"()“”]+$/u;
const WORD = /^[\p{L}'-]+$/u;
const PIECES = /[\p{L}\p{N}'-]+|\s+|[^\p{L}\p{N}'\s-]/gu;
const VOWELS = /[æɛɪiɑʌɔuɜə]/u;

/** The spelling rules, in the order they run; each replaces every match. */
const RULES: ReadonlyArray<readonly [RegExp, string]> = [
  [/^kn/gu, 'n'], [/^wr/gu, 'r'], [/^gn/gu, 'n'], [/^ps/gu, 's'], [/^pn/gu, 'n'],
  [/mb$/gu, 'm'], [/bt$/gu, 't'],
  [/tion$/gu, 'ʃən'], [/sion$/gu, 'ʒən'], [/cian$/gu, 'ʃən'], [/cial$/gu, 'ʃəl'], [/tial$/gu, 'ʃəl'],
  [/cious$/gu, 'ʃəs'], [/tious$/gu, 'ʃəs'], [/ight$/gu, 'aɪt'], [/igh$/gu, 'aɪ'], [/ough$/gu, 'oʊ'],
  [/augh$/gu, 'ɔːt'], [/ing$/gu, 'ɪŋ'],
  [/ee/gu, 'iː'], [/ea/gu, 'iː'], [/ai/gu, 'eɪ'], [/ay/gu, 'eɪ'], [/oi/gu, 'ɔɪ'], [/oy/gu, 'ɔɪ'], [/oo/gu, 'uː'],
  [/ou/gu, 'aʊ'], [/ow$/gu, 'oʊ'], [/ow/gu, 'aʊ'], [/er$/gu, 'ər'], [/or$/gu, 'ər'], [/ar$/gu, 'ɑːr'],
  [/ur/gu, 'ɜːr'], [/ir/gu, 'ɜːr'], [/th/gu, 'θ'], [/sh/gu, 'ʃ'], [/ch/gu, 'tʃ'], [/ph/gu, 'f'], [/wh/gu, 'w'],
  [/ng/gu, 'ŋ'], [/nk/gu, 'ŋk'], [/qu/gu, 'kw'], [/ck/gu, 'k'], [/c(?=[eiy])/gu, 's'], [/c/gu, 'k'],
  [/g(?=[eiy])/gu, 'dʒ'], [/g/gu, 'ɡ'], [/x/gu, 'ks'], [/a/gu, 'æ'], [/e/gu, 'ɛ'], [/i/gu, 'ɪ'], [/o/gu, 'ɑː'],
  [/u/gu, 'ʌ'], [/y$/gu, 'i'], [/y/gu, 'j'],
];

export const SPELLING_RULE_COUNT = RULES.length;
export const LEXICON_SIZE = Object.keys(LEXICON).length;

export function lexiconEntry(word: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(LEXICON, word) ? LEXICON[word] : undefined;
}

/** A listed word, or a listed stem with its -s, -ed or -ing ending. */
function fromLexicon(word: string): string | undefined {
  const direct = lexiconEntry(word);
  if (direct !== undefined) return direct;
  if (word.endsWith('s')) {
    const stem = lexiconEntry(word.slice(0, -1));
    if (stem !== undefined) return stem + (/[tpkfθ]$/u.test(stem) ? 's' : 'z');
  }
  if (word.endsWith('ed')) {
    const stem = lexiconEntry(word.slice(0, -2));
    if (stem !== undefined) {
      if (/[td]$/u.test(stem)) return stem + 'ɪd';
      if (/(?:[pksʃ]|tʃ)$/u.test(stem)) return stem + 't';
      return stem + 'd';
    }
  }
  if (word.endsWith('ing')) {
    const stem = lexiconEntry(word.slice(0, -3));
    if (stem !== undefined) return stem + 'ɪŋ';
  }
  return undefined;
}

export function spellWord(word: string): string {
  let out = word;
  for (const [pattern, replacement] of RULES) out = out.replace(pattern, replacement);
  return VOWELS.test(out) ? 'ˈ' + out : out;
}

export function fallbackPhonemes(text: string): string {
  const pieces = text.match(PIECES) ?? [];
  return pieces
    .map((piece) => {
      if (KEPT.test(piece)) return piece;
      if (WORD.test(piece)) {
        const word = piece.toLowerCase();
        return fromLexicon(word) ?? spellWord(word);
      }
      return piece.replace(/g/gu, 'ɡ');
    })
    .join('');
}
