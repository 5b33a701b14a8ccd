// Colour looks: .cube tables, the look catalogue and manager, the GPU pipeline,
// the CSS stand-in, export grading and the look picker.
export * from './cube-parser';
export { parseCubeLutAsync, WORKER_FALLBACK_MS } from './cube-worker';
export { fetchCubeLut } from './lut-loader';
export * from './lut-catalog';
export { LutManager, lutManager, CUSTOM_LUTS_STORAGE_KEY } from './lut-manager';
export * from './effect-codes';
export * from './color-adjust';
export { LutWebGLRenderer, NOT_READY_TEXT, type LutRenderOptions, type LutSource } from './LutWebGLRenderer';
export * from './export-lut-processor';
export * from './lut-picker-actions';
