// The image tab's rules: what each tool form sends, file bounds, the stock
// query and the stale-answer gate.
import { describe, expect, it } from 'vitest';
import {
  REMOVE_BG_MAX_BYTES,
  TOOL_IMAGE_MAX_BYTES,
  TOOLS,
  initialValues,
  readStockAnswer,
  stockSearchUrl,
  styleDescription,
  takeOverlays,
  toolRequest,
  withinLimit,
  type FieldValue,
  type ToolId,
  type ToolPictures,
} from '@/image-tab/rules';
import { latestGate } from '@/cloud/latest-gate';

const tool = (id: ToolId) => TOOLS.find((t) => t.id === id)!;
const img = new Blob(['x'], { type: 'image/png' });

function sent(id: ToolId, change: Record<string, FieldValue>, pictures: ToolPictures = {}, aspect = '1:1') {
  const t = tool(id);
  return toolRequest(t, { ...initialValues(t), ...change }, pictures, aspect);
}

describe('tool forms', () => {
  it.each<[string, ToolId, Record<string, FieldValue>, ToolPictures, string[] | null]>([
    ['style transfer at its defaults sends only the picture, style and aspect', 'style-transfer', { target_style: 'Van Gogh' }, { image: img }, ['image', 'target_style', 'aspect_ratio']],
    ['style transfer at 60 % with the box unticked sends both', 'style-transfer', { target_style: 'x', strength: 60, preserve_structure: false }, { image: img }, ['image', 'target_style', 'strength', 'preserve_structure', 'aspect_ratio']],
    ['style transfer without a picture is incomplete', 'style-transfer', { target_style: 'x' }, {}, null],
    ['composition "realistic" and lighting on are not sent', 'composition', { prompt: 'merge' }, { base: img, overlays: [img] }, ['base_image', 'overlay_images', 'prompt', 'aspect_ratio']],
    ['composition without overlays is incomplete', 'composition', { prompt: 'merge' }, { base: img, overlays: [] }, null],
    ['composition "collage" is sent', 'composition', { prompt: 'merge', composition_style: 'collage' }, { base: img, overlays: [img] }, ['base_image', 'overlay_images', 'prompt', 'composition_style', 'aspect_ratio']],
    ['inpainting without a mask sends none; "natural" blend stays out', 'inpainting', { prompt: 'a hat' }, { image: img }, ['image', 'action', 'prompt', 'aspect_ratio']],
    ['inpainting with a mask sends it', 'inpainting', { prompt: 'a hat' }, { image: img, mask: img }, ['image', 'mask', 'action', 'prompt', 'aspect_ratio']],
    ['a prompt of 9 characters is too short', 'photorealistic', { prompt: '123456789' }, {}, null],
    ['photorealistic sends no lighting until one is chosen', 'photorealistic', { prompt: 'a quiet lake' }, {}, ['prompt', 'aspect_ratio']],
    ['stylized sends its preset always, the sticker box only when ticked', 'stylized', { prompt: 'a red fox cub', sticker_mode: true }, {}, ['prompt', 'style_preset', 'sticker_mode', 'aspect_ratio']],
    ['logo needs an industry', 'logo', { brand_name: 'Fennick' }, {}, null],
    ['background: the space position goes only with minimalist mode', 'background', { theme: 'soft morning' }, {}, ['theme', 'color_mood', 'aspect_ratio']],
    ['background minimalist sends both', 'background', { theme: 'soft morning', minimalist_mode: true }, {}, ['theme', 'minimalist_mode', 'negative_space_position', 'color_mood', 'aspect_ratio']],
    ['sequential sends its panel count', 'sequential', { story_script: 'a cat finds a key' }, {}, ['story_script', 'panel_count', 'style', 'aspect_ratio']],
    ['object edit: the background box goes only when unticked', 'object-edit', { target_object: 'car', modification: 'make it red', preserve_background: false }, { image: img }, ['image', 'target_object', 'modification', 'preserve_background', 'aspect_ratio']],
  ])('%s', (_, id, change, pictures, keys) => {
    const r = sent(id, change, pictures);
    expect(r === null ? null : Object.keys(r)).toEqual(keys);
  });

  it('sends trimmed texts with their values and the chosen aspect', () => {
    const r = sent('object-edit', { target_object: '  car ', modification: 'red', preserve_background: false, negative_prompt: '   ' }, { image: img }, '9:16');
    expect(r).toEqual({ image: img, target_object: 'car', modification: 'red', preserve_background: false, aspect_ratio: '9:16' });
  });
});

describe('file bounds', () => {
  it.each([
    [TOOL_IMAGE_MAX_BYTES, 15_728_640],
    [REMOVE_BG_MAX_BYTES, 20_971_520],
    [104_857_600, 104_857_600],
  ])('a limit of %d takes exactly that many bytes, not one more', (limit, n) => {
    expect([withinLimit({ size: n }, limit), withinLimit({ size: n + 1 }, limit)]).toEqual([true, false]);
  });

  it('4 overlays and 2 more at once are all refused; oversized ones are skipped by name', () => {
    const f = (name: string, size = 10) => ({ name, size });
    expect(takeOverlays(4, [f('a'), f('b')], 'too big')).toEqual({ taken: [], alerts: ['limit'] });
    expect(takeOverlays(3, [f('a'), f('big', TOOL_IMAGE_MAX_BYTES + 1)], 'too big')).toEqual({ taken: [f('a')], alerts: ['big: too big'] });
  });
});

describe('stock search', () => {
  it('keys in the service order, the query encoded', () => {
    const u = new URL(stockSearchUrl('http://127.0.0.1:9/', 'k&1', 'mèo & chó', 'vi', 3));
    expect(u.pathname).toBe('/api/');
    expect([...u.searchParams.entries()]).toEqual([
      ['key', 'k&1'],
      ['q', 'mèo & chó'],
      ['image_type', 'all'],
      ['lang', 'vi'],
      ['safesearch', 'true'],
      ['order', 'popular'],
      ['per_page', '20'],
      ['page', '3'],
    ]);
  });

  it.each([
    [20, true],
    [19, false],
    [0, false],
  ])('%d hits: load more %s', (n, more) => {
    const hits = Array.from({ length: n }, (_, i) => ({ id: i, previewURL: 'p', webformatURL: 'w', tags: 't' }));
    expect(readStockAnswer({ hits }).hasMore).toBe(more);
  });

  it('a body without hits gives none', () => {
    expect(readStockAnswer('<html>')).toEqual({ hits: [], hasMore: false });
  });
});

it('the latest gate lets only the newest request write', () => {
  const g = latestGate();
  const old = g.begin();
  const now = g.begin();
  expect([g.isLatest(old), g.isLatest(now)]).toEqual([false, true]);
  g.drop();
  expect(g.isLatest(now)).toBe(false);
});

it('a preset name shows its description, any other text itself', () => {
  expect(styleDescription('Anime: Chibi', true)).toBe('Cute big-headed characters');
  expect(styleDescription('neon noir', false)).toBe('neon noir');
});
