// The export's frames drawn by the compositor: scene renderers, elements,
// captions and looks, as the preview shows them.
import { captionSettingsFromProject, type CaptionSegmentLike } from '@/captions';
import { disposeExportLutRenderer, findSceneLut, isSceneLookActive, renderExportLutFrame } from '@/looks';
import { adjustsColour, sceneLookOf, withCaptionLook } from '@/project/scene-model';
import type { ExportFrameSource, FrameSetup } from './frame-source';
import { ExportFrameCompositor, type ActiveSceneItem, type PreloadOptions, type TimelineTrack } from './frames';
import { SceneVideoReaders, type ReaderStats } from './scene-video-readers';
import { isCodeScene } from './timing';
import { num, rec, sceneLabel, str, type ExportScene } from './types';

/** The project's track timeline, when it has a video track with clips. */
export function trackTimelineOf(projectData: unknown): TimelineTrack[] | null {
  const p = rec(projectData);
  const tracks = (Array.isArray(rec(p.timeline).tracks) ? rec(p.timeline).tracks : p.tracks) as TimelineTrack[] | undefined;
  if (!Array.isArray(tracks)) return null;
  return tracks.some((t) => t && (t.kind ?? 'video') === 'video' && Array.isArray(t.clips) && t.clips.length > 0) ? tracks : null;
}

type SceneMedia = HTMLVideoElement | VideoFrame;

/** A video scene's frame through its colour look, when the scene has one that loaded. */
function gradedFrame(comp: ExportFrameCompositor, media: SceneMedia, item: ActiveSceneItem, scene: ExportScene, resolution: unknown): HTMLCanvasElement | undefined {
  if (isCodeScene(scene) || scene.financial_spec || !gradesScene(scene)) return undefined;
  const look = sceneLookOf(scene);
  const lut = isSceneLookActive(scene) ? findSceneLut(comp.assets.loadedLutsMap, str(scene.scene_id) || num(scene.scene_id), item.index) : undefined;
  // adjustments and curves through the same pipeline the stage's player draws with
  if (!lut && !adjustsColour(look)) return undefined;
  return renderExportLutFrame(
    media, lut ?? null, look.lutIntensity, str(resolution) || '1080p', 0.5, false, look.protectSkinTone, look.skinToneIntensity, null,
    look.colorAdjust ?? null, look.curves ?? null,
  );
}

/** The project with the export dialog's canvas colour when the project names none. */
function withCanvasColour(projectData: unknown, bgColor: unknown): Record<string, unknown> | undefined {
  if (!projectData && !str(bgColor)) return undefined;
  const p = rec(projectData);
  return str(p.bg_color) || !str(bgColor) ? p : { ...p, bg_color: str(bgColor) };
}

/** Whether a scene's video goes through the grading pipeline: a look table, adjustments or curves. */
function gradesScene(scene: ExportScene): boolean {
  return isSceneLookActive(scene) || adjustsColour(sceneLookOf(scene));
}

export interface CompositorSourceOptions {
  /** Video scenes from sequential decoders where the web view has them (default true); false seeks the elements. */
  sequential?: boolean;
  /** How the scenes' media are preloaded (the export's own bounds when absent). */
  preload?: PreloadOptions;
}

/** The line naming a scene whose video the file goes without. */
export const withoutVideoText = (label: string) => 'Scene ' + label + ' exported without its video';

export type CompositorFrameSource = ExportFrameSource & { readerStats(): ReaderStats };

export function compositorFrameSource(opts: CompositorSourceOptions = {}): CompositorFrameSource {
  let comp: ExportFrameCompositor | null = null;
  let setup: FrameSetup | null = null;
  let tracks: TimelineTrack[] | null = null;
  const readers = opts.sequential !== false && SceneVideoReaders.supported() ? new SceneVideoReaders() : null;
  // the pass-through source the decoder was started on, for the single scene
  let pinned: string | null = null;
  // the scene whose arrival last started the next video scene's reader
  let aheadOf = -1;

  /** Starts the reader of the first scene from `from` on that draws a video, while the scenes before it are drawn. */
  const readAhead = (from: number) => {
    const c = comp;
    if (!readers || !c || !setup) return;
    for (const p of setup.placed.slice(from)) {
      const item: ActiveSceneItem = { sc: p.scene, start: p.span.start, duration: p.span.duration, index: p.index };
      if (!c.drawsSceneVideo(item)) continue;
      const at = c.sceneVideoPlacement(item, 0);
      if (!at) continue;
      readers.prefetch(pinned && item.index === 0 ? pinned : at.source, at.sec);
      return;
    }
  };

  /** The scene's video picture for time `t`: decoded, else the sought element; graded when its look applies. */
  const sceneMedia = async (item: ActiveSceneItem, scene: ExportScene, t: number): Promise<CanvasImageSource | undefined> => {
    const c = comp!;
    if (!c.drawsSceneVideo(item)) return undefined;
    const localSec = Math.max(0, t - item.start);
    const at = c.sceneVideoPlacement(item, localSec);
    if (!at) return undefined;
    const decoded = readers ? await readers.frameAt(pinned && item.index === 0 ? pinned : at.source, at.sec) : null;
    const looked = gradesScene(scene);
    if (!decoded && !looked) return undefined;
    const media = decoded ?? (await c.sceneVideoFrame(item, localSec));
    if (!media) return undefined;
    if (!decoded && !(media as HTMLVideoElement).videoWidth) return undefined;
    return gradedFrame(c, media, item, scene, setup!.options.resolution) ?? decoded ?? undefined;
  };

  return {
    async prepare(s) {
      setup = s;
      const o = s.options;
      const doc = withCaptionLook({ ...rec(o.projectData), ...(o.subtitleMode ? { subtitle_mode: o.subtitleMode } : {}) });
      comp = await ExportFrameCompositor.prepare(
        {
          scenes: s.placed.map((p) => p.scene),
          visualStyle: o.visualStyle,
          templateParams: o.templateParams,
          projectData: withCanvasColour(o.projectData, rec(o).bgColor),
          brandName: o.brandName,
          brandPrefix: o.brandPrefix,
          origSegments: o.whisperOriginalSegments as never,
        } as never,
        {
          width: s.width,
          height: s.height,
          fps: s.fps,
          scale: s.scale,
          captions: o.exportSubtitles
            ? {
                settings: captionSettingsFromProject(doc, true),
                originalSegments: ((o.whisperOriginalSegments?.length ? o.whisperOriginalSegments : o.captionSegments) ?? []) as CaptionSegmentLike[],
                translatedSegments: (o.whisperTranslatedSegments ?? []) as CaptionSegmentLike[],
              }
            : undefined,
          // a code scene's video comes from the same decoders as the video scenes'
          ...(readers ? { videoFrameAt: (source: string, sec: number) => readers.frameAt(source, sec) } : {}),
        },
        s.onProgress,
        opts.preload,
      );
      tracks = trackTimelineOf(o.projectData);
      for (const v of comp.assets.loadedVideosMap.values()) {
        if (v.videoWidth > 0 && v.videoHeight > 0) return { sourceSize: { width: v.videoWidth, height: v.videoHeight } };
      }
    },
    resize(width, height, scale) {
      if (!comp) return;
      comp.options.width = width;
      comp.options.height = height;
      comp.options.scale = scale;
    },
    canDraw: () => true,
    async draw({ t, active, passThrough }) {
      const { ctx, canvas } = setup!;
      const item: ActiveSceneItem | null = active ? { sc: active.scene, start: active.span.start, duration: active.span.duration, index: active.index } : null;
      if (passThrough) {
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        await comp!.drawOverlays(ctx, t, item);
        return;
      }
      if (tracks && !active?.scene.code) {
        ctx.fillStyle = '#000000';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        comp!.drawTimeline(ctx, tracks, t);
        await comp!.drawOverlays(ctx, t, item);
        return;
      }
      if (active && active.index !== aheadOf) {
        aheadOf = active.index;
        const at = setup!.placed.indexOf(active);
        // the scene's own reader first: a later scene on the same source then keeps to it
        readAhead(at);
        readAhead(at + 1);
      }
      const media = item && active ? await sceneMedia(item, active.scene, t) : undefined;
      await comp!.drawSceneFrame(ctx, { t, item, ...(media ? { mediaVid: media } : {}) });
    },
    async startDecoder(source, fromSec) {
      if (!readers) return false;
      const ok = await readers.open(source, fromSec);
      pinned = ok ? source : null;
      return ok;
    },
    async releaseRenderers() {
      await comp?.disposeCodeScenes();
      readers?.dispose();
    },
    omissions() {
      if (!comp || !setup) return [];
      const placed = setup.placed;
      const dropped = comp.assets.droppedVideos.map((d) => withoutVideoText(sceneLabel(placed[d.index]?.scene ?? {}, d.index)));
      return [...new Set([...dropped, ...comp.omissions()])];
    },
    readerStats: () => ({ ...(readers?.stats ?? { sources: 0, frames: 0, restarts: 0, failed: 0, reads: 0 }) }),
    pauseMedia() {
      for (const v of comp?.assets.loadedVideosMap.values() ?? []) v.pause();
    },
    release() {
      const c = comp;
      comp = null;
      setup = null;
      readers?.dispose();
      void c?.dispose();
      disposeExportLutRenderer();
    },
  };
}
