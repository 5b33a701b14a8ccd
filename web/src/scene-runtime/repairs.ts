// Generated scene code often arrives with damaged quotes around object keys
// or with properties whose value was never written. These global rewrites
// undo the common cases before the text is parsed.
const KEY = '[A-Za-z0-9_]+';

const RULES: ReadonlyArray<readonly [RegExp, string]> = [
  // ""key": -> "key":
  [new RegExp(`"{2,}(${KEY})":`, 'g'), '"$1":'],
  // {key": -> {"key":
  [new RegExp(`([{\\s,])(${KEY})":\\s*`, 'g'), '$1"$2": '],
  // {'key": -> {"key":
  [new RegExp(`([{\\s,])'(${KEY})":\\s*`, 'g'), '$1"$2": '],
  // {"key': -> {"key":
  [new RegExp(`([{\\s,])"(${KEY})':\\s*`, 'g'), '$1"$2": '],
  [new RegExp(`"{2,}(${KEY})":`, 'g'), '"$1":'],
  // {a: , b: 1} -> {b: 1}
  [new RegExp(`${KEY}:\\s*,\\s*`, 'g'), ''],
  // {a: 1, b: } -> {a: 1, }
  [new RegExp(`${KEY}:\\s*\\}`, 'g'), '}'],
];

export function repairSceneCode(code: string): string {
  let out = code;
  for (const [pattern, replacement] of RULES) out = out.replace(pattern, replacement);
  return out;
}
