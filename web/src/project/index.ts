// The project document model, local project storage and local-only projects.
export * from './types';
export {
  saveProjectLocal,
  loadProjectLocal,
  deleteProjectLocal,
  toCloudSafeProject,
  offlineSummary,
  REFRESH_PROJECTS_EVENT,
} from './storage';
export { hydrateProjectMedia } from './hydrate';
export { persistMedia, findPersistedMedia, rememberPersistedMedia, mediaBaseName, MEDIA_SLICE_BYTES } from './media';
export { isLocalOnlyProject, loadLocalOnlyProject, listLocalOnlyProjects, mergeProjectPage } from './localOnly';
