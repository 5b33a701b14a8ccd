// Interface language and theme as kept in the web view's storage.

export type Language = 'vi' | 'en';
export type Translate = (vi: string, en: string) => string;

export const LANGUAGE_STORAGE_KEY = 'fennick_lang';
export const THEME_STORAGE_KEY = 'fennick_theme';

/** A stored choice decides ("vi" = Vietnamese); without one, the web view's language. */
export function initialIsVietnamese(stored: string | null, webViewLanguage: string | null | undefined): boolean {
  if (stored !== null) return stored === 'vi';
  return (webViewLanguage ?? '').toLowerCase().startsWith('vi');
}

/** A stored choice decides ("dark" = dark); without one the page is dark. */
export function initialIsDark(stored: string | null): boolean {
  return stored === null ? true : stored === 'dark';
}

export function languageOf(isVietnamese: boolean): Language {
  return isVietnamese ? 'vi' : 'en';
}

export function translator(isVietnamese: boolean): Translate {
  return (vi, en) => (isVietnamese ? vi : en);
}
