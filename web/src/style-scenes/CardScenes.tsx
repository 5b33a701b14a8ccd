'use client';
// The three card scenes: science explainer, mascot and vector motion card.
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { usePlayableMediaUrl } from '@/playback/packaged-media';
import { firstStr, highlightKeywords, layoutClass, sceneText, useStyleSceneFonts, type StyleScene } from './common';

interface CardProps {
  scene: StyleScene;
}

export function ScienceExplainerScene({ scene }: CardProps) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  const portrait = layoutClass(width, height) === 'portrait';
  const video = usePlayableMediaUrl(firstStr(scene.video_url, scene.hook_video_url));
  const chip = '⚛️ ' + (highlightKeywords(scene)[0] ?? firstStr(scene.title) ?? 'STEM / Physics & Math');
  const text = sceneText(scene) ?? 'Science Explainer';
  const group = spring({ frame: f, fps, config: { damping: 14, stiffness: 140 } }) * (1 + 0.08 * Math.sin(0.08 * f));
  const atom = portrait ? 180 : 240;
  const scanTop = ((f / fps) % 3) / 3;
  const ring = (color: string, dashed: boolean, turn: number) => (
    <div
      style={{
        position: 'absolute',
        inset: 0,
        borderRadius: '50%',
        border: `3px ${dashed ? 'dashed' : 'solid'} ${color}`,
        transform: `rotate(${turn}deg) scaleY(0.38)`,
        boxShadow: `0 0 12px ${color}`,
      }}
    />
  );
  return (
    <AbsoluteFill data-style-scene="science" style={{ background: '#060B18', overflow: 'hidden', fontFamily: '"JetBrains Mono", "Inter", monospace' }}>
      {video ? (
        <>
          {/* muted, playing by itself: a backdrop, not part of the scene's timing */}
          <video src={video} muted autoPlay loop playsInline style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', opacity: 0.88 }} />
          <div style={{ position: 'absolute', inset: 0, background: 'radial-gradient(circle at center, rgba(6,11,24,0.2), rgba(6,11,24,0.85))' }} />
        </>
      ) : null}
      <div
        style={{
          position: 'absolute',
          left: '-50%',
          right: '-50%',
          bottom: '-10%',
          height: '60%',
          transform: 'perspective(600px) rotateX(65deg)',
          transformOrigin: 'bottom',
          backgroundImage: 'linear-gradient(rgba(34,211,238,0.35) 1px, transparent 1px), linear-gradient(90deg, rgba(34,211,238,0.35) 1px, transparent 1px)',
          backgroundSize: '36px 36px',
        }}
      />
      <div style={{ position: 'absolute', left: 0, right: 0, top: `${scanTop * 100}%`, height: 2, background: 'linear-gradient(90deg, #22D3EE, #4ADE80)', boxShadow: '0 0 14px #22D3EE' }} />
      <AbsoluteFill style={{ alignItems: 'center', justifyContent: 'center', flexDirection: 'column', gap: 28, transform: `scale(${group})` }}>
        <div style={{ position: 'relative', width: atom, height: atom, transform: `perspective(800px) rotateX(${25 + 20 * Math.sin(0.04 * f)}deg) rotateY(${1.2 * f}deg)` }}>
          {ring('#22D3EE', false, 0)}
          {ring('#4ADE80', true, 60)}
          {ring('#F59E0B', false, 120)}
          <div style={{ position: 'absolute', left: '42%', top: '42%', width: '16%', height: '16%', borderRadius: '50%', background: '#F0ABFC', boxShadow: '0 0 30px #E879F9' }} />
        </div>
        <div
          style={{
            width: portrait ? '92%' : '75%',
            background: 'rgba(15,23,42,0.6)',
            border: '1px solid rgba(34,211,238,0.35)',
            borderRadius: 20,
            padding: 28,
            backdropFilter: 'blur(10px)',
            color: '#E2E8F0',
          }}
        >
          <div style={{ display: 'inline-block', background: 'rgba(34,211,238,0.15)', color: '#67E8F9', borderRadius: 999, padding: '6px 14px', fontSize: 22, marginBottom: 16 }}>{chip}</div>
          <div style={{ fontSize: portrait ? 34 : 30, lineHeight: 1.4 }}>{text}</div>
        </div>
      </AbsoluteFill>
    </AbsoluteFill>
  );
}

export function CharacterAnimationScene({ scene }: CardProps) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  const portrait = layoutClass(width, height) === 'portrait';
  const [mw, mh] = portrait ? [140, 160] : [180, 200];
  const bob = 8 * Math.sin(0.22 * f);
  const blink = f % 55 < 4;
  const arm = 15 * Math.sin(0.18 * f);
  const card = spring({ frame: f, fps, config: { damping: 12, stiffness: 140 } });
  const chip = '🦊 ' + (highlightKeywords(scene)[0] ?? firstStr(scene.title) ?? 'Fennick');
  const text = sceneText(scene) ?? 'Mascot & Character Animation';
  return (
    <AbsoluteFill
      data-style-scene="mascot"
      style={{ background: '#0F172A', display: 'flex', flexDirection: portrait ? 'column' : 'row', alignItems: 'center', justifyContent: 'center', gap: 40, padding: 48 }}
    >
      <svg width={mw} height={mh} viewBox="0 0 140 160" style={{ transform: `translateY(${bob}px)`, flex: 'none' }}>
        <g transform={`rotate(${arm} 20 90)`}>
          <rect x="6" y="80" width="22" height="46" rx="11" fill="#2563EB" />
        </g>
        <g transform={`rotate(${-arm} 120 90)`}>
          <rect x="112" y="80" width="22" height="46" rx="11" fill="#2563EB" />
        </g>
        <rect x="26" y="60" width="88" height="90" rx="36" fill="#3B82F6" />
        <circle cx="70" cy="48" r="40" fill="#60A5FA" />
        <ellipse cx="56" cy="46" rx="7" ry={blink ? 0.8 : 8} fill="#0F172A" />
        <ellipse cx="84" cy="46" rx="7" ry={blink ? 0.8 : 8} fill="#0F172A" />
        <path d="M56 64 Q70 74 84 64" stroke="#0F172A" strokeWidth="4" fill="none" strokeLinecap="round" />
      </svg>
      <div style={{ transform: `scale(${card})`, background: '#FFFFFF', border: '2.5px solid #38BDF8', borderRadius: 24, padding: 28, maxWidth: portrait ? '90%' : '55%', color: '#0F172A' }}>
        <div style={{ display: 'inline-block', background: '#E0F2FE', color: '#0369A1', borderRadius: 999, padding: '6px 14px', fontSize: 22, fontWeight: 700, marginBottom: 12 }}>{chip}</div>
        <div style={{ fontSize: 32, fontWeight: 700, lineHeight: 1.35 }}>{text}</div>
      </div>
    </AbsoluteFill>
  );
}

export function VectorMotionCardScene({ scene }: CardProps) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  const layout = layoutClass(width, height);
  const keywords = highlightKeywords(scene);
  const chip = '⚡ ' + (keywords[0] ?? firstStr(scene.title) ?? 'Fennick AI');
  const text = sceneText(scene) ?? 'Modern Motion';
  const shown = Math.min(text.length, Math.floor(f * 0.85));
  const typing = shown < text.length;
  const card = spring({ frame: f, fps, config: { damping: 14, stiffness: 140 } });
  return (
    <AbsoluteFill
      data-style-scene="vector"
      style={{
        background: '#0B0F19',
        backgroundImage:
          'radial-gradient(circle at 50% 40%, rgba(59,130,246,0.35), transparent 60%), linear-gradient(rgba(148,163,184,0.08) 1px, transparent 1px), linear-gradient(90deg, rgba(148,163,184,0.08) 1px, transparent 1px)',
        backgroundSize: '100% 100%, 40px 40px, 40px 40px',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <div
        style={{
          width: layout === 'portrait' ? '88%' : layout === 'square' ? '78%' : '65%',
          maxWidth: 820,
          transform: `scale(${card})`,
          background: 'rgba(15,23,42,0.72)',
          border: '1px solid rgba(148,163,184,0.25)',
          borderRadius: 24,
          padding: 32,
          color: '#F8FAFC',
          backdropFilter: 'blur(12px)',
        }}
      >
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 20 }}>
          <span style={{ background: 'rgba(59,130,246,0.2)', color: '#93C5FD', borderRadius: 999, padding: '6px 14px', fontSize: 22, fontWeight: 700 }}>{chip}</span>
          <span style={{ display: 'flex', gap: 8 }}>
            {['#EF4444', '#F59E0B', '#22C55E'].map((c) => (
              <span key={c} style={{ width: 14, height: 14, borderRadius: '50%', background: c }} />
            ))}
          </span>
        </div>
        <div style={{ fontSize: 40, fontWeight: 700, lineHeight: 1.3, minHeight: '1.3em' }}>
          {text.slice(0, shown)}
          {typing && f % 16 < 8 ? <span style={{ display: 'inline-block', width: 3, height: '1em', background: '#60A5FA', marginLeft: 4, verticalAlign: 'text-bottom' }} /> : null}
        </div>
        <div style={{ display: 'flex', gap: 12, marginTop: 24, flexWrap: 'wrap' }}>
          {keywords.slice(1, 4).map((k, i) => (
            <span key={k + i} style={{ transform: `scale(${spring({ frame: f - (15 + 5 * i), fps, config: { damping: 12, stiffness: 160 } })})`, border: '1px solid #334155', borderRadius: 10, padding: '4px 12px', fontSize: 22, color: '#CBD5E1' }}>
              #{k}
            </span>
          ))}
        </div>
      </div>
    </AbsoluteFill>
  );
}
