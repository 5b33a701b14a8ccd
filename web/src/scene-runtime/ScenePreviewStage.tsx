'use client';
// The scene layer of the studio preview: the whole-timeline composer for the
// video styles, else one sequence per scene, with transitions, effects and
// captions above.
import { useContext } from 'react';
import { RemotionContext, TimingContext } from '@/playback/context';
import { AbsoluteFill, Sequence } from '@/playback/timing';
import { CaptionLayer, type CaptionLayerProps } from '@/captions';
import { TransitionStageOverlay, type FxScene, type Span, type StageItem } from '@/transitions';
import { DynamicSceneRenderer, DEFAULT_BG } from './DynamicSceneRenderer';
import { DynamicSceneErrorBoundary } from './DynamicSceneErrorBoundary';
import { OverlayElements } from './OverlayElements';
import { SceneComposer, type ComposerEffect } from './SceneComposer';
import type { DurationUpdate, RuntimeScene } from './scene-model';

export const COMPOSER_STYLES = [
  '',
  'custom_empty',
  'empty_project',
  'clean',
  'raw_video',
  'video_only',
  'none',
  'movie_short_subtitle',
  'video_news_short',
  'video_news_60s',
  'news_video',
  'learn_language_video',
];

export interface ScenePreviewStageProps {
  scenes: RuntimeScene[];
  visualStyle?: string;
  /** Caption segments and the caption layer's settings. */
  captionSegments?: CaptionLayerProps['segments'];
  captionSettings?: Omit<CaptionLayerProps, 'segments'>;
  timelineEffects?: (ComposerEffect & StageItem)[];
  swapSpeakers?: boolean;
  hideOverlayElements?: boolean;
  showSceneCards?: boolean;
  showWhisperSubs?: boolean;
  onUpdateScene?: (sceneId: string, update: DurationUpdate) => void;
}

/** Each scene's sequence: its start frame, else the sum of the earlier lengths; the last one reaches the composition's end. */
export function stageSequences(scenes: readonly RuntimeScene[], fps: number, compositionFrames: number) {
  let at = 0;
  const out = scenes.map((s) => {
    const from = typeof s.start_frame === 'number' ? s.start_frame : at;
    let duration =
      typeof s.duration_frames === 'number' ? s.duration_frames : typeof s.duration_sec === 'number' ? Math.round(s.duration_sec * fps) : 150;
    if (scenes.length === 1) duration = Math.max(duration, compositionFrames);
    at += typeof s.duration_frames === 'number' ? s.duration_frames : 150;
    return { from, duration };
  });
  const last = out[out.length - 1];
  if (last && compositionFrames > last.from + last.duration) last.duration = compositionFrames - last.from;
  return out;
}

export function ScenePreviewStage({
  scenes,
  visualStyle = 'handdrawn_fast_doodle',
  captionSegments,
  captionSettings,
  timelineEffects,
  swapSpeakers,
  hideOverlayElements,
  showSceneCards,
  showWhisperSubs,
  onUpdateScene,
}: ScenePreviewStageProps) {
  const timing = useContext(TimingContext);
  const engine = useContext(RemotionContext);
  const fps = timing?.fps ?? 30;
  const frame = timing?.frame ?? 0;
  const compositionFrames = timing?.compositionDurationInFrames ?? timing?.durationInFrames ?? 0;
  const engineBg = engine?.bgColor || DEFAULT_BG;

  if (!scenes.length) {
    return (
      <AbsoluteFill style={{ background: engineBg, alignItems: 'center', justifyContent: 'center', color: '#94A3B8' }}>
        Chưa có Scene nào được nạp...
      </AbsoluteFill>
    );
  }
  const style = String(visualStyle ?? '').trim();
  const anyVideo = scenes.some((s) => s.video_url);
  const background = anyVideo ? '#000000' : style === 'vector_motion' ? '#0F172A' : engineBg;
  const captions = captionSegments?.length ? <CaptionLayer segments={captionSegments} {...captionSettings} visualStyle={style} /> : null;

  if (COMPOSER_STYLES.includes(style) || scenes.every((s) => s.video_url)) {
    return (
      <AbsoluteFill style={{ background }}>
        <SceneComposer
          scenes={scenes}
          visualStyle={style}
          hideOverlayElements={hideOverlayElements}
          timelineEffects={timelineEffects}
          onUpdateScene={onUpdateScene}
        />
        {captions}
      </AbsoluteFill>
    );
  }

  const sequences = stageSequences(scenes, fps, compositionFrames);
  const spans: Span[] = sequences.map((s) => ({ start: s.from / fps, end: (s.from + s.duration) / fps }));
  return (
    <AbsoluteFill style={{ background }}>
      {scenes.map((scene, i) => {
        const seq = sequences[i]!;
        const id = String(scene.scene_id ?? i);
        return (
          <Sequence key={id} from={seq.from} durationInFrames={seq.duration}>
            <DynamicSceneErrorBoundary sceneId={id}>
              <DynamicSceneRenderer
                scene={scene}
                visualStyle={style}
                swapSpeakers={swapSpeakers}
                showSceneCards={showSceneCards}
                showWhisperSubs={showWhisperSubs && !captionSegments?.length}
                onUpdateScene={(u) => onUpdateScene?.(id, u)}
              />
              {!hideOverlayElements ? <OverlayElements elements={scene.elements} localSec={Math.max(0, frame - seq.from) / fps} /> : null}
            </DynamicSceneErrorBoundary>
          </Sequence>
        );
      })}
      {timelineEffects?.length ? (
        <TransitionStageOverlay
          items={timelineEffects}
          scenes={scenes as FxScene[]}
          spans={spans}
          currentTime={frame / fps}
          currentFrame={frame}
          fps={fps}
          visualStyle={style}
          width={timing?.width}
          height={timing?.height}
        />
      ) : null}
      {captions}
    </AbsoluteFill>
  );
}
