// Generated scene code: evaluation (inside the isolated frame), the frame host,
// and the studio's scene renderers around it.
export { repairSceneCode } from './repairs';
export { openIsolatedScene, SceneFrameConnection, sceneFrameUrl, fetchSceneModel, SCENE_FRAME_SANDBOX } from './host';
export type { IsolatedSceneHandle, IsolatedSceneOptions } from './host';
export type { FrameSceneConfig } from './protocol';
export { DynamicSceneErrorBoundary } from './DynamicSceneErrorBoundary';
