// The export pipeline: a project becomes an MP4.
export * from './types';
export * from './timing';
export * from './profiles';
export * from './subtitles';
export * from './wav';
export * from './audio-mix';
export * from './save-disk';
export * from './frame-source';
export * from './compositor-source';
export * from './pass-through';
export * from './engines';
export * from './export-video';
export * from './cloud';
export * from './studio-export';
export * from './bridge-export';
export { ExportDialog } from './ExportDialog';
export type { ExportDialogProps, ExportAudioTrackOption } from './ExportDialog';
export { ExportProgressModal, formatClock, remainingSec } from './ExportProgressModal';
