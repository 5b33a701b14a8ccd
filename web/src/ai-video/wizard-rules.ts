// The wizard's pure rules: its state's initial values, the draft, the
// language and engine rules, the brand colour of a logo, and what a launch sends.
import { DEFAULT_VOICES } from '@/i18n/language-voice-tables';
import type { DialogueTurn } from './dialogue-script';

type Json = Record<string, unknown>;

export type WizardStep = '1' | '2' | '3.1' | '3.2' | '3.3' | '4';
export const STEP_ORDER: WizardStep[] = ['1', '2', '3.1', '3.2', '3.3', '4'];
export const nextStep = (s: WizardStep): WizardStep => STEP_ORDER[Math.min(STEP_ORDER.length - 1, STEP_ORDER.indexOf(s) + 1)]!;
export const previousStep = (s: WizardStep): WizardStep => STEP_ORDER[Math.max(0, STEP_ORDER.indexOf(s) - 1)]!;

export interface Speaker {
  name: string;
  gender: 'female' | 'male';
  voice_engine: string;
  voice_name: string;
  language_code: string;
  image_url?: string;
}

export const DRAFT_KEY = 'fennick_wizard_draft';
export const CONSENT_KEY = 'fennick_ai_consent_accepted_v1';
export const PREFER_READ_ALOUD_KEY = 'fennick_prefer_edge_tts';
export const AUDIO_MAX_BYTES = 20_971_520;
export const ADVERTISING_STYLES = ['product_ads_motion', 'ads_strobe_teaser', 'ads_cinematic_showcase'];
export const VOX_STYLES = ['vox_paper_cutout', 'vox_collage', 'vox'];
export const SCIENCE_DOMAINS = ['appliance_tech', 'physics_field', 'chem_bio_micro', 'math_geometry'];

export const VI_FEMALE = DEFAULT_VOICES.vi!.female;
export const VI_MALE = DEFAULT_VOICES.vi!.male;

export function initialSpeakers(vietnamese: boolean): { speakerA: Speaker; speakerB: Speaker } {
  const lang = vietnamese ? 'vi' : 'en-US';
  return {
    speakerA: { name: vietnamese ? VI_FEMALE : 'Sarah', gender: 'female', voice_engine: 'orlune', voice_name: vietnamese ? VI_FEMALE : 'af_bella', language_code: lang },
    speakerB: { name: vietnamese ? VI_MALE : 'Tom', gender: 'male', voice_engine: 'orlune', voice_name: vietnamese ? VI_MALE : 'am_adam', language_code: lang },
  };
}

const SAMPLE_EN = ['Hey Tom, how was your weekend?', 'It was great! I went hiking in the mountains.', 'That sounds amazing! Did you take any photos?', 'Yes, lots of beautiful scenic pictures!'];
const SAMPLE_VI = ['Chào bạn! Hôm nay thế nào?', 'Rất tuyệt! Mình vừa học thêm kiến thức mới.', 'Thật sao? Chia sẻ thêm cho mình với!', 'Chắc chắn rồi, để mình kể chi tiết nhé!'];
const SAMPLE_ZH = ['你好！今天过得怎么样？', '很好！我刚学到了新知识。', '真的吗？快跟我分享一下！', '当然，我来详细讲讲！'];

export function sampleTurns(language: 'vi' | 'en' | 'zh'): DialogueTurn[] {
  const lines = language === 'vi' ? SAMPLE_VI : language === 'zh' ? SAMPLE_ZH : SAMPLE_EN;
  return lines.map((text, i) => ({ id: String(i + 1), speaker: i % 2 ? 'B' : 'A', text }));
}

/** The draft's keys, in the order they are written. */
export const DRAFT_FIELDS = [
  'prompt', 'visualStyle', 'characterSubtype', 'scienceDomain', 'scienceTheme', 'selectedLang', 'voiceModel', 'selectedVoiceName',
  'speakerA', 'speakerB', 'dialogueTurns', 'readingStyle', 'targetAudience', 'scriptStyle', 'maxChars', 'scriptMode',
  'customNarrationText', 'scriptText', 'audioUrl', 'audioDurationSec', 'aspectRatio',
] as const;

const RESTORED = [
  'prompt', 'visualStyle', 'scienceDomain', 'scienceTheme', 'voiceModel', 'selectedVoiceName', 'speakerA', 'speakerB', 'dialogueTurns',
  'readingStyle', 'targetAudience', 'scriptStyle', 'maxChars', 'scriptMode', 'customNarrationText', 'scriptText', 'audioUrl',
  'audioDurationSec', 'aspectRatio',
] as const;

export function draftOf(state: Json): Json {
  const out: Json = {};
  for (const k of DRAFT_FIELDS) out[k] = state[k] ?? null;
  // a page-local sound would come back as a dead address after a reload
  if (typeof out.audioUrl === 'string' && out.audioUrl.startsWith('blob:')) out.audioUrl = null;
  return out;
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '' && !(Array.isArray(v) && v.length === 0);

/** The values a stored draft gives back (null when it cannot be read). */
export function restoreDraft(text: string | null): Json | null {
  if (!text) return {};
  let draft: unknown;
  try {
    draft = JSON.parse(text);
  } catch {
    return null;
  }
  if (!draft || typeof draft !== 'object' || Array.isArray(draft)) return null;
  const d = draft as Json;
  const out: Json = {};
  for (const k of RESTORED) if (present(d[k])) out[k] = d[k];
  if ('scienceDomain' in out) out.scienceDomain = out.scienceDomain === 'auto' || SCIENCE_DOMAINS.includes(String(out.scienceDomain)) ? out.scienceDomain : 'auto';
  if ('scienceTheme' in out) out.scienceTheme = out.scienceTheme === 'light' || out.scienceTheme === 'daylight_lab' ? 'light' : 'dark';
  if (typeof out.audioUrl === 'string' && out.audioUrl.startsWith('blob:')) delete out.audioUrl;
  return out;
}

/** Writes the draft; a refused write removes the older draft so it cannot come back over newer input. */
export function writeDraft(state: Json): void {
  try {
    localStorage.setItem(DRAFT_KEY, JSON.stringify(draftOf(state)));
  } catch {
    try {
      localStorage.removeItem(DRAFT_KEY);
    } catch {
      /* storage refused altogether */
    }
  }
}

export function removeDraft(): void {
  try {
    localStorage.removeItem(DRAFT_KEY);
  } catch {
    /* refused */
  }
}

export interface VideoLanguage {
  code: string;
  label: string;
  flag: string;
}

export const VIDEO_LANGUAGES: VideoLanguage[] = [
  { code: 'vi', label: 'Tiếng Việt', flag: '🇻🇳' },
  { code: 'en-US', label: 'English (US)', flag: '🇺🇸' },
  { code: 'en-GB', label: 'English (UK)', flag: '🇬🇧' },
  { code: 'ja', label: '日本語 (Japanese)', flag: '🇯🇵' },
  { code: 'ko', label: '한국어 (Korean)', flag: '🇰🇷' },
  { code: 'zh', label: '中文 (Chinese)', flag: '🇨🇳' },
  { code: 'fr', label: 'Français (French)', flag: '🇫🇷' },
  { code: 'de', label: 'Deutsch (German)', flag: '🇩🇪' },
  { code: 'es', label: 'Español (Spanish)', flag: '🇪🇸' },
];

export const languageMarked = (code: string, selected: string) => code === selected || (code === 'en-US' && selected === 'en') || (code === 'vi' && selected === 'vi-VN');

/** The step-4 heading's entry: exact code, else the first whose code's two letters begin the choice, else Vietnamese. */
export function languageHeading(selected: string): VideoLanguage {
  return (
    VIDEO_LANGUAGES.find((l) => l.code === selected) ??
    VIDEO_LANGUAGES.find((l) => selected.startsWith(l.code.slice(0, 2))) ??
    VIDEO_LANGUAGES[0]!
  );
}

export interface VoiceSetup {
  selectedLang: string;
  voiceModel: string;
  selectedVoiceName: string;
  speakerA: Speaker;
  speakerB: Speaker;
}

const pairOf = (lang: string) => DEFAULT_VOICES[lang] ?? { female: 'af_bella', male: 'am_adam' };
const nameA = (lang: string) => (lang === 'zh' ? 'Xiaobei' : lang === 'ja' ? 'Alpha' : 'Sarah');
const nameB = (lang: string) => (lang === 'zh' ? 'Yunjian' : lang === 'ja' ? 'Kumo' : lang === 'ko' || lang === 'kr' ? 'Joon' : 'Tom');

/** Choosing a spoken language. */
export function applyLanguageRule(s: VoiceSetup, lang: string): VoiceSetup {
  if (s.voiceModel !== 'orlune') {
    return {
      ...s,
      selectedLang: lang,
      speakerA: { ...s.speakerA, voice_name: 'Aoede', voice_engine: 'gemini', language_code: lang },
      speakerB: { ...s.speakerB, voice_name: 'Puck', voice_engine: 'gemini', language_code: lang },
    };
  }
  if (lang === 'vi') {
    return {
      ...s,
      selectedLang: lang,
      selectedVoiceName: VI_MALE,
      speakerA: { ...s.speakerA, name: VI_FEMALE, voice_name: VI_FEMALE, voice_engine: 'orlune', language_code: 'vi' },
      speakerB: { ...s.speakerB, name: VI_MALE, voice_name: VI_MALE, voice_engine: 'orlune', language_code: 'vi' },
    };
  }
  const pair = pairOf(lang);
  return {
    ...s,
    selectedLang: lang,
    selectedVoiceName: pair.female,
    speakerA: { ...s.speakerA, name: nameA(lang), voice_name: pair.female, voice_engine: 'orlune', language_code: lang },
    speakerB: { ...s.speakerB, name: nameB(lang), voice_name: pair.male, voice_engine: 'orlune', language_code: lang },
  };
}

/** Choosing a voice engine. */
export function applyEngineRule(s: VoiceSetup, engine: string, savedVoiceIds: string[]): VoiceSetup {
  if (engine === 'clone') return { ...s, voiceModel: engine, selectedVoiceName: savedVoiceIds[0] ?? s.selectedVoiceName };
  if (engine === 'gemini') {
    return {
      ...s,
      voiceModel: engine,
      selectedVoiceName: 'Puck',
      speakerA: { ...s.speakerA, voice_name: 'Aoede', voice_engine: 'gemini' },
      speakerB: { ...s.speakerB, voice_name: 'Puck', voice_engine: 'gemini' },
    };
  }
  const lang = s.selectedLang;
  const pair = lang === 'vi' ? { female: VI_FEMALE, male: VI_MALE } : pairOf(lang);
  return {
    ...s,
    voiceModel: engine,
    selectedVoiceName: lang === 'vi' ? VI_MALE : pair.female,
    speakerA: { ...s.speakerA, voice_name: pair.female, voice_engine: 'orlune' },
    speakerB: { ...s.speakerB, voice_name: pair.male, voice_engine: 'orlune' },
  };
}

/** An uploaded sound: the size check (the limit itself is accepted). */
export const audioFileTooLarge = (bytes: number) => bytes > AUDIO_MAX_BYTES;

/** The brand colour of a logo's 64 × 64 pixels (RGBA), "rrggbb" without "#", or null when no pixel counts. */
export function brandColour(pixels: Uint8ClampedArray | number[]): string | null {
  const counts = new Map<string, number>();
  let best: string | null = null;
  let bestCount = 0;
  const q = (v: number) => Math.min(240, 24 * Math.round(v / 24)).toString(16).padStart(2, '0');
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    const r = pixels[i]!, g = pixels[i + 1]!, b = pixels[i + 2]!, a = pixels[i + 3]!;
    if (a < 128) continue;
    const hi = Math.max(r, g, b), lo = Math.min(r, g, b);
    if (hi - lo < 35) continue;
    if (hi > 245 && lo > 200) continue;
    const key = q(r) + q(g) + q(b);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  // the map keeps the order colours were met in; strictly more keeps the first of a tie
  for (const [key, n] of counts) {
    if (n > bestCount) {
      bestCount = n;
      best = key;
    }
  }
  return best;
}

export const LOGO_TYPES = ['image/png', 'image/jpeg', 'image/webp'];
export const LOGO_MAX_BYTES = 5_242_880;
export const logoRefused = (type: string, bytes: number) => !LOGO_TYPES.includes(type) || bytes > LOGO_MAX_BYTES;

/** The tone the cloud is asked for. */
export function effectiveTone(style: string, scriptStyle: string): string {
  if (style === 'product_ads_motion') return 'commercial_ads';
  if (style === 'science_explainer') return 'scientific';
  if (style === 'vox_paper_cutout') return 'documentary';
  return scriptStyle;
}

export const effectiveBudget = (style: string, maxChars: number) => (style === 'product_ads_motion' ? 350 : maxChars);

/** Seconds of narration when an answer gives none. */
export function lengthFallback(style: string, maxChars: number): number {
  if (effectiveBudget(style, maxChars) <= 350) return 15;
  if (maxChars === 500) return 30;
  if (maxChars === 750) return 60;
  if (maxChars === 1100) return 120;
  return 160;
}

export const FINANCIAL_INSTRUCTION =
  'Viết lời dẫn tài chính rõ ràng từ toàn bộ nội dung người dùng cung cấp. Giữ đúng số liệu, đơn vị, kỳ so sánh, nguồn và phân biệt số thực tế / dự báo / giá mục tiêu. Không tự thêm giá hiện tại, sự kiện hoặc nguồn. Không nhầm % với điểm phần trăm. AI director sẽ tự trích dữ liệu để dựng biểu đồ, KPI và hình ảnh từ prompt gốc.';

export interface KeepInput {
  prompt: string;
  audioUrl: string | null;
  generatedForPromptRef: string;
  uploadedFileName: string;
  scriptText: string;
  visualStyle: string;
  scriptMode: string;
  dialogueTurns: DialogueTurn[];
}

/** What a launch sends of the narration: audio only when it belongs to this idea (or is the user's own file). */
export function launchNarration(x: KeepInput): { idea: string; audio: string | undefined; script: string; turns: DialogueTurn[] | undefined } {
  const idea = x.prompt.trim();
  const keep = !x.audioUrl || x.generatedForPromptRef === idea || !!x.uploadedFileName;
  const audio = keep && x.audioUrl ? x.audioUrl : undefined;
  const turns =
    x.visualStyle === 'dialogue_scene' && (x.scriptMode === 'custom' || x.generatedForPromptRef === idea) && x.dialogueTurns.length ? x.dialogueTurns : undefined;
  const script = keep && x.scriptText ? x.scriptText : idea;
  return { idea, audio, script, turns };
}

/** The audio address the cloud may be given: never a page-local one. */
export const sendableAudio = (url: string | undefined) => (url && !url.startsWith('data:') && !url.startsWith('blob:') ? url : undefined);

const PICTURE_PREFIXES = ['http://', 'https://', 'data:image/', 'blob:', '/templates/', '/assets/'];

/** Whether an address can be shown as a picture (a bare file name cannot). */
export function isPictureAddress(url: string | null | undefined): url is string {
  return !!url && PICTURE_PREFIXES.some((p) => url.startsWith(p));
}
