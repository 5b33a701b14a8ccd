// Drawing one frame of a financial scene document.
import type { Ctx2D } from '@/scene-spec/canvas';
import { drawBaseLayout } from './base-layout';
import { drawBrandOutro } from './brand-outro';
import type { MediaMap } from './draw';
import { drawKinetic } from './kinetic';
import { drawPriceStory } from './price-story';
import { drawStickerWorld } from './sticker-world';
import { drawStudyScene } from './study';
import { FINANCIAL_SCENE_VERSION, type FinancialScene } from './types';

const NO_MEDIA: MediaMap = new Map();

/** Draws `frame` of the document at its own size; the document is expected to be validated. */
export function FinancialSceneRenderer(ctx: Ctx2D, doc: FinancialScene, frame: number, fps = 30, media: MediaMap = NO_MEDIA): void {
  if (doc?.version !== FINANCIAL_SCENE_VERSION) throw new Error('Unsupported finance scene version');
  const rate = Number.isFinite(fps) && fps > 0 ? fps : 30;
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, doc.width, doc.height);
  ctx.clip();
  try {
    if (doc.brand_outro === true) return drawBrandOutro(ctx, doc, frame, rate, media);
    switch (doc.motion_design?.version) {
      case 'price-kinetic-v1':
        return drawPriceStory(ctx, doc, frame, rate);
      case 'editorial-depth-v1':
        return drawStudyScene(ctx, doc, frame, rate, media);
      case 'editorial-sticker-v3':
        return drawStickerWorld(ctx, doc, frame, rate, media);
      case 'editorial-kinetic-v2':
        return drawKinetic(ctx, doc, frame, rate, media);
      default:
        return drawBaseLayout(ctx, doc, frame / rate, media);
    }
  } finally {
    ctx.restore();
  }
}

/** The frame shown as a scene's thumbnail. */
export function financialThumbnailFrame(durationFrames: number, fps: number): number {
  return Math.max(0, Math.min(durationFrames - 1, Math.round(2.5 * fps)));
}
