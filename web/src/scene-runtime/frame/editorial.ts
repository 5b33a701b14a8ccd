// Editorial scenes (a paper, a camera group and its layers) are drawn layer by
// layer instead of as one serialised document: each layer is rasterised once
// while its markup stays the same, and the camera only moves the cached layers.
import { inlineMedia } from './capture';

export const EDITORIAL_CAMERA_MISSING = 'Editorial camera group is missing';
export const EDITORIAL_LAYER_FAILED = 'Editorial layer rasterization failed';

const SVG_NS = 'http://www.w3.org/2000/svg';
const IMG_MARGIN = 100;

type Ctx = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

function px(v: string | null | undefined): number {
  const n = parseFloat(v ?? '');
  return Number.isFinite(n) ? n : 0;
}

/** The element's untransformed box, relative to its positioned parent. */
function layoutBox(el: Element): Box {
  if (el instanceof HTMLElement) return { x: el.offsetLeft, y: el.offsetTop, w: el.offsetWidth, h: el.offsetHeight };
  const cs = getComputedStyle(el);
  const attr = (n: string) => px(el.getAttribute(n));
  return { x: px(cs.left), y: px(cs.top), w: px(cs.width) || attr('width'), h: px(cs.height) || attr('height') };
}

function pageOffset(el: HTMLElement): { x: number; y: number } {
  let x = 0;
  let y = 0;
  for (let cur: HTMLElement | null = el; cur; cur = cur.offsetParent as HTMLElement | null) {
    x += cur.offsetLeft;
    y += cur.offsetTop;
  }
  return { x, y };
}

/** Offset of `el` inside `ancestor` by layout alone (transforms left out). */
function offsetWithin(el: HTMLElement, ancestor: HTMLElement): { x: number; y: number } {
  const a = pageOffset(el);
  const b = pageOffset(ancestor);
  return { x: a.x - b.x, y: a.y - b.y };
}

function isHidden(cs: CSSStyleDeclaration): boolean {
  return cs.display === 'none' || cs.visibility === 'hidden' || px(cs.opacity) <= 0;
}

/** Applies an element's computed transform around its transform origin. */
function applyTransform(ctx: Ctx, cs: CSSStyleDeclaration) {
  if (!cs.transform || cs.transform === 'none') return;
  let m: DOMMatrix;
  try {
    m = new DOMMatrix(cs.transform);
  } catch {
    return;
  }
  const [ox, oy] = (cs.transformOrigin || '0 0').split(' ').map(px);
  ctx.translate(ox ?? 0, oy ?? 0);
  ctx.transform(m.a, m.b, m.c, m.d, m.e, m.f);
  ctx.translate(-(ox ?? 0), -(oy ?? 0));
}

function zIndexOf(cs: CSSStyleDeclaration): number {
  const z = parseInt(cs.zIndex, 10);
  return Number.isFinite(z) ? z : 0;
}

function canvasOf(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = Math.max(1, Math.ceil(w));
  c.height = Math.max(1, Math.ceil(h));
  return c;
}

function readable(c: HTMLCanvasElement): boolean {
  try {
    c.getContext('2d')!.getImageData(0, 0, 1, 1);
    return true;
  } catch {
    return false;
  }
}

/** The drop shadow a CSS filter names, for canvases without filters. */
export function dropShadowOf(filter: string): { color: string; x: number; y: number; blur: number } | null {
  const m = /drop-shadow\(\s*((?:rgba?|hsla?)\([^)]*\)|#[0-9a-f]+|[a-z]+)?\s*(-?[\d.]+)px\s+(-?[\d.]+)px(?:\s+([\d.]+)px)?\s*((?:rgba?|hsla?)\([^)]*\)|#[0-9a-f]+|[a-z]+)?\s*\)/i.exec(filter);
  if (!m) return null;
  return { color: m[1] ?? m[5] ?? 'rgba(0, 0, 0, 0.5)', x: px(m[2]), y: px(m[3]), blur: px(m[4]) };
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(EDITORIAL_LAYER_FAILED));
    img.src = src;
  });
}

function cssEscape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** Every rule of the document's style sheets, as one text. */
export function documentCssText(): string {
  const parts: string[] = [];
  for (const sheet of Array.from(document.styleSheets)) {
    try {
      for (const rule of Array.from(sheet.cssRules)) parts.push(rule.cssText);
    } catch {
      /* a sheet that refuses access is skipped */
    }
  }
  return parts.join('\n');
}

export class EditorialLayerRenderer {
  private cssText: string | null = null;
  private paper: { key: string; canvas: HTMLCanvasElement } | null = null;
  private images = new Map<string, HTMLCanvasElement>();
  private layers = new Map<number, { markup: string; image: HTMLImageElement }>();

  private css(): string {
    this.cssText ??= documentCssText();
    return this.cssText;
  }

  private paperOf(w: number, h: number, cs: CSSStyleDeclaration): HTMLCanvasElement {
    const key = `${w}:${h}:${cs.backgroundColor}:${cs.backgroundImage}`;
    if (this.paper?.key === key) return this.paper.canvas;
    const c = canvasOf(w, h);
    const p = c.getContext('2d')!;
    p.fillStyle = cs.backgroundColor || 'transparent';
    p.fillRect(0, 0, w, h);
    if (cs.backgroundImage && cs.backgroundImage !== 'none') {
      p.fillStyle = '#D5CFC2';
      for (let y = 12; y < h; y += 24) {
        for (let x = 12; x < w; x += 24) {
          p.beginPath();
          p.arc(x, y, 1.2, 0, Math.PI * 2);
          p.fill();
        }
      }
    }
    this.paper = { key, canvas: c };
    return c;
  }

  private async imageLayer(img: HTMLImageElement, box: Box, cs: CSSStyleDeclaration): Promise<HTMLCanvasElement> {
    const src = img.currentSrc || img.src;
    const key = `${src}|${box.w}x${box.h}|${cs.filter}|${cs.objectFit}`;
    const known = this.images.get(key);
    if (known) return known;
    const paint = (source: HTMLImageElement) => {
      const c = canvasOf(box.w + IMG_MARGIN * 2, box.h + IMG_MARGIN * 2);
      const g = c.getContext('2d')!;
      const iw = source.naturalWidth || box.w;
      const ih = source.naturalHeight || box.h;
      const k = cs.objectFit === 'cover' ? Math.max(box.w / iw, box.h / ih) : Math.min(box.w / iw, box.h / ih);
      const dw = iw * k;
      const dh = ih * k;
      const filter = cs.filter && cs.filter !== 'none' ? cs.filter : '';
      if (filter && 'filter' in g) g.filter = filter;
      else if (filter) {
        const shadow = dropShadowOf(filter);
        if (shadow) {
          g.shadowColor = shadow.color;
          g.shadowOffsetX = shadow.x;
          g.shadowOffsetY = shadow.y;
          g.shadowBlur = shadow.blur;
        }
      }
      if (cs.objectFit === 'cover') {
        g.beginPath();
        g.rect(IMG_MARGIN, IMG_MARGIN, box.w, box.h);
        g.clip();
      }
      g.drawImage(source, IMG_MARGIN + (box.w - dw) / 2, IMG_MARGIN + (box.h - dh) / 2, dw, dh);
      return c;
    };
    if (!img.complete || !img.naturalWidth) await img.decode().catch(() => undefined);
    let c = paint(img);
    if (!readable(c)) {
      // a picture read without CORS would taint the whole frame: ask for it again with CORS
      const again = new Image();
      again.crossOrigin = 'anonymous';
      again.src = src;
      await again.decode().catch(() => {
        throw new Error(EDITORIAL_LAYER_FAILED);
      });
      c = paint(again);
      if (!readable(c)) throw new Error(EDITORIAL_LAYER_FAILED);
    }
    this.images.set(key, c);
    return c;
  }

  private async markupLayer(index: number, el: Element, box: Box, cs: CSSStyleDeclaration): Promise<HTMLImageElement> {
    let svg: string;
    if (el instanceof SVGSVGElement) {
      const clone = el.cloneNode(true) as SVGSVGElement;
      clone.setAttribute('xmlns', SVG_NS);
      clone.setAttribute('width', String(box.w));
      clone.setAttribute('height', String(box.h));
      svg = new XMLSerializer().serializeToString(clone);
    } else {
      const clone = el.cloneNode(true) as HTMLElement;
      if (el instanceof HTMLElement) inlineMedia(el, clone);
      Object.assign(clone.style, {
        position: 'relative', left: '0px', top: '0px', right: 'auto', bottom: 'auto', margin: '0px',
        transform: 'none', opacity: '1', width: `${box.w}px`, height: `${box.h}px`, color: cs.color, font: cs.font,
      });
      const markup = new XMLSerializer().serializeToString(clone);
      svg =
        `<svg xmlns="${SVG_NS}" width="${box.w}" height="${box.h}">` +
        `<style>${cssEscape(this.css())}</style>` +
        `<foreignObject x="0" y="0" width="100%" height="100%">` +
        `<div xmlns="http://www.w3.org/1999/xhtml" style="width:${box.w}px;height:${box.h}px;position:relative">${markup}</div>` +
        `</foreignObject></svg>`;
    }
    const known = this.layers.get(index);
    if (known && known.markup === svg) return known.image;
    const image = await loadImage('data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg));
    await image.decode().catch(() => undefined);
    this.layers.set(index, { markup: svg, image });
    return image;
  }

  /** Draws the scene's root (paper, camera group, layers) fitted into the target canvas. */
  async draw(ctx: Ctx, root: HTMLElement, w: number, h: number): Promise<void> {
    const group = root.querySelector<HTMLElement>('[data-camera]');
    if (!group) throw new Error(EDITORIAL_CAMERA_MISSING);
    const rw = root.offsetWidth || w;
    const rh = root.offsetHeight || h;
    const rootCs = getComputedStyle(root);
    const paper = this.paperOf(rw, rh, rootCs);
    const k = Math.min(w / rw, h / rh);

    // everything asynchronous first, so the target is drawn in one go
    const groupCs = getComputedStyle(group);
    const layers: Array<{ cs: CSSStyleDeclaration; box: Box; source: CanvasImageSource; img: boolean; order: number }> = [];
    if (!isHidden(groupCs)) {
      const children = Array.from(group.children);
      for (let i = 0; i < children.length; i++) {
        const child = children[i]!;
        const cs = getComputedStyle(child);
        if (isHidden(cs)) continue;
        const box = layoutBox(child);
        if (box.w <= 0 || box.h <= 0) continue;
        const img = child instanceof HTMLImageElement;
        const source = img ? await this.imageLayer(child, box, cs) : await this.markupLayer(i, child, box, cs);
        layers.push({ cs, box, source, img, order: i });
      }
      layers.sort((a, b) => zIndexOf(a.cs) - zIndexOf(b.cs) || a.order - b.order);
    }

    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
    ctx.translate((w - rw * k) / 2, (h - rh * k) / 2);
    ctx.scale(k, k);
    ctx.drawImage(paper, 0, 0, rw, rh);
    ctx.beginPath();
    ctx.rect(0, 0, rw, rh);
    ctx.clip();
    if (!isHidden(groupCs)) {
      const at = offsetWithin(group, root);
      ctx.translate(at.x, at.y);
      applyTransform(ctx, groupCs);
      ctx.globalAlpha *= Math.min(1, px(groupCs.opacity) || 1);
      for (const l of layers) {
        ctx.save();
        ctx.translate(l.box.x, l.box.y);
        applyTransform(ctx, l.cs);
        ctx.globalAlpha *= Math.min(1, px(l.cs.opacity));
        if (l.img) ctx.drawImage(l.source, -IMG_MARGIN, -IMG_MARGIN, l.box.w + IMG_MARGIN * 2, l.box.h + IMG_MARGIN * 2);
        else ctx.drawImage(l.source, 0, 0, l.box.w, l.box.h);
        ctx.restore();
      }
    }
    ctx.restore();
  }

  reset(): void {
    this.cssText = null;
    this.paper = null;
    this.images.clear();
    this.layers.clear();
  }
}
