// The harness page's script: page modules without React (desktop bridge, notification store, project storage), reachable from tests.
import * as desktop from '@/desktop';
import { StudioNotificationStore } from '@/notifications/notification-store';
import * as project from '@/project';

(window as unknown as { fennick: typeof desktop }).fennick = desktop;
(window as unknown as { fennickFrame: unknown }).fennickFrame = { StudioNotificationStore };
(window as unknown as { fennickProject: typeof project }).fennickProject = project;
// Component tests: mounts a registered component inside the page's providers.
import { fennickMount } from './component-mount';
(window as unknown as { fennickMount: typeof fennickMount }).fennickMount = fennickMount;

// Local transcription (model checks and download, 16 kHz decoding, segment cleaning).
import * as transcription from '@/transcription';
(window as unknown as { fennickTranscription: typeof transcription }).fennickTranscription = transcription;
// Playback engine, with React to mount providers in tests.
import * as playback from '@/playback';
import { Profiler, createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
(window as unknown as { fennickPlayback: unknown }).fennickPlayback = { ...playback, createElement, createRoot, Profiler };
// The Kokoro text front end.
import * as kokoro from '@/speech/kokoro';
(window as unknown as { fennickKokoro: typeof kokoro }).fennickKokoro = kokoro;
// Speech routing (local engines, chunking, stitching, the speech service).
import * as speech from '@/speech';
(window as unknown as { fennickSpeech: typeof speech }).fennickSpeech = speech;
import * as speechChecks from './speech-checks';
import * as chatScenes from '@/chat-scenes';
(window as unknown as { fennickChatScenes: typeof chatScenes }).fennickChatScenes = chatScenes;
(window as unknown as { fennickSpeechChecks: typeof speechChecks }).fennickSpeechChecks = speechChecks;

// Colour looks and video plumbing.
import * as looks from '@/looks';
import * as video from '@/video';
(window as unknown as { fennickLooks: typeof looks }).fennickLooks = looks;
(window as unknown as { fennickVideo: typeof video }).fennickVideo = video;
let root: Root | null = null;
(window as unknown as { fennickReact: unknown }).fennickReact = {
  mount(el: HTMLElement, props: Record<string, unknown>) {
    root ??= createRoot(el);
    root.render(createElement(video.LutVideoRenderer, props));
  },
  unmount() {
    root?.unmount();
    root = null;
  },
};
import * as looksChecks from './looks-checks';
(window as unknown as { fennickLooksChecks: typeof looksChecks }).fennickLooksChecks = looksChecks;

// Scene spec and financial scene renderers.
import * as sceneSpec from '@/scene-spec';
import * as finance from '@/finance';
(window as unknown as { fennickScenes: unknown }).fennickScenes = { sceneSpec, finance };

// Export frame drawing (with React to hand page components to the off-screen renderer).
import * as exportFrames from '@/export/frames';
(window as unknown as { fennickExportFrames: unknown }).fennickExportFrames = { ...exportFrames, createElement };

// Generated scene code in its isolated frame.
import * as sceneRuntime from '@/scene-runtime';
(window as unknown as { fennickSceneRuntime: typeof sceneRuntime }).fennickSceneRuntime = sceneRuntime;
import * as sceneChecks from './scene-checks';
(window as unknown as { fennickSceneChecks: typeof sceneChecks }).fennickSceneChecks = sceneChecks;
// Transitions: the catalogue, the wrapper and the 125 bodies.
import * as transitions from '@/transitions';
import { TransitionBodies } from '@/transitions/bodies';
(window as unknown as { fennickTransitions: unknown }).fennickTransitions = { ...transitions, TransitionBodies };
// Captions: the module, its in-page checks and a mount point for the preview layers.
import * as captions from '@/captions';
import * as captionChecks from './caption-checks';
(window as unknown as { fennickCaptions: unknown }).fennickCaptions = { captions, checks: captionChecks, createElement, createRoot };
import { runSceneBench } from './scene-bench';
(window as unknown as { fennickSceneBench: typeof runSceneBench }).fennickSceneBench = runSceneBench;
import * as exportBench from './export-frames-bench';
(window as unknown as { fennickExportBench: typeof exportBench }).fennickExportBench = exportBench;

// The export pipeline.
import * as exportPipeline from '@/export';
(window as unknown as { fennickExport: typeof exportPipeline }).fennickExport = exportPipeline;
// Video scenes of the export: frames from decoders or by seeking, seeking watched.
import * as exportVideoChecks from './export-video-checks';
(window as unknown as { fennickExportVideo: typeof exportVideoChecks }).fennickExportVideo = exportVideoChecks;

// The music-video studio: song preparation, project, master and frame drawing.
import * as musicPrepare from '@/music/prepare';
import * as musicProject from '@/music/project';
import * as musicMaster from '@/music/master';
import * as musicDraw from '@/music/draw';
import * as musicAnalysis from '@/music/analysis';
(window as unknown as { fennickMusic: unknown }).fennickMusic = { ...musicPrepare, ...musicProject, ...musicMaster, ...musicDraw, ...musicAnalysis };
// The studio's vocal filter and its checks.
import * as vocalFilterChecks from './vocal-filter-checks';
(window as unknown as { fennickVocalFilter: typeof vocalFilterChecks }).fennickVocalFilter = vocalFilterChecks;
// The template catalogue and its warm-up cache, with the cloud client the gallery calls.
import * as templateCatalog from '@/templates/catalog';
import { fennickService } from '@/cloud/service';
(window as unknown as { fennickTemplates: unknown }).fennickTemplates = { ...templateCatalog, fennickService };

// The built-in style scenes by key, and the Modern Motion Suite's project (preview against export).
import { STYLE_SCENE_ROWS } from '@/style-scenes/register';
import { buildModernMotionSuiteProject, initialModernMotionParams } from '@/modern-motion/suite';
(window as unknown as { fennickStyleScenes: unknown }).fennickStyleScenes = {
  keys: STYLE_SCENE_ROWS.flatMap(([keys]) => keys),
  suiteProject: () => buildModernMotionSuiteProject(initialModernMotionParams()),
};
