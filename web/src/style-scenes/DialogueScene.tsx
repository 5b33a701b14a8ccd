'use client';
// Two speakers talking: the scene picture panned towards whoever speaks, and
// the active chunk of their line in a bubble pointing at them.
import { dialogueBubbleLayout, speakersSwapped } from '@/project/scene-model/style-settings';
import { useMemo } from 'react';
import { AbsoluteFill, spring, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { rec, str, useStyleSceneFonts, type StyleScene } from './common';
import {
  activeChunk,
  bubbleChunks,
  bubbleFontCqw,
  dialogueCamera,
  dialogueLayout,
  dialogueLength,
  dialogueTurns,
  isPodcast,
  speakerRuns,
} from './dialogue-model';

export interface DialogueSceneProps {
  scene: StyleScene;
  swapSpeakers?: boolean;
}

export function DialogueScene({ scene, swapSpeakers }: DialogueSceneProps) {
  useStyleSceneFonts();
  const frame = useCurrentFrame();
  const { fps, width, height } = useVideoConfig();
  const t = frame / fps;
  const custom = rec(scene.bubble_custom_layout);
  const { layout, maxChars } = dialogueLayout(scene, width, height);
  const x = dialogueLength(scene, fps);
  const { chunks, runs, firstOfTurn } = useMemo(() => {
    const turns = dialogueTurns(scene, fps);
    const chunks = bubbleChunks(turns, maxChars);
    const firstOfTurn = new Map<number, number>();
    for (const c of chunks) if (!firstOfTurn.has(c.turn)) firstOfTurn.set(c.turn, c.start);
    return { chunks, runs: speakerRuns(chunks), firstOfTurn };
    // the chunks follow the turns, texts, lengths and layout only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scene.dialogue_turns, scene.voice_transcript, scene.summary_text, scene.title, scene.duration_sec, scene.duration_frames, fps, maxChars]);
  const swapped = speakersSwapped(scene, swapSpeakers);
  const cam = dialogueCamera(runs, t, x, swapped, isPodcast(scene));
  const chunk = activeChunk(chunks, t);
  const image = str(scene.image_url);

  let bubble = null;
  if (chunk) {
    const a = chunk.speaker === 'A';
    const right = a === swapped;
    // the sides exchange with the speakers, each side keeping its own anchor and colours
    const side = right ? 'B' : 'A';
    const { anchorX, anchorY, background: bg, color: fg, widthPct: w, maxWidthPct: maxW } = dialogueBubbleLayout(scene, chunk.speaker === 'A' ? 'A' : 'B', side, layout);
    const scale = spring({ frame: frame - Math.round((firstOfTurn.get(chunk.turn) ?? chunk.start) * fps), fps, config: { damping: 18, stiffness: 220 } });
    const since = (t - chunk.start) * fps;
    const fade = Math.min(1, Math.max(0, since / 3));
    const cqw = bubbleFontCqw(custom, layout);
    bubble = (
      <div
        data-bubble-side={right ? 'right' : 'left'}
        data-bubble-speaker={chunk.speaker}
        style={{
          position: 'absolute',
          left: `${anchorX}%`,
          top: `${anchorY}%`,
          width: `${w}%`,
          maxWidth: `${maxW}%`,
          transform: `translate(${right ? -80 : -20}%, -100%) scale(${scale})`,
          transformOrigin: `${right ? 80 : 20}% 100%`,
        }}
      >
        <div
          style={{
            background: bg,
            color: fg,
            borderRadius: 22,
            padding: '0.8em 1.1em',
            fontFamily: '"Nunito", "Plus Jakarta Sans", sans-serif',
            fontWeight: 800,
            lineHeight: 1.35,
            textAlign: 'center',
            fontSize: `clamp(13px, ${cqw}cqw, 76px)`,
            boxShadow: '0 10px 30px rgba(0,0,0,0.35)',
          }}
        >
          <span style={{ display: 'inline-block', opacity: 0.2 + 0.8 * fade, transform: `translateY(${3 * (1 - fade)}px)` }}>{chunk.text}</span>
        </div>
        <div
          data-bubble-tail=""
          style={{
            position: 'absolute',
            top: '100%',
            [right ? 'right' : 'left']: '20%',
            width: 0,
            height: 0,
            borderLeft: '14px solid transparent',
            borderRight: '14px solid transparent',
            borderTop: `18px solid ${bg}`,
            transform: 'translateX(' + (right ? '50%' : '-50%') + ')',
          }}
        />
      </div>
    );
  }

  return (
    <AbsoluteFill data-style-scene="dialogue" style={{ background: '#0F172A', overflow: 'hidden', containerType: 'inline-size' }}>
      {image ? (
        <div style={{ position: 'absolute', inset: '-8%', transform: `scale(${cam.z}) translate(${cam.px}%, ${cam.py}%)` }}>
          <img src={image} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
        </div>
      ) : (
        <div style={{ position: 'absolute', inset: '12%', background: '#1E293B', borderRadius: 24, display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 96 }}>🎭</div>
      )}
      {bubble}
    </AbsoluteFill>
  );
}
