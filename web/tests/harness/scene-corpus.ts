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
