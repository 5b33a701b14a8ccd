// The actions behind the wizard's buttons: narration, script draft, news
// summary and launch. They read the state they are given and write through
// `set`; the tab gives the notice, the sign-in dialog and the generation.
import { fennickService } from '@/cloud/service';
import { isDesktopApp } from '@/desktop/shell';
import { PLACEHOLDER_NEWS_IMAGE_URL } from '@/export/frames/settings';
import { audioService, checkKokoroStatus, checkVieneuStatus, KOKORO_MODEL_NOT_DOWNLOADED } from '@/speech';
import type { MotionProject } from '@/project/types';
import type { CloudGenerationOptions } from './generation';
import { buildNews60Project } from './news-project';
import {
  ADVERTISING_STYLES,
  FINANCIAL_INSTRUCTION,
  PREFER_READ_ALOUD_KEY,
  VOX_STYLES,
  effectiveBudget,
  effectiveTone,
  launchNarration,
  lengthFallback,
  sendableAudio,
} from './wizard-rules';
import type { WizardState } from './wizard-state';

type Json = Record<string, unknown>;
type T = (vi: string, en: string) => string;

export interface ActionContext {
  get: () => WizardState;
  set: (change: Partial<WizardState> | ((s: WizardState) => Partial<WizardState>)) => void;
  t: T;
  signedIn: () => boolean;
  askSignIn: (message: string) => void;
  openKokoroDownload: () => void;
  runCloudGeneration: (o: CloudGenerationOptions) => Promise<void>;
  completeInPage: (project: MotionProject) => void;
}

const message = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');
const str = (v: unknown) => (typeof v === 'string' ? v : '');
const audioOf = (a: Json) => str(a.audio_url) || str(a.file_url) || str(a.public_url);
const preferReadAloud = () => {
  try {
    return localStorage.getItem(PREFER_READ_ALOUD_KEY) === 'true';
  } catch {
    return false;
  }
};

function financialIdea(s: WizardState, idea: string): string {
  return s.visualStyle === 'financial_editorial_motion' ? idea + '\n' + FINANCIAL_INSTRUCTION : idea;
}

export async function runNarration(c: ActionContext): Promise<void> {
  const { t } = c;
  const s = c.get();
  if (!c.signedIn()) return c.askSignIn(t('🔐 Vui lòng đăng nhập để tạo âm thanh AI', '🔐 Please sign in to generate AI voice'));
  if (!s.prompt.trim()) return void window.alert(t('Vui lòng nhập ý tưởng kịch bản trước', 'Please enter a prompt idea first'));
  const readAloud = preferReadAloud();
  const chinese = s.selectedLang === 'zh' || s.selectedLang === 'cmn';
  const dialogue = s.visualStyle === 'dialogue_scene';
  const desktop = isDesktopApp();
  const kokoroMayStop = !readAloud && !chinese && !dialogue;
  if (desktop && s.selectedLang !== 'vi' && kokoroMayStop && s.voiceModel !== 'clone') {
    const status = await checkKokoroStatus().catch(() => null);
    if (!status?.exists) return c.openKokoroDownload();
  }
  const idea = s.prompt.trim();
  c.set({ isGeneratingAudio: true, audioProgressPercent: 5, audioStatusText: t('Đang chuẩn bị tiến trình tạo âm thanh...', 'Initializing audio synthesis...'), audioUrl: null, generatedForPromptRef: idea });
  const progress = (percent: number, text: string) => c.set({ audioProgressPercent: percent, audioStatusText: text });
  try {
    if (dialogue) {
      const custom = s.scriptMode === 'custom';
      const answer = (await fennickService.generateDialogueAudio(
        {
          prompt: s.prompt,
          speaker_a: s.speakerA,
          speaker_b: s.speakerB,
          ...(custom && s.customNarrationText.trim() ? { script: s.customNarrationText.trim() } : {}),
          ...(custom ? { dialogue_turns: s.dialogueTurns } : {}),
          language_code: s.speakerA.language_code || s.selectedLang || 'en-US',
          max_chars: s.maxChars,
          target_audience: s.targetAudience,
          script_style: s.scriptStyle,
          llm_engine: 'deepseek',
          podcast_mode: !!(s.podcastImageUrl || s.speakerA.image_url || s.speakerB.image_url),
          podcast_image_url: s.podcastImageUrl,
        },
        progress,
      )) as Json;
      const script = str(answer.script);
      const turns = Array.isArray(answer.dialogue_turns) && answer.dialogue_turns.length ? (answer.dialogue_turns as WizardState['dialogueTurns']) : null;
      c.set({
        scriptText: script,
        ...(script ? { customNarrationText: script } : {}),
        ...(turns ? { dialogueTurns: turns } : {}),
        audioUrl: audioOf(answer) || null,
        audioDurationSec: typeof answer.duration_sec === 'number' ? answer.duration_sec : 45,
      });
      return;
    }
    let text = s.customNarrationText.trim() || s.scriptText.trim() || '';
    if (s.visualStyle === 'video_news_60s' && !text && (s.newsUrlInput.trim() || s.newsRawTextInput.trim())) {
      const news = await fennickService.summarizeNews(newsRequest(s));
      const change: Partial<WizardState> = {};
      if (str(news.headline)) change.newsHeadline = str(news.headline);
      if (str(news.category)) change.newsCategory = str(news.category);
      if (str(news.ticker_text)) change.newsTickerText = str(news.ticker_text);
      if (Array.isArray(news.scenes)) change.newsScenes = news.scenes as WizardState['newsScenes'];
      if (str(news.full_voice_script)) {
        text = str(news.full_voice_script);
        change.scriptText = text;
        change.customNarrationText = text;
      }
      c.set(change);
    }
    let local = desktop;
    if (local && s.selectedLang === 'vi') local = !!(await checkVieneuStatus().catch(() => null))?.exists;
    let audio = '';
    let duration: number | undefined;
    let script = text;
    if (text && local) {
      try {
        const clone = s.voiceModel === 'clone';
        const r = await audioService.generateSpeech({
          text,
          voice_name: s.selectedVoiceName,
          language_code: s.selectedLang,
          voice_engine: clone ? 'custom_clone' : s.voiceModel,
          ...(clone ? { custom_voice_id: s.selectedVoiceName } : {}),
          reading_style: s.readingStyle,
          speaking_rate: s.speakingRate,
        } as Parameters<typeof audioService.generateSpeech>[0]);
        if (r.audio_url) {
          audio = r.audio_url;
          duration = r.duration_sec;
        }
      } catch (e) {
        if (message(e).includes(KOKORO_MODEL_NOT_DOWNLOADED) && kokoroMayStop) {
          c.openKokoroDownload();
          return;
        }
        console.warn('[AiVideoTab] ⚠️ Local TTS failed or bypassed, falling back to server synthesis:', e);
      }
    }
    if (!audio) {
      const clone = s.voiceModel === 'clone';
      const engine = clone ? 'custom_clone' : s.selectedLang === 'vi' && s.voiceModel === 'orlune' ? 'vieneu' : s.voiceModel;
      const answer = (await fennickService.generateScriptAndAudio(
        {
          prompt: text || financialIdea(s, s.prompt),
          script: text,
          language_code: s.selectedLang,
          target_audience: s.targetAudience,
          script_style: effectiveTone(s.visualStyle, s.scriptStyle),
          max_chars: effectiveBudget(s.visualStyle, s.maxChars),
          voice_engine: engine,
          voice_name: s.selectedVoiceName,
          ...(clone ? { custom_voice_id: s.selectedVoiceName } : {}),
          reading_style: s.readingStyle,
          speaking_rate: s.speakingRate,
        },
        progress,
      )) as Json;
      audio = audioOf(answer);
      script = str(answer.script) || text || '';
      duration = typeof answer.duration_sec === 'number' ? answer.duration_sec : lengthFallback(s.visualStyle, s.maxChars);
    }
    c.set({
      scriptText: script,
      ...(script ? { customNarrationText: script } : {}),
      audioUrl: audio || null,
      audioDurationSec: duration ?? lengthFallback(s.visualStyle, s.maxChars),
    });
  } catch (e) {
    const m = message(e);
    if (m.includes(KOKORO_MODEL_NOT_DOWNLOADED) && kokoroMayStop) c.openKokoroDownload();
    else if (m.includes('401') || /đăng nhập|sign in|expired|token/.test(m.toLowerCase())) {
      c.askSignIn(t('🔐 Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại', '🔐 Session expired. Please sign in again'));
    } else window.alert(m || t('Lỗi tạo giọng đọc AI', 'Failed to generate AI voice'));
  } finally {
    c.set({ isGeneratingAudio: false });
  }
}

function newsRequest(s: WizardState): Json {
  const url = s.newsInputMode === 'url';
  return {
    ...(url ? { url: s.newsUrlInput.trim() } : { text: s.newsRawTextInput.trim() }),
    ...(s.prompt.trim() ? { prompt: s.prompt.trim() } : {}),
    target_audience: s.targetAudience,
    script_style: s.scriptStyle,
    language: s.selectedLang,
    max_chars: s.maxChars || 500,
  };
}

export async function runScriptDraft(c: ActionContext): Promise<void> {
  const { t } = c;
  const s = c.get();
  const idea = s.prompt.trim();
  if (!idea) return void window.alert(t('Vui lòng nhập chủ đề / ý tưởng ở Bước 2 trước', 'Please enter prompt / concept in Step 2 first'));
  c.set({ isDraftingScript: true });
  try {
    const answer = await fennickService.draftScript({
      prompt: financialIdea(s, idea),
      language_code: s.selectedLang,
      target_audience: s.targetAudience,
      script_style: effectiveTone(s.visualStyle, s.scriptStyle),
      max_chars: effectiveBudget(s.visualStyle, s.maxChars),
    });
    if (str(answer.script)) c.set({ scriptText: str(answer.script), customNarrationText: str(answer.script) });
  } catch (e) {
    window.alert(message(e) || t('Lỗi soạn kịch bản AI', 'Failed to draft AI script'));
  } finally {
    c.set({ isDraftingScript: false });
  }
}

export async function runNewsSummary(c: ActionContext): Promise<void> {
  const { t } = c;
  const s = c.get();
  if (s.newsInputMode === 'url' && !s.newsUrlInput.trim()) return void window.alert(t('Vui lòng dán link bài báo cần tóm tắt.', 'Please paste an article URL.'));
  if (s.newsInputMode === 'text' && !s.newsRawTextInput.trim()) return void window.alert(t('Vui lòng nhập hoặc dán nội dung tin tức.', 'Please enter news content.'));
  c.set({ isSummarizingNews: true });
  try {
    const news = await fennickService.summarizeNews(newsRequest(s));
    const change: Partial<WizardState> = {};
    if (str(news.headline)) change.newsHeadline = str(news.headline);
    if (str(news.category)) change.newsCategory = str(news.category);
    if (str(news.ticker_text)) change.newsTickerText = str(news.ticker_text);
    if (str(news.full_voice_script)) Object.assign(change, { scriptText: str(news.full_voice_script), customNarrationText: str(news.full_voice_script), audioUrl: null });
    if (Array.isArray(news.crawled_images)) change.newsCrawledImages = (news.crawled_images as string[]).slice(0, 4);
    if (Array.isArray(news.scenes)) change.newsScenes = news.scenes as WizardState['newsScenes'];
    c.set(change);
  } catch (e) {
    console.error('News summarization error:', e);
    window.alert(message(e) || t('Lỗi tóm tắt tin tức', 'Failed to summarize news'));
  } finally {
    c.set({ isSummarizingNews: false });
  }
}

export async function runLaunch(c: ActionContext): Promise<void> {
  const { t } = c;
  const s = c.get();
  if (!s.prompt.trim()) return;
  if (!c.signedIn()) return c.askSignIn(t('🔐 Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại', '🔐 Session expired. Please sign in again'));
  const n = launchNarration(s);
  if (s.visualStyle === 'video_news_60s') {
    c.completeInPage(
      buildNews60Project({
        idea: n.idea, script: n.script, audio: n.audio, audioUrl: s.audioUrl, audioDurationSec: s.audioDurationSec, aspectRatio: s.aspectRatio,
        selectedLang: s.selectedLang, newsHeadline: s.newsHeadline, newsCategory: s.newsCategory, newsTickerText: s.newsTickerText,
        newsScenes: s.newsScenes, customImages: s.newsCustomImages, crawledImages: s.newsCrawledImages, placeholder: PLACEHOLDER_NEWS_IMAGE_URL, now: new Date(),
      }),
    );
    return;
  }
  const style = s.visualStyle;
  const science = style === 'science_explainer';
  const avatar = science && s.scienceHookMode === 'custom_avatar';
  const ads = ADVERTISING_STYLES.includes(style);
  const dialogue = style === 'dialogue_scene';
  const productImages = s.productImages.filter((u) => !u.startsWith('data:') && !u.startsWith('blob:'));
  const body: Json = {
    image_provider: s.imageProvider,
    title: n.idea.slice(0, 40),
    prompt: n.idea,
    script: n.script,
    ...(sendableAudio(n.audio) ? { audio_url: sendableAudio(n.audio) } : {}),
    duration_sec: s.audioDurationSec,
    aspect_ratio: s.aspectRatio,
    visual_style: style,
    character_subtype: s.characterSubtype,
    ...(science ? { science_domain: s.scienceDomain, science_theme: s.scienceTheme, hook_mode: s.scienceHookMode } : {}),
    ...(avatar && s.scienceAvatarImageUrl ? { avatar_image_url: s.scienceAvatarImageUrl } : {}),
    ...(avatar ? { avatar_position: s.scienceAvatarPosition } : {}),
    ...(style === 'financial_editorial_motion' ? { financial_theme: s.financialConfig.theme, financial_brand: s.financialConfig.brand ?? { name: '', logo_url: '', primary: '#18583F' } } : {}),
    ...(VOX_STYLES.includes(style) ? { vox_paper_theme: s.voxPaperTheme } : {}),
    ...(ads && productImages.length ? { product_images: productImages } : {}),
    ...(ads ? { hook_text: s.hookText || n.idea.slice(0, 30), price_text: s.priceText || 'ƯU ĐÃI', cta_text: s.ctaText } : {}),
    ...(dialogue
      ? {
          speaker_a_image_url: s.speakerA.image_url,
          speaker_b_image_url: s.speakerB.image_url,
          ...(s.podcastImageUrl ? { podcast_image_url: s.podcastImageUrl } : {}),
          podcast_mode: !!(s.podcastImageUrl || s.speakerA.image_url || s.speakerB.image_url),
          dialogue_speakers: { speaker_a: s.speakerA, speaker_b: s.speakerB },
        }
      : {}),
    ...(n.turns ? { dialogue_turns: n.turns } : {}),
    language_code: dialogue ? s.speakerA.language_code : s.selectedLang,
  };
  await c.runCloudGeneration({
    status: t('Đang khởi tạo tiến trình AI Motion...', 'Initializing AI Motion pipeline...'),
    waitStatus: t('AI đang phân tích yêu cầu...', 'AI is analyzing request...'),
    percentStep: 0.5,
    everyMs: 1_500,
    failure: t('Lỗi tạo video hoạt họa', 'Failed to generate animation video'),
    signInAware: true,
    secondStatus: t('Đang phân tích kịch bản & căn chỉnh nhịp độ...', 'Analyzing script & timing...'),
    statusOf: (_a, p) => str((p as Json).status_message) || undefined,
    percentOf: (_a, p, _e, current) => (typeof (p as Json).progress_percent === 'number' && (p as Json).progress_percent ? ((p as Json).progress_percent as number) : current),
    ask: () => fennickService.generateScenes(body),
  });
}
