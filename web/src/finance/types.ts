// The "financial-scene-v1" document: a finance explainer page, optionally with a motion design.

export const FINANCIAL_SCENE_VERSION = 'financial-scene-v1';

export type ThemeName = 'dark_gold' | 'corporate_editorial' | 'market_green_purple';

export interface Theme {
  background: string;
  ink: string;
  accent: string;
  secondary: string;
  grid: string;
  header: string;
}

export const THEMES: Record<ThemeName, Theme> = {
  dark_gold: { background: '#080A09', ink: '#F5F2E8', accent: '#F5BD23', secondary: '#C8AC68', grid: '#34362F', header: 'MARKET PRICES' },
  corporate_editorial: { background: '#F5F1E8', ink: '#202722', accent: '#247451', secondary: '#893C53', grid: '#D6D7CE', header: 'CORPORATE BRIEF' },
  market_green_purple: { background: '#0C100F', ink: '#F1F5EF', accent: '#59DE85', secondary: '#75CBD8', grid: '#29454D', header: 'MARKET CLOSE' },
};

export interface FinanceAsset {
  id: string;
  url: string;
  [key: string]: unknown;
}

export interface FinanceMetric {
  id?: string;
  label: string;
  value: number;
  unit?: string;
  status?: string;
  qualifier?: 'approx' | 'gt' | 'lt' | string;
  [key: string]: unknown;
}

export interface SeriesPoint {
  label: string;
  value: number;
  [key: string]: unknown;
}

export interface FinanceSeries {
  label?: string;
  unit?: string;
  status?: string;
  structure?: string;
  points: SeriesPoint[];
  [key: string]: unknown;
}

export type ChartType = 'none' | 'line' | 'area' | 'bar' | 'donut';
export type StudyLayout = 'opening' | 'growth' | 'margin' | 'compare' | 'segments' | 'outlook';

export interface PriceObservation { value: number; x: number; label: string; unit?: string; [key: string]: unknown }
export interface PriceBeat {
  recipe: string;
  icon: string;
  start_frame: number;
  end_frame: number;
  value_frame: number;
  from_index: number;
  to_index: number;
  keyword: string;
  detail: string;
  chapter?: number;
  [key: string]: unknown;
}
export interface PriceCamera {
  beat_index: number;
  enter_frame: number;
  hold_frame: number;
  exit_frame: number;
  from_window: [number, number];
  to_window: [number, number];
  from_plot: [number, number, number, number];
  to_plot: [number, number, number, number];
}
export interface PriceEntity {
  id: string;
  kind: 'segment' | 'label' | 'schematic';
  beat_index: number;
  observation_index?: number;
  enter_frame: number;
  hold_frame: number;
  exit_frame: number;
  exit_end_frame: number;
  opacity_from: number;
  opacity_to: number;
  reveal_from?: number;
  reveal_to?: number;
  active?: boolean;
  show_value?: boolean;
}
export interface PriceStory {
  version: 'price-kinetic-v1';
  total_frames: number;
  fps: number;
  primary: string;
  palette_policy: 'theme' | 'brand';
  observations: PriceObservation[];
  beats: PriceBeat[];
  chapters?: { headline?: string; start_frame?: number; end_frame?: number }[];
  background_design?: { depth?: string };
  state_timeline?: {
    version: 'price-state-v1';
    total_frames: number;
    fps: number;
    camera: PriceCamera[];
    layouts: { schematic?: { rect?: number[] }; protected?: number[][]; detail?: number[]; min_gap?: number }[];
    entities: PriceEntity[];
    pacing: { max_chapter_beats: number; min_beat_duration_frames: number };
  };
}

export interface WorldPage {
  x: number;
  y: number;
  start_frame: number;
  spec: FinancialScene;
  layout?: StudyLayout;
  motif?: string;
  focuses?: [number, number, number, number][];
}
export interface WorldMove {
  from: number;
  to: number;
  boundary_frame: number;
  axis: 'x' | 'y';
  start_frame: number;
  end_frame: number;
  shared_metric_id?: string;
}
export interface StickerWorld {
  version: 'sticker-world-v1';
  palette: string;
  scenes: WorldPage[];
  moves: WorldMove[];
  guide_icon?: string;
  background_design?: { pattern?: string; depth?: string };
  primary?: string;
  total_frames: number;
}
export interface KineticBridge {
  kind: 'sticker_match' | 'line_iris' | 'bauhaus_pivot' | 'shape_morph';
  boundary_frame: number;
  duration_frames: number;
  color: string;
  id: string;
  label: string;
  from: [number, number];
  to: [number, number];
  carry?: string;
}

export type MotionDesign =
  | { version: 'price-kinetic-v1'; start_frame: number; story: PriceStory }
  | { version: 'editorial-sticker-v3'; base: 'depth' | 'finance'; start_frame: number; world: StickerWorld }
  | {
      version: 'editorial-kinetic-v2';
      base: 'depth' | 'finance';
      start_frame: number;
      layout?: StudyLayout;
      art?: 'energy';
      transition_in?: KineticBridge;
      transition_out?: KineticBridge;
    }
  | { version: 'editorial-depth-v1'; layout: StudyLayout; start_frame: number; previous_layout?: StudyLayout };

export interface FinancialScene {
  version: typeof FINANCIAL_SCENE_VERSION;
  theme: ThemeName | string;
  surface_style?: 'auto' | 'light' | 'terminal';
  brand?: { name?: string; primary?: string; logo_url?: string };
  brand_primary?: string;
  guide_icon?: 'dart' | 'glider' | 'folded';
  seed?: string;
  element_motion?: 'editorial-elements-v1';
  width: number;
  height: number;
  fps: number;
  duration_frames: number;
  exit_direction: 'none' | 'horizontal' | 'diagonal';
  index?: number;
  total_scenes?: number;
  kind?: string;
  headline?: string;
  support?: string;
  source?: string;
  as_of?: string;
  closing_note?: string;
  closing_question?: string;
  assets: FinanceAsset[];
  metrics: FinanceMetric[];
  chart_type: ChartType;
  series?: FinanceSeries;
  brand_outro?: boolean;
  brand_outro_style?: 'fennick-assemble-v1' | string;
  motion_design?: MotionDesign;
  [key: string]: unknown;
}

export function themeOf(doc: { theme?: unknown; brand_primary?: unknown }): Theme {
  const base = THEMES[doc.theme as ThemeName] ?? THEMES.dark_gold;
  return typeof doc.brand_primary === 'string' && /^#[0-9a-fA-F]{6}$/.test(doc.brand_primary)
    ? { ...base, accent: doc.brand_primary }
    : base;
}
