// The Modern Motion Suite: the wizard's phases over the reference intro, its
// parameters and the 19-scene brand-intro project built from them.
import type { MotionProject, ProjectScene } from '@/project/types';
import {
  BRAND_INTRO_DEFAULTS,
  BRAND_MEDIA_FILES,
  BRAND_PHASES,
  BRAND_START_FRAME_KEY,
  DEFAULT_AUDIO_TAGLINES,
  type BrandPhaseId,
  type LanguageFlag,
} from '@/style-scenes/brand-intro-model';
import { TEMPLATE_MEDIA_URL, templateMedia } from '@/style-scenes/common';

export type { LanguageFlag };

export const DEFAULT_LANGUAGE_FLAGS: LanguageFlag[] = [
  { flag: '🇻🇳', name: 'Tiếng Việt' },
  { flag: '🇺🇸', name: 'English' },
  { flag: '🇨🇳', name: '中文' },
  { flag: '🇯🇵', name: '日本語' },
  { flag: '🇰🇷', name: '한국어' },
  { flag: '🇪🇸', name: 'Español' },
];
export const GLOBAL_FLAG: LanguageFlag = { flag: '🌐', name: 'Global' };

export const INTRO_MUSIC_URL = templateMedia('Intro-Music.mp3');
/** The reference intro the phases are shown on. */
export const REFERENCE_VIDEO_URL = process.env.NEXT_PUBLIC_MODERN_MOTION_REFERENCE_URL || TEMPLATE_MEDIA_URL + '/modern-motion-reference.mp4';

type TextKey = keyof typeof BRAND_INTRO_DEFAULTS;

export interface ModernMotionParams extends Partial<Record<TextKey, string>> {
  brand_logo_url?: string;
  main_video_1?: string;
  main_video_2?: string;
  main_video_3?: string;
  train_videos?: string[];
  audio_title?: string;
  audio_taglines?: string[];
  language_flags?: LanguageFlag[];
  bgm_url?: string;
}

/** The wizard's first parameters: the brand's own texts empty, the rest at their defaults. */
export function initialModernMotionParams(): ModernMotionParams {
  const { brand_company: _c, brand_name: _b, title_primary: _t, tagline_1: _1, tagline_2: _2, ...rest } = BRAND_INTRO_DEFAULTS;
  return {
    ...rest,
    brand_company: '',
    brand_name: '',
    title_primary: '',
    tagline_1: '',
    tagline_2: '',
    audio_title: 'AI Audio Studio',
    audio_taglines: [...DEFAULT_AUDIO_TAGLINES],
    language_flags: DEFAULT_LANGUAGE_FLAGS.map((f) => ({ ...f })),
    bgm_url: INTRO_MUSIC_URL,
  };
}

export type PhaseKind = 'clip' | 'brand' | 'text' | 'texts' | 'clips' | 'flags';
export type ClipSlot = 'main_video_1' | 'main_video_2' | 'main_video_3' | 'logo' | `train_${number}`;

export interface ModernMotionPhase {
  id: string;
  from: number;
  to: number;
  kind: PhaseKind;
  /** Text keys set by the phase (in order). */
  keys: string[];
  required: boolean;
  /** Shortest clip in seconds, for clip phases. */
  minSec?: number;
  labelVi: string;
  labelEn: string;
  descVi: string;
  descEn: string;
  hintVi: string;
  hintEn: string;
}

const ph = (
  id: string,
  from: number,
  to: number,
  kind: PhaseKind,
  keys: string[],
  required: boolean,
  minSec: number | undefined,
  [labelVi, labelEn]: [string, string],
  [descVi, descEn]: [string, string],
  [hintVi, hintEn]: [string, string],
): ModernMotionPhase => ({ id, from, to, kind, keys, required, minSec, labelVi, labelEn, descVi, descEn, hintVi, hintEn });

export const modernMotionPhases: ModernMotionPhase[] = [
  ph('phase_1', 0, 7, 'clip', ['main_video_1'], true, 7, ['Video mở đầu', 'Opening clip'], ['Cảnh mở màn toàn khung của video.', 'The full-frame opening shot of the video.'], ['Dùng video dài ít nhất 7 giây.', 'Use a clip of at least 7 seconds.']),
  ph('phase_1_5', 7, 9, 'brand', ['brand_company', 'brand_name'], true, undefined, ['Thương hiệu', 'Brand'], ['Tên công ty, tên thương hiệu và logo xuất hiện sau chữ "By".', 'The company, brand name and logo shown after "By".'], ['Logo PNG nền trong suốt trông đẹp nhất.', 'A PNG logo with a transparent background looks best.']),
  ph('phase_1_6a', 9, 10.2, 'text', ['title_primary'], true, undefined, ['Tiêu đề chính', 'Main title'], ['Dòng tiêu đề lớn của sản phẩm.', 'The product\'s large title line.'], ['Ngắn gọn, 2–4 từ.', 'Short, 2–4 words.']),
  ph('phase_1_6b', 10.2, 11.4, 'texts', ['tagline_1', 'tagline_2'], true, undefined, ['Khẩu hiệu', 'Taglines'], ['Hai dòng khẩu hiệu nối tiếp nhau.', 'Two tagline lines, one after the other.'], ['Mỗi dòng một ý.', 'One idea a line.']),
  ph('phase_2', 11.9, 12.9, 'text', ['templates_header'], false, undefined, ['Tiêu đề mẫu', 'Templates header'], ['Dòng giới thiệu các mẫu video.', 'The line that introduces the templates.'], ['Có thể giữ mặc định.', 'The default is fine.']),
  ph('phase_2_1', 12.9, 13.6, 'text', ['category_1'], false, undefined, ['Danh mục 1', 'Category 1'], ['Danh mục mẫu thứ nhất.', 'The first template category.'], ['Một từ là đủ.', 'One word is enough.']),
  ph('phase_2_2', 13.6, 14.3, 'text', ['category_2'], false, undefined, ['Danh mục 2', 'Category 2'], ['Danh mục mẫu thứ hai.', 'The second template category.'], ['Một từ là đủ.', 'One word is enough.']),
  ph('phase_2_3', 14.3, 15, 'text', ['category_3'], false, undefined, ['Danh mục 3', 'Category 3'], ['Danh mục mẫu thứ ba.', 'The third template category.'], ['Một từ là đủ.', 'One word is enough.']),
  ph('phase_2_4', 15, 16.4, 'texts', ['category_4', 'category_4_sub'], false, undefined, ['Danh mục 4', 'Category 4'], ['Danh mục thứ tư và dòng phụ bên dưới.', 'The fourth category and the line under it.'], ['Dòng phụ nên ngắn.', 'Keep the sub line short.']),
  ph('phase_3', 16.4, 25.4, 'clips', ['train_videos'], true, 9, ['Băng chuyền demo', 'Demo carousel'], ['Năm video demo chạy trên băng chuyền.', 'Five demo clips on the carousel.'], ['Cần đủ 5 video, mỗi video ít nhất 9 giây.', 'All five clips are needed, each at least 9 seconds.']),
  ph('phase_4', 25.4, 26.6, 'text', ['audio_title'], false, undefined, ['Tiêu đề âm thanh', 'Audio title'], ['Tên phần âm thanh AI.', 'The name of the AI audio part.'], ['Có thể giữ mặc định.', 'The default is fine.']),
  ph('phase_4_1', 26.6, 28, 'texts', ['audio_taglines.0', 'audio_taglines.1', 'audio_taglines.2'], false, undefined, ['Khẩu hiệu âm thanh', 'Audio taglines'], ['Ba dòng giới thiệu giọng đọc.', 'Three lines about the voices.'], ['Mỗi dòng một ý.', 'One idea a line.']),
  ph('phase_4_2', 28, 29.5, 'flags', ['language_flags'], false, undefined, ['Ngôn ngữ', 'Languages'], ['Danh sách cờ và tên ngôn ngữ.', 'The list of flags and language names.'], ['Giữ ít nhất hai ngôn ngữ.', 'Keep at least two languages.']),
  ph('phase_4_5', 29.5, 38.5, 'clip', ['main_video_2'], true, 9, ['Video giữa', 'Middle clip'], ['Cảnh toàn khung thứ hai.', 'The second full-frame shot.'], ['Dùng video dài ít nhất 9 giây.', 'Use a clip of at least 9 seconds.']),
  ph('phase_5_5', 38.5, 40.1, 'texts', ['editor_headline_1', 'editor_headline_2'], false, undefined, ['Tiêu đề trình chỉnh sửa', 'Editor headlines'], ['Hai dòng giới thiệu trình chỉnh sửa.', 'Two lines about the editor.'], ['Chữ in hoa trông mạnh hơn.', 'Capitals look stronger.']),
  ph('phase_6', 40.1, 45.1, 'clip', ['main_video_3'], true, 10, ['Video cuối', 'Closing clip'], ['Cảnh toàn khung thứ ba.', 'The third full-frame shot.'], ['Dùng video dài ít nhất 10 giây.', 'Use a clip of at least 10 seconds.']),
  ph('phase_7', 45.1, 47.1, 'texts', ['slogan_text', 'slogan_price'], false, undefined, ['Slogan & giá', 'Slogan & price'], ['Câu slogan và mức giá cuối video.', 'The closing slogan and price.'], ['Giá ngắn gọn, ví dụ "$1".', 'A short price, e.g. "$1".']),
];

export const TRAIN_SLOTS = 5;

/** Whether a phase's requirement holds for the parameters. */
export function phaseReady(phase: ModernMotionPhase, p: ModernMotionParams): boolean {
  if (!phase.required) return true;
  const has = (v: unknown) => typeof v === 'string' && v.trim() !== '';
  switch (phase.kind) {
    case 'clip':
      return has(p[phase.keys[0] as 'main_video_1']);
    case 'brand':
      return has(p.brand_company) && has(p.brand_logo_url);
    case 'clips':
      return Array.isArray(p.train_videos) && p.train_videos.length === TRAIN_SLOTS && p.train_videos.every(has);
    default:
      return phase.keys.every((k) => has((p as Record<string, unknown>)[k]));
  }
}

const text = (v: unknown): string | undefined => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const phaseStart = (id: BrandPhaseId) => BRAND_PHASES.find((r) => r.id === id)!.from;

function resolved(p: ModernMotionParams) {
  const t = {} as Record<TextKey, string>;
  for (const k of Object.keys(BRAND_INTRO_DEFAULTS) as TextKey[]) t[k] = text(p[k]) ?? BRAND_INTRO_DEFAULTS[k];
  const taglines = Array.isArray(p.audio_taglines) ? p.audio_taglines.map((s, i) => text(s) ?? DEFAULT_AUDIO_TAGLINES[i] ?? '') : [];
  const flags = Array.isArray(p.language_flags) && p.language_flags.length > 0 ? p.language_flags : DEFAULT_LANGUAGE_FLAGS;
  const trains = Array.isArray(p.train_videos) && p.train_videos.length === TRAIN_SLOTS && p.train_videos.every((v) => text(v)) ? p.train_videos : BRAND_MEDIA_FILES.train_videos.map(templateMedia);
  return {
    texts: t,
    logo: text(p.brand_logo_url) ?? templateMedia(BRAND_MEDIA_FILES.logo),
    main: [
      text(p.main_video_1) ?? templateMedia(BRAND_MEDIA_FILES.main_video_1),
      text(p.main_video_2) ?? templateMedia(BRAND_MEDIA_FILES.main_video_2),
      text(p.main_video_3) ?? templateMedia(BRAND_MEDIA_FILES.main_video_3),
    ] as const,
    trains,
    audioTitle: text(p.audio_title) ?? 'AI Audio Studio',
    taglines: taglines.length > 0 ? taglines : DEFAULT_AUDIO_TAGLINES,
    flags,
    bgm: text(p.bgm_url) ?? INTRO_MUSIC_URL,
  };
}

export function buildModernMotionSuiteProject(params: ModernMotionParams, title?: string | null, user?: { uid?: string } | null): MotionProject {
  const r = resolved(params);
  const tx = r.texts;
  // what BrandIntroScene reads: the scene's own default parameters, never the wizard's record
  const shared = {
    ...tx,
    brand_logo_url: r.logo,
    main_video_1: r.main[0],
    main_video_2: r.main[1],
    main_video_3: r.main[2],
    train_videos: r.trains,
    audio_taglines: r.taglines,
    language_flags: r.flags.map((f) => ({ flag: f.flag, name: f.name })),
  };
  const rows: { title: string; sec: number; phase: BrandPhaseId; text?: string; hook?: boolean; extra?: Record<string, unknown> }[] = [
    { title: 'Hero clip 1', sec: 7, phase: 'hero_1', extra: { video_url: r.main[0] } },
    { title: 'By ' + tx.brand_company, sec: 2, phase: 'by', text: 'By ' + tx.brand_company, extra: { image_url: r.logo } },
    { title: 'Title', sec: 1.2, phase: 'title', text: tx.title_primary, hook: true },
    { title: 'Tagline 1', sec: 0.6, phase: 'tagline_1', text: tx.tagline_1, hook: true },
    { title: 'Tagline 2', sec: 0.6, phase: 'tagline_2', text: tx.tagline_2, hook: true },
    { title: 'Templates header', sec: 1, phase: 'templates', text: tx.templates_header, hook: true },
    { title: 'Category 1', sec: 0.7, phase: 'category_1', text: tx.category_1, hook: true },
    { title: 'Category 2', sec: 0.7, phase: 'category_2', text: tx.category_2, hook: true },
    { title: 'Category 3', sec: 0.7, phase: 'category_3', text: tx.category_3, hook: true },
    { title: 'Category 4', sec: 1.4, phase: 'category_4', text: tx.category_4 + '\n' + tx.category_4_sub, hook: true },
    { title: 'Demo carousel', sec: 9, phase: 'carousel', extra: { video_url: r.trains[0] } },
    { title: 'Audio title', sec: 1.2, phase: 'title_again', text: r.audioTitle, hook: true },
    { title: 'Audio taglines', sec: 1.4, phase: 'audio_taglines', text: r.taglines.join('\n'), hook: true },
    { title: 'Languages', sec: 1.5, phase: 'languages', text: r.flags.map((f) => `${f.flag} ${f.name}`).join('\n'), hook: true },
    { title: 'Hero clip 2', sec: 9, phase: 'hero_2', extra: { video_url: r.main[1] } },
    { title: 'Editor headlines', sec: 1.6, phase: 'editor', text: tx.editor_headline_1 + '\n' + tx.editor_headline_2, hook: true },
    { title: 'Hero clip 3', sec: 5, phase: 'hero_3', extra: { video_url: r.main[2] } },
    { title: 'Slogan', sec: 2, phase: 'slogan', text: tx.slogan_text, hook: true, extra: { price_text: tx.slogan_price } },
    { title: 'Outro', sec: 3.5, phase: 'outro', text: tx.brand_name, extra: { image_url: r.logo } },
  ];
  let at = 0;
  const scenes: ProjectScene[] = rows.map((row, i) => {
    const scene: ProjectScene = {
      scene_id: String(i + 1),
      order: i + 1,
      title: row.title,
      duration_sec: row.sec,
      start_time_sec: Math.round(at * 1000) / 1000,
      voice_transcript: row.text ?? '',
      actions: [],
      ...(row.hook ? { hook_text: row.text } : {}),
      ...row.extra,
      default_params: { ...shared, ...(row.phase === 'title_again' ? { title_primary: r.audioTitle } : {}), [BRAND_START_FRAME_KEY]: phaseStart(row.phase) },
    };
    at += row.sec;
    return scene;
  });
  const now = new Date().toISOString();
  const brand = tx.brand_name;
  return {
    project_id: 'apple_mm_' + Date.now(),
    title: text(title) ?? `Modern Motion Suite 50.1s (${brand})`,
    prompt: `Modern Motion Suite brand intro for ${brand}.`,
    aspect_ratio: '9:16',
    visual_style: 'apple_modern_motion',
    duration_sec: 50.1,
    fps: 30,
    language_code: 'vi',
    bg_color: '#08090f',
    audio_url: r.bgm,
    status: 'ready',
    scenes,
    created_at: now,
    updated_at: now,
    ...(user?.uid ? { user_id: user.uid } : {}),
  } as MotionProject;
}
