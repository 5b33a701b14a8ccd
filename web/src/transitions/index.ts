// Transitions and effects: the catalogues, the shader canvas, the timeline rows
// and the preview stage's drawing. The 125 bodies load on demand
// (loadTransitionBodies / useTransitionBodies), or statically from '@/transitions/bodies'.
export * from './catalog';
export * from './effects';
export * from './glsl';
export * from './body-loader';
export * from './placement';
export * from './stage';
export * from './waveform';
export { GlslTransitionCanvas, type GlslTransitionCanvasProps } from './GlslTransitionCanvas';
export { WaveformOverlay, type WaveformOverlayProps } from './WaveformOverlay';
export { TransitionStageOverlay, type TransitionStageOverlayProps } from './TransitionStageOverlay';
export * from './drawer-actions';
export { FxDrawer, type FxDrawerProps } from './FxDrawer';
export { TransitionRenderer, type TransitionSlot } from './transition-renderer';
