'use client';
// The whole timeline on one layer: the active scene's own media (its video with
// its look and the active timeline effect, else its picture, else its colour),
// plus every active scene's overlays.
import { useContext } from 'react';
import { RemotionContext, TimingContext } from '@/playback/context';
import { AbsoluteFill } from '@/playback/timing';
import { OverlayElements } from './OverlayElements';
import { curvedRate, designSizeOf, sceneRecordOf, sourceTimeAt, type SceneRecord } from '@/project/scene-model';
import { SceneMediaLayer } from './SceneMediaLayer';
import type { DurationUpdate, RuntimeScene } from './scene-model';
import { durationUpdate } from './scene-model';

export interface ComposerEffect {
  id: string;
  effectId?: string;
  shaderName?: string;
  startTime: number;
  endTime: number;
  duration?: number;
  intensity?: number;
  params?: { intensity?: number };
}

export interface SceneComposerProps {
  scenes: RuntimeScene[];
  visualStyle?: string;
  hideOverlayElements?: boolean;
  timelineEffects?: ComposerEffect[];
  onUpdateScene?: (sceneId: string, update: DurationUpdate) => void;
}

/** The first non-transition effect covering `time`, with its progress. */
export function activeTimelineEffect(effects: readonly ComposerEffect[] | undefined, time: number) {
  const e = (effects ?? []).find((x) => !String(x.id).startsWith('fx_trans_') && time >= x.startTime && time <= x.endTime);
  if (!e) return null;
  const progress = Math.min(1, Math.max(0, (time - e.startTime) / Math.max(0.1, e.duration ?? e.endTime - e.startTime)));
  return { effect: e, progress };
}

/** Scenes laid end to end: a start of their own, else the previous end; 5 s when no length is known. */
export function composerSpans(scenes: readonly RuntimeScene[], fps: number, compositionSec: number) {
  let at = 0;
  return scenes.map((s) => {
    const start = typeof s.start_sec === 'number' ? s.start_sec : at;
    let len = typeof s.duration_sec === 'number' ? s.duration_sec : typeof s.duration_frames === 'number' ? s.duration_frames / fps : 5;
    if (scenes.length === 1) len = Math.max(len, compositionSec);
    at = start + len;
    return { start, end: start + len };
  });
}

/**
 * The player's in-point and rate for the scene's clip at `localSec`: with a speed curve, the
 * rate of the moment and the in-point that puts the curve's source time at the playhead.
 */
export function clipTiming(record: SceneRecord, localSec: number, sceneSec: number): { videoStartOffsetSec: number; playbackRate: number } {
  if (record.speedCurve === 'none') return { videoStartOffsetSec: record.videoInSec, playbackRate: record.videoSpeed };
  const rate = Math.max(0.1, record.videoSpeed * curvedRate(record.speedCurve, sceneSec > 0 ? localSec / sceneSec : 0));
  return { videoStartOffsetSec: sourceTimeAt(record, localSec, sceneSec) - localSec * rate, playbackRate: rate };
}

export function SceneComposer({ scenes, visualStyle = 'empty_project', hideOverlayElements, timelineEffects, onUpdateScene }: SceneComposerProps) {
  const timing = useContext(TimingContext);
  const engine = useContext(RemotionContext);
  const fps = timing?.fps ?? 30;
  const frame = (timing?.frame ?? 0) + (timing?.startFrame ?? 0);
  const time = frame / fps;
  const spans = composerSpans(scenes, fps, (timing?.compositionDurationInFrames ?? 0) / fps);
  const index = Math.max(0, spans.findIndex((sp) => time >= sp.start && time < sp.end));
  const scene = scenes[index];
  // each scene shows its own video, else its picture, else its canvas colour
  const record = scene ? sceneRecordOf(scene, index, { bg_color: engine?.bgColor }) : null;
  const active = activeTimelineEffect(timelineEffects, time);
  const startFrame = scene ? (typeof scene.start_frame === 'number' ? scene.start_frame : Math.round((scene.start_sec ?? spans[index]!.start) * fps)) : 0;
  // offsets are in the export's design pixels, whatever the composition's size
  const { width, height } = designSizeOf(timing?.width || 1080, timing?.height || 1920);

  return (
    <AbsoluteFill style={{ background: record?.canvasColour ?? (engine?.bgColor || '#000') }}>
      {record && scene ? (
        <SceneMediaLayer
          record={record}
          width={width}
          height={height}
          player={{
            startFrame,
            durationFrames: Number(scene.duration_frames) || undefined,
            ...clipTiming(record, time - spans[index]!.start, spans[index]!.end - spans[index]!.start),
            maintainPitch: scene.maintain_pitch !== false,
            effectId: active ? active.effect.effectId || active.effect.shaderName : undefined,
            effectProgress: active?.progress,
            effectTime: time,
            effectIntensity: active ? (active.effect.params?.intensity ?? active.effect.intensity ?? 1) : undefined,
            onDurationDetected: (sec) => {
              const u = durationUpdate(scene, sec, fps);
              if (u) onUpdateScene?.(String(scene.scene_id ?? ''), u);
            },
          }}
        />
      ) : (
        <AbsoluteFill style={{ alignItems: 'center', justifyContent: 'center', color: '#94A3B8' }}>Chưa có video nền...</AbsoluteFill>
      )}
      {visualStyle === 'video_news_short' && scene ? (
        <div style={{ position: 'absolute', top: 24, left: 24, background: '#DC2626', color: 'white', padding: '4px 12px', fontWeight: 800 }}>
          {String(scene.news_category || 'TIN NÓNG 24H')} {scene.source_text ? `· ${String(scene.source_text)}` : ''}
        </div>
      ) : null}
      {visualStyle === 'learn_language_video' && Array.isArray(scene?.vocab_items) && scene.vocab_items.length ? (
        <div style={{ position: 'absolute', top: 24, left: 24, color: '#FDE047', fontWeight: 800 }}>VOCABULARY SPOTLIGHT</div>
      ) : null}
      {!hideOverlayElements
        ? scenes.map((s, i) => {
            let start = typeof s.start_sec === 'number' ? s.start_sec : 0;
            if (typeof s.start_sec !== 'number') for (let j = 0; j < i; j++) start += (Number(scenes[j]!.duration_frames) || 150) / fps;
            const len = typeof s.duration_sec === 'number' ? s.duration_sec : (Number(s.duration_frames) || 150) / fps;
            if (time < start || time >= start + len) return null;
            return <OverlayElements key={String(s.scene_id ?? i)} elements={s.elements} localSec={time - start} />;
          })
        : null}
    </AbsoluteFill>
  );
}
