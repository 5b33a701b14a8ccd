'use client';
// The strobe teaser: one word every second on flipping backgrounds, a
// "READY?" question beat, then the reveal with its headline and end glow.
import type { CSSProperties } from 'react';
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { SyncedSceneVideo } from '@/playback/scene-media-sync';
import { firstStr, isVideoPath, layoutClass, num, str, useStyleSceneFonts, type StyleScene } from './common';

export const DEFAULT_STROBE_WORDS = ['ARE', 'YOU', 'GET', 'READY?', 'SOMETHING', 'BIG', 'COMING'];
const WHITE_BEATS = [true, false, false, true, false, true, false];
const QUESTION_STEPS = ['#FFFFFF', '#18191C', '#666870', '#0B0C0E'];
// Anton is the bundled stand-in for Impact (registered under both names)
const FONT = '"Anton", "Impact", "Bebas Neue", "Arial Black", sans-serif';

export interface StrobeBeat {
  k: number;
  y: number;
  word: string;
  question: boolean;
}

/** The beat at frame f (before 210): word index, frame within it, its word, whether it is the question. */
export function strobeBeat(words: unknown, f: number): StrobeBeat {
  const list = Array.isArray(words) ? words.map((w) => String(w)).filter((w) => w.trim() !== '') : [];
  const use = list.length > 0 ? list : DEFAULT_STROBE_WORDS;
  const k = Math.min(Math.floor(f / 30), use.length - 1);
  const word = use[k]!;
  return { k, y: f % 30, word, question: word.includes('?') || k === 3 };
}

/** The teaser's cycle length in frames. */
export function strobeCycle(scene: StyleScene, fps: number, composition: number): number {
  const frames = num(scene.duration_frames);
  if (frames && frames > 0) return frames;
  const d = num(scene.duration);
  if (d && d > 0) return Math.round(d * fps);
  return composition > 0 && Number.isFinite(composition) ? composition : 349;
}

function QuestionBeat({ y, portrait }: { y: number; portrait: boolean }) {
  const bg = QUESTION_STEPS[Math.floor(y / 3) % 4]!;
  const dark = bg !== '#FFFFFF';
  const lit = Math.floor(y / 2) % 8;
  return (
    <AbsoluteFill style={{ background: bg, alignItems: 'center', justifyContent: 'center' }}>
      <div style={{ fontFamily: FONT, fontSize: portrait ? 78 : 112, whiteSpace: 'nowrap' }}>
        {'READY?'.split('').map((ch, i) => {
          const on = i === lit || i === lit + 1;
          const style: CSSProperties = on
            ? { color: dark ? '#FFFFFF' : '#000000', textShadow: dark ? '0 0 18px rgba(255,255,255,0.9)' : undefined }
            : { color: (y + i) % 2 === 0 ? '#3A3B40' : '#8A8C94' };
          return (
            <span key={i} style={style}>
              {ch}
            </span>
          );
        })}
      </div>
    </AbsoluteFill>
  );
}

export function StrobeTeaserScene({ scene }: { scene: StyleScene }) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, width, height, durationInFrames } = useVideoConfig();
  const portrait = layoutClass(width, height) === 'portrait';
  const D = strobeCycle(scene, fps, durationInFrames);
  const c = f % D;
  const glow = c < D - 36 ? 0 : c < D - 26 ? (c - (D - 36)) / 10 : c < D - 16 ? 1 - (0.05 * (c - (D - 26))) / 10 : c < D - 6 ? 0.95 * (1 - (c - (D - 16)) / 10) : 0;
  let body;
  if (f < 210) {
    const beat = strobeBeat(scene.strobe_words, f);
    if (beat.question) body = <QuestionBeat y={beat.y} portrait={portrait} />;
    else {
      const white = WHITE_BEATS[beat.k % 7];
      const n = beat.word.length;
      const size = n >= 9 ? (portrait ? 48 : 78) : n >= 6 ? (portrait ? 62 : 92) : portrait ? 76 : 108;
      const scale = 1.08 - 0.08 * spring({ frame: beat.y, fps, config: { damping: 10, stiffness: 220, mass: 0.5 } });
      body = (
        <AbsoluteFill style={{ background: white ? '#FFFFFF' : '#08080C', alignItems: 'center', justifyContent: 'center' }}>
          <div style={{ fontFamily: FONT, fontSize: size, color: white ? '#08080C' : '#FFFFFF', textTransform: 'uppercase', whiteSpace: 'nowrap', transform: `scale(${scale})` }}>{beat.word}</div>
        </AbsoluteFill>
      );
    }
  } else {
    const n = f - 210;
    const image = str(scene.image_url);
    const video = firstStr(scene.reveal_video_url, scene.video_url) ?? (image && isVideoPath(image) ? image : undefined);
    const still = video ? undefined : firstStr(scene.reveal_image_url, scene.image_url);
    const wipe = Math.min(1, n / 30);
    const rest = Math.max(1, (Number.isFinite(durationInFrames) ? durationInFrames : D) - 240);
    const zoom = 1 + 0.05 * Math.min(1, Math.max(0, (n - 30) / rest));
    const head = spring({ frame: n - 10, fps, config: { damping: 12, stiffness: 130, mass: 0.6 } });
    const media: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' };
    body = (
      <AbsoluteFill style={{ background: '#000' }}>
        <div style={{ position: 'absolute', inset: 0, clipPath: `inset(0 0 ${100 - wipe * 100}% 0)`, transform: `scale(${zoom})` }}>
          {video ? <SyncedSceneVideo src={video} startOffsetSec={7} style={media} /> : still ? <img src={still} alt="" style={media} /> : null}
        </div>
        {wipe < 1 ? <div style={{ position: 'absolute', left: 0, right: 0, top: `${wipe * 100}%`, height: 5, background: '#FFF' }} /> : null}
        {wipe >= 0.2 ? <AbsoluteFill style={{ background: 'radial-gradient(circle at center, transparent 30%, rgba(0,0,0,0.7))' }} /> : null}
        {wipe >= 0.15 ? (
          <AbsoluteFill style={{ alignItems: 'center', justifyContent: 'center', flexDirection: 'column', transform: `scale(${head})`, opacity: Math.min(1, head) }}>
            <div style={{ fontFamily: FONT, fontSize: portrait ? 84 : 118, color: '#FFFFFF', lineHeight: 1 }}>{firstStr(scene.headline_solid) ?? 'STAY'}</div>
            <div style={{ fontFamily: FONT, fontSize: portrait ? 84 : 118, color: 'transparent', WebkitTextStroke: '2px #FFFFFF', lineHeight: 1 }}>{firstStr(scene.headline_outline) ?? 'TUNED'}</div>
            <div style={{ marginTop: 16, fontSize: portrait ? 12 : 15, fontWeight: 800, color: '#FFFFFF', letterSpacing: 2 }}>
              {firstStr(scene.sub_headline, scene.slogan_text, scene.hook_text) ?? '⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY'}
            </div>
          </AbsoluteFill>
        ) : null}
      </AbsoluteFill>
    );
  }
  return (
    <AbsoluteFill data-style-scene="strobe" style={{ overflow: 'hidden' }}>
      {body}
      {glow > 0 ? <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: '45%', opacity: glow, background: 'linear-gradient(transparent, rgba(255,120,0,0.65) 60%, rgba(255,60,0,0.9))' }} /> : null}
    </AbsoluteFill>
  );
}
