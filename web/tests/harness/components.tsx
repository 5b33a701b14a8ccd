// Components the harness page can mount by name (see tests/README.md). Add a
// screen here (one line) to test it before it is wired into the page.
import type { ComponentType } from 'react';
import { AiDataConsentModal } from '@/app-frame/AiDataConsentModal';
import { AiPermissionsNotice } from '@/app-frame/AiPermissionsNotice';
import { BackgroundJobWidget } from '@/app-frame/BackgroundJobWidget';
import { IntroVideoModal } from '@/app-frame/IntroVideoModal';
import { NotificationsPanel } from '@/notifications/NotificationsPanel';
import { ModalStackDemo, ShellEventProbe } from './demo-components';
import { FinancialSceneCanvas } from '@/finance/FinancialSceneCanvas';
import { BrandIntroOnPlayer, MotionSceneAtClock, ScenePreviewAtClock } from './scene-components';
import { FxDrawer, GlslTransitionCanvas, TransitionStageOverlay, WaveformOverlay } from '@/transitions';
import { ExportDialog } from '@/export/ExportDialog';
import { ExportProgressModal } from '@/export/ExportProgressModal';
import { KokoroDownloadModal } from '@/speech/KokoroDownloadModal';
import { ClaudeMotionWizard } from '@/chat-scenes/ClaudeMotionWizard';
import { AgentConnectModal } from '@/agent/AgentConnectModal';
import { DeleteKeyProbe, PersistenceProbe, SubtitlesProbe, TimelineRenderProbe } from './studio-components';
import { CanvasEditorProbe, SubtitlesCreateProbe } from './studio-canvas-components';
import { SubtitleTranslationModal } from '@/studio/subtitles/SubtitleTranslationModal';
import { TimelineEditor } from '@/studio/timeline/TimelineEditor';
import { AIVideoEditorStudio } from '@/studio/editor/AIVideoEditorStudio';
import { MusicLibraryBrowser } from '@/music/MusicLibraryBrowser';
import { ModernMotionSuiteWizard } from '@/modern-motion/ModernMotionSuiteWizard';
import { StudioPanelsHost } from './studio-panels-components';
import { ColorField } from '@/studio/inspector/ColorField';
import { ElementInspector } from '@/studio/inspector/ElementInspector';
import { ImageProviderPicker } from '@/studio/drawer/ImageProviderPicker';
import { AuthAiAudioTab, AuthImageStudioTab, AuthLibraryTab, AuthProbe, AuthSignInModal } from './account-components';
import { VideoTools } from '@/video-tools/VideoTools';
import { RelocalizeDialog } from '@/relocalize/RelocalizeDialog';
import { AudioStepControlsDemo } from './demo-components';
import { ProjectEditor } from '@/compact-editor/ProjectEditor';
import { EditorTemplatePanel } from '@/compact-editor/EditorTemplatePanel';
import { MultilingualVoiceoverModal } from '@/compact-editor/MultilingualVoiceoverModal';
import { TemplateBrowser } from '@/templates/TemplateBrowser';
import { TemplateWizard } from '@/templates/TemplateWizard';
import { AuthAiVideoTab } from './ai-video-components';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export const COMPONENTS: Record<string, ComponentType<any>> = {
  AuthAiVideoTab,
  AiDataConsentModal,
  AiPermissionsNotice,
  BackgroundJobWidget,
  IntroVideoModal,
  NotificationsPanel,
  ModalStackDemo,
  BrandIntroOnPlayer,
  ShellEventProbe,
  MotionSceneAtClock,
  ScenePreviewAtClock,
  FinancialSceneCanvas,
  GlslTransitionCanvas,
  WaveformOverlay,
  FxDrawer,
  TransitionStageOverlay,
  ExportDialog,
  ExportProgressModal,
  KokoroDownloadModal,
  ClaudeMotionWizard,
  AgentConnectModal,
  AuthSignInModal,
  AuthProbe,
  PersistenceProbe,
  TimelineRenderProbe,
  DeleteKeyProbe,
  TimelineEditor,
  AIVideoEditorStudio,
  SubtitlesProbe,
  CanvasEditorProbe,
  SubtitlesCreateProbe,
  SubtitleTranslationModal,
  MusicLibraryBrowser,
  ModernMotionSuiteWizard,
  StudioPanelsHost,
  ColorField,
  ElementInspector,
  ImageProviderPicker,
  AuthAiAudioTab,
  AuthImageStudioTab,
  AuthLibraryTab,
  VideoTools,
  RelocalizeDialog,
  AudioStepControlsDemo,
  ProjectEditor,
  EditorTemplatePanel,
  MultilingualVoiceoverModal,
  TemplateBrowser,
  TemplateWizard,
};
