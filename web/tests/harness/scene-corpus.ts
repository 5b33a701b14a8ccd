// Generated-style scenes of our own: the shapes chat models write (TSX with
// imports and typed props, three.js, sequences and springs, damaged keys).
// Used by the scene runtime tests, the benchmark and the preview checks.

export const RED_BOX_SCENE = `
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function RedBox() {
  const frame = useCurrentFrame();
  return <AbsoluteFill style={{ background: frame >= 10 ? 'rgb(0,0,255)' : 'rgb(255,0,0)' }} />;
}`;

/** A spinning cube in three.js on a dark blue background, drawn once per frame. */
export const THREE_CUBE_SCENE = `
import React, { useEffect, useRef } from 'react';
import * as THREE from 'three';
import { AbsoluteFill, useCurrentFrame, useVideoConfig } from 'remotion';

export default function Cube() {
  const frame = useCurrentFrame();
  const { width, height } = useVideoConfig();
  const host = useRef<HTMLDivElement>(null);
  const gl = useRef<{ renderer: any; scene: any; camera: any; mesh: any } | null>(null);
  useEffect(() => {
    const renderer = new THREE.WebGLRenderer({ antialias: false });
    renderer.setSize(width, height, false);
    renderer.domElement.style.width = '100%';
    renderer.domElement.style.height = '100%';
    host.current!.appendChild(renderer.domElement);
    const scene = new THREE.Scene();
    scene.background = new THREE.Color('#102040');
    const camera = new THREE.PerspectiveCamera(50, width / height, 0.1, 100);
    camera.position.z = 3;
    const mesh = new THREE.Mesh(new THREE.BoxGeometry(1.4, 1.4, 1.4), new THREE.MeshNormalMaterial());
    scene.add(mesh);
    gl.current = { renderer, scene, camera, mesh };
    return () => { renderer.dispose(); renderer.domElement.remove(); gl.current = null; };
  }, [width, height]);
  useEffect(() => {
    const g = gl.current;
    if (!g) return;
    g.mesh.rotation.x = frame * 0.05;
    g.mesh.rotation.y = frame * 0.08;
    g.renderer.render(g.scene, g.camera);
  });
  return <AbsoluteFill><div ref={host} style={{ position: 'absolute', inset: 0 }} /></AbsoluteFill>;
}`;

/** Titles in sequences springing in, with typed props and a key that needs repair. */
export const SEQUENCE_SPRING_SCENE = `
import React from 'react';
import { AbsoluteFill, Sequence, spring, interpolate, useCurrentFrame, useVideoConfig } from '../RemotionEngine';

type Props = { title?: string; items?: string[] };
const theme = { accent": '#F59E0B', ink: '#0F172A', empty: , };

function Line({ text, index }: { text: string; index: number }) {
  const frame = useCurrentFrame();
  const { fps } = useVideoConfig();
  const s = spring({ frame, fps, config: { damping: 14, stiffness: 160 } });
  return (
    <div style={{ transform: \`translateY(\${(1 - s) * 40}px)\`, opacity: s, color: 'white', fontSize: 28, marginTop: 12 + index * 4 }}>
      {text}
    </div>
  );
}

export const Scene_1 = ({ title = 'Fennick', items = ['Một', 'Hai', 'Ba', 'Bốn', 'Năm', 'Sáu'] }: Props) => {
  const frame = useCurrentFrame();
  const glow = interpolate(frame, [0, 30, 60], [0, 1, 0.4], { extrapolateRight: 'clamp' });
  return (
    <AbsoluteFill style={{ background: theme.ink, padding: 40 }}>
      <div style={{ color: theme.accent, fontSize: 48, fontWeight: 800, textShadow: \`0 0 \${glow * 20}px \${theme.accent}\` }}>{title}</div>
      {items.map((t, i) => (
        <Sequence key={i} from={i * 6} durationInFrames={300}>
          <Line text={t} index={i} />
        </Sequence>
      ))}
      {Array.from({ length: 120 }, (_, i) => (
        <div key={'d' + i} style={{ position: 'absolute', left: (i * 37) % 100 + '%', top: (i * 53 + frame * 2) % 100 + '%',
          width: 6, height: 6, borderRadius: 3, background: theme.accent, opacity: 0.2 + ((i * 7 + frame) % 10) / 14 }} />
      ))}
    </AbsoluteFill>
  );
};`;

export const SCENE_CORPUS_FOR_BENCH: Record<string, string> = {
  'sequences, springs and 120 moving dots': SEQUENCE_SPRING_SCENE,
  'three.js cube': THREE_CUBE_SCENE,
};

/**
 * Scenes whose media the capture draws straight from their elements (or, for the
 * last one, must not: DOM lies under a transparent canvas), to compare with the
 * full road that inlines every media element into the SVG image.
 */
export const CAPTURE_ROAD_SCENES: Record<string, string> = {
  'canvas under text': `
import React, { useEffect, useRef } from 'react';
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Bars() {
  const frame = useCurrentFrame();
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = ref.current!.getContext('2d')!;
    ctx.clearRect(0, 0, 320, 240);
    for (let i = 0; i < 6; i++) {
      ctx.fillStyle = 'hsl(' + (i * 50 + frame * 7) + ', 80%, 50%)';
      ctx.fillRect(20 + i * 48, 200 - (i + 1) * 25 - frame, 36, (i + 1) * 25);
    }
  });
  return (
    <AbsoluteFill style={{ background: 'linear-gradient(180deg, #102040, #401020)' }}>
      <canvas ref={ref} width={320} height={240} style={{ position: 'absolute', left: 0, top: 0, width: 320, height: 240 }} />
      <div style={{ position: 'absolute', top: 20, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 40, fontWeight: 700 }}>Doanh thu</div>
      <div style={{ position: 'absolute', left: 100, top: 150, width: 120, height: 40, background: 'rgba(255,255,255,0.5)' }} />
    </AbsoluteFill>
  );
}`,
  'three.js over a background, under a title': `
import React, { useEffect, useRef } from 'react';
import * as THREE from 'three';
import { AbsoluteFill, useCurrentFrame, useVideoConfig } from 'remotion';
export default function Cube() {
  const frame = useCurrentFrame();
  const { width, height } = useVideoConfig();
  const host = useRef<HTMLDivElement>(null);
  const gl = useRef<any>(null);
  useEffect(() => {
    const renderer = new THREE.WebGLRenderer({ antialias: false });
    renderer.setSize(width, height, false);
    renderer.setClearColor(0x000000, 0);
    host.current!.appendChild(renderer.domElement);
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(50, width / height, 0.1, 100);
    camera.position.z = 3;
    const mesh = new THREE.Mesh(new THREE.BoxGeometry(1.2, 1.2, 1.2), new THREE.MeshNormalMaterial());
    scene.add(mesh);
    gl.current = { renderer, scene, camera, mesh };
    return () => { renderer.dispose(); renderer.domElement.remove(); };
  }, [width, height]);
  useEffect(() => {
    const g = gl.current;
    g.mesh.rotation.x = frame * 0.05;
    g.mesh.rotation.y = frame * 0.08;
    g.renderer.render(g.scene, g.camera);
  });
  return (
    <AbsoluteFill style={{ background: '#203040' }}>
      <div ref={host} style={{ position: 'absolute', left: 40, top: 30, width: 240, height: 180 }} />
      <h1 style={{ position: 'absolute', bottom: 0, width: '100%', margin: 0, textAlign: 'center', color: '#F59E0B', fontSize: 32 }}>Khối lập phương</h1>
    </AbsoluteFill>
  );
}`,
  'picture with a caption': `
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Photo({ pictureUrl }) {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ background: '#000000' }}>
      <img src={pictureUrl} style={{ position: 'absolute', left: 20, top: 20, width: 280, height: 160, objectFit: 'cover', border: '4px solid #FFFFFF', opacity: 0.9 }} />
      <div style={{ position: 'absolute', left: 0, top: 190, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 28 }}>Ảnh {frame}</div>
    </AbsoluteFill>
  );
}`,
  'video under a title': `
import { AbsoluteFill, SynchronizedVideoScenePlayer, useCurrentFrame } from 'remotion';
export default function Clip({ clipUrl }) {
  const frame = useCurrentFrame();
  return (
    <AbsoluteFill style={{ background: '#102030' }}>
      <SynchronizedVideoScenePlayer videoUrl={clipUrl} muted style={{ left: 40, top: 40, width: 240, height: 160 }} />
      <div style={{ position: 'absolute', top: 100, width: '100%', textAlign: 'center', color: '#FFFFFF', fontSize: 30 }}>Video {frame}</div>
    </AbsoluteFill>
  );
}`,
  'text under a transparent canvas': `
import React, { useEffect, useRef } from 'react';
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Over() {
  const frame = useCurrentFrame();
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = ref.current!.getContext('2d')!;
    ctx.clearRect(0, 0, 320, 240);
    ctx.fillStyle = 'rgba(0, 200, 255, 0.8)';
    ctx.beginPath();
    ctx.arc(160 + frame * 4, 120, 70, 0, Math.PI * 2);
    ctx.fill();
  });
  return (
    <AbsoluteFill style={{ background: '#FFFFFF' }}>
      <div style={{ position: 'absolute', left: 20, top: 80, width: 280, height: 80, background: '#E11D48', color: '#000', fontSize: 40 }}>Dưới canvas</div>
      <canvas ref={ref} width={320} height={240} style={{ position: 'absolute', inset: 0 }} />
    </AbsoluteFill>
  );
}`,
  'text sent under a canvas by its z-index': `
import React, { useEffect, useRef } from 'react';
import { AbsoluteFill, useCurrentFrame } from 'remotion';
export default function Behind() {
  const frame = useCurrentFrame();
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = ref.current!.getContext('2d')!;
    ctx.clearRect(0, 0, 320, 240);
    ctx.fillStyle = 'rgba(20, 180, 60, 0.85)';
    ctx.fillRect(40 + frame * 3, 60, 200, 120);
  });
  return (
    <AbsoluteFill style={{ background: '#F8FAFC', zIndex: 0 }}>
      <canvas ref={ref} width={320} height={240} style={{ position: 'absolute', inset: 0 }} />
      <div style={{ position: 'absolute', zIndex: -1, left: 10, top: 90, width: 300, height: 60, background: '#7C3AED', color: '#FFF', fontSize: 36 }}>Phía sau</div>
    </AbsoluteFill>
  );
}`,
};
