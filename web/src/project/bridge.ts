// The desktop functions the project storage calls. Everything native goes
// through the page's desktop bridge; the storage never touches the shell
// object itself.

export {
  assetUrlToPath,
  cacheSceneImages,
  extractAudioFromVideo,
  invokeCommand as invokeNative,
  isDesktopApp,
  isLocalDiskPath,
  replaceUrlsDeep,
  toAssetUrl,
} from '@/desktop';

// The page's one media address normaliser lives with the playback engine.
export { resolveMediaSrc } from '@/playback/media-src';
