// The transition catalogue: 125 shader transitions in display order, with the
// category tabs of the drawer.
import data from './transition-catalog.json';

export type TransitionCategoryId = 'glitch' | 'motion_blur' | 'light_cinematic' | 'wipe_slice' | '3d_morph' | 'creative';

export interface TransitionEntry {
  id: string;
  filename: string;
  name: string;
  category: TransitionCategoryId;
  default_duration: number;
}

export interface CatalogCategory {
  id: string;
  /** Vietnamese label (or the one label when both languages share it). */
  vi: string;
  en: string;
}

export const TransitionCatalog: readonly TransitionEntry[] = data.transitions as TransitionEntry[];
export const TRANSITION_COUNT: number = data.count;

export const TRANSITION_CATEGORIES: readonly CatalogCategory[] = [
  { id: 'all', vi: 'Tất cả', en: 'All' },
  { id: 'glitch', vi: 'Glitch & Cyber', en: 'Glitch & Cyber' },
  { id: 'motion_blur', vi: 'Zoom & Chuyển động', en: 'Zoom & Motion Blur' },
  { id: 'light_cinematic', vi: 'Ánh sáng & Điện ảnh', en: 'Light & Cinematic' },
  { id: 'wipe_slice', vi: 'Cắt quét & Slices', en: 'Wipe & Slices' },
  { id: '3d_morph', vi: '3D & Biến hình', en: '3D & Morphing' },
  { id: 'creative', vi: 'Sáng tạo', en: 'Creative' },
];

/** The drawer's and the timeline's default transition. */
export const DEFAULT_TRANSITION_ID = 'GlitchMemories';

const BY_ID = new Map(TransitionCatalog.map((e) => [e.id, e]));

export function transitionById(id: string | null | undefined): TransitionEntry | undefined {
  return typeof id === 'string' ? BY_ID.get(id) : undefined;
}

export function transitionPreviewUrl(id: string): string {
  return '/previews/transitions/' + id + '.gif';
}
