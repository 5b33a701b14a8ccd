// English text made speakable before phonemes: currencies, percentages,
// ordinals, decimals, years and other numbers, and a few contractions.

const SMALL = [
  'zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
  'eleven', 'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen',
];
const TENS = ['', '', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];

const ORDINALS: Record<string, string> = {
  '1st': 'first', '2nd': 'second', '3rd': 'third', '4th': 'fourth', '5th': 'fifth', '6th': 'sixth',
  '7th': 'seventh', '8th': 'eighth', '9th': 'ninth', '10th': 'tenth', '11th': 'eleventh', '12th': 'twelfth',
  '13th': 'thirteenth', '14th': 'fourteenth', '15th': 'fifteenth', '16th': 'sixteenth', '17th': 'seventeenth',
  '18th': 'eighteenth', '19th': 'nineteenth', '20th': 'twentieth', '21st': 'twenty-first', '22nd': 'twenty-second',
  '23rd': 'twenty-third', '30th': 'thirtieth', '31st': 'thirty-first',
};

const CURRENCIES: Record<string, string> = { $: 'dollars', '€': 'euros', '£': 'pounds', '¥': 'yen', '₫': 'dong' };

/** English words for a whole number; a billion or more stays in digits. */
export function numberToWords(n: number): string {
  if (!Number.isFinite(n) || !Number.isInteger(n)) return String(n);
  if (n < 0) return 'minus ' + numberToWords(-n);
  if (n < 20) return SMALL[n]!;
  if (n < 100) return TENS[Math.floor(n / 10)]! + (n % 10 ? '-' + SMALL[n % 10]! : '');
  const scaled = (unit: number, word: string) => {
    const rest = n % unit;
    return numberToWords(Math.floor(n / unit)) + ' ' + word + (rest ? ' ' + numberToWords(rest) : '');
  };
  if (n < 1000) return scaled(100, 'hundred');
  if (n < 1_000_000) return scaled(1000, 'thousand');
  if (n < 1_000_000_000) return scaled(1_000_000, 'million');
  return String(n);
}

/** 1900-2099 read as a year: 1905 "nineteen oh five", 2024 "twenty twenty-four", 2000 "twenty hundred". */
function yearToWords(v: number): string {
  const h = Math.floor(v / 100);
  const r = v % 100;
  if (r === 0) return numberToWords(h) + ' hundred';
  if (r < 10) return numberToWords(h) + ' oh ' + numberToWords(r);
  return numberToWords(h) + ' ' + numberToWords(r);
}

export function normalizeEnglish(text: string): string {
  let t = text;
  t = t.replace(/([$€£¥₫])(\d+(?:\.\d+)?)/gu, (_m, sign: string, num: string) => `${num} ${CURRENCIES[sign]!}`);
  t = t.replace(/(\d+(?:\.\d+)?)\s*%/gu, (_m, num: string) => `${num} percent`);
  t = t.replace(/\b(\d+)(st|nd|rd|th)\b/giu, (m: string) => ORDINALS[m.toLowerCase()] ?? m);
  t = t.replace(/\b(\d+)\.(\d+)\b/gu, (_m, whole: string, frac: string) =>
    numberToWords(parseInt(whole, 10)) + ' point ' + [...frac].map((d) => SMALL[Number(d)]!).join(' '),
  );
  t = t.replace(/\b\d{1,8}\b/gu, (m: string) => {
    const v = parseInt(m, 10);
    return v >= 1900 && v <= 2099 ? yearToWords(v) : numberToWords(v);
  });
  t = t.replace(/\bwon't\b/giu, 'will not');
  t = t.replace(/\bcan't\b/giu, 'cannot');
  t = t.replace(/\blet's\b/giu, 'let us');
  return t;
}
