// The modern-motion brand intro's parameters and its phase table (frames at 30 per second).
import { rec, str, templateMedia, type StyleScene } from './common';

export const BRAND_INTRO_DEFAULTS = {
  brand_name: 'Fennick',
  brand_company: 'Orlune',
  title_primary: 'AI Video Studio',
  tagline_1: 'NEXT-GEN',
  tagline_2: 'CREATIVE SUITE',
  templates_header: 'DISCOVER OUR TEMPLATES',
  category_1: 'Business.',
  category_2: 'News.',
  category_3: 'Illustrative.',
  category_4: 'Motion & Explainer',
  category_4_sub: 'Videos',
  editor_headline_1: 'A COMPLETE',
  editor_headline_2: 'VIDEO EDITOR.',
  editor_ending_text: 'Create with AI. Edit with precision.',
  slogan_text: 'Create Daily 60s AI Videos From Just',
  slogan_price: '$1',
} as const;

export type BrandTextKey = keyof typeof BRAND_INTRO_DEFAULTS;
export const DEFAULT_AUDIO_TAGLINES = ['Natural voices.', 'Every language.', 'Every conversation.'];

export interface LanguageFlag {
  flag: string;
  name: string;
}

/** The languages the intro shows when neither the scene nor its parameters list any. */
export const INTRO_LANGUAGE_FLAGS: LanguageFlag[] = [
  { flag: '🇺🇸', name: 'English' },
  { flag: '🇻🇳', name: 'Tiếng Việt' },
  { flag: '🇯🇵', name: '日本語' },
  { flag: '🇰🇷', name: '한국어' },
  { flag: '🇨🇳', name: '中文' },
  { flag: '🇩🇪', name: 'Deutsch' },
];
/** Frames each language holds, and the phase they share. */
export const LANGUAGE_FRAMES = 7;
export const LANGUAGES_PHASE_FRAMES = 45;

/** The language shown `local` frames into its phase: 7 frames each, shorter when more than fit. */
export function languageAt(flags: LanguageFlag[], local: number): LanguageFlag | undefined {
  if (flags.length === 0) return undefined;
  const each = Math.min(LANGUAGE_FRAMES, LANGUAGES_PHASE_FRAMES / flags.length);
  return flags[Math.min(flags.length - 1, Math.max(0, Math.floor(local / each)))];
}

export const BRAND_MEDIA_FILES = {
  main_video_1: 'Fennick-Video-phase1-7s.mp4',
  main_video_2: 'Fennick_video_phase4.5.mp4',
  main_video_3: 'Fennick_Video_Phase6.mp4',
  logo: 'iconApp-Orlune-512.png',
  train_videos: [
    'cinematic_showcase_demo.mp4',
    'science_explainer_rendered_demo2.mp4',
    'whiteboard_stream_en_demo.mp4',
    'video_animate_image_demo.mp4',
    'Fennick_character_animation_stickman_en_demo.mp4',
  ],
};

/** The phase starts of the intro, in frames. */
export const BRAND_PHASES = [
  { id: 'hero_1', from: 0 },
  { id: 'by', from: 210 },
  { id: 'title', from: 270 },
  { id: 'tagline_1', from: 306 },
  { id: 'tagline_2', from: 342 },
  { id: 'circle', from: 378 },
  { id: 'templates', from: 393 },
  { id: 'category_1', from: 423 },
  { id: 'category_2', from: 444 },
  { id: 'category_3', from: 465 },
  { id: 'category_4', from: 486 },
  { id: 'carousel', from: 528 },
  { id: 'title_again', from: 798 },
  { id: 'audio_taglines', from: 834 },
  { id: 'languages', from: 876 },
  { id: 'hero_2', from: 921 },
  { id: 'editor', from: 1191 },
  { id: 'hero_3', from: 1239 },
  { id: 'slogan', from: 1389 },
  { id: 'outro', from: 1449 },
] as const;

export type BrandPhaseId = (typeof BRAND_PHASES)[number]['id'];

export function brandPhaseAt(f: number): { id: BrandPhaseId; from: number; local: number } {
  let p: (typeof BRAND_PHASES)[number] = BRAND_PHASES[0];
  for (const row of BRAND_PHASES) if (f >= row.from) p = row;
  return { id: p.id, from: p.from, local: f - p.from };
}

/** The key under which a scene of a built intro project says where in the intro it starts. */
export const BRAND_START_FRAME_KEY = 'brand_intro_start_frame';

function defaults(scene: StyleScene): StyleScene {
  return scene.default_params !== undefined ? rec(scene.default_params) : rec(scene.template_params);
}

export interface BrandIntroParams {
  texts: Record<BrandTextKey, string>;
  logo: string;
  audioTaglines: string[];
  mainVideos: [string, string, string];
  trainVideos: string[];
  languageFlags: LanguageFlag[];
  startFrame: number;
}

function flagList(v: unknown): LanguageFlag[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((x): x is Record<string, unknown> => !!x && typeof x === 'object')
    .map((x) => ({ flag: typeof x.flag === 'string' ? x.flag : '', name: typeof x.name === 'string' ? x.name : '' }))
    .filter((x) => x.flag.trim() !== '' || x.name.trim() !== '');
}

/** Each parameter from the scene, else its default parameters, else the built-in default. */
export function brandIntroParams(scene: StyleScene): BrandIntroParams {
  const d = defaults(scene);
  const pick = (k: string) => str(scene[k]) ?? str(d[k]);
  const texts = {} as Record<BrandTextKey, string>;
  for (const k of Object.keys(BRAND_INTRO_DEFAULTS) as BrandTextKey[]) texts[k] = pick(k) ?? BRAND_INTRO_DEFAULTS[k];
  const list = (v: unknown) => (Array.isArray(v) ? v.map(String).filter((s) => s.trim() !== '') : []);
  const taglines = list(scene.audio_taglines).length > 0 ? list(scene.audio_taglines) : list(d.audio_taglines);
  const trains = list(scene.train_videos).length > 0 ? list(scene.train_videos) : list(d.train_videos);
  const flags = flagList(scene.language_flags).length > 0 ? flagList(scene.language_flags) : flagList(d.language_flags);
  const start = Number(d[BRAND_START_FRAME_KEY]);
  return {
    texts,
    logo: pick('brand_logo_url') ?? templateMedia(BRAND_MEDIA_FILES.logo),
    audioTaglines: taglines.length > 0 ? taglines : DEFAULT_AUDIO_TAGLINES,
    mainVideos: [
      pick('main_video_1') ?? templateMedia(BRAND_MEDIA_FILES.main_video_1),
      pick('main_video_2') ?? templateMedia(BRAND_MEDIA_FILES.main_video_2),
      pick('main_video_3') ?? templateMedia(BRAND_MEDIA_FILES.main_video_3),
    ],
    trainVideos: trains.length === 5 ? trains : BRAND_MEDIA_FILES.train_videos.map(templateMedia),
    languageFlags: flags.length > 0 ? flags : INTRO_LANGUAGE_FLAGS,
    startFrame: Number.isFinite(start) && start > 0 ? Math.round(start) : 0,
  };
}
