export * from './local-tts';
export * from './lists';
export * from './audio-service';
export * from './cloud';
export { tokenizeForKokoro } from './kokoro';
