export * from './normalize';
export * from './fallback';
export * from './tokenizer';
