export * from './generator';
export * from './settings';
