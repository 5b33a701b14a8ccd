export * from './page-events';
export * from './shell-events';
export * from './hand-off';
export * from './hooks';
