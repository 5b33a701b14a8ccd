// The studio editor's benchmark in the real studio window
// (bench/studio_editor_bench.py): preview frames per second of a 20-scene
// project in the full editor against the bare scene preview stage, and the
// inspector slider stepped 1,000 times (the bench reads the page process's
// memory around it).
import { createRoot, type Root } from 'react-dom/client';
import { useEffect } from 'react';
import { AppProvider } from '@/app-frame/AppProvider';
import type { MotionProject } from '@/project/types';
import { RemotionPlayerProvider, useRemotion } from '@/playback';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { ScenePreviewStage } from '@/scene-runtime/ScenePreviewStage';
import { AIVideoEditorStudio } from '@/studio/editor/AIVideoEditorStudio';
import { layoutScenes, playbackFrames, STUDIO_FPS, type StudioScene } from '@/studio/editor/scene-rules';
import { until } from './page-wait';

const SCENES = 20;
const SCENE_SEC = 1.5;

function picture(i: number): string {
  const c = document.createElement('canvas');
  c.width = 360;
  c.height = 640;
  const g = c.getContext('2d')!;
  const grad = g.createLinearGradient(0, 0, 360, 640);
  grad.addColorStop(0, `hsl(${(i * 37) % 360}, 70%, 45%)`);
  grad.addColorStop(1, `hsl(${(i * 37 + 120) % 360}, 70%, 25%)`);
  g.fillStyle = grad;
  g.fillRect(0, 0, 360, 640);
  return c.toDataURL('image/png');
}

/** Twenty picture scenes, each with a heading, and a caption per scene. */
export function benchProject(id: string): MotionProject {
  const scenes: StudioScene[] = layoutScenes(
    Array.from({ length: SCENES }, (_, i) => ({
      scene_id: i + 1,
      title: `Cảnh ${i + 1}`,
      duration_sec: SCENE_SEC,
      image_url: picture(i),
      elements: [
        { id: `txt_${i}`, type: 'text', content: `Tiêu đề ${i + 1}`, x: 50, y: 25, zIndex: 25, style: { fontSize: 28, fontWeight: 'bold', color: '#FFFFFF', textAlign: 'center' } },
      ],
    })) as StudioScene[],
  );
  const captions = scenes.map((s, i) => ({ id: `seg_${i}`, start: (s.start_sec ?? 0) + 0.1, end: (s.end_sec ?? 0) - 0.1, text: `Phụ đề cảnh ${i + 1}` }));
  return { project_id: id, local_only: true, title: 'Bench', aspect_ratio: '9:16', visual_style: 'video_news_60s', scenes, whisper_segments: captions } as unknown as MotionProject;
}

let root: Root | null = null;

function mount(node: React.ReactNode): void {
  let el = document.getElementById('fennick-bench');
  if (!el) {
    el = document.createElement('div');
    el.id = 'fennick-bench';
    document.body.appendChild(el);
  }
  root?.unmount();
  root = createRoot(el);
  root.render(<AppProvider>{node}</AppProvider>);
}


const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** The bare stage at the editor's design size, with its own play control. */
function BareStage({ project }: { project: MotionProject }) {
  const scenes = project.scenes as StudioScene[];
  return (
    <RemotionPlayerProvider fps={STUDIO_FPS} durationInFrames={playbackFrames(scenes)} initialAspectRatio="9:16">
      <div id="corvane-video-stage" style={{ position: 'relative', width: 360, height: 640, overflow: 'hidden' }}>
        <ScenePreviewStage scenes={scenes as never} visualStyle="video_news_60s" hideOverlayElements showWhisperSubs captionSegments={(project.whisper_segments ?? []) as never} />
      </div>
      <BarePlay />
    </RemotionPlayerProvider>
  );
}

function BarePlay() {
  const { togglePlay } = useRemotion();
  useEffect(() => {
    (window as unknown as { __benchToggle?: () => void }).__benchToggle = togglePlay;
  }, [togglePlay]);
  return null;
}

export interface PreviewFigures {
  /** Animation frames in which the stage showed a new picture, per second. */
  fps: number;
  /** Animation frames per second while playing. */
  rafPerSec: number;
  /** Playback frames the store advanced through, per second. */
  storeFps: number;
}

/**
 * Plays for `seconds` and counts the animation frames in which the stage's
 * content changed (a mutation under the stage since the frame before).
 */
async function measurePlayback(toggle: () => void, seconds: number): Promise<PreviewFigures> {
  const stage = await until('the stage', 60_000, () => document.getElementById('corvane-video-stage'));
  let mutated = false;
  const obs = new MutationObserver(() => {
    mutated = true;
  });
  obs.observe(stage, { subtree: true, attributes: true, childList: true, characterData: true });
  toggle();
  await until('playback', 30_000, () => playbackSnapshotStore.getSnapshot().frame > 3);
  const f0 = playbackSnapshotStore.getSnapshot().frame;
  const t0 = performance.now();
  let painted = 0;
  let rafs = 0;
  mutated = false;
  while (performance.now() - t0 < seconds * 1000) {
    await frame();
    rafs += 1;
    if (mutated) painted += 1;
    mutated = false;
  }
  const elapsed = (performance.now() - t0) / 1000;
  const f1 = playbackSnapshotStore.getSnapshot().frame;
  toggle();
  obs.disconnect();
  return { fps: painted / elapsed, rafPerSec: rafs / elapsed, storeFps: (f1 - f0) / elapsed };
}

const button = (label: string) => document.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);

export async function editorPreviewFps(seconds: number): Promise<PreviewFigures> {
  mount(<AIVideoEditorStudio projectId="bench-editor" projectData={benchProject('bench-editor')} onBack={() => {}} />);
  await until('the editor', 120_000, () => document.querySelectorAll('[data-track-id="track_video"] [data-item-id]').length === SCENES);
  await frame();
  return measurePlayback(() => button('Phát (Space)')?.click() ?? button('Tạm dừng (Space)')?.click(), seconds);
}

export async function stagePreviewFps(seconds: number): Promise<PreviewFigures> {
  mount(<BareStage project={benchProject('bench-stage')} />);
  await until('the stage', 60_000, () => (window as unknown as { __benchToggle?: () => void }).__benchToggle);
  await frame();
  return measurePlayback(() => (window as unknown as { __benchToggle: () => void }).__benchToggle(), seconds);
}

/** The editor mounted with its first heading selected and the inspector open. */
export async function openInspector(): Promise<void> {
  mount(<AIVideoEditorStudio projectId="bench-slider" projectData={benchProject('bench-slider')} onBack={() => {}} />);
  const el = await until('the heading', 120_000, () => document.querySelector<HTMLElement>('#corvane-video-stage [data-element-id]'));
  el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 }));
  el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, button: 0 }));
  await until('the size slider', 60_000, () => document.querySelector('[data-testid="element-inspector"] input[aria-label="Cỡ chữ"]'));
}

/** Steps the size slider `steps` times, one committed change per step. */
export async function stepSlider(steps: number): Promise<{ steps: number; seconds: number; last: string }> {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  const t0 = performance.now();
  for (let i = 0; i < steps; i++) {
    const input = document.querySelector<HTMLInputElement>('[data-testid="element-inspector"] input[aria-label="Cỡ chữ"]')!;
    setter.call(input, String(20 + (i % 60)));
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((r) => setTimeout(r, 0));
  }
  await frame();
  const body = document.querySelector('#corvane-video-stage [data-element-id]');
  return { steps, seconds: (performance.now() - t0) / 1000, last: body ? getComputedStyle(body.querySelector('*') ?? body).fontSize : '' };
}

(window as unknown as { fennickStudioBench: unknown }).fennickStudioBench = { editorPreviewFps, stagePreviewFps, openInspector, stepSlider };
