// A scene's picture or video replaced by a file, and media from the library
// added as scenes: stored in the project folder first, so the project opens
// again without the file the user picked.
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { captureVideoThumbnail } from '@/desktop/video-thumbnail';
import { persistMedia } from '@/project';
import { round2 } from '@/transcription/segments';
import { mediaDuration } from './useStudioAudioHandlers';
import { STUDIO_FPS, type StudioScene } from './scene-rules';

export const MOTION_VIDEO_REFUSAL = 'Hãy chọn ảnh cho scene motion; thêm video bằng một scene mới.';
export const MEDIA_STORE_FAILURE = 'Không lưu được media vào project local. Hãy thử lại.';
export const LIBRARY_PICTURE_SEC = 4;
export const LIBRARY_VIDEO_MIN_SEC = 1;

export type InsertPosition = 'before' | 'after' | 'end';

/** A motion scene whose code carries its own data block takes pictures only. */
export function definesDataBlock(code: unknown): boolean {
  return typeof code === 'string' && /\bconst\s+DATA\b/.test(code);
}

/** Scene code that plays one video over the whole scene. */
export function videoSceneCode(url: string): string {
  return [
    'export default function Scene() {',
    '  return (',
    "    <AbsoluteFill style={{ background: '#000' }}>",
    `      <SynchronizedVideoScenePlayer videoUrl={${JSON.stringify(url)}} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />`,
    '    </AbsoluteFill>',
    '  );',
    '}',
  ].join('\n');
}

/** Where a new scene goes among the others, by the active scene's index. */
export function insertIndex(count: number, activeIndex: number, position: InsertPosition): number {
  if (position === 'end' || activeIndex < 0) return count;
  return position === 'before' ? activeIndex : activeIndex + 1;
}

/** A library item as a new scene: a picture plays 4 s, a video its length (at least 1 s). */
export function libraryScene(item: { url: string; kind: 'image' | 'video'; title?: string; durationSec?: number }): { scene: Partial<StudioScene>; seconds: number } {
  if (item.kind === 'image') return { scene: { image_url: item.url, title: item.title }, seconds: LIBRARY_PICTURE_SEC };
  const length = typeof item.durationSec === 'number' && Number.isFinite(item.durationSec) ? item.durationSec : LIBRARY_VIDEO_MIN_SEC;
  return { scene: { video_url: item.url, mp4_url: item.url, title: item.title }, seconds: Math.max(LIBRARY_VIDEO_MIN_SEC, length) };
}

export type MediaReplacement = { ok: true; patch: Partial<StudioScene>; cover?: string } | { ok: false; message: string };

/**
 * The scene's fields after its media became `file`. A video brings its
 * length, its first-frame picture and its sound stored beside it.
 */
export async function replacementFor(projectId: string, scene: StudioScene, file: File): Promise<MediaReplacement> {
  const video = file.type.startsWith('video/');
  if (video && definesDataBlock(scene.code)) return { ok: false, message: MOTION_VIDEO_REFUSAL };
  const pid = projectId || 'default_project';
  let stored: { localPath: string; assetUrl: string };
  try {
    stored = await persistMedia(pid, file, file.name, video ? 'scene_video' : 'scene_image');
  } catch {
    return { ok: false, message: MEDIA_STORE_FAILURE };
  }
  if (!stored.assetUrl) return { ok: false, message: MEDIA_STORE_FAILURE };
  const url = stored.assetUrl;
  // a picture takes the place of the scene's video too
  if (!video) return { ok: true, patch: { image_url: url, local_image_path: stored.localPath, local_media_path: stored.localPath, video_url: undefined, mp4_url: undefined, local_video_path: undefined, audio_url: undefined, local_audio_path: undefined } };

  const [length, still] = await Promise.all([mediaDuration(url, 'video', 5_000), captureVideoThumbnail(file)]);
  const seconds = Math.max(0.5, length ?? (still.duration > 0 ? still.duration : 5));
  const patch: Partial<StudioScene> = {
    video_url: url,
    mp4_url: url,
    local_video_path: stored.localPath,
    local_media_path: stored.localPath,
    video_start_offset_sec: 0,
    video_start_sec: 0,
    duration_sec: round2(seconds),
    duration_frames: Math.max(1, Math.round(seconds * STUDIO_FPS)),
    audio_url: undefined,
    local_audio_path: undefined,
  };
  if (still.dataUrl) patch.cover_image_url = still.dataUrl;
  // a code scene would otherwise go on drawing its old picture
  if (typeof scene.code === 'string' && scene.code) patch.code = videoSceneCode(url);
  const id = String(scene.scene_id ?? 1);
  try {
    const sound = await extractAudioFromVideo(file, 44_100);
    const r = await persistMedia(pid, sound.blob, `scene_${id}_audio.wav`, `scene_${id}_audio`);
    if (r.assetUrl) Object.assign(patch, { audio_url: r.assetUrl, local_audio_path: r.localPath });
  } catch (e) {
    // a silent clip has no sound to keep
    console.warn('[Studio] scene sound not extracted:', e instanceof Error ? e.message : e);
  }
  return { ok: true, patch, cover: still.dataUrl || undefined };
}
