// The wizard's one state record, its initial values and its reset.
import type { MotionProject } from '@/project/types';
import type { DialogueTurn } from './dialogue-script';
import { initialSpeakers, sampleTurns, VI_MALE, type Speaker, type WizardStep } from './wizard-rules';

export interface FinancialConfig {
  theme: string;
  source: string;
  asOf: string;
  seriesTitle: string;
  unit: string;
  structure: string;
  pointsText: string;
  metricsText: string;
  brand?: { name: string; logo_url: string; primary: string };
}

export const defaultFinancialConfig = (): FinancialConfig => ({
  theme: 'dark_gold', source: '', asOf: '', seriesTitle: '', unit: '', structure: 'time_series', pointsText: '', metricsText: '',
});

export interface WizardState {
  step: WizardStep;
  visualStyle: string;
  prompt: string;
  characterSubtype: string;
  scienceDomain: string;
  scienceTheme: string;
  scienceHookMode: string;
  scienceAvatarImageUrl: string;
  scienceAvatarPosition: string;
  financialConfig: FinancialConfig;
  imageProvider: string;
  voxPaperTheme: string;
  audioMode: string;
  selectedLang: string;
  voiceModel: string;
  selectedVoiceName: string;
  readingStyle: string;
  speakingRate: number;
  speakerA: Speaker;
  speakerB: Speaker;
  podcastImageUrl: string | null;
  targetAudience: string;
  scriptStyle: string;
  maxChars: number;
  scriptMode: string;
  customNarrationText: string;
  scriptText: string;
  dialogueTurns: DialogueTurn[];
  audioUrl: string | null;
  audioDurationSec: number;
  uploadedFileName: string;
  generatedForPromptRef: string;
  aspectRatio: string;
  productImages: string[];
  priceText: string;
  ctaText: string;
  hookText: string;
  newsInputMode: string;
  newsUrlInput: string;
  newsRawTextInput: string;
  newsHeadline: string;
  newsCategory: string;
  newsTickerText: string;
  newsCrawledImages: string[];
  newsScenes: { scene_id?: string | number; headline?: string; narration?: string }[];
  newsImageMode: string;
  newsImageStyle: string;
  newsImageCount: number;
  newsCustomImages: string[];
  createdProject: MotionProject | null;
  isCreatingProject: boolean;
  isGeneratingAudio: boolean;
  isDraftingScript: boolean;
  isSummarizingNews: boolean;
  audioProgressPercent: number;
  audioStatusText: string;
  audioTimerSec: number;
}

export interface JobWidget {
  open: boolean;
  minimised: boolean;
  status: string;
  percent: number;
  remaining: number;
  error: string | null;
}

export const initialWidget = (): JobWidget => ({ open: false, minimised: false, status: 'Đang khởi tạo tiến trình...', percent: 10, remaining: 600, error: null });

const SAMPLE_IDEA_VI = 'Mô phỏng quá trình quang hợp của cây xanh và vai trò của ánh sáng mặt trời';
const SAMPLE_IDEA_EN = 'Simulate the photosynthesis process of green plants and the role of sunlight';

const newsInitial = () => ({
  newsInputMode: 'url', newsUrlInput: '', newsRawTextInput: '', newsHeadline: '', newsCategory: 'THỜI SỰ', newsTickerText: '',
  newsCrawledImages: [] as string[], newsScenes: [] as WizardState['newsScenes'], newsImageMode: 'ai_generate', newsImageCount: 4,
  newsCustomImages: [] as string[],
});

export function initialWizardState(vietnamese: boolean): WizardState {
  return {
    step: '1',
    visualStyle: 'whiteboard_stream_hand',
    prompt: vietnamese ? SAMPLE_IDEA_VI : SAMPLE_IDEA_EN,
    characterSubtype: 'full_character',
    scienceDomain: 'auto',
    scienceTheme: 'dark',
    scienceHookMode: 'cinematic_scene',
    scienceAvatarImageUrl: '',
    scienceAvatarPosition: 'bottom_right',
    financialConfig: defaultFinancialConfig(),
    imageProvider: 'gemini',
    voxPaperTheme: 'auto',
    audioMode: 'agent',
    selectedLang: vietnamese ? 'vi' : 'en-US',
    voiceModel: 'orlune',
    selectedVoiceName: vietnamese ? VI_MALE : 'af_bella',
    readingStyle: 'tu_nhien',
    speakingRate: 1,
    ...initialSpeakers(vietnamese),
    podcastImageUrl: null,
    targetAudience: 'teen',
    scriptStyle: 'explainer',
    maxChars: 500,
    scriptMode: 'ai_auto',
    customNarrationText: '',
    scriptText: '',
    dialogueTurns: sampleTurns('en'),
    audioUrl: null,
    audioDurationSec: 30,
    uploadedFileName: '',
    generatedForPromptRef: '',
    aspectRatio: '16:9',
    productImages: [],
    priceText: 'ƯU ĐÃI',
    ctaText: 'MUA NGAY',
    hookText: '',
    ...newsInitial(),
    newsImageStyle: 'news_cinematic_film',
    createdProject: null,
    isCreatingProject: false,
    isGeneratingAudio: false,
    isDraftingScript: false,
    isSummarizingNews: false,
    audioProgressPercent: 0,
    audioStatusText: '',
    audioTimerSec: 0,
  };
}

/** The wizard reset: the idea and its products cleared, the voice and format choices kept. */
export function resetWizard(s: WizardState, vietnamese: boolean, target?: string, keepStyle = false): WizardState {
  return {
    ...s,
    financialConfig: defaultFinancialConfig(),
    createdProject: null,
    voxPaperTheme: 'auto',
    isCreatingProject: false,
    prompt: '',
    audioUrl: null,
    audioDurationSec: 30,
    isGeneratingAudio: false,
    audioTimerSec: 0,
    uploadedFileName: '',
    generatedForPromptRef: '',
    customNarrationText: '',
    scriptText: '',
    scriptMode: 'ai_auto',
    dialogueTurns: sampleTurns(vietnamese ? 'vi' : 'en'),
    ...initialSpeakers(vietnamese),
    ...newsInitial(),
    productImages: [],
    hookText: '',
    priceText: 'ƯU ĐÃI',
    ctaText: 'MUA NGAY',
    visualStyle: target || (keepStyle ? s.visualStyle : 'apple_modern_motion'),
  };
}

/** "Reset Topic": the idea and everything made from it, the dialogue left without turns. */
export function resetTopic(s: WizardState): WizardState {
  return {
    ...s,
    prompt: '',
    customNarrationText: '',
    scriptText: '',
    audioUrl: null,
    audioDurationSec: 30,
    dialogueTurns: [],
    uploadedFileName: '',
    newsHeadline: '',
    newsUrlInput: '',
    newsRawTextInput: '',
    newsCrawledImages: [],
    newsScenes: [],
    newsCustomImages: [],
    productImages: [],
    newsImageMode: 'ai_generate',
    newsImageStyle: 'news_cinematic_film',
    newsImageCount: 4,
    generatedForPromptRef: '',
  };
}
