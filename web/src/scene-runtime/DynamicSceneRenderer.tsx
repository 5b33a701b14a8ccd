'use client';
// Draws one scene: its financial spec, its canvas spec, its generated code (in
// the isolated frame), else the built-in fallback layouts.
import { useCallback, useContext, useMemo, useRef, useState } from 'react';
import { RemotionContext, TimingContext } from '@/playback/context';
import { routeSceneRender } from '@/scene-spec/route';
import { MotionSceneCanvas } from '@/scene-spec/MotionSceneCanvas';
import { FinancialSceneCanvas } from '@/finance/FinancialSceneCanvas';
import type { FinancialScene } from '@/finance/types';
import { applyHookVideo, type HookScene } from '@/video/hook-video';
import { DynamicSceneErrorBoundary } from './DynamicSceneErrorBoundary';
import { IsolatedSceneView } from './IsolatedSceneView';
import { ModularRenderer, type BuiltinCaptionInputs } from './ModularRenderer';
import { durationUpdate, sceneDesignSize, type DurationUpdate, type RuntimeScene } from './scene-model';

export const DEFAULT_BG = '#060B18';

export interface DynamicSceneRendererProps {
  scene: RuntimeScene;
  visualStyle?: string;
  showSceneCards?: boolean;
  showWhisperSubs?: boolean;
  cardPosY?: string;
  subsPosY?: string | number;
  transSubsPosY?: number;
  swapSpeakers?: boolean;
  onCardClick?: () => void;
  onSubsClick?: () => void;
  onUpdateScene?: (update: DurationUpdate) => void;
  videoPosX?: number;
  videoPosY?: number;
  videoScale?: number;
  vocabPosY?: number;
  vocabFontSize?: number;
  hideVideo?: boolean;
  captionInputs?: BuiltinCaptionInputs;
}

function initialBox(w: number, h: number) {
  if (h > w) return { width: 360, height: 640 };
  if (h === w) return { width: 480, height: 480 };
  return { width: 640, height: 360 };
}

/** Observes an element's size from the start; before the first report, a default for the shape. */
function useContainerSize(composition: { width: number; height: number }) {
  const [size, setSize] = useState(() => initialBox(composition.width, composition.height));
  const observer = useRef<ResizeObserver | null>(null);
  const ref = useCallback((el: HTMLDivElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const o = new ResizeObserver(([entry]) => {
      const r = entry?.contentRect;
      if (r && r.width > 0 && r.height > 0) setSize({ width: r.width, height: r.height });
    });
    o.observe(el);
    observer.current = o;
  }, []);
  return { size, ref };
}

export function DynamicSceneRenderer(props: DynamicSceneRendererProps) {
  const { scene, visualStyle = 'custom_empty', onUpdateScene } = props;
  const engine = useContext(RemotionContext);
  const timing = useContext(TimingContext);
  const frame = timing?.frame ?? 0;
  const fps = timing?.fps ?? 30;
  const composition = { width: engine?.width ?? timing?.width ?? 1920, height: engine?.height ?? timing?.height ?? 1080 };
  const bgColor = engine?.bgColor || DEFAULT_BG;
  const { size, ref } = useContainerSize(composition);
  const [failedCode, setFailedCode] = useState<string | null>(null);

  const reportDuration = useCallback(
    (sec: number) => {
      const update = durationUpdate(scene, sec, fps);
      if (update) onUpdateScene?.(update);
    },
    [scene, fps, onUpdateScene],
  );

  const design = sceneDesignSize(scene, composition, scene.code);
  const prepared = useMemo(
    () =>
      typeof scene.code === 'string' || scene.hook_video_url
        ? applyHookVideo(scene as HookScene, visualStyle, design.width, design.height)
        : { code: undefined, hookVideoUrl: undefined },
    [scene, visualStyle, design.width, design.height],
  );
  const scale = Math.min(size.width / design.width, size.height / design.height);
  const durationInFrames = Number(scene.duration_frames) || timing?.durationInFrames || 150;

  if (scene.financial_spec) {
    return <FinancialSceneCanvas spec={scene.financial_spec as FinancialScene} frame={frame} fps={fps} className="absolute inset-0 h-full w-full" />;
  }

  const route = routeSceneRender(scene);
  if (route.route === 'direct_canvas' && route.spec) {
    const specScale = Math.min(size.width / Number(route.spec.design.width), size.height / Number(route.spec.design.height));
    return (
      <div ref={ref} style={{ position: 'absolute', inset: 0, background: bgColor, display: 'flex', alignItems: 'center', justifyContent: 'center', overflow: 'hidden' }}>
        <MotionSceneCanvas spec={route.spec} frame={frame} fps={fps} scale={specScale} />
      </div>
    );
  }

  const code = prepared.code;
  if (typeof code === 'string' && code.trim() && failedCode !== code) {
    return (
      <div ref={ref} style={{ position: 'absolute', inset: 0, background: bgColor, overflow: 'hidden' }}>
        <div
          style={{
            position: 'absolute',
            left: '50%',
            top: '50%',
            width: design.width,
            height: design.height,
            transform: `translate(-50%, -50%) scale(${scale})`,
          }}
        >
          <DynamicSceneErrorBoundary sceneId={String(scene.scene_id ?? '')}>
            <IsolatedSceneView
              code={code}
              config={{
                width: design.width,
                height: design.height,
                fps,
                durationInFrames,
                bgColor,
                hookVideoUrl: prepared.hookVideoUrl ?? null,
                videoUrl: prepared.hookVideoUrl ?? null,
                videoAudioVolume: engine?.videoAudioVolume,
                isVideoAudioMuted: engine?.isVideoAudioMuted,
                sceneId: String(scene.scene_id ?? ''),
              }}
              onLoaded={(ok, answered) => {
                if (ok) return;
                // an evaluation failure was logged by the frame; a frame that never answered is ours to report
                if (!answered) console.warn('Evaluated component render error, falling back to ModularRenderer:', 'the scene frame did not start');
                setFailedCode(code);
              }}
            />
          </DynamicSceneErrorBoundary>
        </div>
      </div>
    );
  }
  return (
    <div ref={ref} style={{ position: 'absolute', inset: 0 }}>
      <ModularRenderer
        scene={scene}
        visualStyle={visualStyle}
        bgColor={bgColor}
        hideVideo={props.hideVideo}
        showSceneCards={props.showSceneCards}
        showWhisperSubs={props.showWhisperSubs}
        subsPosY={props.subsPosY}
        swapSpeakers={props.swapSpeakers}
        onSubsClick={props.onSubsClick}
        videoPosX={props.videoPosX}
        videoPosY={props.videoPosY}
        videoScale={props.videoScale}
        captionInputs={props.captionInputs}
        onDurationDetected={reportDuration}
      />
    </div>
  );
}

