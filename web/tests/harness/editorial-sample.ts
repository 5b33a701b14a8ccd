// A small editorial scene of ours: a dotted paper, a camera group that pans at frame 15,
// two overlapping layers whose z-index goes against document order, a picture and a hidden layer.
export const EDITORIAL_SCENE = `
import { AbsoluteFill, useCurrentFrame } from 'remotion';
// russia-editorial-v3-mixed-camera-20261023
const CONFIG = { direction: 'pan-right' };
const LAYERS = [
  { key: 'top', left: 0, top: 30, color: '#FF0000', z: 2 },
  { key: 'under', left: 15, top: 30, color: '#0000FF', z: 1 },
  { key: 'photo', left: 0, top: 90, img: true, z: 1 },
  { key: 'ghost', left: 0, top: 0, color: '#000000', z: 9, hidden: true },
];
export default function Editorial() {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ backgroundColor: '#F4EFE6', backgroundImage: 'radial-gradient(#D5CFC2 1px, transparent 1px)' }}>
      <div data-camera={CONFIG.direction} style={{ position: 'absolute', inset: 0, transform: 'translateX(' + (frame >= 15 ? 30 : 0) + 'px)' }}>
        {LAYERS.map(({ key, left, top, color, z, img, hidden }) => img
          ? <img key={key} data-asset={key} src="PHOTO" style={{ position: 'absolute', left, top, width: 30, height: 30, zIndex: z }} />
          : <div key={key} data-asset={key} style={{ position: 'absolute', left, top, width: hidden ? 90 : 30, height: hidden ? 160 : 30, background: color, zIndex: z, opacity: hidden ? 0 : 1 }} />)}
      </div>
    </AbsoluteFill>
  );
}`;

/** The scene with a picture of the given data URL. */
export function editorialScene(photo: string): string {
  return EDITORIAL_SCENE.replace('PHOTO', photo);
}

/** A green square as a PNG data URL, drawn on the page. */
export function greenPng(): string {
  const c = document.createElement('canvas');
  c.width = c.height = 10;
  const g = c.getContext('2d')!;
  g.fillStyle = '#00FF00';
  g.fillRect(0, 0, 10, 10);
  return c.toDataURL('image/png');
}
