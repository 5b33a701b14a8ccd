export { getApiBaseUrl, authenticatedFetch, ensureFreshAuthToken, getAuthHeaders } from './client';
export { fennickService } from './service';
export { ImageApiClient } from './image-client';
export { libraryClient, LibraryCache, formatFileSize, LIBRARY_CATEGORIES, type LibraryCategory, type LibraryFile } from './library';
export { slideEndpoints } from './slides';
export { serviceSettings } from './settings';
