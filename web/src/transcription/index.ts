export * from './segments';
export * from './whisper-local';
