// Captions: preset catalogue, the clean canvas painter and the layered
// renderer of the preview, the export's caption drawing, the text measuring
// cache, and the font, sticker, text style and gradient bar catalogues.
export * from './catalog';
export * from './fonts';
export * from './measure';
export * from './segments';
export * from './painter';
export * from './walk-talk';
export * from './export';
export { CleanCaptionCanvas, type CleanCaptionCanvasProps, type CleanCaptionTrack } from './CleanCaptionCanvas';
export { LayeredCaptions, LAYERED_FONT_FAMILY, charsPerLine, type LayeredCaptionsProps } from './LayeredCaptions';
export { CaptionLayer, BilingualFocusLayer, type CaptionLayerProps, type BilingualFocusLayerProps } from './CaptionLayer';
