'use client';
// The cinematic menu showcase: eight gallery pictures through a fixed run of
// reveals, from the "BEST" intro to the opening menu book.
import type { CSSProperties, ReactNode } from 'react';
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { firstStr, layoutClass, useStyleSceneFonts, type StyleScene } from './common';

const PHASE_SECONDS = [0, 1, 2, 3, 5, 8, 10, 12.5, 15, 16.5, 19, 20.5];
const cover: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' };
const w01 = (v: number, a: number, b: number) => Math.min(1, Math.max(0, (v - a) / (b - a)));
const quintOut = (x: number) => 1 - Math.pow(1 - Math.min(1, Math.max(0, x)), 5);

export function galleryImages(scene: StyleScene): string[] {
  const list = Array.isArray(scene.gallery_images) ? scene.gallery_images.map(String).filter((s) => s.trim() !== '') : [];
  if (list.length > 0) return Array.from({ length: 8 }, (_, i) => list[i % list.length]!);
  const main = firstStr(scene.original_image_url, scene.image_url) ?? '';
  return Array.from({ length: 8 }, () => main);
}

/** The phase at frame f and the frame within it. */
export function showcasePhase(f: number, fps: number): { phase: number; local: number } {
  let phase = 0;
  for (let i = 0; i < PHASE_SECONDS.length; i++) if (f >= Math.round(PHASE_SECONDS[i]! * fps)) phase = i;
  return { phase, local: f - Math.round(PHASE_SECONDS[phase]! * fps) };
}

const Img = ({ src, style }: { src: string; style?: CSSProperties }) => (src ? <img src={src} alt="" style={{ ...cover, ...style }} /> : null);

function TitleOverlay({ a, b, opacity = 1, portrait }: { a: string; b: string; opacity?: number; portrait: boolean }) {
  return (
    <AbsoluteFill style={{ alignItems: 'center', justifyContent: 'center', flexDirection: 'column', opacity, color: '#FFF', textShadow: '0 6px 30px rgba(0,0,0,0.6)' }}>
      <div style={{ fontFamily: '"Playfair Display", serif', fontStyle: 'italic', fontWeight: 900, fontSize: portrait ? 88 : 124 }}>{a}</div>
      <div style={{ fontFamily: '"Playfair Display", serif', fontSize: portrait ? 48 : 64 }}>{b}</div>
    </AbsoluteFill>
  );
}

export function TornPaperReveal({ top, under, local }: { top: string; under: string; local: number }) {
  const k = w01(local, 35, 60);
  const jag = 'polygon(0 0, 52% 0, 47% 12%, 53% 25%, 46% 38%, 54% 52%, 47% 66%, 53% 80%, 48% 100%, 0 100%)';
  const jagR = 'polygon(52% 0, 100% 0, 100% 100%, 48% 100%, 53% 80%, 47% 66%, 54% 52%, 46% 38%, 53% 25%, 47% 12%)';
  return (
    <AbsoluteFill>
      <Img src={under} style={{ filter: 'grayscale(1) contrast(1.3)' }} />
      <div style={{ position: 'absolute', inset: 0, clipPath: jag, transform: `translateX(${-55 * k}%)` }}>
        <Img src={top} />
      </div>
      <div style={{ position: 'absolute', inset: 0, clipPath: jagR, transform: `translateX(${55 * k}%)` }}>
        <Img src={top} />
      </div>
    </AbsoluteFill>
  );
}

export function SliceDropReveal({ image, under, local }: { image: string; under: string; local: number }) {
  const third = (i: number, delay: number) => {
    const p = quintOut((local - delay) / 18);
    return (
      <div key={i} style={{ position: 'absolute', inset: 0, clipPath: `inset(${(i * 100) / 3}% 0 ${100 - ((i + 1) * 100) / 3}% 0)`, transform: `perspective(900px) translateY(${-120 * (1 - p)}%) rotateX(${30 * (1 - p)}deg)`, opacity: p > 0 ? 1 : 0 }}>
        <Img src={image} />
      </div>
    );
  };
  const sheen = w01(local, 36, 56);
  return (
    <AbsoluteFill>
      <Img src={under} style={{ filter: 'brightness(0.45)' }} />
      {third(2, 0)}
      {third(1, 7)}
      {third(0, 14)}
      {sheen > 0 && sheen < 1 ? <div style={{ position: 'absolute', top: 0, bottom: 0, left: `${-40 + 160 * sheen}%`, width: '30%', background: 'linear-gradient(100deg, transparent, rgba(255,255,255,0.4), transparent)' }} /> : null}
    </AbsoluteFill>
  );
}

export function CinematicShowcaseScene({ scene }: { scene: StyleScene }) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  const portrait = layoutClass(width, height) === 'portrait';
  const g = galleryImages(scene);
  const { phase, local } = showcasePhase(f, fps);
  const sec = (s: number) => Math.round(s * fps);
  let view: ReactNode;
  switch (phase) {
    case 0: {
      const grow = w01(local, 0, 22);
      view = (
        <AbsoluteFill style={{ background: '#050507', alignItems: 'center', justifyContent: 'center' }}>
          <div style={{ position: 'absolute', top: '30%', left: `${100 - 130 * w01(local, 0, sec(1))}%`, width: 40, height: 40, borderRadius: '50%', background: '#FFF', boxShadow: '0 0 40px 16px rgba(255,255,255,0.8), 60px 0 0 -10px rgba(255,255,255,0.3)' }} />
          <div style={{ fontFamily: '"Playfair Display", serif', fontStyle: 'italic', fontWeight: 900, color: '#FFF', fontSize: portrait ? 88 : 124, transform: `scale(${0.75 + 0.25 * grow})`, letterSpacing: 32 - 26 * grow }}>BEST</div>
          {local >= 22 ? <AbsoluteFill style={{ opacity: w01(local, 22, 30) }}><Img src={g[0]!} /></AbsoluteFill> : null}
          {local >= 22 && local <= 30 ? <AbsoluteFill style={{ background: '#FFF', opacity: 1 - w01(local, 22, 30) }} /> : null}
        </AbsoluteFill>
      );
      break;
    }
    case 1:
      view = (
        <AbsoluteFill>
          <Img src={g[0]!} style={{ transform: `scale(${1 + 0.05 * w01(local, 0, sec(1))})` }} />
          {Array.from({ length: 12 }, (_, i) => (
            <div key={i} style={{ position: 'absolute', left: `${(i * 37) % 100}%`, top: `${(100 + ((i * 53) % 100) - local * 0.8) % 100}%`, width: 18, height: 18, borderRadius: '50%', background: 'rgba(255,230,180,0.5)', filter: 'blur(4px)' }} />
          ))}
          <TitleOverlay a="BEST" b="Menu" portrait={portrait} />
        </AbsoluteFill>
      );
      break;
    case 2:
      view = (
        <AbsoluteFill>
          <Img src={g[1]!} style={{ filter: 'grayscale(1)' }} />
          <div style={{ position: 'absolute', top: '-20%', bottom: '-20%', width: '30%', left: `${-40 + 150 * w01(local, 0, sec(1))}%`, transform: 'skewX(-20deg)', background: 'linear-gradient(90deg, rgba(255,120,60,0.5), rgba(255,220,120,0.5))' }} />
          <TitleOverlay a="BEST" b="Menu" portrait={portrait} />
        </AbsoluteFill>
      );
      break;
    case 3:
      view = (
        <AbsoluteFill>
          <TornPaperReveal top={g[2]!} under={g[3]!} local={local} />
          <TitleOverlay a="BEST" b="Menu" opacity={1 - w01(local, 20, 40)} portrait={portrait} />
        </AbsoluteFill>
      );
      break;
    case 4:
      view = <Img src={g[3]!} style={{ filter: `grayscale(${1 - w01(local, 0, 45)})`, transform: `scale(${1 + 0.06 * w01(local, 0, 90)})` }} />;
      break;
    case 5:
      view = <SliceDropReveal image={g[4]!} under={g[3]!} local={local} />;
      break;
    case 6: {
      const swing = -90 * w01(local, 60, 75);
      view = (
        <AbsoluteFill style={{ background: '#000', transform: `perspective(1200px) rotateY(${swing}deg)`, transformOrigin: 'left' }}>
          {[0, 1, 2].map((i) => {
            const p = quintOut((local - 4 * i) / 14);
            return (
              <div key={i} style={{ position: 'absolute', inset: 0, clipPath: `inset(0 ${100 - ((i + 1) * 100) / 3}% 0 ${(i * 100) / 3}%)`, transform: `translateY(${(i % 2 === 0 ? -100 : 100) * (1 - p)}%)` }}>
                <Img src={g[5]!} />
              </div>
            );
          })}
        </AbsoluteFill>
      );
      break;
    }
    case 7: {
      const fold = -85 + 85 * spring({ frame: local, fps, config: { damping: 14, stiffness: 100 } });
      view = (
        <AbsoluteFill style={{ background: '#000', perspective: 1200 }}>
          <div style={{ position: 'absolute', inset: 0, transformOrigin: 'top', transform: `rotateX(${fold}deg)` }}>
            <Img src={g[6]!} />
          </div>
        </AbsoluteFill>
      );
      break;
    }
    case 8: {
      const up = 60 * (1 - w01(local, 32, 45));
      const tints = ['rgba(59,130,246,0.25)', 'rgba(236,72,153,0.25)', 'rgba(245,158,11,0.25)'];
      view = (
        <AbsoluteFill style={{ flexDirection: 'row' }}>
          <div style={{ position: 'relative', width: '50%', height: '100%', overflow: 'hidden' }}>
            <Img src={g[6]!} />
          </div>
          <div style={{ width: '50%', height: '100%', background: '#FFF', display: 'flex', flexDirection: 'column', justifyContent: 'center', gap: 16, padding: 16, transform: `translateY(${up}px)` }}>
            {[g[5]!, g[7]!, g[4]!].map((src, i) => (
              <div key={i} style={{ position: 'relative', flex: 1, borderRadius: 12, overflow: 'hidden' }}>
                <Img src={src} />
                <div style={{ position: 'absolute', inset: 0, background: tints[i] }} />
              </div>
            ))}
          </div>
        </AbsoluteFill>
      );
      break;
    }
    case 9: {
      const s = spring({ frame: local, fps, config: { damping: 14, stiffness: 100 } });
      const turn = s < 0.5 ? 35 + 290 * s : 180 * (1 - (s - 0.5) * 2);
      view = (
        <AbsoluteFill style={{ background: '#000' }}>
          <Img src={g[7]!} style={{ filter: 'blur(16px) brightness(0.6)' }} />
          <div style={{ position: 'absolute', inset: 0, transform: `translateX(${30 * (1 - s)}%) scale(${0.38 + 0.62 * s}) rotate(${turn}deg)` }}>
            <Img src={g[7]!} />
          </div>
          <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: `${100 * w01(local, 40, 75)}%`, background: 'rgba(255,120,20,0.35)', mixBlendMode: 'multiply' }} />
        </AbsoluteFill>
      );
      break;
    }
    case 10: {
      const s = spring({ frame: local, fps, config: { damping: 12, stiffness: 120 } });
      view = (
        <AbsoluteFill>
          <Img src={g[7]!} style={{ filter: 'sepia(0.5) saturate(1.6) hue-rotate(-15deg)' }} />
          <AbsoluteFill style={{ transform: `scale(${s})` }}>
            <TitleOverlay a="ORDER" b="Now" portrait={portrait} />
          </AbsoluteFill>
        </AbsoluteFill>
      );
      break;
    }
    default: {
      const [bw, bh] = portrait ? [440, 620] : [660, 480];
      const open = -180 * w01(local, 10, 36);
      view = (
        <AbsoluteFill style={{ background: '#0B0B0F', alignItems: 'center', justifyContent: 'center', opacity: 1 - w01(local, 36, 45) }}>
          <div style={{ position: 'relative', width: bw, height: bh, transform: `scale(${0.96 - 0.28 * w01(local, 0, 40)})`, perspective: 1600 }}>
            <div style={{ position: 'absolute', left: '50%', top: 0, width: '50%', height: '100%', overflow: 'hidden', borderRadius: '0 12px 12px 0' }}>
              <Img src={g[7]!} />
            </div>
            <div style={{ position: 'absolute', left: 0, top: 0, width: '50%', height: '100%', background: '#F5EBDD', color: '#3B2F22', display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', borderRadius: '12px 0 0 12px', fontFamily: '"Playfair Display", serif' }}>
              <div style={{ fontSize: 28, fontStyle: 'italic' }}>Chef&apos;s Special Menu</div>
              <div style={{ fontSize: 14, letterSpacing: 4 }}>FINE DINING</div>
            </div>
            <div style={{ position: 'absolute', left: '50%', top: 0, width: '50%', height: '100%', transformOrigin: 'left', transform: `rotateY(${open}deg)`, backfaceVisibility: 'hidden', background: '#1C1917', color: '#F5D08A', display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', borderRadius: '0 12px 12px 0', fontFamily: '"Playfair Display", serif' }}>
              <div style={{ fontSize: 20, letterSpacing: 4 }}>SPECIAL MENU</div>
              <div style={{ fontSize: 56, fontStyle: 'italic', fontWeight: 900 }}>BEST</div>
            </div>
          </div>
        </AbsoluteFill>
      );
    }
  }
  return (
    <AbsoluteFill data-style-scene="cinematic" data-phase={phase} style={{ background: '#000', overflow: 'hidden' }}>
      {view}
    </AbsoluteFill>
  );
}
