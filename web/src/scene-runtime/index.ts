// Generated scene code: evaluation (inside the isolated frame), the frame host,
// and the studio's scene renderers around it.
export { repairSceneCode } from './repairs';
export { openIsolatedScene, SceneFrameConnection, sceneFrameUrl, fetchSceneModel, SCENE_FRAME_SANDBOX } from './host';
export type { IsolatedSceneHandle, IsolatedSceneOptions } from './host';
export type { FrameSceneConfig, SceneMediaProvider, SceneMediaRequest } from './protocol';
export { DynamicSceneErrorBoundary } from './DynamicSceneErrorBoundary';
export { DynamicSceneRenderer, type DynamicSceneRendererProps } from './DynamicSceneRenderer';
export { ModularRenderer, PLAIN_STYLES, subsTop } from './ModularRenderer';
export { SynchronizedVideoScenePlayer, type SynchronizedVideoScenePlayerProps } from './SynchronizedVideoScenePlayer';
export { SceneComposer, activeTimelineEffect, composerSpans, type SceneComposerProps } from './SceneComposer';
export { ScenePreviewStage, stageSequences, COMPOSER_STYLES, type ScenePreviewStageProps } from './ScenePreviewStage';
export { MirrorGlassText, MIRROR_GLASS_PRESETS, DEFAULT_MIRROR_GLASS_PRESET, type MirrorGlassTextProps } from './MirrorGlassText';
export { OverlayElements, activeElements } from './OverlayElements';
export { StyleSceneRegistry, lookupStyleScene } from './style-scene-registry';
export { IsolatedSceneView } from './IsolatedSceneView';
export { sceneDesignSize, durationUpdate, sceneStyleOf, type RuntimeScene, type DesignSize, type DurationUpdate } from './scene-model';
