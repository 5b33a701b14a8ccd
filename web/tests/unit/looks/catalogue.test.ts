import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseCubeLut } from '@/looks/cube-parser';
import {
  BUILTIN_TABLE_IDS,
  LUT_CATEGORIES,
  LUT_PRESETS,
  lutFileNames,
  type LutPreset,
} from '@/looks/lut-catalog';
import { builtinCubeText } from '@/looks/builtin-tables';
import { LOOK_RECIPES, gradeWithRecipe, recipeCubeText } from '@/looks/lut-recipes';
import { CUSTOM_LUTS_STORAGE_KEY, LutManager } from '@/looks/lut-manager';

describe('the look catalogue', () => {
  it('has the categories in tab order and 73 presets in their counts', () => {
    expect(LUT_CATEGORIES.map((c) => c.id)).toEqual([
      'all', 'concat_hot', 'cinematic', 'vintage_film', 'moody_dark', 'vibrant_nature', 'travel_urban', 'custom',
    ]);
    expect(LUT_PRESETS).toHaveLength(73);
    expect(new Set(LUT_PRESETS.map((p) => p.id)).size).toBe(73);
    const count = (c: string) => LUT_PRESETS.filter((p) => p.category === c).length;
    expect([count('concat_hot'), count('cinematic'), count('vintage_film'), count('moody_dark'), count('vibrant_nature'), count('travel_urban')])
      .toEqual([37, 7, 10, 5, 5, 9]);
    expect(LUT_PRESETS[0]!.id).toBe('Cinematic_Teal_LUT_Studio_Orange');
  });

  it('uses 39 files, each with a recipe; intensities and previews as listed', () => {
    const files = lutFileNames();
    expect(files).toHaveLength(39);
    expect(Object.keys(LOOK_RECIPES).sort()).toEqual([...files].sort());
    for (const p of LUT_PRESETS) {
      expect(p.cubeUrl).toMatch(/^\/assets\/luts\/[A-Za-z0-9_]+\.cube$/);
      expect(p.defaultIntensity).toBe(p.id === 'OPEN___Neopan_LUT_Pro' ? 0.9 : 0.85);
      if (p.category !== 'concat_hot') expect(p.cubeUrl).toBe(`/assets/luts/${p.id}.cube`);
      else expect(p.nameEn).toBe(p.nameVi);
    }
    expect(LUT_PRESETS.filter((p) => p.previewUrl).map((p) => p.previewUrl)).toEqual([
      '/assets/luts/previews/Cinematic_Teal_LUT_Studio_Orange.jpg',
      '/assets/luts/previews/punch_overlay_lut_filmbro.jpg',
    ]);
    const byId = new Map(LUT_PRESETS.map((p) => [p.id, p]));
    expect(byId.get('concat_peach')!.cubeUrl).toBe('/assets/luts/OPEN___Shorey__LUT_SP.cube');
    expect(byId.get('concat_teal_orange')!.cubeUrl).toBe('/assets/luts/Cinematic_Teal_LUT_Studio_Orange.cube');
  });

  it('carries 19 tables, made like their generated files, 33 points each', () => {
    expect(BUILTIN_TABLE_IDS).toHaveLength(19);
    const ids = new Set(LUT_PRESETS.map((p) => p.id));
    for (const id of BUILTIN_TABLE_IDS) {
      expect(ids.has(id)).toBe(true);
      expect(LOOK_RECIPES[id]).toBeDefined();
    }
    // Two samples keep this quick: the texts come from one function either way.
    const shipped = path.resolve(__dirname, '../../../public/assets/luts');
    for (const id of ['Cinematic_Teal_LUT_Studio_Orange', 'OPEN___Neopan_LUT_Pro']) {
      const text = builtinCubeText(id)!;
      const file = path.join(shipped, `${id}.cube`);
      if (fs.existsSync(file)) expect(fs.readFileSync(file, 'utf8')).toBe(text);
      const lut = parseCubeLut(text, '');
      expect(lut.size).toBe(33);
      expect(lut.title).toBe(LOOK_RECIPES[id]!.title);
    }
    expect(builtinCubeText('OPEN___Mood_LUT')).toBeNull();
  }, 60_000);
});

describe('each look is what its name says', () => {
  const grade = (name: string, r: number, g: number, b: number) => gradeWithRecipe(LOOK_RECIPES[name]!, r, g, b);
  const SKIN: [number, number, number] = [0.8, 0.6, 0.5];
  const RED: [number, number, number] = [0.8, 0.2, 0.2];
  const spread = (c: number[]) => Math.max(...c) - Math.min(...c);

  it('mono looks are grey', () => {
    for (const name of ['OPEN___Neopan_LUT_Pro']) {
      for (const c of [RED, SKIN, [0.1, 0.5, 0.9] as [number, number, number]]) expect(spread(grade(name, ...c))).toBeLessThan(0.002);
    }
    expect(spread(grade('OPEN___Midnight_LUTs_Pro', ...RED))).toBeLessThan(0.08);
  });

  it('teal and orange push shadows teal and skin orange', () => {
    for (const name of ['Cinematic_Teal_LUT_Studio_Orange', 'OPEN___Hollywood_LUTs_Pro']) {
      const [r, g, b] = grade(name, 0.15, 0.15, 0.15);
      expect(b).toBeGreaterThan(r + 0.04);
      expect(g).toBeGreaterThan(r);
      const skin = grade(name, ...SKIN);
      expect(skin[0] - skin[2]).toBeGreaterThan(SKIN[0] - SKIN[2] + 0.05);
    }
  });

  it.each([
    ['OPEN___Warm_Haze_LUTs_Pro', 'warm'],
    ['LUTsGoldenLightPresetpro', 'warm'],
    ['LUTsSandstormStockpresets', 'warm'],
    ['LUTsSeaBreezePresetpro', 'cool'],
    ['OPEN___Moody_Lake_LUT_Pro', 'cool'],
  ])('%s is %s on mid grey', (name, kind) => {
    const [r, , b] = grade(name, 0.5, 0.5, 0.5);
    if (kind === 'warm') expect(r - b).toBeGreaterThan(0.08);
    else expect(b - r).toBeGreaterThan(0.08);
  });

  it('faded looks lift black; saturated looks saturate; bleach bypass desaturates', () => {
    for (const name of ['LUTsPolaroidColorPresetpro', 'OPEN___Flat_Pop_LUTs_Pro', 'LUTsPastelMorningPresetpro', 'LUTsVibePresetpro']) {
      expect(Math.min(...grade(name, 0, 0, 0))).toBeGreaterThan(0.04);
    }
    for (const name of ['LUTsVelvia100Presetpro', 'punch_overlay_lut_filmbro', 'OPEN___Reversal_LUT_Pro']) {
      expect(spread(grade(name, 0.6, 0.45, 0.4))).toBeGreaterThan(0.2 + 0.03);
    }
    expect(spread(grade('LookupTableCinematicGradePresetpro', 0.6, 0.45, 0.4))).toBeLessThan(0.15);
  });

  it('lush and matcha looks are green, Santorini deepens blue', () => {
    const lush = grade('OPEN___Lush_Land_LUTs_Pro', 0.35, 0.5, 0.3);
    expect(lush[1] - lush[0]).toBeGreaterThan(0.5 - 0.35);
    const matcha = grade('OPEN___Cine_Green_LUTs_Pro', 0.5, 0.5, 0.5);
    expect(matcha[1]).toBeGreaterThan(Math.max(matcha[0], matcha[2]));
    const sky = grade('LUTsSantoriniPresetpro', 0.3, 0.5, 0.8);
    expect(sky[2] - sky[0]).toBeGreaterThan(0.5);
  });
});

describe('LutManager', () => {
  const store = new Map<string, string>();
  const g = globalThis as unknown as { localStorage?: Storage; fetch: typeof fetch };
  beforeEach(() => {
    store.clear();
    g.localStorage = {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
      removeItem: (k: string) => void store.delete(k),
    } as unknown as Storage;
  });
  afterEach(() => {
    delete g.localStorage;
  });

  const preset = (id: string): LutPreset => ({ id, nameVi: id, category: 'custom', cubeUrl: id, defaultIntensity: 0.85 });
  const TEXT = 'LUT_3D_SIZE 2\n' + '0 0 0\n'.repeat(8);

  it('adds custom presets newest first, dedupes and stores them without the text', () => {
    const m = new LutManager();
    m.addCustomPreset(preset('custom_a'), TEXT);
    m.addCustomPreset(preset('custom_b'), TEXT);
    m.addCustomPreset(preset('custom_a'), TEXT);
    const all = m.getAllPresets();
    expect(all).toHaveLength(75);
    expect(all.slice(73).map((p) => p.id)).toEqual(['custom_a', 'custom_b']);
    expect(store.get(CUSTOM_LUTS_STORAGE_KEY)).not.toContain('LUT_3D_SIZE');
    expect(new LutManager().getPresetById('custom_b')?.nameVi).toBe('custom_b');
    expect(() => m.addCustomPreset(preset('bad'), '')).toThrow('Invalid or empty LUT content');
  });

  it('survives unreadable storage and a failing write', () => {
    store.set(CUSTOM_LUTS_STORAGE_KEY, '{not json');
    const m = new LutManager();
    expect(m.getAllPresets()).toHaveLength(73);
    g.localStorage!.setItem = () => {
      throw new Error('full');
    };
    expect(m.addCustomPreset(preset('custom_c'), TEXT).size).toBe(2);
    expect(m.getPresetById('custom_c')).toBeTruthy();
  });

  it('loads carried tables without a fetch, fetches the others, shares a running request', async () => {
    const fetched: string[] = [];
    const fetchMock = vi.fn(async (url: string) => {
      fetched.push(url);
      return new Response(recipeCubeText('OPEN___Mood_LUT'));
    });
    vi.stubGlobal('fetch', fetchMock);
    const m = new LutManager();
    const [a, b] = await Promise.all([m.getParsedLut('LUTsMoodyStock'), m.getParsedLut('LUTsMoodyStock')]);
    expect(a).toBe(b);
    expect(a?.size).toBe(33);
    expect(fetched).toEqual([]);
    const mood = await m.getParsedLut('concat_bronze');
    expect(fetched).toEqual(['/assets/luts/OPEN___Warm_Haze_LUTs_Pro.cube']);
    expect(await m.getParsedLut('concat_bronze')).toBe(mood);
    expect(fetched).toHaveLength(1);
    expect(await m.getParsedLut('')).toBeNull();
    vi.unstubAllGlobals();
  }, 60_000);

  it('parses custom text, and answers null with a log line when a table cannot be loaded', async () => {
    vi.stubGlobal('fetch', async () => new Response('nope', { status: 404 }));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const m = new LutManager();
    expect((await m.getParsedLut('custom_user_lut', TEXT))?.size).toBe(2);
    expect(await m.getParsedLut('missing_look')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[LutManager] Failed to load LUT missing_look:', 'Failed to load LUT from missing_look');
    vi.unstubAllGlobals();
  });
});
