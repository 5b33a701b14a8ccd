// Shared readers of the built-in style scenes: scene fields, layout class,
// the default media addresses and the fonts the scenes draw with.
import { registerBundledFonts } from '@/captions/fonts';

export type StyleScene = Record<string, unknown>;

export const str = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
export const num = (v: unknown): number | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : undefined;
export const firstStr = (...vs: unknown[]): string | undefined => {
  for (const v of vs) {
    const s = str(v);
    if (s) return s;
  }
  return undefined;
};
export const firstNum = (...vs: unknown[]): number | undefined => {
  for (const v of vs) {
    const n = num(v);
    if (n !== undefined) return n;
  }
  return undefined;
};
export const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
export const rec = (v: unknown): StyleScene => (v && typeof v === 'object' && !Array.isArray(v) ? (v as StyleScene) : {});

export type LayoutClass = 'portrait' | 'square' | 'landscape';

export function layoutClass(width: number, height: number): LayoutClass {
  if (height > width || height === 1920) return 'portrait';
  if (width === height) return 'square';
  return 'landscape';
}

/** The scene's text: summary, else transcript, else title. */
export function sceneText(scene: StyleScene): string | undefined {
  return firstStr(scene.summary_text, scene.voice_transcript, scene.title);
}

export function highlightKeywords(scene: StyleScene): string[] {
  return Array.isArray(scene.highlight_keywords) ? scene.highlight_keywords.map((k) => String(k)).filter((k) => k.trim() !== '') : [];
}

export const isVideoPath = (url: string) => /\.(mp4|mov|webm|avi)(\?|#|$)/i.test(url);

const env = (v: string | undefined) => (v && v.trim() !== '' ? v.replace(/\/+$/, '') : undefined);

/** Where the brand intro's default clips and logo lie. */
export const TEMPLATE_MEDIA_URL = env(process.env.NEXT_PUBLIC_TEMPLATE_MEDIA_URL) ?? '/assets/template-media';
export { PLACEHOLDER_NEWS_IMAGE_URL as PLACEHOLDER_IMAGE_URL, DEFAULT_LANGUAGE_BACKGROUND_URL as LANGUAGE_BACKGROUND_URL } from '@/export/frames/settings';
export const SAMPLE_CLIP_URL = process.env.NEXT_PUBLIC_SAMPLE_CLIP_URL || TEMPLATE_MEDIA_URL + '/sample_clip.mp4';

export const templateMedia = (file: string) => TEMPLATE_MEDIA_URL + '/' + file;

let fontsAsked = false;
/** The bundled faces (Nunito, JetBrains Mono, Anton, Outfit, ...) join the page's font set once. */
export function useStyleSceneFonts(): void {
  if (fontsAsked || typeof document === 'undefined') return;
  fontsAsked = true;
  void registerBundledFonts();
}
