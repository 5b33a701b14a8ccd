// Loads and caches parsed tables for presets and the user's own uploads.
import { parseCubeLut, type ParsedLut } from './cube-parser';
import { parseCubeLutAsync } from './cube-worker';
import { fetchCubeLut } from './lut-loader';
import { BUILTIN_TABLE_IDS, LUT_PRESETS, type LutPreset } from './lut-catalog';

export const CUSTOM_LUTS_STORAGE_KEY = 'fennick_custom_luts';

const CARRIED = new Set<string>(BUILTIN_TABLE_IDS);

function readCustomPresets(): LutPreset[] {
  try {
    const raw = typeof localStorage === 'undefined' ? null : localStorage.getItem(CUSTOM_LUTS_STORAGE_KEY);
    if (!raw) return [];
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter(
      (p): p is LutPreset => !!p && typeof p === 'object' && typeof (p as LutPreset).id === 'string',
    );
  } catch {
    return [];
  }
}

export class LutManager {
  private readonly parsed = new Map<string, ParsedLut>();
  private readonly pending = new Map<string, Promise<ParsedLut | null>>();
  private custom: LutPreset[];

  constructor() {
    this.custom = readCustomPresets();
  }

  getAllPresets(): LutPreset[] {
    return [...LUT_PRESETS, ...this.custom];
  }

  getPresetById(id: string): LutPreset | undefined {
    return this.getAllPresets().find((p) => p.id === id);
  }

  /** Parses the text here (a bad text throws to the caller), caches it and stores the preset first. */
  addCustomPreset(preset: LutPreset, cubeText: string): ParsedLut {
    const lut = parseCubeLut(cubeText, preset.nameVi);
    this.parsed.set(preset.id, lut);
    this.custom = [preset, ...this.custom.filter((p) => p.id !== preset.id)];
    try {
      localStorage.setItem(CUSTOM_LUTS_STORAGE_KEY, JSON.stringify(this.custom));
    } catch {
      // storage full or unavailable: the preset lives for this session
    }
    return lut;
  }

  /** The parsed table of a preset id (or of the given custom text); null when it cannot be loaded. */
  getParsedLut(id: string | null | undefined, customText?: string | null): Promise<ParsedLut | null> {
    if (!id) return Promise.resolve(null);
    const hit = this.parsed.get(id);
    if (hit) return Promise.resolve(hit);
    const custom = typeof customText === 'string' && customText.length > 0 ? customText : null;
    const key = custom ? `${id}_custom` : id;
    const running = this.pending.get(key);
    if (running) return running;
    const job = (async (): Promise<ParsedLut | null> => {
      try {
        let lut: ParsedLut;
        if (custom) {
          lut = await parseCubeLutAsync(custom, id);
        } else if (CARRIED.has(id)) {
          const { builtinCubeText } = await import('./builtin-tables');
          lut = await parseCubeLutAsync(builtinCubeText(id) as string, id);
        } else {
          const url = this.getPresetById(id)?.cubeUrl || id;
          lut = await fetchCubeLut(url, id);
        }
        this.parsed.set(id, lut);
        return lut;
      } catch (e) {
        console.warn(`[LutManager] Failed to load LUT ${id}:`, e instanceof Error ? e.message : e);
        return null;
      } finally {
        this.pending.delete(key);
      }
    })();
    this.pending.set(key, job);
    return job;
  }
}

let shared: LutManager | null = null;

/** The page's one manager. */
export function lutManager(): LutManager {
  shared ??= new LutManager();
  return shared;
}

/** For tests: a fresh manager (reads storage again). */
export function resetLutManagerForTests(): void {
  shared = null;
}
