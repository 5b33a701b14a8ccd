// The page's playback engine: clock, mixer, snapshot store, provider, scene
// media sync and the timing helpers of scene code.
export * from './context';
export * from './timing';
export * from './clock';
export * from './snapshot-store';
export * from './media-src';
export * from './media-bytes';
export * from './audio-track';
export * from './mixer';
export * from './provider';
export * from './scene-media-sync';
