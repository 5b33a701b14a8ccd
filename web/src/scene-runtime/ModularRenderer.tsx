'use client';
// The built-in layouts a scene falls back to when it has no spec and no code
// that evaluates: its video or picture, a typing card, or a hand-drawn card.
import { createElement } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { SynchronizedVideoScenePlayer } from './SynchronizedVideoScenePlayer';
import { CARDS_HIDDEN_STYLES, SUBS_HIDDEN_STYLES, lookupStyleScene } from './style-scene-registry';
import { sceneStyleOf, type RuntimeScene } from './scene-model';
import { blurBackgroundOf, newsHeadlineOf, sceneLookOf } from '@/project/scene-model';
import '@/style-scenes/register';

export const PLAIN_STYLES = ['', 'custom_empty', 'empty_project', 'clean', 'none', 'raw_video', 'video_only'];
const TYPING_STYLES = ['apple_modern_motion', 'tech_ui', 'vector_motion'];
const NEWS_STYLES = ['video_news_60s', 'news_video', 'breaking_news', 'video_news'];

// the one headline rule, under the name callers know
export { newsHeadlineOf as newsHeadline };

function NewsCard({ scene }: { scene: RuntimeScene }) {
  const frame = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const progress = durationInFrames > 0 ? Math.min(1, frame / durationInFrames) : 0;
  const zoom = 1 + 0.15 * (0.5 - 0.5 * Math.cos(2 * Math.PI * progress));
  const image = String(scene.image_url || scene.original_image_url || '/png-fox.png');
  const badge =
    typeof scene.source_badge_text === 'string' && scene.source_badge_text
      ? scene.source_badge_text
      : 'TIN MỚI TỪ ' + String(scene.source_domain ?? '').toUpperCase();
  const fadeOutStart = Math.round(4.5 * fps);
  const badgeOpacity = Math.min(1, frame / 15) * (frame > fadeOutStart ? Math.max(0, 1 - (frame - fadeOutStart) / 20) : 1);
  const bx = clamp(scene.source_badge_pos_x, 2, 80, 6);
  const by = clamp(scene.source_badge_pos_y, 2, 80, 6);
  const headline = newsHeadlineOf(scene);
  const ticker = scene.show_news_ticker && typeof scene.ticker_text === 'string' ? scene.ticker_text : '';
  const shift = (frame * 1.6) % 350;
  return (
    <AbsoluteFill style={{ background: '#000', overflow: 'hidden' }}>
      <img src={image} alt="" style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', transform: `scale(${zoom})` }} />
      <div style={{ position: 'absolute', left: `${bx}%`, top: `${by}%`, opacity: badgeOpacity, background: '#DC2626', color: 'white', fontWeight: 800, padding: '6px 14px', borderRadius: 6, fontSize: 26 }}>
        {badge}
      </div>
      {headline ? (
        <div style={{ position: 'absolute', left: '5%', right: '5%', bottom: ticker ? '14%' : '8%', color: 'white', fontWeight: 800, fontSize: headline.length > 60 ? 40 : 56, textShadow: '0 2px 8px rgba(0,0,0,0.8)' }}>
          {headline}
        </div>
      ) : null}
      {ticker ? (
        <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: '7%', background: '#B91C1C', color: 'white', display: 'flex', alignItems: 'center', overflow: 'hidden', fontSize: 28 }}>
          <span style={{ background: '#FDE047', color: '#111', fontWeight: 800, padding: '0 12px', zIndex: 1 }}>{String(scene.ticker_label || 'BREAKING NEWS')}</span>
          <span style={{ whiteSpace: 'nowrap', transform: `translateX(${100 - shift}%)` }}>{ticker}</span>
        </div>
      ) : null}
    </AbsoluteFill>
  );
}

export interface ModularRendererProps {
  scene: RuntimeScene;
  visualStyle?: string;
  bgColor: string;
  hideVideo?: boolean;
  showSceneCards?: boolean;
  showWhisperSubs?: boolean;
  subsPosY?: string | number;
  onDurationDetected?: (sec: number) => void;
  swapSpeakers?: boolean;
  onSubsClick?: () => void;
  videoPosX?: number;
  videoPosY?: number;
  videoScale?: number;
  /** Caption inputs of the editors, handed to the built-in scenes that draw captions. */
  captionInputs?: BuiltinCaptionInputs;
}

export interface BuiltinCaptionInputs {
  captionSegments?: unknown[];
  originalCaptionSegments?: unknown[];
  translatedCaptionSegments?: unknown[];
  subtitleMode?: string;
  captionFontSize?: number;
  transCaptionFontSize?: number;
  captionTextColor?: string;
  captionFontFamily?: string;
  transCaptionFontFamily?: string;
}

function clamp(v: unknown, lo: number, hi: number, fallback: number): number {
  const n = typeof v === 'number' && Number.isFinite(v) ? v : fallback;
  return Math.min(hi, Math.max(lo, n));
}

/** The subtitle box's top: a number or numeric text (percent), "N%", "Npx", "top", "middle" (65 %), else the bottom. */
export function subsTop(pos: string | number | undefined): string | undefined {
  if (typeof pos === 'number') return `${pos}%`;
  const p = String(pos ?? 'bottom').trim();
  if (/^-?\d+(\.\d+)?(%|px)$/.test(p)) return p;
  if (/^-?\d+(\.\d+)?$/.test(p)) return `${p}%`;
  if (p === 'top') return '6%';
  if (p === 'middle') return '65%';
  return undefined;
}

function Subtitle({ text, pos }: { text: string; pos?: string | number }) {
  const top = subsTop(pos);
  const style: CSSProperties = top ? { top } : { bottom: '8%' };
  return (
    <div style={{ position: 'absolute', left: '6%', right: '6%', textAlign: 'center', ...style }}>
      <span style={{ background: 'rgba(0,0,0,0.6)', color: 'white', padding: '6px 12px', borderRadius: 8, fontSize: 28 }}>{text}</span>
    </div>
  );
}

function TypingCard({ scene }: { scene: RuntimeScene }) {
  const frame = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const text = String(scene.summary_text || scene.voice_transcript || scene.title || 'Nội dung phân cảnh');
  const shown = Math.min(text.length, Math.floor(frame * 0.75));
  const typing = shown < text.length;
  const cursor = typing && Math.floor(frame / 10) % 2 === 0;
  const enter = spring({ frame, fps, config: { damping: 16, stiffness: 140 } });
  const keywords = Array.isArray(scene.highlight_keywords) ? (scene.highlight_keywords as unknown[]).map(String) : [];
  const chip = spring({ frame: frame - Math.round(durationInFrames * 0.1), fps, config: { damping: 14, stiffness: 180 } });
  return (
    <AbsoluteFill style={{ alignItems: 'center', justifyContent: 'center', background: '#0B1220' }}>
      <div style={{ transform: `scale(${0.9 + 0.1 * enter})`, opacity: enter, background: '#111827', borderRadius: 24, padding: 48, maxWidth: '80%', color: 'white', fontSize: 44 }}>
        <div style={{ transform: `scale(${chip})`, display: 'inline-block', background: '#2563EB', borderRadius: 999, padding: '6px 16px', fontSize: 24 }}>
          {keywords[0] || String(scene.title || 'Fennick AI')}
        </div>
        <div style={{ marginTop: 24 }}>
          {text.slice(0, shown)}
          {cursor ? '▍' : ''}
        </div>
        <div style={{ display: 'flex', gap: 12, marginTop: 24, fontSize: 22 }}>
          {keywords.slice(1, 4).map((k) => (
            <span key={k} style={{ border: '1px solid #334155', borderRadius: 8, padding: '4px 10px' }}>{k}</span>
          ))}
        </div>
        <div style={{ marginTop: 24, fontSize: 18, opacity: 0.6 }}>Corvane AI</div>
      </div>
    </AbsoluteFill>
  );
}

function HandDrawnCard({ scene }: { scene: RuntimeScene }) {
  const frame = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const text = String(scene.summary_text || scene.title || '');
  const typeFrames = Math.min(2 * fps, Math.max(30, 0.3 * durationInFrames));
  const shown = Math.round(Math.min(1, frame / typeFrames) * text.length);
  const colour = clamp((frame / durationInFrames - 0.28) / (0.65 - 0.28), 0, 1, 0);
  const zoom = 1 + 0.04 * Math.min(1, frame / durationInFrames);
  const image = typeof scene.image_url === 'string' ? scene.image_url : '';
  return (
    <AbsoluteFill style={{ background: '#FBF7EE', fontFamily: "'Patrick Hand', 'Caveat', cursive", transform: `scale(${zoom})` }}>
      {image ? (
        <img src={image} alt="" style={{ position: 'absolute', inset: '10% 10% 30% 10%', width: '80%', height: '60%', objectFit: 'contain', filter: `grayscale(${1 - colour}) contrast(${1.4 - 0.4 * colour})` }} />
      ) : null}
      <div style={{ position: 'absolute', left: '8%', right: '8%', bottom: '8%', fontSize: 48, color: '#1F2937' }}>{text.slice(0, shown)}</div>
    </AbsoluteFill>
  );
}

export function ModularRenderer(props: ModularRendererProps) {
  const { scene, visualStyle, bgColor, hideVideo, showSceneCards, showWhisperSubs, subsPosY, onDurationDetected } = props;
  const style = sceneStyleOf(scene, visualStyle);
  const key = style.trim().toLowerCase();
  const video = typeof scene.video_url === 'string' && scene.video_url ? scene.video_url : undefined;
  const transcript = typeof scene.voice_transcript === 'string' ? scene.voice_transcript : '';
  const look = sceneLookOf(scene);
  const subs = (text: string): ReactNode =>
    showWhisperSubs && text && !SUBS_HIDDEN_STYLES.includes(key) ? <Subtitle text={text} pos={subsPosY} /> : null;
  const player = (url: string) => (
    <SynchronizedVideoScenePlayer
      videoUrl={url}
      videoStartOffsetSec={Number(scene.video_start_offset_sec) || 0}
      playbackRate={Number(scene.video_speed ?? scene.playbackRate) || 1}
      maintainPitch={scene.maintain_pitch !== false}
      lutId={scene.lut_id as string | undefined}
      lutIntensity={scene.lut_intensity as number | undefined}
      lutEnabled={scene.lut_enabled as boolean | undefined}
      colorAdjust={look.colorAdjust ?? null}
      curves={look.curves ?? null}
      onDurationDetected={onDurationDetected}
    />
  );

  const blur = blurBackgroundOf(scene);
  if (blur.on && video && key !== 'movie_short_subtitle') {
    const top = blur.topPercent;
    const bottom = blur.bottomPercent;
    return (
      <AbsoluteFill style={{ background: 'black' }}>
        <div
          style={{
            position: 'absolute',
            inset: 0,
            transform: `translate(${Number(scene.video_pos_x) || 0}px, ${Number(scene.video_pos_y) || 0}px) scale(${Number(scene.video_scale) || 1})`,
            borderRadius: Number(scene.video_radius) || 0,
            overflow: 'hidden',
          }}
        >
          {player(video)}
        </div>
        <div style={{ position: 'absolute', left: 0, right: 0, top: 0, height: `${top}%`, background: 'linear-gradient(black, transparent)' }} />
        <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: `${bottom}%`, background: 'linear-gradient(transparent, black)' }} />
      </AbsoluteFill>
    );
  }

  const Builtin = lookupStyleScene(key);
  if (Builtin) {
    // registered once at start-up, so the same component for the same style
    // a prop left undefined lets the component's own default and the scene's field stand
    const given = (o: Record<string, unknown>) => Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined));
    return createElement(Builtin, {
      ...given({
        subsPosY,
        swapSpeakers: props.swapSpeakers,
        onSubsClick: props.onSubsClick,
        videoPosX: props.videoPosX,
        videoPosY: props.videoPosY,
        videoScale: props.videoScale,
        ...(props.captionInputs ?? {}),
      }),
      scene,
      showSceneCards: showSceneCards && !CARDS_HIDDEN_STYLES.includes(key),
      showWhisperSubs: showWhisperSubs && !SUBS_HIDDEN_STYLES.includes(key),
    });
  }

  if (PLAIN_STYLES.includes(key)) {
    const url = video || (typeof scene.mp4_url === 'string' ? scene.mp4_url : undefined);
    const image = typeof scene.image_url === 'string' ? scene.image_url : undefined;
    return (
      <AbsoluteFill style={{ background: bgColor }}>
        {url ? (
          player(url)
        ) : image ? (
          <img
            src={image}
            alt=""
            style={{
              position: 'absolute',
              inset: 0,
              width: '100%',
              height: '100%',
              objectFit: (scene.image_fit_mode as CSSProperties['objectFit']) || 'cover',
              objectPosition: `${Number(scene.image_pos_x ?? 50)}% ${Number(scene.image_pos_y ?? 50)}%`,
            }}
          />
        ) : null}
        {subs(transcript)}
      </AbsoluteFill>
    );
  }

  if (video) {
    if (hideVideo) return null;
    return (
      <AbsoluteFill style={{ background: 'radial-gradient(circle at center, #1E293B, #020617)' }}>
        {player(video)}
        {subs(transcript)}
      </AbsoluteFill>
    );
  }

  if (TYPING_STYLES.includes(key)) return <TypingCard scene={scene} />;
  if (NEWS_STYLES.includes(key)) return <NewsCard scene={scene} />;
  return (
    <>
      <HandDrawnCard scene={scene} />
      {subs(transcript)}
    </>
  );
}
