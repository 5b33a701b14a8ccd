// The lyric face: drawn frames wait for Outfit 900 so no frame falls back to Arial.
import { ensureCaptionFonts } from '@/captions/fonts';

let ready: Promise<void> | null = null;

export function musicVideoFontsReady(): Promise<void> {
  ready ??= (async () => {
    await ensureCaptionFonts(['900 82px "Outfit"'], 'Aa Ăă Ơơ Ưư 0123');
    if (typeof document !== 'undefined' && document.fonts) await document.fonts.ready;
  })();
  return ready;
}
