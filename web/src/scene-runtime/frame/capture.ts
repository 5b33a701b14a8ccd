// Reads what the scene shows into a bitmap. The scene's DOM is serialised into
// an SVG foreignObject image (an SVG image loads nothing by itself). Canvases,
// videos and pictures are drawn straight from their elements at their boxes,
// under the SVG image, whenever nothing the DOM paints lies beneath them;
// otherwise they are inlined into the SVG as data URLs (the full road).

type Media = HTMLCanvasElement | HTMLVideoElement | HTMLImageElement;

const isMedia = (el: Element): el is Media =>
  el instanceof HTMLCanvasElement || el instanceof HTMLVideoElement || el instanceof HTMLImageElement;

// Bitmaps the page handed over for media the frame cannot read back, for the capture under way.
let handed: ReadonlyMap<Element, ImageBitmap> = new Map();

function intrinsicSize(el: Media): { w: number; h: number } {
  const given = handed.get(el);
  if (given) return { w: given.width, h: given.height };
  if (el instanceof HTMLCanvasElement) return { w: el.width, h: el.height };
  if (el instanceof HTMLVideoElement) return { w: el.videoWidth, h: el.videoHeight };
  return { w: el.naturalWidth, h: el.naturalHeight };
}

// A picture's data URL while its address stays the same (the full road embeds it every frame).
const pictureUrls = new Map<string, string | null>();

function pixelsOf(el: Media): string | null {
  const given = handed.get(el);
  if (given) {
    const c = document.createElement('canvas');
    c.width = given.width;
    c.height = given.height;
    c.getContext('2d')!.drawImage(given, 0, 0);
    return c.toDataURL('image/png');
  }
  const picture = el instanceof HTMLImageElement ? el.currentSrc || el.src : '';
  if (picture && el instanceof HTMLImageElement && el.complete && pictureUrls.has(picture)) return pictureUrls.get(picture)!;
  let data: string | null = null;
  try {
    if (el instanceof HTMLCanvasElement) data = el.toDataURL('image/png');
    else {
      const { w, h } = intrinsicSize(el);
      if (!w || !h) return null;
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      c.getContext('2d')!.drawImage(el, 0, 0);
      data = c.toDataURL('image/png');
    }
  } catch {
    // a picture from another origin without CORS: it cannot be read back
    data = null;
  }
  if (picture && el instanceof HTMLImageElement && el.complete && el.naturalWidth > 0) {
    if (pictureUrls.size > 64) pictureUrls.clear();
    pictureUrls.set(picture, data);
  }
  return data;
}

/** An empty stand-in for a media element in the clone, keeping its box (and its class and style). */
function standIn(src: Media, from: Element): HTMLImageElement {
  const img = document.createElement('img');
  img.setAttribute('style', from.getAttribute('style') ?? '');
  const box = src.getBoundingClientRect();
  img.style.width = `${box.width}px`;
  img.style.height = `${box.height}px`;
  if (src instanceof HTMLVideoElement || src instanceof HTMLImageElement) img.style.objectFit = getComputedStyle(src).objectFit;
  if (src.className && typeof src.className === 'string') img.className = src.className;
  return img;
}

export function inlineMedia(source: HTMLElement, clone: HTMLElement) {
  const from = source.querySelectorAll('canvas, video, img');
  const to = clone.querySelectorAll('canvas, video, img');
  from.forEach((el, i) => {
    const target = to[i] as HTMLElement | undefined;
    if (!target) return;
    const src = el as Media;
    if (src instanceof HTMLImageElement && src.src.startsWith('data:')) return;
    const data = pixelsOf(src);
    const img = standIn(src, target);
    if (data) img.src = data;
    else img.style.visibility = 'hidden'; // an empty picture would show the broken-picture frame
    target.replaceWith(img);
  });
}

/**
 * Clones the tree without its media elements: a cloned video would start
 * loading its source again. Each media element becomes `replace(el)` (or is
 * cloned as it is when that answers null); `map` collects live → clone.
 */
function cloneTree(node: Node, replace: (el: Media) => Element | null, map?: Map<Element, Element>): Node {
  if (node instanceof Element && isMedia(node)) {
    const r = replace(node) ?? node.cloneNode(false);
    map?.set(node, r as Element);
    return r;
  }
  const copy = node.cloneNode(false);
  if (node instanceof Element) map?.set(node, copy as Element);
  for (let c = node.firstChild; c; c = c.nextSibling) copy.appendChild(cloneTree(c, replace, map));
  return copy;
}

/** The full road's clone: every canvas, video and picture inlined as a data URL. */
function inlinedClone(root: HTMLElement): HTMLElement {
  return cloneTree(root, (el) => {
    if (el instanceof HTMLImageElement && el.src.startsWith('data:')) return null;
    const img = standIn(el, el);
    const data = pixelsOf(el);
    if (data) img.src = data;
    else img.style.visibility = 'hidden'; // an empty picture would show the broken-picture frame
    return img;
  }) as HTMLElement;
}

// ---- the direct road's plan ----

interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

interface Lifted {
  el: Media;
  /** Source rectangle in the element's own pixels, and where it lands on the stage. */
  src: Rect;
  dst: Rect;
  alpha: number;
}

const transparent = (c: string) => c === 'transparent' || /rgba\([^)]*,\s*0\)$/.test(c) || c === '';

function overlaps(a: DOMRect, b: DOMRect): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom && a.width > 0 && a.height > 0;
}

/** Scale and translation only (or none): the element's box is then its bounding rectangle. */
function axisAligned(transform: string): boolean {
  if (!transform || transform === 'none') return true;
  const m = /^matrix\(([^)]+)\)$/.exec(transform);
  if (!m) return false;
  const [a, b, c, d] = m[1]!.split(',').map(Number);
  return b === 0 && c === 0 && a! > 0 && d! > 0;
}

/** What stops an element's own painting (or its ancestors' effects) from being taken apart into layers. */
function blocksLayers(cs: CSSStyleDeclaration): boolean {
  return (
    !axisAligned(cs.transform) ||
    cs.filter !== 'none' ||
    (cs.mixBlendMode ?? 'normal') !== 'normal' ||
    (cs.clipPath ?? 'none') !== 'none' ||
    ((cs as unknown as { maskImage?: string }).maskImage ?? 'none') !== 'none' ||
    ((cs as unknown as { webkitMaskImage?: string }).webkitMaskImage ?? 'none') !== 'none' ||
    ((cs as unknown as { backdropFilter?: string }).backdropFilter ?? 'none') !== 'none'
  );
}

const rounded = (cs: CSSStyleDeclaration) =>
  [cs.borderTopLeftRadius, cs.borderTopRightRadius, cs.borderBottomLeftRadius, cs.borderBottomRightRadius].some((r) => r && !/^0(px)?( 0(px)?)?$/.test(r));

// Plain boxes: they paint only what their style says; any other element (SVG, form controls, frames) counts as painting.
const BOXES = new Set(['DIV', 'SPAN', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'MAIN', 'NAV', 'ASIDE', 'UL', 'OL', 'LI', 'STRONG', 'EM', 'B', 'I', 'U', 'SMALL', 'LABEL', 'A', 'FIGURE', 'FIGCAPTION', 'BLOCKQUOTE', 'STYLE']);
const SIDES = ['top', 'right', 'bottom', 'left'];

/** A box's own painting: background, borders, shadow, outline. */
function boxPaints(cs: CSSStyleDeclaration): boolean {
  if (!transparent(cs.backgroundColor) || cs.backgroundImage !== 'none' || cs.boxShadow !== 'none') return true;
  for (const side of SIDES) {
    const width = parseFloat(cs.getPropertyValue(`border-${side}-width`)) || 0;
    if (width > 0 && cs.getPropertyValue(`border-${side}-style`) !== 'none' && !transparent(cs.getPropertyValue(`border-${side}-color`))) return true;
  }
  return cs.outlineStyle !== 'none' && parseFloat(cs.outlineWidth) > 0;
}

/** Whether the element itself paints anything (its children are looked at on their own). */
function paints(el: Element, cs: CSSStyleDeclaration): boolean {
  if (el.tagName === 'STYLE' || cs.display === 'none') return false;
  if (!(el instanceof HTMLElement) || !BOXES.has(el.tagName)) return true;
  if (cs.visibility === 'hidden' || cs.display === 'contents') return false;
  if (boxPaints(cs)) return true;
  for (let c = el.firstChild; c; c = c.nextSibling) if (c.nodeType === Node.TEXT_NODE && c.textContent?.trim()) return true;
  for (const pseudo of ['::before', '::after']) {
    const content = getComputedStyle(el, pseudo).content;
    if (content && content !== 'none' && content !== 'normal') return true;
  }
  return false;
}

/** Paint order within the stage: the stacking levels from the outermost in, then positioned over in-flow, then document order. */
interface PaintKey {
  levels: number[];
  positioned: number;
  order: number;
}

function paintKey(el: Element, stage: Element, order: Map<Element, number>, styles: (e: Element) => CSSStyleDeclaration): PaintKey {
  const levels: number[] = [];
  let positioned = 0;
  for (let e: Element | null = el; e && e !== stage; e = e.parentElement) {
    const cs = styles(e);
    if (cs.position !== 'static') {
      positioned = 1;
      if (cs.zIndex !== 'auto') levels.unshift(Number(cs.zIndex) || 0);
    }
  }
  return { levels, positioned, order: order.get(el) ?? 0 };
}

function above(a: PaintKey, b: PaintKey): boolean {
  for (let i = 0; i < Math.max(a.levels.length, b.levels.length); i++) {
    const za = a.levels[i] ?? 0;
    const zb = b.levels[i] ?? 0;
    if (za !== zb) return za > zb;
  }
  return a.positioned !== b.positioned ? a.positioned > b.positioned : a.order > b.order;
}

function clipTo(r: Rect, c: Rect): Rect {
  const x = Math.max(r.x, c.x);
  const y = Math.max(r.y, c.y);
  return { x, y, w: Math.max(0, Math.min(r.x + r.w, c.x + c.w) - x), h: Math.max(0, Math.min(r.y + r.h, c.y + c.h) - y) };
}

/** Where the element's pixels go inside its content box, by object-fit (null: a fit we do not take apart). */
function fitted(el: Media, cs: CSSStyleDeclaration, box: Rect): { src: Rect; dst: Rect } | null {
  const { w: iw, h: ih } = intrinsicSize(el);
  if (!iw || !ih || box.w <= 0 || box.h <= 0) return { src: { x: 0, y: 0, w: 0, h: 0 }, dst: box };
  const fit = cs.objectFit || 'fill';
  if (fit !== 'fill' && (cs.objectPosition || '50% 50%') !== '50% 50%') return null;
  const full = { x: 0, y: 0, w: iw, h: ih };
  if (fit === 'fill') return { src: full, dst: box };
  let k: number;
  if (fit === 'contain') k = Math.min(box.w / iw, box.h / ih);
  else if (fit === 'cover') k = Math.max(box.w / iw, box.h / ih);
  else if (fit === 'none') k = 1;
  else if (fit === 'scale-down') k = Math.min(1, box.w / iw, box.h / ih);
  else return null;
  const dst = { x: box.x + (box.w - iw * k) / 2, y: box.y + (box.h - ih * k) / 2, w: iw * k, h: ih * k };
  return cropTo(full, dst, box);
}

/** Clips the destination to `clip`, cutting the source in proportion. */
function cropTo(src: Rect, dst: Rect, clip: Rect): { src: Rect; dst: Rect } {
  const c = clipTo(dst, clip);
  if (c.w <= 0 || c.h <= 0 || dst.w <= 0 || dst.h <= 0) return { src: { x: 0, y: 0, w: 0, h: 0 }, dst: c };
  const kx = src.w / dst.w;
  const ky = src.h / dst.h;
  return { src: { x: src.x + (c.x - dst.x) * kx, y: src.y + (c.y - dst.y) * ky, w: c.w * kx, h: c.h * ky }, dst: c };
}

/** Reads one pixel through a fresh canvas: false when the source would taint what it is drawn on. */
export function readsPixels(src: CanvasImageSource): boolean {
  try {
    const c = document.createElement('canvas');
    c.width = 1;
    c.height = 1;
    const g = c.getContext('2d')!;
    g.drawImage(src, 0, 0, 1, 1, 0, 0, 1, 1);
    g.getImageData(0, 0, 1, 1);
    return true;
  } catch {
    return false;
  }
}

function readable(el: Media): boolean {
  return handed.has(el) || readsPixels(el);
}

interface Plan {
  lifted: Lifted[];
  /** Ancestors whose own painting (backgrounds, borders) lies under lifted media. */
  under: Element[];
}

/**
 * The direct road's layers, or null when the scene's layering does not come
 * apart that way (DOM painted under a media element, effects spanning groups).
 */
export function planLayers(root: HTMLElement): Plan | null {
  const media = [...root.querySelectorAll('canvas, video, img')].filter(isMedia);
  if (media.length === 0) return { lifted: [], under: [] };
  const styleCache = new Map<Element, CSSStyleDeclaration>();
  const styles = (e: Element) => {
    let s = styleCache.get(e);
    if (!s) styleCache.set(e, (s = getComputedStyle(e)));
    return s;
  };
  const all = [...root.querySelectorAll('*')];
  const order = new Map<Element, number>(all.map((e, i) => [e, i]));
  const base = root.getBoundingClientRect();
  const rel = (r: DOMRect): Rect => ({ x: r.left - base.left, y: r.top - base.top, w: r.width, h: r.height });
  const stageClip: Rect = { x: 0, y: 0, w: root.clientWidth || base.width, h: root.clientHeight || base.height };
  const lifted: Lifted[] = [];
  const under = new Set<Element>();
  const keyOf = new Map<Element, PaintKey>();
  const key = (e: Element) => {
    let k = keyOf.get(e);
    if (!k) keyOf.set(e, (k = paintKey(e, root, order, styles)));
    return k;
  };
  for (const el of media) {
    const cs = styles(el);
    if (blocksLayers(cs) || rounded(cs)) return null;
    const box = el.getBoundingClientRect();
    if (cs.visibility === 'hidden' || box.width <= 0 || box.height <= 0) continue;
    // the ancestors: their effects must not span the element and what lies over it
    let clip = stageClip;
    const alpha = Number(cs.opacity);
    for (let a = el.parentElement; a && a !== root; a = a.parentElement) {
      const acs = styles(a);
      if (blocksLayers(acs) || Number(acs.opacity) < 1) return null;
      if (acs.overflow !== 'visible' || acs.overflowX !== 'visible' || acs.overflowY !== 'visible') {
        if (rounded(acs)) return null;
        const r = a.getBoundingClientRect();
        const bl = parseFloat(acs.borderLeftWidth) || 0;
        const bt = parseFloat(acs.borderTopWidth) || 0;
        const k = a instanceof HTMLElement && a.offsetWidth ? r.width / a.offsetWidth : 1;
        clip = clipTo(clip, { x: r.left - base.left + bl * k, y: r.top - base.top + bt * k, w: a.clientWidth * k, h: a.clientHeight * k });
      }
      if (paints(a, acs)) {
        for (let c = a.firstChild; c; c = c.nextSibling) if (c.nodeType === Node.TEXT_NODE && c.textContent?.trim()) return null;
        under.add(a);
      }
    }
    // its own background and borders go with its ancestors' painting, under its pixels
    if (boxPaints(cs)) under.add(el);
    // nothing the DOM paints may lie beneath the element
    const mine = key(el);
    for (const e of all) {
      if (e === el || e.contains(el) || el.contains(e)) continue;
      const r = e.getBoundingClientRect();
      if (!overlaps(r, box) || above(key(e), mine)) continue;
      if (isMedia(e)) continue; // media under media: both lifted, drawn in paint order
      if (paints(e, styles(e))) return null;
    }
    // the content box, and the picture inside it by its fit
    const k = el.offsetWidth ? box.width / el.offsetWidth : 1;
    const inset = (side: 'Left' | 'Top' | 'Right' | 'Bottom') =>
      ((parseFloat(cs.getPropertyValue(`border-${side.toLowerCase()}-width`)) || 0) + (parseFloat(cs.getPropertyValue(`padding-${side.toLowerCase()}`)) || 0)) * k;
    const r = rel(box);
    const content = { x: r.x + inset('Left'), y: r.y + inset('Top'), w: r.w - inset('Left') - inset('Right'), h: r.h - inset('Top') - inset('Bottom') };
    const fit = el instanceof HTMLCanvasElement && (cs.objectFit || 'fill') === 'fill' ? { src: { x: 0, y: 0, w: el.width, h: el.height }, dst: content } : fitted(el, cs, content);
    if (!fit) return null;
    const placed = cropTo(fit.src, fit.dst, clip);
    lifted.push({ el, src: placed.src, dst: placed.dst, alpha });
  }
  // what lies under an ancestor's own painting must stay under it
  for (const a of under) {
    const r = a.getBoundingClientRect();
    const ka = key(a);
    for (const e of all) {
      if (e === a || e.contains(a) || under.has(e)) continue;
      if (overlaps(e.getBoundingClientRect(), r) && !above(key(e), ka) && paints(e, styles(e))) return null;
    }
  }
  lifted.sort((a, b) => (above(key(a.el), key(b.el)) ? 1 : -1));
  return { lifted, under: [...under] };
}

// ---- drawing ----

type Surface = OffscreenCanvas | HTMLCanvasElement;
type Ctx = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

// One output surface per size, reused. An offscreen canvas hands its pixels
// over as a bitmap without copying them.
let surface: { canvas: Surface; ctx: Ctx } | null = null;
function surfaceOf(width: number, height: number): { canvas: Surface; ctx: Ctx } {
  if (!surface || surface.canvas.width !== width || surface.canvas.height !== height) {
    let canvas: Surface;
    if (typeof OffscreenCanvas !== 'undefined') canvas = new OffscreenCanvas(width, height);
    else {
      canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
    }
    surface = { canvas, ctx: canvas.getContext('2d') as Ctx };
  }
  surface.ctx.clearRect(0, 0, width, height);
  return surface;
}

function bitmapOf(canvas: Surface): Promise<ImageBitmap> {
  return canvas instanceof HTMLCanvasElement ? createImageBitmap(canvas) : Promise.resolve(canvas.transferToImageBitmap());
}

function svgOf(markup: string, width: number, height: number): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<foreignObject x="0" y="0" width="${width}" height="${height}">${markup}</foreignObject></svg>`
  );
}

async function svgImage(svg: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  await img.decode();
  return img;
}

// The layer under lifted media (their ancestors' own painting): rasterised again only when its markup changes.
let underCache: { markup: string; image: HTMLImageElement } | null = null;

const UNDER_PROPS = [
  'background-color', 'background-image', 'background-size', 'background-position', 'background-repeat', 'background-origin', 'background-clip',
  'border-top', 'border-right', 'border-bottom', 'border-left', 'border-top-left-radius', 'border-top-right-radius', 'border-bottom-left-radius',
  'border-bottom-right-radius', 'box-shadow', 'outline', 'outline-offset', 'opacity',
];

function underMarkup(root: HTMLElement, under: Element[], width: number, height: number): string {
  const base = root.getBoundingClientRect();
  const boxes = [...under].sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1)).map((el) => {
    const cs = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    const k = el instanceof HTMLElement && el.offsetWidth ? r.width / el.offsetWidth : 1;
    const w = el instanceof HTMLElement ? el.offsetWidth : r.width;
    const h = el instanceof HTMLElement ? el.offsetHeight : r.height;
    const style = UNDER_PROPS.map((p) => `${p}:${cs.getPropertyValue(p)}`).join(';');
    return `<div style="position:absolute;box-sizing:border-box;left:0;top:0;width:${w}px;height:${h}px;transform-origin:0 0;transform:translate(${r.left - base.left}px,${r.top - base.top}px) scale(${k});${style.replace(/"/g, "'")}"></div>`;
  });
  return `<div xmlns="http://www.w3.org/1999/xhtml" style="position:relative;width:${width}px;height:${height}px;overflow:hidden">${boxes.join('')}</div>`;
}

/** The scene as it shows: media drawn at their boxes under the SVG image where the layering allows. */
async function drawLayered(ctx: Ctx, root: HTMLElement, width: number, height: number): Promise<void> {
  const plan = planLayers(root);
  const readableLifted = plan ? plan.lifted.filter((l) => l.src.w > 0 && l.src.h > 0 && l.dst.w > 0 && l.dst.h > 0 && readable(l.el)) : [];
  let clone: HTMLElement;
  const map = new Map<Element, Element>();
  if (plan) {
    clone = cloneTree(
      root,
      (el) => {
        const img = standIn(el, el);
        img.style.visibility = 'hidden';
        return img;
      },
      map,
    ) as HTMLElement;
    for (const a of plan.under) {
      const c = map.get(a) as HTMLElement | undefined;
      if (!c) continue;
      c.style.setProperty('background', 'none', 'important');
      c.style.setProperty('border-color', 'transparent', 'important');
      c.style.setProperty('box-shadow', 'none', 'important');
      c.style.setProperty('outline-color', 'transparent', 'important');
    }
  } else clone = inlinedClone(root);
  const top = svgImage(svgOf(new XMLSerializer().serializeToString(clone), width, height));
  if (plan && plan.under.length) {
    const markup = underMarkup(root, plan.under, width, height);
    if (!underCache || underCache.markup !== markup) underCache = { markup, image: await svgImage(svgOf(markup, width, height)) };
    ctx.drawImage(underCache.image, 0, 0, width, height);
  }
  for (const l of readableLifted) {
    ctx.globalAlpha = l.alpha;
    ctx.drawImage(handed.get(l.el) ?? l.el, l.src.x, l.src.y, l.src.w, l.src.h, l.dst.x, l.dst.y, l.dst.w, l.dst.h);
  }
  ctx.globalAlpha = 1;
  ctx.drawImage(await top, 0, 0, width, height);
}

/** The scene as the full road draws it: every media element inlined into the SVG image. */
async function drawInlined(ctx: Ctx, root: HTMLElement, width: number, height: number): Promise<void> {
  const image = await svgImage(svgOf(new XMLSerializer().serializeToString(inlinedClone(root)), width, height));
  ctx.drawImage(image, 0, 0, width, height);
}

export type CaptureRoad = 'layered' | 'inline';

/** Whether the frame can draw the element's pixels itself (loaded, and not from an origin it cannot read). */
export function readsBack(el: HTMLImageElement | HTMLVideoElement): boolean {
  if (el instanceof HTMLImageElement ? !el.complete || el.naturalWidth === 0 : el.readyState < 2 || el.videoWidth === 0) return false;
  return readable(el);
}

/** `given`: bitmaps standing in for media elements the frame cannot read back, drawn in their place. */
export async function captureElement(
  root: HTMLElement,
  width: number,
  height: number,
  road: CaptureRoad = 'layered',
  given: ReadonlyMap<Element, ImageBitmap> = new Map(),
): Promise<ImageBitmap> {
  const { canvas, ctx } = surfaceOf(width, height);
  handed = given;
  try {
    await (road === 'inline' ? drawInlined : drawLayered)(ctx, root, width, height);
  } finally {
    handed = new Map();
  }
  return bitmapOf(canvas);
}
