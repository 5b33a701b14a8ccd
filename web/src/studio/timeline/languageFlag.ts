// Flag and name of a caption or audio language, by the letters of its code.
const LANGUAGES: [codes: string[], flag: string, label: string][] = [
  [['vi'], '🇻🇳', 'Tiếng Việt'],
  [['en'], '🇺🇸', 'English'],
  [['zh', 'cn'], '🇨🇳', 'Tiếng Trung'],
  [['ja', 'jp'], '🇯🇵', 'Tiếng Nhật'],
  [['ko', 'kr'], '🇰🇷', 'Tiếng Hàn'],
  [['fr'], '🇫🇷', 'Tiếng Pháp'],
  [['de'], '🇩🇪', 'Tiếng Đức'],
  [['es'], '🇪🇸', 'Tây Ban Nha'],
];

function find(code: string | undefined | null) {
  const c = (code ?? '').toLowerCase();
  return c ? LANGUAGES.find(([codes]) => codes.some((k) => c.includes(k))) : undefined;
}

export function languageFlag(code: string | undefined | null): string {
  return find(code)?.[1] ?? '🌐';
}

export function languageLabel(code: string | undefined | null, fallback = ''): string {
  if (!code) return fallback;
  return find(code)?.[2] ?? code.toUpperCase();
}
