// Drawing export frames: asset preloading, media helpers, overlay elements, the track
// timeline, off-screen scene components, the style renderers and the per-frame compositor.
export * from './animation';
export * from './text-rules';
export * from './media-draw';
export { cachedTextLayout, drawSceneElements, layoutTextLines, textLayoutCacheSize, TEXT_LAYOUT_LIMIT, withAlpha, type ActiveSceneItem, type DrawElementsOptions, type TextLayout } from './elements';
export * from './loaders';
export * from './settings';
export * from './preloader';
export * from './video-pool';
export * from './track-timeline';
export * from './headless';
export * from './styles';
export * from './grading';
export * from './compositor';
export * from './code-scene-media';
