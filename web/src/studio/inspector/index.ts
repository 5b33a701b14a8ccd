// The style panels, loaded on demand by the studio editor.
import { lazy } from 'react';

export type { ElementInspectorProps, InspectorTab } from './ElementInspector';
export type { AnimationPanelProps } from './AnimationPanel';
export type { ColorAdjustPanelProps } from './ColorAdjustPanel';
export type { CurvesEditorProps } from './CurvesEditor';
export type { ColorFieldProps } from './ColorField';
export type { SubtitleSettings } from './SubtitlePanel';
export * from './types';

export const ElementInspector = lazy(() => import('./ElementInspector'));
export const AnimationPanel = lazy(() => import('./AnimationPanel'));
export const ColorAdjustPanel = lazy(() => import('./ColorAdjustPanel'));
export const CurvesEditor = lazy(() => import('./CurvesEditor'));
export const ColorField = lazy(() => import('./ColorField'));
