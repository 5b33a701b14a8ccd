'use client';
// The modern-motion brand intro: each phase of the reference intro by itself
// on a plain background, drawn at the intro frame the scene stands for.
import type { CSSProperties, ReactNode } from 'react';
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { SyncedSceneVideo } from '@/playback/scene-media-sync';
import { useStyleSceneFonts, type StyleScene } from './common';
import { BRAND_PHASES, brandIntroParams, brandPhaseAt, languageAt } from './brand-intro-model';

const CAROUSEL_FROM = BRAND_PHASES.find((r) => r.id === 'carousel')!.from;

const SANS = 'system-ui, -apple-system, "Inter", sans-serif';
const cover: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' };

function Plain({ bg, children }: { bg: string; children: ReactNode }) {
  return <AbsoluteFill style={{ background: bg, alignItems: 'center', justifyContent: 'center', flexDirection: 'column', fontFamily: SANS, textAlign: 'center' }}>{children}</AbsoluteFill>;
}

function Words({ text, local, size, color }: { text: string; local: number; size: number; color: string }) {
  return (
    <div style={{ fontSize: size, fontWeight: 300, color, display: 'flex', gap: '0.25em', flexWrap: 'wrap', justifyContent: 'center', padding: '0 5%' }}>
      {text.split(/\s+/).map((w, i) => {
        const k = Math.min(1, Math.max(0, (local - 4 * i) / 8));
        return (
          <span key={i} style={{ opacity: k, transform: `translateY(${20 * (1 - k)}px)` }}>
            {w}
          </span>
        );
      })}
    </div>
  );
}

const gradientText = (colors: string): CSSProperties => ({ background: `linear-gradient(90deg, ${colors})`, WebkitBackgroundClip: 'text', backgroundClip: 'text', color: 'transparent' });

function LogoTile({ src, size }: { src: string; size: number }) {
  return (
    <div style={{ width: size, height: size, borderRadius: size * 0.22, overflow: 'hidden', background: '#111', boxShadow: '0 12px 40px rgba(0,0,0,0.25)' }}>
      <img src={src} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
    </div>
  );
}

export function BrandIntroScene({ scene }: { scene: StyleScene }) {
  useStyleSceneFonts();
  const local0 = useCurrentFrame();
  const { fps } = useVideoConfig();
  const p = brandIntroParams(scene);
  const f = p.startFrame + local0;
  const { id, local } = brandPhaseAt(f);
  const pop = spring({ frame: local, fps, config: { damping: 18, stiffness: 180 } });
  const tx = p.texts;
  // the hero clips stand at the intro's time of the frame shown: the playback clock plus where the scene starts
  const offset = p.startFrame / fps;
  // the carousel's tiles play from the carousel's first frame
  const tilesOffset = (p.startFrame - CAROUSEL_FROM) / fps;
  let view: ReactNode;
  switch (id) {
    case 'hero_1':
      view = <SyncedSceneVideo src={p.mainVideos[0]} startOffsetSec={offset} style={cover} />;
      break;
    case 'by': {
      const s = local / fps;
      const o = s < 0.35 ? s / 0.35 : s > 1.65 ? Math.max(0, 1 - (s - 1.65) / 0.35) : 1;
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ opacity: o, transform: `scale(${0.94 + 0.08 * Math.min(1, s / 2)})`, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 18 }}>
            <div style={{ fontSize: 28, color: '#9CA3AF', letterSpacing: 6 }}>By</div>
            <div style={{ fontSize: 76, fontWeight: 700, color: '#0B0B0F' }}>{tx.brand_company}</div>
            <LogoTile src={p.logo} size={140} />
          </div>
        </Plain>
      );
      break;
    }
    case 'title':
    case 'title_again':
      view = (
        <Plain bg="#FFFFFF">
          <Words text={tx.title_primary} local={local} size={68} color="#0B0B0F" />
        </Plain>
      );
      break;
    case 'tagline_1':
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ fontSize: 78, fontWeight: 800, transform: `scale(${0.9 + 0.1 * pop})`, ...gradientText('#22D3EE, #2563EB') }}>{tx.tagline_1}</div>
        </Plain>
      );
      break;
    case 'tagline_2':
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ fontSize: 66, fontWeight: 800, transform: `scale(${0.9 + 0.1 * pop})`, ...gradientText('#22D3EE, #2563EB, #9333EA') }}>{tx.tagline_2}</div>
        </Plain>
      );
      break;
    case 'circle': {
      const r = ((f - 378) / 15) * 1000;
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ position: 'absolute', left: '50%', top: '50%', width: 2 * r, height: 2 * r, borderRadius: '50%', background: '#000', transform: 'translate(-50%, -50%)' }} />
        </Plain>
      );
      break;
    }
    case 'templates':
      view = (
        <Plain bg="#000000">
          <div style={{ fontSize: 28, color: '#FFF', letterSpacing: 8, textTransform: 'uppercase', opacity: pop }}>{tx.templates_header}</div>
        </Plain>
      );
      break;
    case 'category_1':
      view = (
        <Plain bg="#000000">
          <div style={{ display: 'flex', alignItems: 'flex-end', gap: 10, height: 120, marginBottom: 24, position: 'relative' }}>
            {[0.4, 0.6, 0.8, 1].map((h, i) => (
              <div key={i} style={{ width: 22, height: `${100 * h * Math.min(1, Math.max(0, (local - 3 * i) / 10))}%`, background: '#22D3EE', borderRadius: 4 }} />
            ))}
            <div style={{ position: 'absolute', right: -6, top: -14, width: 16, height: 16, borderRadius: '50%', background: '#22D3EE', boxShadow: '0 0 20px #22D3EE' }} />
          </div>
          <div style={{ fontSize: 72, fontWeight: 700, color: '#FFF', transform: `scale(${pop})` }}>{tx.category_1}</div>
        </Plain>
      );
      break;
    case 'category_2':
      view = (
        <Plain bg="#000000">
          <svg width="150" height="150" viewBox="-60 -60 120 120" style={{ marginBottom: 24 }}>
            <circle r="50" fill="none" stroke="#22D3EE" strokeWidth="2" />
            {[0, 1, 2].map((i) => (
              <ellipse key={i} rx={Math.abs(50 * Math.cos((local * 2 + i * 60) * (Math.PI / 180)))} ry="50" fill="none" stroke="#22D3EE" strokeWidth="1.5" />
            ))}
            <line x1="-50" y1="0" x2="50" y2="0" stroke="#22D3EE" strokeWidth="1.5" />
          </svg>
          <div style={{ fontSize: 72, fontWeight: 700, color: '#FFF', transform: `scale(${pop})` }}>{tx.category_2}</div>
        </Plain>
      );
      break;
    case 'category_3':
      view = (
        <Plain bg="#000000">
          <div style={{ fontSize: 64, fontWeight: 700, color: '#FFF', transform: `scale(${pop})` }}>{tx.category_3}</div>
        </Plain>
      );
      break;
    case 'category_4':
      view = (
        <Plain bg="#000000">
          <div style={{ fontSize: 52, fontWeight: 700, color: '#FFF', transform: `scale(${pop})` }}>{tx.category_4}</div>
          {local >= 16 ? <div style={{ fontSize: 56, fontWeight: 700, color: '#22D3EE', transform: `scale(${spring({ frame: local - 16, fps, config: { damping: 18, stiffness: 180 } })})` }}>{tx.category_4_sub}</div> : null}
        </Plain>
      );
      break;
    case 'carousel': {
      const scroll = (2200 * local) / 270;
      view = (
        <AbsoluteFill style={{ background: '#000', overflow: 'hidden', alignItems: 'center' }}>
          <div style={{ display: 'flex', flexDirection: 'column', gap: 40, paddingTop: 200, transform: `translateY(${-scroll}px)` }}>
            {p.trainVideos.map((src, i) => (
              <div key={i} style={{ position: 'relative', width: 380, height: 676, borderRadius: 32, overflow: 'hidden', background: '#111' }}>
                <SyncedSceneVideo src={src} startOffsetSec={tilesOffset} style={cover} />
              </div>
            ))}
          </div>
        </AbsoluteFill>
      );
      break;
    }
    case 'audio_taglines': {
      const i = Math.min(p.audioTaglines.length - 1, Math.floor(local / 14));
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ fontSize: 52, fontWeight: 600, color: '#0B0B0F' }}>{p.audioTaglines[i]}</div>
        </Plain>
      );
      break;
    }
    case 'languages': {
      const lang = languageAt(p.languageFlags, local);
      view = (
        <Plain bg="#FFFFFF">
          <div data-language-pill style={{ fontSize: 44, fontWeight: 600, color: '#0B0B0F', background: '#F3F4F6', borderRadius: 999, padding: '16px 36px' }}>
            {lang ? `${lang.flag} ${lang.name}`.trim() : ''}
          </div>
        </Plain>
      );
      break;
    }
    case 'hero_2':
      view = <SyncedSceneVideo src={p.mainVideos[1]} startOffsetSec={offset} style={cover} />;
      break;
    case 'editor':
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ fontSize: 58, fontWeight: 800, color: '#0B0B0F' }}>{tx.editor_headline_1}</div>
          {local >= 10 ? <div style={{ fontSize: 64, fontWeight: 800, color: '#0B0B0F', opacity: Math.min(1, (local - 10) / 8) }}>{tx.editor_headline_2}</div> : null}
        </Plain>
      );
      break;
    case 'hero_3':
      view = (
        <AbsoluteFill>
          <SyncedSceneVideo src={p.mainVideos[2]} startOffsetSec={offset} style={cover} />
          {local >= 90 ? (
            <div style={{ position: 'absolute', left: '8%', right: '8%', bottom: 120, textAlign: 'center', background: 'rgba(255,255,255,0.18)', backdropFilter: 'blur(14px)', borderRadius: 24, padding: '18px 24px', color: '#FFF', fontSize: 36, fontWeight: 600, fontFamily: SANS, opacity: Math.min(1, (local - 90) / 12) }}>
              {tx.editor_ending_text}
            </div>
          ) : null}
        </AbsoluteFill>
      );
      break;
    case 'slogan':
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ fontSize: 48, fontWeight: 700, color: '#0B0B0F', padding: '0 6%', transform: `scale(${0.94 + 0.06 * pop})` }}>
            {tx.slogan_text} <span style={{ color: '#22c55e' }}>{tx.slogan_price}</span>
          </div>
        </Plain>
      );
      break;
    default:
      view = (
        <Plain bg="#FFFFFF">
          <div style={{ transform: `scale(${pop})`, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 16 }}>
            <LogoTile src={p.logo} size={120} />
            <div style={{ fontSize: 72, fontWeight: 800, color: '#0B0B0F' }}>{tx.brand_name}</div>
            <div style={{ fontSize: 26, color: '#6B7280' }}>{'by ' + tx.brand_company}</div>
          </div>
        </Plain>
      );
  }
  return (
    <AbsoluteFill data-style-scene="brand-intro" data-phase={id} style={{ background: '#000', overflow: 'hidden' }}>
      {view}
    </AbsoluteFill>
  );
}
