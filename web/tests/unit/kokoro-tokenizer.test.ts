// The Kokoro text front end: normalisation, the built-in fallback, and ids
// from the shipped tokenizer table (the native phoneme command stood in).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  espeakLanguage,
  fallbackPhonemes,
  LEXICON_SIZE,
  lexiconEntry,
  loadKokoroTokenizer,
  normalizeEnglish,
  numberToWords,
  phonemizeEnglish,
  resetKokoroTokenizer,
  SPELLING_RULE_COUNT,
  spellWord,
  tokenizeForKokoro,
} from '@/speech/kokoro';
import { installFakeShell } from './fake-shell';

const TABLE_FILE = path.resolve(__dirname, '../../public/models/kokoro/tokenizer.json');
const TABLE = JSON.parse(fs.readFileSync(TABLE_FILE, 'utf8')) as { model: { vocab: Record<string, number> } };
const VOCAB = TABLE.model.vocab;

function serveTable(answers: Record<string, () => Response> = {}) {
  const fetched: string[] = [];
  vi.stubGlobal('fetch', async (url: string) => {
    fetched.push(url);
    if (answers[url]) return answers[url]!();
    return new Response(fs.readFileSync(TABLE_FILE), { status: 200 });
  });
  return fetched;
}

const idsOf = (phonemes: string) => [0, ...[...phonemes].map((c) => VOCAB[c]!), 0];

beforeEach(() => {
  resetKokoroTokenizer();
  vi.unstubAllGlobals();
});

describe('English normalisation', () => {
  it.each([
    ['In 2024 we grew', 'In twenty twenty-four we grew'],
    ['built in 1905', 'built in nineteen oh five'],
    ['the year 2000', 'the year twenty hundred'],
    ['up 3.5% today', 'up three point five percent today'],
    ['costs $10', 'costs ten dollars'],
    ['€2.5 or £7 or ¥300 or ₫5', 'two point five euros or seven pounds or three hundred yen or five dong'],
    ['the 21st and the 3RD', 'the twenty-first and the third'],
    ['the 24th', 'the 24th'],
    ['pi is 3.14', 'pi is three point one four'],
    ['I can\'t, won\'t; Let\'s go', 'I cannot, will not; let us go'],
    ['42 and 7 and 0', 'forty-two and seven and zero'],
    ['1234567 items', 'one million two hundred thirty-four thousand five hundred sixty-seven items'],
    ['12345678901', '12345678901'],
    ['2099 and 2100 and 1899', 'twenty ninety-nine and two thousand one hundred and one thousand eight hundred ninety-nine'],
  ])('%s', (input, expected) => {
    expect(normalizeEnglish(input)).toBe(expected);
  });

  it('number words', () => {
    expect(numberToWords(-15)).toBe('minus fifteen');
    expect(numberToWords(100)).toBe('one hundred');
    expect(numberToWords(1_000_000)).toBe('one million');
    expect(numberToWords(2_000_000_000)).toBe('2000000000');
  });
});

describe('built-in fallback', () => {
  it('has the lexicon and the spelling rules', () => {
    expect(LEXICON_SIZE).toBe(525);
    expect(SPELLING_RULE_COUNT).toBe(55);
    expect(lexiconEntry('a')).toBe('ə');
    expect(lexiconEntry('the')).toBe('ðə');
    expect(lexiconEntry('ai')).toBe('ˌeɪˈaɪ');
    expect(lexiconEntry('video')).toBe('vˈɪdioʊ');
    expect(lexiconEntry('percent')).toBe('pərsˈɛnt');
    expect(lexiconEntry('news')).toBe('nuːz');
    expect(lexiconEntry('constructor')).toBeUndefined();
  });

  it('lexicon words use only symbols of the tokenizer table', () => {
    for (const w of ['the', 'video', 'breathe', 'children', 'tomorrow', 'thought']) {
      for (const c of lexiconEntry(w)!) expect(VOCAB[c], `${w}: ${c}`).toBeDefined();
    }
  });

  it.each([
    ['reports', lexiconEntry('report')! + 's'],
    ['dollars', lexiconEntry('dollars')!],
    ['rooms', lexiconEntry('room')! + 'z'],
    // The rules run one after the other: oo→uː, then u→ʌ changes its u.
    ['cooked', 'ˈkʌːkɛd'],
    ['lighted', lexiconEntry('light')! + 'ɪd'],
    ['lighting', lexiconEntry('light')! + 'ɪŋ'],
    ['cat', 'ˈkæt'],
    ['ship', 'ˈʃɪp'],
    ['night', 'ˈnæɪt'],
    ['rhythm', 'rhjθm'],
  ])('%s', (word, expected) => {
    expect(fallbackPhonemes(word)).toBe(expected);
  });

  it('keeps punctuation and white space, and other pieces with ɡ', () => {
    expect(fallbackPhonemes('The cat, a ship!')).toBe('ðə ˈkæt, ə ˈʃɪp!');
    expect(fallbackPhonemes('“Hi” (ok)…')).toBe('“ˈhɪ” (ˈɑːk)…');
    expect(fallbackPhonemes('g4 & #1')).toBe('ɡ4 & #1');
    expect(spellWord('knight')).toBe('ˈnæɪt');
  });
});

describe('tokenizer', () => {
  it('loads the table once and falls back to the relative address', async () => {
    const fetched = serveTable({ '/models/kokoro/tokenizer.json': () => new Response('gone', { status: 404 }) });
    const t = await loadKokoroTokenizer();
    expect(t.vocab.size).toBe(115);
    expect(t.vocab.get('$')).toBe(0);
    expect(t.vocab.get(' ')).toBe(16);
    expect(t.vocab.get('ɡ')).toBe(92);
    expect([t.padId, t.unknownId]).toEqual([0, 0]);
    await loadKokoroTokenizer();
    expect(fetched).toEqual(['/models/kokoro/tokenizer.json', './models/kokoro/tokenizer.json']);
  });

  it('reports the last failure when both addresses fail, and tries again later', async () => {
    serveTable({
      '/models/kokoro/tokenizer.json': () => new Response('x', { status: 404 }),
      './models/kokoro/tokenizer.json': () => new Response('x', { status: 500 }),
    });
    await expect(loadKokoroTokenizer()).rejects.toThrow('HTTP 500');
    serveTable();
    expect((await loadKokoroTokenizer()).vocab.size).toBe(115);
  });

  it('ids from the native phonemes: g becomes ɡ, characters outside the table are deleted', async () => {
    serveTable();
    const shell = installFakeShell({ kokoro_phonemize: ' həlˈo‍ʊ ɡˈʊd\nwˈɜːld g ' });
    const ids = await tokenizeForKokoro('Hello good world, $5', false, 'en', 'bf_emma');
    expect(shell.calls).toEqual([{ cmd: 'kokoro_phonemize', args: { text: 'Hello good world, five dollars', lang: 'en-gb' } }]);
    // espeak's clause break becomes the comma of the text, not a merged word
    expect(ids).toEqual(idsOf('həlˈoʊ ɡˈʊd, wˈɜːld ɡ'));
    expect(ids).toContain(92);
  });

  describe('clause breaks from the real espeak-ng', () => {
    // the native command's own run: "-v", language, "-q", "--ipa=3", "--", text
    const espeak = (args: Record<string, unknown>) =>
      execFileSync('espeak-ng', ['-v', String(args.lang), '-q', '--ipa=3', '--', String(args.text)], { encoding: 'utf8' }).trim();
    // espeak ties its diphthongs with U+200D, which the table's pattern deletes
    const plain = (phonemes: string) => phonemes.replace(/\u200d/gu, '');

    it.each([
      ['big dog, 2024', ['bˈɪɡ dˈɑːɡ', ',', 'twˈɛnti']],
      ['One cat; two dogs.', ['wˈʌn kˈæt', ';', 'tˈuː dˈɑːɡz']],
      ['I left. She stayed, then rain fell.', ['lˈɛft', '.', 'ʃiː stˈeɪd', ',', 'ðˈɛn']],
      ['Wait... what?! Yes', ['wˈeɪt', '…', 'wˈʌt', '?', 'jˈɛs']],
    ])('%s keeps each break between the words', async (text, pieces) => {
      serveTable();
      installFakeShell({ kokoro_phonemize: espeak });
      const phonemes = plain(await phonemizeEnglish(text, 'en-us'));
      expect(phonemes).not.toMatch(/\n/u);
      let at = -1;
      for (const piece of pieces) {
        const next = phonemes.indexOf(piece, at + 1);
        expect(next, piece + ' in ' + phonemes).toBeGreaterThan(at);
        at = next;
      }
      // the mark and a blank reach the model between the two words
      const ids = (await tokenizeForKokoro(text, false, 'en', 'af_bella'))!;
      const mark = VOCAB[pieces[1]!]!;
      expect(ids.indexOf(mark)).toBeGreaterThan(0);
      expect(ids[ids.indexOf(mark) + 1]).toBe(VOCAB[' ']);
    });

    it('when espeak breaks at fewer or more places than the text has marks, every break is a comma', async () => {
      serveTable();
      installFakeShell({ kokoro_phonemize: espeak });
      // espeak reads "two. three" as one clause, and "U.S." as no clause end
      expect(plain(await phonemizeEnglish('one; two. three! four', 'en-us'))).toBe('wˈʌn, tˈuː θɹˈiː, fˈoːɹ');
      expect(plain(await phonemizeEnglish('U.S. policy, he said', 'en-us'))).toBe('jˌuːˈɛs pˈɑːlɪsi, hiː sˈɛd');
    });
  });

  it('uses the fallback when the native command fails or answers nothing', async () => {
    serveTable();
    for (const answer of [() => { throw 'espeak binary not available'; }, '   ']) {
      installFakeShell({ kokoro_phonemize: answer });
      const ids = await tokenizeForKokoro('The cat', false, 'en', 'af_bella');
      expect(ids).toEqual(idsOf('ðə ˈkæt'));
    }
  });

  it('outside the desktop the fallback is always used', async () => {
    serveTable();
    expect(await phonemizeEnglish('a ship')).toBe('ə ˈʃɪp');
  });

  it('phoneme input: g mapped, raw for zh/ja/ko drops what the table lacks', async () => {
    serveTable();
    expect(await tokenizeForKokoro('gæ!', true, 'en')).toEqual([0, 92, 72, 5, 0]);
    expect(await tokenizeForKokoro('gæ漢', true, 'ja')).toEqual([0, 92, 72, 0]);
    // Not raw: the normaliser deletes the character before the lookup.
    expect(await tokenizeForKokoro('æ漢', true, 'en')).toEqual([0, 72, 0]);
  });

  it('answers null and logs when the table cannot be loaded', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('network down');
    });
    const errors: unknown[][] = [];
    vi.spyOn(console, 'error').mockImplementation((...a: unknown[]) => void errors.push(a));
    expect(await tokenizeForKokoro('hello')).toBeNull();
    expect(errors[0]?.[0]).toBe('[KokoroTokenizer] Tokenization error:');
  });

  it('espeak language by voice', () => {
    expect(espeakLanguage('en', 'bm_george')).toBe('en-gb');
    expect(espeakLanguage('en-gb', 'am_adam')).toBe('en-us');
    expect(espeakLanguage('en-au', 'xx')).toBe('en-us');
    expect(espeakLanguage('fr', undefined)).toBe('fr');
  });
});
