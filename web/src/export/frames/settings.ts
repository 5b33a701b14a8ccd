// Addresses of the export's fallback pictures, fixed when the page is built.
export const DEFAULT_LANGUAGE_BACKGROUND_URL =
  process.env.NEXT_PUBLIC_DEFAULT_LANGUAGE_BG_URL || '/assets/export/language-background.svg';

export const PLACEHOLDER_NEWS_IMAGE_URL =
  process.env.NEXT_PUBLIC_PLACEHOLDER_NEWS_IMAGE_URL || '/assets/export/news-placeholder.svg';
