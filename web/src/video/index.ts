// The page's video plumbing: MP4 demultiplexing, sequential decoding for the
// export, the graded preview element, playback proxies and scene sources.
export * from './webcodecs-demuxer';
export * from './sequential-frame-reader';
export * from './proxy-service';
export * from './scene-source';
export * from './hook-video';
export { LutVideoRenderer, gradedCanvasSize, needsAnonymousCors, playableSource, VIDEO_FRAME_RENDERED_EVENT } from './LutVideoRenderer';
export type { LutVideoRendererProps } from './LutVideoRenderer';
