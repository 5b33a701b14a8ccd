// The side drawer and its panels, loaded on demand by the studio editor.
import { lazy } from 'react';

export type { StudioLeftDrawerProps, DrawerTab } from './StudioLeftDrawer';
export type { CanvasSettingsPanelProps } from './CanvasSettingsPanel';
export type { ImageProviderPickerProps } from './ImageProviderPicker';
export type { TextLibraryPanelProps } from './TextLibraryPanel';
export type { CaptionWrites } from './caption-writes';
export { PAPER_PALETTES, paperThemeId, type PaperPalette, type DubApplied, type ExportTrack } from './rules';

export const StudioLeftDrawer = lazy(() => import('./StudioLeftDrawer'));
export const CanvasSettingsPanel = lazy(() => import('./CanvasSettingsPanel'));
export const ImageProviderPicker = lazy(() => import('./ImageProviderPicker'));
export const TextLibraryPanel = lazy(() => import('./TextLibraryPanel'));
