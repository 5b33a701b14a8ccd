// One export frame of a project: the active scene by its route, then its overlay elements and captions.
import { FinancialSceneRenderer, loadFinancialSceneMedia, releaseFinancialSceneMedia, validateFinancialScene, type FinancialScene, type MediaMap } from '@/finance';
import { routeSceneRender, SceneSpecExportCache, fitDesign, type Ctx2D } from '@/scene-spec';
import { drawExportCaptions, ensureCaptionFonts, type CaptionSegmentLike, type ExportCaptionSettings } from '@/captions';
import { openIsolatedScene } from '@/scene-runtime';
import { applyHookVideo, resolveSceneVideoSource, type HookScene, type SourceScene } from '@/video';
import { drawSceneElements, type ActiveSceneItem, type Json } from './elements';
import { HeadlessExport, isEditorialLayerScene, type IsolatedSceneHandle, type OpenIsolatedScene } from './headless';
import { AssetPreloader, disposeAssets, sceneIdOf, sceneKeys, sceneStyleOf, type ExportAssetInput, type PreloadedAssets, type PreloadProgress, type PreloadOptions } from './preloader';
import { STYLE_FRAME_RENDERERS, offscreenStyleScene, pickStyleFrameRenderer, type CaptionSegment, type StyleFrameInput } from './styles';
import { drawStyleSceneOffscreen, stageComposes } from './style-scene-capture';
import { drawTrackTimeline, type TimelineTrack } from './track-timeline';
import { ExportVideoPool, seekVideo, VIDEO_FRAME_FAILED } from './video-pool';
import { codeSceneMediaProvider, exportMedia, type ExportMedia, type VideoFrameAt } from './code-scene-media';
import { mediaSize } from './media-draw';
import { maskUnit, masksClip, paintVideoMask, pictureRect, sceneRecordOf, sourceTimeAt, type SceneRecord } from '@/project/scene-model';

export interface ExportFrameProject extends ExportAssetInput {
  brandName?: string;
  brandPrefix?: string;
  /** The original-language caption segments (the dialogue renderer draws them itself). */
  origSegments?: CaptionSegment[];
}

export interface CaptionDrawInfo {
  t: number;
  item: ActiveSceneItem | null;
  width: number;
  height: number;
  scale: number;
}

export interface CompositorOptions {
  width: number;
  height: number;
  fps: number;
  /** Output width over the design width. */
  scale: number;
  /** Captions burnt in with the export caption drawing (settings from `captionSettingsFromProject`). */
  captions?: { settings: ExportCaptionSettings; originalSegments: CaptionSegmentLike[]; translatedSegments: CaptionSegmentLike[] };
  /** Another caption drawing, called instead after the scene and its elements. */
  drawCaptions?: (ctx: Ctx2D, info: CaptionDrawInfo) => void | Promise<void>;
  /** Compiles a code scene in isolation (default: the scene runtime's isolated frame). */
  openCodeScene?: OpenIsolatedScene;
  /** A decoded frame of a video source at a time, for the videos code scenes show (else a pooled element is sought). */
  videoFrameAt?: VideoFrameAt;
}

export interface SceneFrameRequest {
  /** Timeline time of the frame, seconds. */
  t: number;
  /** The active scene, or null (black with captions). */
  item: ActiveSceneItem | null;
  /** A prepared frame of the scene's video (decoded or graded); when absent the preloaded video is sought. */
  mediaVid?: CanvasImageSource | null;
}

export const CODE_COMPILE_FAILED = (label: string) =>
  'Không thể biên dịch code phân cảnh ' + label + '; đã dừng xuất để tránh tạo video trống.';

/** A scene as the export's failure texts name it: its id, else its position. */
function sceneLabel(item: ActiveSceneItem): string {
  return str(item.sc.scene_id) ?? (typeof item.sc.scene_id === 'number' ? String(item.sc.scene_id) : String(item.index + 1));
}

/** The families the style renderers name, loaded from the bundled fonts before the first frame. */
const STYLE_FONTS = [
  'bold 16px "Outfit"', '900 16px "Inter"', 'bold 16px "Inter"', '900 16px "Anton"', 'italic 900 16px "Playfair Display"',
  '900 16px "Montserrat"', 'bold 16px "Montserrat"',
];

const str = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const IMAGE_IN_CODE = /https:\/\/[^\s"'`)]+?\.(?:png|jpe?g|webp)(?=[\s"'`)?#]|$)/gi;

/** The https picture addresses a scene's code names, plus its `asset_urls`. */
/** Whether a scene of the project is drawn by the music-video renderer, whose drawing loads on demand. */
export function holdsMusicVideo(project: ExportFrameProject): boolean {
  return project.scenes.some((sc) => pickStyleFrameRenderer(sceneStyleOf(sc, project.visualStyle), sc.is_movie_blur_fx === true) === STYLE_FRAME_RENDERERS.musicVideo);
}

export function codeSceneImageUrls(scene: Json): string[] {
  const code = typeof scene.code === 'string' ? scene.code : '';
  const found = code.match(IMAGE_IN_CODE) ?? [];
  const extra = Array.isArray(scene.asset_urls) ? scene.asset_urls.filter((u): u is string => typeof u === 'string' && !!u) : [];
  return [...new Set([...found, ...extra])];
}

export class ExportFrameCompositor {
  readonly pool = new ExportVideoPool();
  /** Every picture and video frame the scenes it does not paint itself show. */
  readonly media: ExportMedia;
  readonly headless: HeadlessExport;
  private specs = new SceneSpecExportCache();
  private finance = new Map<string, Promise<{ doc: FinancialScene; media: MediaMap }>>();
  private code = new Map<string, Promise<IsolatedSceneHandle>>();
  private omitted = new Set<string>();
  private maskCanvas: HTMLCanvasElement | null = null;
  private pictures = new Map<string, { source: HTMLImageElement; fit: SceneRecord['picture']; canvas: HTMLCanvasElement }>();

  constructor(
    readonly project: ExportFrameProject,
    readonly assets: PreloadedAssets,
    readonly options: CompositorOptions,
  ) {
    this.media = exportMedia({ pool: this.pool, createdBlobUrls: assets.createdBlobUrls, videoFrameAt: options.videoFrameAt });
    this.headless = new HeadlessExport(this.media);
  }

  /** Preloads every asset of the project and answers a compositor over them. */
  static async prepare(project: ExportFrameProject, options: CompositorOptions, onProgress?: PreloadProgress, preload?: PreloadOptions) {
    const assets = await AssetPreloader(project, onProgress, preload);
    await ensureCaptionFonts(STYLE_FONTS);
    if (holdsMusicVideo(project)) await import('@/music/export-drawer');
    return new ExportFrameCompositor(project, assets, options);
  }

  /** Lines naming media the code scenes showed and the file goes without. */
  omissions(): string[] {
    return [...this.omitted];
  }

  /** The preloaded video of a scene. */
  sceneVideo(item: ActiveSceneItem): HTMLVideoElement | undefined {
    return this.assets.loadedVideosMap.get(sceneKeys(item.sc, item.index)[0]!);
  }

  /** Draws frame `t` of the active scene with its elements and captions over the whole canvas. */
  async drawSceneFrame(ctx: Ctx2D, req: SceneFrameRequest): Promise<void> {
    const { width: W, height: H } = this.options;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    ctx.fillStyle = '#000000';
    ctx.fillRect(0, 0, W, H);
    ctx.restore();
    const item = req.item;
    let captions = true;
    if (item) {
      captions = await this.drawScene(ctx, req.t, item, req.mediaVid);
      this.drawElements(ctx, req.t, item);
    }
    if (captions) await this.drawCaptions(ctx, req.t, item);
  }

  /** Only the elements and captions, for frames whose picture is drawn elsewhere. */
  async drawOverlays(ctx: Ctx2D, t: number, item: ActiveSceneItem | null): Promise<void> {
    if (item) this.drawElements(ctx, t, item);
    await this.drawCaptions(ctx, t, item);
  }

  /** The track timeline composite at time `t`. */
  drawTimeline(ctx: Ctx2D, tracks: TimelineTrack[], t: number): void {
    drawTrackTimeline(ctx, tracks, t, this.options.scale, this.pool);
  }

  drawElements(ctx: Ctx2D, t: number, item: ActiveSceneItem): void {
    const id = sceneIdOf(item.sc, item.index);
    const loaded = new Map<string, HTMLImageElement>();
    const elements = Array.isArray(item.sc.elements) ? item.sc.elements : [];
    elements.forEach((_, j) => {
      const img = this.assets.loadedElementsMap.get(`el_${id}_${j}`) ?? this.assets.loadedElementsMap.get(`el_idx_${item.index}_${j}`);
      if (img) loaded.set(`${id}_${j}`, img);
    });
    drawSceneElements(ctx, elements, {
      width: this.options.width,
      height: this.options.height,
      scaleFactor: this.options.scale,
      loadedElements: loaded,
      sceneId: id,
      activeScene: item,
      localTime: t - item.start,
    });
  }

  private async drawCaptions(ctx: Ctx2D, t: number, item: ActiveSceneItem | null) {
    const { width, height, scale, captions } = this.options;
    if (this.options.drawCaptions) {
      await this.options.drawCaptions(ctx, { t, item, width, height, scale });
      return;
    }
    if (!captions) return;
    ctx.save();
    drawExportCaptions(ctx as CanvasRenderingContext2D, captions.settings, t, {
      width,
      height,
      originalSegments: captions.originalSegments,
      translatedSegments: captions.translatedSegments,
    });
    ctx.restore();
  }

  /** The scene's video and the time in it (seconds) for `localSec` into the scene; null without a loaded video. */
  sceneVideoPlacement(item: ActiveSceneItem, localSec: number): { video: HTMLVideoElement; source: string; sec: number } | null {
    const v = this.sceneVideo(item);
    if (!v) return null;
    const project = (this.project.projectData ?? {}) as Json;
    const fallback = str(project.video_url) ?? str(project.mp4_url) ?? null;
    // the project's own video runs with the timeline; a scene's video from its trim start, at its speed
    const { source, inherited } = resolveSceneVideoSource(item.sc as SourceScene, fallback);
    const d = v.duration;
    // the scene's own clip from its in-point at its speed, remapped by its speed curve
    let sec = inherited ? item.start + localSec : sourceTimeAt(sceneRecordOf(item.sc, item.index, this.project.projectData), localSec, item.duration);
    if (Number.isFinite(d) && d > 0) sec = Math.min(Math.max(0, sec), Math.max(0, d - 0.001));
    // a raw file plays from the object URL made for it
    const own = v.currentSrc || v.src;
    return { video: v, source: item.sc._rawFile && own.startsWith('blob:') ? own : source || own, sec };
  }

  /** The scene's preloaded video sought to `localSec` into the scene. */
  async sceneVideoFrame(item: ActiveSceneItem, localSec: number): Promise<HTMLVideoElement | null> {
    const at = this.sceneVideoPlacement(item, localSec);
    if (!at) return null;
    // a picture that never came is no frame to write
    if (!(await seekVideo(at.video, at.sec))) throw new Error(VIDEO_FRAME_FAILED(at.sec, sceneLabel(item)));
    return at.video;
  }

  /** Whether the scene's route draws its video from the page (not a code, financial or canvas-spec scene). */
  drawsSceneVideo(item: ActiveSceneItem): boolean {
    const sc = item.sc;
    if (sc.financial_spec) return false;
    if (typeof sc.code === 'string' && sc.code.trim()) return false;
    const route = routeSceneRender(sc);
    return !(route.route === 'direct_canvas' && route.spec);
  }

  /** Draws the scene by its route; answers whether captions follow. */
  private async drawScene(ctx: Ctx2D, t: number, item: ActiveSceneItem, given?: CanvasImageSource | null): Promise<boolean> {
    const { width: W, height: H, fps } = this.options;
    const sc = item.sc;
    const id = sceneIdOf(sc, item.index);
    const localSec = Math.max(0, t - item.start);
    if (sc.financial_spec) {
      let entry = this.finance.get(id);
      if (!entry) {
        entry = (async () => {
          const doc = validateFinancialScene(sc.financial_spec);
          return { doc, media: await loadFinancialSceneMedia(doc) };
        })();
        this.finance.set(id, entry);
      }
      const { doc, media } = await entry;
      const fit = fitDesign(doc.width, doc.height, W, H);
      ctx.save();
      ctx.translate(fit.x, fit.y);
      ctx.scale(fit.scale, fit.scale);
      FinancialSceneRenderer(ctx, doc, Math.round(localSec * doc.fps), doc.fps, media);
      ctx.restore();
      return true;
    }
    const route = routeSceneRender(sc);
    if (route.route === 'direct_canvas' && route.spec) {
      await this.specs.drawFrame(ctx, id, route.spec, Math.round(localSec * fps), fps, W, H);
      return true;
    }
    if (typeof sc.code === 'string' && sc.code.trim()) {
      const handle = await this.codeScene(item);
      const sceneFps = num(sc.fps, 30) > 0 ? num(sc.fps, 30) : 30;
      // the isolated scene plays its own (hook) video; only page components take a frame source
      const frame = Math.floor((localSec + 0.0000001) * sceneFps);
      const props = { frame, fps: sceneFps, ...(isEditorialLayerScene(sc.code) ? { editorialLayers: true } : {}) };
      await this.headless.renderFrameToCanvas(ctx, handle, props, W, H);
      return true;
    }
    const style = sceneStyleOf(sc, this.project.visualStyle);
    const component = offscreenStyleScene(sc, this.project.visualStyle, style, stageComposes(this.project));
    if (component) {
      await drawStyleSceneOffscreen(ctx, this.headless, component, item, localSec, this.project, this.options);
      return !style.startsWith('dialogue_scene');
    }
    const renderer = pickStyleFrameRenderer(style, !!sc.is_movie_blur_fx);
    const mediaVid = given !== undefined ? given : await this.sceneVideoFrame(item, localSec);
    const record = sceneRecordOf(sc, item.index, this.project.projectData);
    const picture = this.assets.loadedBgImagesMap.get('scene_' + id) ?? this.assets.loadedBgImagesMap.get('idx_' + item.index) ?? null;
    const input: StyleFrameInput = {
      width: W,
      height: H,
      s: this.options.scale,
      t,
      localSec,
      progress: Math.min(1, Math.max(0, item.duration > 0 ? localSec / item.duration : 0)),
      // the renderers read the canvas colour the scene model settles
      item: sc.bg_color === record.canvasColour ? item : { ...item, sc: { ...sc, bg_color: record.canvasColour } },
      mediaVid: mediaVid && masksClip(record.mask) ? this.maskedVideo(record, mediaVid) : (mediaVid ?? null),
      mediaBg: picture ? this.framedPicture(record, picture) : null,
      templateParams: (this.project.templateParams as Json | null | undefined) ?? {},
      brandName: this.project.brandName ?? '',
      brandPrefix: this.project.brandPrefix ?? '',
      origSegments: this.project.origSegments ?? [],
      fps,
    };
    ctx.save();
    await renderer.render(ctx, input);
    ctx.restore();
    return !style.startsWith('dialogue_scene');
  }

  /**
   * The scene's picture at its focal point and zoom, as a canvas of the frame's size
   * (drawn as it is by every renderer's cover draw); the picture itself when centred and unzoomed.
   */
  private framedPicture(record: SceneRecord, picture: HTMLImageElement): CanvasImageSource {
    const f = record.picture;
    if (f.fit === 'cover' && f.focusX === 50 && f.focusY === 50 && f.zoom === 1) return picture;
    const { width: W, height: H } = this.options;
    const key = record.id + ':' + W + 'x' + H;
    const known = this.pictures.get(key);
    if (known && known.source === picture && known.fit === f) return known.canvas;
    const canvas = known?.canvas ?? document.createElement('canvas');
    canvas.width = W;
    canvas.height = H;
    const ctx = canvas.getContext('2d')!;
    ctx.fillStyle = record.canvasColour;
    ctx.fillRect(0, 0, W, H);
    const { w, h } = mediaSize(picture);
    const r = pictureRect(w, h, { x: 0, y: 0, w: W, h: H }, f);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(picture, r.x, r.y, r.w, r.h);
    this.pictures.set(key, { source: picture, fit: f, canvas });
    return canvas;
  }

  /** The scene's video frame inside its mask (clear outside), at the frame's own size. */
  private maskedVideo(record: SceneRecord, frame: CanvasImageSource): CanvasImageSource {
    const { w, h } = mediaSize(frame);
    if (!(w > 0) || !(h > 0)) return frame;
    const canvas = (this.maskCanvas ??= document.createElement('canvas'));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const ctx = canvas.getContext('2d')!;
    ctx.save();
    ctx.clearRect(0, 0, w, h);
    paintVideoMask(ctx, record.mask, w, h, maskUnit(w, h));
    ctx.globalCompositeOperation = 'source-in';
    ctx.drawImage(frame, 0, 0, w, h);
    ctx.restore();
    return canvas;
  }

  private codeScene(item: ActiveSceneItem): Promise<IsolatedSceneHandle> {
    const id = sceneIdOf(item.sc, item.index);
    let p = this.code.get(id);
    if (!p) {
      p = (async () => {
        const label = sceneLabel(item);
        await this.headless.prefetchImages(codeSceneImageUrls(item.sc));
        const { code, hookVideoUrl } = applyHookVideo(item.sc as HookScene, this.project.visualStyle, this.options.width, this.options.height);
        const open = this.options.openCodeScene ?? openIsolatedScene;
        const sceneFps = num(item.sc.fps, 30) > 0 ? num(item.sc.fps, 30) : 30;
        const media = codeSceneMediaProvider({
          label,
          code: typeof code === 'string' ? code : '',
          named: [...(hookVideoUrl ? [hookVideoUrl] : []), ...codeSceneImageUrls(item.sc)],
          media: this.media,
          omit: (line) => this.omitted.add(line),
        });
        const size = { width: this.options.width, height: this.options.height, fps: sceneFps, sceneId: id, media, ...(hookVideoUrl ? { hookVideoUrl } : {}) };
        const handle = typeof code === 'string' ? await open(code, size).catch((e: unknown) => {
          console.warn('[ExportFrames] code scene not compiled:', e);
          return null;
        }) : null;
        if (!handle) throw new Error(CODE_COMPILE_FAILED(label));
        return handle;
      })();
      this.code.set(id, p);
    }
    return p;
  }

  /** Closes the code scenes' isolated frames (first in the export's clean-up). */
  async disposeCodeScenes(): Promise<void> {
    const pending = [...this.code.values()];
    this.code.clear();
    for (const p of pending) {
      const h = await p.catch(() => null);
      h?.dispose();
    }
  }

  /** Releases every cache, pooled video and preloaded asset. */
  async dispose(): Promise<void> {
    disposeAssets(this.assets);
    this.pool.dispose();
    this.headless.cleanup();
    await this.disposeCodeScenes();
    for (const p of this.finance.values()) {
      const f = await p.catch(() => null);
      if (f) releaseFinancialSceneMedia(f.doc);
    }
    this.finance.clear();
    this.pictures.clear();
    await this.specs.release();
  }
}
