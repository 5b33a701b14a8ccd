// Reads what the scene shows into a bitmap: the scene's DOM serialised into an
// SVG foreignObject image, with canvases, videos and pictures inlined as data
// URLs first (an SVG image loads nothing by itself).

function pixelsOf(el: HTMLCanvasElement | HTMLVideoElement | HTMLImageElement): string | null {
  try {
    if (el instanceof HTMLCanvasElement) return el.toDataURL('image/png');
    const w = el instanceof HTMLVideoElement ? el.videoWidth : el.naturalWidth;
    const h = el instanceof HTMLVideoElement ? el.videoHeight : el.naturalHeight;
    if (!w || !h) return null;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    c.getContext('2d')!.drawImage(el, 0, 0);
    return c.toDataURL('image/png');
  } catch {
    // a picture from another origin without CORS: it cannot be read back
    return null;
  }
}

export function inlineMedia(source: HTMLElement, clone: HTMLElement) {
  const from = source.querySelectorAll('canvas, video, img');
  const to = clone.querySelectorAll('canvas, video, img');
  from.forEach((el, i) => {
    const target = to[i] as HTMLElement | undefined;
    if (!target) return;
    const src = el as HTMLCanvasElement | HTMLVideoElement | HTMLImageElement;
    if (src instanceof HTMLImageElement && src.src.startsWith('data:')) return;
    const data = pixelsOf(src);
    const img = document.createElement('img');
    img.setAttribute('style', target.getAttribute('style') ?? '');
    const box = src.getBoundingClientRect();
    img.style.width = `${box.width}px`;
    img.style.height = `${box.height}px`;
    if (src instanceof HTMLVideoElement || src instanceof HTMLImageElement) {
      img.style.objectFit = getComputedStyle(src).objectFit;
    }
    if (src.className && typeof src.className === 'string') img.className = src.className;
    if (data) img.src = data;
    target.replaceWith(img);
  });
}

export async function captureElement(root: HTMLElement, width: number, height: number): Promise<ImageBitmap> {
  const clone = root.cloneNode(true) as HTMLElement;
  inlineMedia(root, clone);
  const xml = new XMLSerializer().serializeToString(clone);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<foreignObject x="0" y="0" width="${width}" height="${height}">${xml}</foreignObject></svg>`;
  const img = new Image();
  img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  await img.decode();
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d')!.drawImage(img, 0, 0, width, height);
  return createImageBitmap(canvas);
}
