// Addresses of the maker's pages, fixed when the page is built.
export const INTRO_VIDEO_URL =
  process.env.NEXT_PUBLIC_INTRO_VIDEO_URL || 'https://fennick.orlune.com/media/fennick-intro.mp4';

export const PRIVACY_PAGE_URL = process.env.NEXT_PUBLIC_PRIVACY_URL || 'https://fennick.orlune.com/privacy';
