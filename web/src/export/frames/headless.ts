// Off-screen frames of scene components: isolated code scenes as bitmaps, page components
// through an SVG foreignObject image laid over their live videos and canvases (editorial
// scenes layer by layer).
import { createElement, type ComponentType } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { bundledFaces, FONT_BASE_PATH, STAND_IN_FAMILIES, SUBSET_RANGES } from '@/captions/fonts';
import { invokeCommand, toBytes } from '@/desktop';
import type { Ctx2D } from '@/scene-spec';
import type { SceneMediaProvider } from '@/scene-runtime';
// DOM drawing only (no scene code): shared with the isolated frame, which uses it for code scenes
import { documentCssText, EditorialLayerRenderer } from '@/scene-runtime/frame/editorial';
import { assetAddressOf, exportMedia, type ExportMedia } from './code-scene-media';
import { imageToDataUrl } from './loaders';
import { ExportVideoPool, VIDEO_FRAME_FAILED } from './video-pool';

export interface IsolatedSceneHandle {
  renderFrame(props: { frame: number } & Record<string, unknown>): Promise<CanvasImageSource>;
  dispose(): void;
}

export type OpenIsolatedScene = (
  code: string,
  size: { width: number; height: number; fps: number; sceneId?: string; hookVideoUrl?: string; media?: SceneMediaProvider },
) => Promise<IsolatedSceneHandle | null>;

export type HeadlessComponent = IsolatedSceneHandle | ComponentType<Record<string, unknown>>;

const CAPTURE_ID = 'fennick-headless-capture';
const INNER_ID = 'fennick-headless-inner';
const EDITORIAL_MARKERS = ['russia-editorial-v3-mixed-camera-20261023', 'data-camera={CONFIG.direction}', 'data-asset={key}'];

export function isEditorialLayerScene(code: unknown): boolean {
  return typeof code === 'string' && EDITORIAL_MARKERS.every((m) => code.includes(m));
}

function isHandle(c: unknown): c is IsolatedSceneHandle {
  return !!c && typeof c === 'object' && typeof (c as IsolatedSceneHandle).renderFrame === 'function';
}

const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

async function fontsReady() {
  try {
    await document.fonts?.ready;
  } catch {
    /* fonts are a nicety */
  }
}

/** The local path an image address falls back to, or null. */
export function imageFallbackPath(url: string): string | null {
  for (const prefix of ['asset://localhost/', 'http://asset.localhost/', 'https://asset.localhost/', 'file://']) {
    if (url.startsWith(prefix)) {
      const rest = url.slice(prefix.length);
      return rest.startsWith('/') ? rest : '/' + rest;
    }
  }
  return url.startsWith('/') ? url : null;
}

export function imageTypeOf(path: string): string {
  const p = path.toLowerCase().split(/[?#]/)[0] ?? '';
  if (p.endsWith('.jpg') || p.endsWith('.jpeg')) return 'image/jpeg';
  if (p.endsWith('.svg')) return 'image/svg+xml';
  if (p.endsWith('.webp')) return 'image/webp';
  return 'image/png';
}

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error ?? new Error('read failed'));
    r.readAsDataURL(blob);
  });
}

function sourceSize(src: CanvasImageSource): { w: number; h: number } {
  const s = src as unknown as { videoWidth?: number; videoHeight?: number; displayWidth?: number; displayHeight?: number; naturalWidth?: number; naturalHeight?: number; width?: unknown; height?: unknown };
  const n = (v: unknown) => (typeof v === 'number' ? v : 0);
  return {
    w: s.videoWidth || s.displayWidth || s.naturalWidth || n(s.width),
    h: s.videoHeight || s.displayHeight || s.naturalHeight || n(s.height),
  };
}

export class HeadlessExport {
  private container: HTMLDivElement | null = null;
  private inner: HTMLDivElement | null = null;
  private root: Root | null = null;
  private cssText: string | null = null;
  private dataUrls = new Map<string, string>();
  private decoded = new Map<string, Promise<HTMLImageElement>>();
  private gradient: { style: string; image: HTMLImageElement } | null = null;
  private lastComponent: unknown = null;
  private editorial: EditorialLayerRenderer | null = null;
  private fontRules = new Map<string, Promise<string>>();
  private readonly media: ExportMedia;
  // a pool of its own when no export hands its media reader over, released with the capture
  private ownPool: ExportVideoPool | null = null;

  /** `media`: how the export reads the pictures and video frames it draws (one pool and decoder set per export). */
  constructor(media?: ExportMedia) {
    if (!media) this.ownPool = new ExportVideoPool();
    this.media = media ?? exportMedia({ pool: this.ownPool!, createdBlobUrls: [] });
  }

  init(w: number, h: number): void {
    this.cssText ??= documentCssText();
    let c = document.getElementById(CAPTURE_ID) as HTMLDivElement | null;
    if (!c) {
      c = document.createElement('div');
      c.id = CAPTURE_ID;
      document.body.appendChild(c);
    }
    Object.assign(c.style, {
      position: 'fixed', top: '0', left: '0', width: w + 'px', height: h + 'px', overflow: 'hidden',
      pointerEvents: 'none', zIndex: '-99999', opacity: '0.001', background: 'transparent',
    });
    let inner = document.getElementById(INNER_ID) as HTMLDivElement | null;
    if (!inner) {
      inner = document.createElement('div');
      inner.id = INNER_ID;
      c.appendChild(inner);
    }
    Object.assign(inner.style, { position: 'relative', width: w + 'px', height: h + 'px', overflow: 'hidden', background: 'transparent' });
    this.container = c;
    this.inner = inner;
    this.root ??= createRoot(inner);
  }

  /** An embeddable data URL of a picture address (cached). */
  async imageDataUrl(url: string): Promise<string> {
    if (url.startsWith('data:')) return url;
    const known = this.dataUrls.get(url);
    if (known) return known;
    // pictures from elsewhere (the cloud, the user's files) come the way the export's other pictures come
    const elsewhere = isPageFile(url) ? null : await imageToDataUrl(assetAddressOf(url));
    if (elsewhere) {
      this.dataUrls.set(url, elsewhere);
      return elsewhere;
    }
    let blob: Blob;
    try {
      const res = await fetch(url, { credentials: 'omit' });
      if (!res.ok) throw new Error('HTTP ' + res.status);
      blob = await res.blob();
    } catch {
      const path = imageFallbackPath(url);
      if (!path) throw new Error('Không tải được ảnh xuất video: ' + url);
      let decodedPath = path;
      try {
        decodedPath = decodeURIComponent(path);
      } catch {
        /* keep it */
      }
      const bytes = toBytes(await invokeCommand('read_file_bytes', { filePath: decodedPath }));
      blob = new Blob([bytes], { type: imageTypeOf(decodedPath) });
    }
    let data: string;
    try {
      data = await blobToDataUrl(blob);
    } catch {
      throw new Error('Không đọc được ảnh xuất video: ' + url);
    }
    this.dataUrls.set(url, data);
    return data;
  }

  async prefetchImages(urls: string[]): Promise<void> {
    await Promise.all(urls.map((u) => this.imageDataUrl(u).then((d) => this.decodeEmbeddedImage(d)).catch((e) => console.warn('[HeadlessExport] prefetch failed:', u, e))));
  }

  decodeEmbeddedImage(dataUrl: string): Promise<HTMLImageElement> {
    let p = this.decoded.get(dataUrl);
    if (!p) {
      p = new Promise<HTMLImageElement>((resolve, reject) => {
        const img = new Image();
        img.onload = () => img.decode().then(() => resolve(img), () => resolve(img));
        img.onerror = () => reject(new Error('Không giải mã được ảnh xuất video.'));
        img.src = dataUrl;
      });
      p.catch(() => this.decoded.delete(dataUrl));
      this.decoded.set(dataUrl, p);
    }
    return p;
  }

  /** Draws one frame of the component (an isolated scene or a page component) over the canvas. */
  async renderFrameToCanvas(ctx: Ctx2D, component: HeadlessComponent, props: Record<string, unknown>, w: number, h: number): Promise<void> {
    if (isHandle(component)) {
      const frame = Number(props.frame ?? props.currentFrame ?? 0);
      const bitmap = await component.renderFrame({ ...props, frame });
      const { w: bw, h: bh } = sourceSize(bitmap);
      ctx.save();
      if (bw > 0 && bh > 0) {
        const k = Math.min(w / bw, h / bh);
        ctx.drawImage(bitmap, (w - bw * k) / 2, (h - bh * k) / 2, bw * k, bh * k);
      } else ctx.drawImage(bitmap, 0, 0, w, h);
      ctx.restore();
      if (typeof ImageBitmap !== 'undefined' && bitmap instanceof ImageBitmap) bitmap.close();
      this.lastComponent = component;
      return;
    }
    if (!this.inner) this.init(w, h);
    const inner = this.inner!;
    inner.style.width = w + 'px';
    inner.style.height = h + 'px';
    flushSync(() => this.root!.render(createElement(component, props)));
    const changed = this.lastComponent !== component;
    this.lastComponent = component;
    if (props.editorialLayers) {
      await fontsReady();
      if (changed || !this.editorial) this.editorial = new EditorialLayerRenderer();
      const rootEl = inner.firstElementChild as HTMLElement | null;
      if (!rootEl) throw new Error('Editorial camera group is missing');
      await this.editorial.draw(ctx, rootEl, w, h);
      return;
    }
    await nextFrame();
    await fontsReady();
    const rootEl = inner.firstElementChild as HTMLElement | null;
    if (!rootEl) return;
    await videosKnown(rootEl);
    const rw = rootEl.offsetWidth || w;
    const rh = rootEl.offsetHeight || h;
    const k = Math.min(w / rw, h / rh);
    const ox = (w - rw * k) / 2;
    const oy = (h - rh * k) / 2;
    inner.style.width = rw + 'px';
    inner.style.height = rh + 'px';
    const clone = rootEl.cloneNode(true) as HTMLElement;
    await this.embedImages(rootEl, clone);
    const videos = Array.from(rootEl.querySelectorAll('video'));
    const canvases = Array.from(rootEl.querySelectorAll('canvas'));
    if (videos.length || canvases.length) clone.style.background = 'transparent';
    // the videos' ancestors paint beneath them: their fills leave the picture laid over the videos
    const backdrops = videoBackdrops(rootEl, clone, videos);
    for (const el of [clone, ...Array.from(clone.querySelectorAll<HTMLElement>('[style]'))]) {
      const tr = el.style?.transform;
      if (tr && tr.includes('translate3d')) el.style.transform = tr.replace(/translate3d\(([^,]+),([^,]+),[^)]+\)/g, 'translate($1,$2)');
    }
    const markup = new XMLSerializer().serializeToString(clone);
    const fonts = await this.loadedFontCss(familiesUsed(rootEl));
    const svg =
      `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}">` +
      `<style>${escapeXml(fonts + (this.cssText ?? '') + '\nvideo, canvas { visibility: hidden !important; }')}</style>` +
      `<foreignObject x="0" y="0" width="100%" height="100%">` +
      `<div xmlns="http://www.w3.org/1999/xhtml" style="width:${w}px;height:${h}px;overflow:hidden;position:relative">` +
      `<div style="transform-origin:0 0;transform:translate(${ox}px,${oy}px) scale(${k});width:${rw}px;height:${rh}px">${markup}</div>` +
      `</div></foreignObject></svg>`;
    const image = await rasterize(svg);
    await nextFrame();
    await nextFrame();

    const base = rootEl.getBoundingClientRect();
    const place = (el: Element) => {
      const r = el.getBoundingClientRect();
      return { x: ox + (r.left - base.left) * k, y: oy + (r.top - base.top) * k, w: r.width * k, h: r.height * k };
    };
    ctx.save();
    if (videos.length) {
      for (const b of backdrops) await this.drawBackdrop(ctx, b.style, place(b.el));
      for (const v of videos) {
        const p = place(v);
        let src: CanvasImageSource = v;
        if (props.frameSource) src = props.frameSource as CanvasImageSource;
        else {
          const fps = Number(props.fps) || 30;
          // an element that names its own time at this frame (a scene clip with its offset) shows it there
          const own = Number(v.getAttribute('data-media-time') ?? NaN);
          let target = Number.isFinite(own) ? own : Number(props.frame ?? props.currentFrame ?? 0) / fps;
          if (Number.isFinite(v.duration) && v.duration > 0) target = Math.min(target, Math.max(0, v.duration - 0.05));
          // the scene's own element would taint the canvas for media of another origin: its address is read the export's way
          const address = v.currentSrc || v.src || v.querySelector('source')?.src || '';
          const frame = address ? await this.media.videoFrame(assetAddressOf(address), target) : null;
          if (!frame) throw new Error(VIDEO_FRAME_FAILED(target));
          src = frame;
        }
        try {
          // drawn at once: a decoded frame stays open only until its source is asked again
          ctx.drawImage(src, p.x, p.y, p.w, p.h);
        } catch (e) {
          console.warn('[HeadlessExport] video draw failed:', e);
        }
      }
    } else {
      await this.drawRootBackground(ctx, rootEl, w, h);
    }
    for (const c of canvases) if (!c.hasAttribute('data-clean-caption')) drawCanvasAt(ctx, c, place(c));
    ctx.drawImage(image, 0, 0, w, h);
    for (const c of canvases) if (c.hasAttribute('data-clean-caption')) drawCanvasAt(ctx, c, place(c));
    ctx.restore();
  }

  /**
   * The bundled faces the page has loaded, as embedded font rules: the picture is
   * drawn as an image of its own, which sees none of the page's registered faces.
   */
  private async loadedFontCss(used: Set<string>): Promise<string> {
    const set = document.fonts as unknown as Iterable<FontFace> | undefined;
    if (!set || typeof (set as { [Symbol.iterator]?: unknown })[Symbol.iterator] !== 'function') return '';
    const faces = bundledFaces();
    const wanted = new Set<string>();
    for (const ff of set) {
      if (ff.status !== 'loaded' || !used.has(ff.family.replace(/^["']|["']$/g, '').toLowerCase())) continue;
      wanted.add(`${ff.family.replace(/^["']|["']$/g, '')}|${ff.weight}|${ff.style}`);
    }
    const rules: Promise<string>[] = [];
    for (const key of wanted) {
      let rule = this.fontRules.get(key);
      if (!rule) {
        const [family, weight, style] = key.split('|') as [string, string, string];
        const real = STAND_IN_FAMILIES[family] ?? family;
        const files = faces.filter((f) => f.family === real && String(f.weight) === weight && f.style === style);
        rule = Promise.all(
          files.map(async (f) => {
            const data = await this.imageDataUrl(FONT_BASE_PATH + f.file).catch(() => '');
            if (!data) return '';
            const src = data.replace(/^data:[^;,]*/, 'data:font/woff2');
            return `@font-face{font-family:"${family}";src:url(${src}) format("woff2");font-weight:${weight};font-style:${style};unicode-range:${SUBSET_RANGES[f.subset]};}`;
          }),
        ).then((r) => r.join('\n'));
        this.fontRules.set(key, rule);
      }
      rules.push(rule);
    }
    return (await Promise.all(rules)).join('\n') + '\n';
  }

  private async drawBackdrop(ctx: Ctx2D, style: { color: string; image: string }, p: { x: number; y: number; w: number; h: number }) {
    if (style.image) {
      const w = Math.max(1, Math.round(p.w));
      const h = Math.max(1, Math.round(p.h));
      const svg =
        `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><foreignObject width="100%" height="100%">` +
        `<div xmlns="http://www.w3.org/1999/xhtml" style="width:${w}px;height:${h}px;background-color:${escapeXml(style.color)};background-image:${escapeXml(style.image)}"></div>` +
        `</foreignObject></svg>`;
      ctx.drawImage(await rasterize(svg), p.x, p.y, p.w, p.h);
      return;
    }
    ctx.fillStyle = style.color;
    ctx.fillRect(p.x, p.y, p.w, p.h);
  }

  private async drawRootBackground(ctx: Ctx2D, rootEl: HTMLElement, w: number, h: number) {
    const cs = getComputedStyle(rootEl);
    const bgImage = cs.backgroundImage;
    if (bgImage && bgImage.includes('gradient')) {
      if (!this.gradient || this.gradient.style !== bgImage) {
        const svg =
          `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><foreignObject width="100%" height="100%">` +
          `<div xmlns="http://www.w3.org/1999/xhtml" style="width:${w}px;height:${h}px;background-image:${escapeXml(bgImage)}"></div>` +
          `</foreignObject></svg>`;
        this.gradient = { style: bgImage, image: await rasterize(svg) };
      }
      ctx.drawImage(this.gradient.image, 0, 0, w, h);
      return;
    }
    const color = cs.backgroundColor;
    ctx.fillStyle = color && color !== 'transparent' && color !== 'rgba(0, 0, 0, 0)' ? color : '#060B18';
    ctx.fillRect(0, 0, w, h);
  }

  private async embedImages(live: HTMLElement, clone: HTMLElement) {
    const liveImgs = Array.from(live.querySelectorAll('img'));
    const cloneImgs = Array.from(clone.querySelectorAll('img'));
    await Promise.all(
      cloneImgs.map(async (img, i) => {
        const liveImg = liveImgs[i];
        const src = liveImg?.currentSrc || img.getAttribute('src') || '';
        if (!src) return;
        const data = await this.imageDataUrl(src);
        const decoded = await this.decodeEmbeddedImage(data);
        const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
        for (const a of Array.from(img.attributes)) {
          if (!['src', 'srcset', 'crossorigin', 'loading'].includes(a.name)) svg.setAttribute(a.name, a.value);
        }
        const cs = liveImg ? getComputedStyle(liveImg) : null;
        svg.setAttribute('width', img.getAttribute('width') ?? String(decoded.naturalWidth));
        svg.setAttribute('height', img.getAttribute('height') ?? String(decoded.naturalHeight));
        if (cs) {
          svg.style.width = cs.width;
          svg.style.height = cs.height;
        }
        const inner = document.createElementNS('http://www.w3.org/2000/svg', 'image');
        inner.setAttribute('href', data);
        inner.setAttribute('width', '100%');
        inner.setAttribute('height', '100%');
        const fit = cs?.objectFit;
        inner.setAttribute('preserveAspectRatio', fit === 'contain' ? 'xMidYMid meet' : fit === 'cover' ? 'xMidYMid slice' : 'none');
        svg.appendChild(inner);
        img.replaceWith(svg);
      }),
    );
    await Promise.all(
      Array.from(clone.querySelectorAll('image')).map(async (im) => {
        const href = im.getAttribute('href') || im.getAttribute('xlink:href') || '';
        if (!href || href.startsWith('data:')) return;
        const data = await this.imageDataUrl(href);
        await this.decodeEmbeddedImage(data);
        im.setAttribute('href', data);
        im.removeAttribute('xlink:href');
      }),
    );
    for (const el of Array.from(clone.querySelectorAll('[srcset],[crossorigin],[loading]'))) {
      el.removeAttribute('srcset');
      el.removeAttribute('crossorigin');
      el.removeAttribute('loading');
    }
  }

  cleanup(): void {
    this.root?.unmount();
    this.root = null;
    this.container?.remove();
    document.getElementById(CAPTURE_ID)?.remove();
    this.container = null;
    this.inner = null;
    this.cssText = null;
    this.dataUrls.clear();
    this.decoded.clear();
    this.gradient = null;
    this.fontRules.clear();
    this.lastComponent = null;
    this.editorial = null;
    this.ownPool?.dispose();
  }
}

/** A file of the page itself (bundled fonts and pictures): fetched as it is. */
function isPageFile(url: string): boolean {
  if (!/^[a-z][a-z0-9+.-]*:/i.test(url)) return true;
  if (typeof location === 'undefined') return false;
  // a custom page scheme's addresses have no origin of their own ("null"): the prefix tells
  return url.startsWith(location.origin + '/');
}

/** The font families the component's texts name (lower-cased), so only their faces are embedded. */
function familiesUsed(root: HTMLElement): Set<string> {
  const out = new Set<string>();
  const seen = new Set<string>();
  for (const el of [root, ...Array.from(root.querySelectorAll<HTMLElement>('*'))]) {
    if (!Array.from(el.childNodes).some((n) => n.nodeType === 3 && n.textContent?.trim())) continue;
    const list = getComputedStyle(el).fontFamily;
    if (seen.has(list)) continue;
    seen.add(list);
    for (const f of list.split(',')) out.add(f.trim().replace(/^["']|["']$/g, '').toLowerCase());
  }
  return out;
}

const CLEAR = new Set(['', 'transparent', 'rgba(0, 0, 0, 0)']);

/**
 * The filled ancestors of the videos, outermost first, with their fills; the
 * clone's copies of them are left unfilled (the clone mirrors the live tree).
 */
function videoBackdrops(root: HTMLElement, clone: HTMLElement, videos: HTMLVideoElement[]): { el: HTMLElement; style: { color: string; image: string } }[] {
  const chain: HTMLElement[] = [];
  for (const v of videos) {
    const up: HTMLElement[] = [];
    for (let el = v.parentElement; el; el = el.parentElement) {
      up.push(el);
      if (el === root) break;
    }
    for (const el of up.reverse()) if (!chain.includes(el)) chain.push(el);
  }
  const out: { el: HTMLElement; style: { color: string; image: string } }[] = [];
  for (const el of chain) {
    const cs = getComputedStyle(el);
    const image = cs.backgroundImage && cs.backgroundImage !== 'none' && !cs.backgroundImage.includes('url(') ? cs.backgroundImage : '';
    const color = CLEAR.has(cs.backgroundColor) ? 'transparent' : cs.backgroundColor;
    if (!image && color === 'transparent') continue;
    const copy = counterpart(root, clone, el);
    if (!copy) continue;
    copy.style.setProperty('background', 'transparent', 'important');
    out.push({ el, style: { color, image } });
  }
  return out;
}

/** The clone's element at the live element's place in the tree. */
function counterpart(root: HTMLElement, clone: HTMLElement, el: HTMLElement): HTMLElement | null {
  const path: number[] = [];
  for (let at: Element = el; at !== root; ) {
    const parent = at.parentElement;
    if (!parent) return null;
    path.unshift(Array.prototype.indexOf.call(parent.children, at));
    at = parent;
  }
  let found: Element | undefined = clone;
  for (const i of path) found = found?.children[i];
  return (found as HTMLElement | undefined) ?? null;
}

const VIDEO_READY_LIMIT_MS = 20_000;

/**
 * Waits (bounded) until the component's videos have their addresses and know
 * their length: a packaged clip's address comes a moment after the first
 * render, and a seek asked before the metadata may never report its end.
 */
async function videosKnown(root: HTMLElement): Promise<void> {
  const until = performance.now() + VIDEO_READY_LIMIT_MS;
  const pending = () =>
    Array.from(root.querySelectorAll('video')).some((v) => v.error === null && (!v.getAttribute('src') && !v.querySelector('source') ? v.hasAttribute('data-media-time') : v.readyState < 1));
  while (pending() && performance.now() < until) await new Promise((r) => setTimeout(r, 20));
}

function drawCanvasAt(ctx: Ctx2D, c: HTMLCanvasElement, p: { x: number; y: number; w: number; h: number }) {
  if (c.width > 0 && c.height > 0) ctx.drawImage(c, p.x, p.y, p.w, p.h);
}

function escapeXml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function rasterize(svg: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => (img.decode ? img.decode().then(() => resolve(img), () => resolve(img)) : resolve(img));
    img.onerror = (e) => reject(new Error('[HeadlessExport] Rasterize error: ' + String((e as Event)?.type ?? e)));
    img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  });
}
